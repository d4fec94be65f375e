// Resources, servers, company types and companies on both back ends.
#include <cstring>

#include "db/client.h"
#include "tests/db/dbtest.h"

using qbdbtest::DbTest;

// Follows the caller's path through the client functions: initialise or allocate a record, fill
// its texts, store it, read it back by list, path or key, and release what was handed out. Keys
// generated on storing link the steps, as when a server's id goes into its resource. The exact
// list sizes need tables that hold no earlier rows. Deleting or updating a row that is gone is
// reported by a CDBCException rather than a result.
class DbResources : public DbTest {};
QBDB_BACKENDS(DbResources);
class DbCompanies : public DbTest {};
QBDB_BACKENDS(DbCompanies);

TEST_P(DbResources, FullPathsCacheAndVerify) {
  struct Case { const char* server; const char* path; const char* full; };
  // A separator is added only where one is needed: "D:\data" gains a backslash, "/srv/" already
  // ends in its own, and an empty server path leaves "designs" alone.
  const Case cases[] = {{"D:\\data", "designs", "D:\\data\\designs"},
                        {"/srv/", "designs", "/srv/designs"},
                        {"", "designs", "designs"}};
  std::vector<int> ids;
  for (const Case& c : cases) {
    ServerDBEnt s;
    DB_InitServerEnt(&s);
    std::strcpy(s.name, "srv");
    std::strcpy(s.path, c.server);
    DB_AddNewServer(&s);
    ResourceDBEnt r;
    DB_InitResourceEnt(&r);
    std::strcpy(r.name, "res");
    std::strcpy(r.path, c.path);
    r.serverId = s.serverId;
    // Only the D:\data case gets 0, so the flagged lists below must hold 2 of the 3 resources.
    r.firstFlag = c.server[0] == 'D' ? 0 : 1;
    DB_AddNewResource(&r);
    EXPECT_STREQ(r.directory, c.full);
    ids.push_back(r.resourceId);
  }
  std::vector<ResourceDBEnt*> list;
  DB_GetAllResources(list, false);
  EXPECT_EQ(list.size(), 3u);
  DB_FreeResourceEntList(list);
  DB_GetAllResources(list, true);
  EXPECT_EQ(list.size(), 2u);
  DB_FreeResourceEntList(list);
  DB_SetCache(dbCacheOn, dbCacheResources);
  DB_GetAllResources(list, false);   // fills the cache
  DB_FreeResourceEntList(list);
  DB_GetAllResources(list, true);    // from the cache, flagged only
  EXPECT_EQ(list.size(), 2u);
  DB_FreeResourceEntList(list);
  ResourceDBEnt found;
  DB_InitResourceEnt(&found);
  // The lookup takes a whole file path and matches its leading directory without regard to case,
  // which leads to the first resource stored, ids[0].
  EXPECT_EQ(DB_VerifyResource("D:\\DATA\\designs\\box.ard", &found, 0), ids[0]);
  EXPECT_STREQ(found.directory, "D:\\data\\designs");
  ResourceDBEnt untouched;
  DB_InitResourceEnt(&untouched);
  EXPECT_LE(DB_VerifyResource("E:\\elsewhere\\x", &untouched, 0), 0);
  EXPECT_EQ(untouched.resourceId, 0);
  EXPECT_EQ(DB_ResourceHasDependents(&found), 0);
  std::vector<ServerDBEnt*> servers;
  DB_GetAllServers(servers);
  EXPECT_EQ(servers.size(), 3u);
  DB_FreeServerEntList(servers);
  DB_DeleteResource(&found);
  try {
    DB_DeleteResource(&found);
    FAIL();
  } catch (const CDBCException& e) {
    EXPECT_EQ(e.code, 11);
  }
}

TEST_P(DbCompanies, TypesCacheSortedAndCaseInsensitive) {
  struct T { const char* code; const char* desc; };
  for (T t : {T{"B", "zulu"}, T{"A", "Mike"}, T{"C", "alpha"}}) {
    CompanyTypeDBEnt r{};
    std::strcpy(r.code, t.code);
    std::strcpy(r.description, t.desc);
    DB_AddNewCompanyType(&r);
  }
  DB_SetCache(dbCacheOn, dbCacheCompanyTypes);
  std::vector<CompanyTypeDBEnt*> list;
  DB_GetAllCompanyTypes(nullptr, list);
  DB_FreeCompanyTypeList(list);
  CompanyTypeDBEnt r{};
  std::strcpy(r.code, "b");   // differs only in case from a cached code
  std::strcpy(r.description, "Bravo");
  // The update must replace the cached "B" entry; if "b" were added as a new one, the list would
  // hold 4. It also has to re-sort, since "zulu" stood last and "Bravo" belongs second.
  DB_SetCompanyType(&r);
  DB_GetAllCompanyTypes(nullptr, list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_STREQ(list[0]->description, "alpha");
  EXPECT_STREQ(list[1]->description, "Bravo");
  EXPECT_STREQ(list[2]->description, "Mike");
  DB_FreeCompanyTypeList(list);
  char descr[41];
  DB_FindCompanyTypeDescr("A", descr);
  EXPECT_STREQ(descr, "Mike");
}

TEST_P(DbCompanies, AddGetSetDelete) {
  CompanyDBEnt* c;
  DB_NewCompanyEnt(c);
  // A preset key is not kept on adding: the record comes back with a generated one, which the
  // later calls use.
  c->keyId = 77;
  c->pubKey = 78;
  std::strcpy(c->name, "  Acme Cartons  ");
  std::strcpy(c->city, "Basel");
  c->flags = -2;
  DB_AddNewCompany(c);
  EXPECT_NE(c->keyId, 77);
  EXPECT_GT(c->keyId, 0);
  CompanyDBEnt* g;
  DB_NewCompanyEnt(g);
  g->keyId = c->keyId;
  g->pubKey = c->pubKey;
  ASSERT_EQ(DB_GetCompany(g), 1);
  EXPECT_STREQ(g->name, "Acme Cartons");
  EXPECT_EQ(g->flags, -2);
  std::vector<CompanyDBEnt*> all;
  DB_GetAllCompanies(all, eCompanyCustomer);
  EXPECT_EQ(all.size(), 1u);
  DB_FreeCompanyEntList(all);
  DB_DeleteCompany(c);
  EXPECT_EQ(DB_GetCompany(g), 0);
  // Reading a deleted company just gives 0, but updating it throws, and the exception's texts and
  // code are fixed here too.
  try {
    DB_SetCompany(c);
    FAIL();
  } catch (const CDBCException& e) {
    EXPECT_STREQ(e.objectName, "Company");
    EXPECT_EQ(e.code, 11);
    EXPECT_STREQ(e.call, "companyObject->Execute(ACTION_UPDATE)");
  }
  DB_FreeCompanyEnt(c);
  DB_FreeCompanyEnt(g);
}
