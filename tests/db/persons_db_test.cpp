// Persons, designers and sales persons on both back ends.
#include <cstring>

#include "db/client.h"
#include "tests/db/dbtest.h"

using qbdbtest::DbTest;

namespace {

class DbPersons : public DbTest {
 protected:
  // Adds a company and returns its new key, copied out before the record is freed. The negative
  // flags value lets the tests see that the sign survives storing and reading.
  int addCompany(const char* name) {
    CompanyDBEnt* c;
    DB_NewCompanyEnt(c);
    std::strcpy(c->name, name);
    std::strcpy(c->city, "Basel");
    c->flags = -3;
    DB_AddNewCompany(c);
    int id = c->keyId;
    DB_FreeCompanyEnt(c);
    return id;
  }
  // Names longer than their field are cut by snprintf. Company 0 means a person without a company.
  // The returned copy carries the identifiers that DB_AddNewPerson filled in.
  PersonDBEnt addPerson(const char* last, const char* first, int company) {
    PersonDBEnt p;
    DB_InitPersonEnt(&p);
    std::snprintf(p.lastName, sizeof p.lastName, "%s", last);
    std::snprintf(p.firstName, sizeof p.firstName, "%s", first);
    p.companyKeyId = company;
    p.companyPubKey = company;
    DB_AddNewPerson(&p);
    return p;
  }
};
QBDB_BACKENDS(DbPersons);

// Counts the records linked through next; a null head, the answer when nothing was found, counts
// as 0.
int chainLength(DesignerDBEnt* h) {
  int n = 0;
  for (; h; h = h->next) ++n;
  return n;
}

TEST_P(DbPersons, ReadByRoleWithAndWithoutCompany) {
  int co = addCompany("Acme Cartons");
  // The spaces around the name are dropped on the way in: it reads back as "Keller".
  PersonDBEnt a = addPerson("  Keller ", "Anna", co);
  addPerson("Brun", "Beat", 0);
  EXPECT_GT(a.keyId, 0);
  EXPECT_EQ(a.pubKey, a.keyId);

  std::vector<PersonDBEnt*> list;
  DB_GetAllPersons(list, ePersonDesigner, false);
  ASSERT_EQ(list.size(), 2u);
  // For the designer role the entries are whole DesignerDBEnt records behind PersonDBEnt pointers,
  // which is why the cast reaches the company part. They are still freed through the person list.
  auto* d = reinterpret_cast<DesignerDBEnt*>(list[0]);
  EXPECT_STREQ(d->person.lastName, "Keller");
  EXPECT_EQ(d->person.companyKeyId, co);
  EXPECT_STREQ(d->company.name, "");   // the person part only
  DB_FreePersonEntList(list);

  DB_GetAllPersons(list, ePersonDesigner, true);
  // The list is used a second time: 2 entries and not 4 show that nothing of the first reading is
  // left in it.
  ASSERT_EQ(list.size(), 2u);
  d = reinterpret_cast<DesignerDBEnt*>(list[0]);
  EXPECT_STREQ(d->company.name, "Acme Cartons");
  EXPECT_STREQ(d->company.city, "Basel");
  EXPECT_EQ(d->company.flags, -3);
  EXPECT_EQ(d->company.keyId, 0);   // identifiers are not read
  auto* lone = reinterpret_cast<DesignerDBEnt*>(list[1]);
  EXPECT_STREQ(lone->company.name, "");   // no company: as initialised
  EXPECT_EQ(lone->company.fieldMask, 0xFFFFu);
  DB_FreePersonEntList(list);

  // Identifiers 0 list every person.
  DesignerDBEnt* designers = nullptr;
  DB_PERSON_GetAllDesigners(nullptr, &designers, 0, 0);
  EXPECT_EQ(chainLength(designers), 2);
  EXPECT_STREQ(designers->company.name, "Acme Cartons");
  DB_FreeDesignerEntList(designers);
  SalesPersonDBEnt* sales = nullptr;
  // Anna's key in place of 0 narrows the list to her alone.
  DB_PERSON_GetAllSalespersons(nullptr, &sales, a.keyId, 0);
  ASSERT_EQ(chainLength(sales), 1);
  EXPECT_STREQ(sales->person.firstName, "Anna");
  DB_FreeSalesPersonEntList(sales);

  PersonDBEnt g;
  DB_InitPersonEnt(&g);
  g.keyId = a.keyId;
  // The record to read is named by its identifiers; the names are filled in by the call, which
  // returns 1 when it finds the person.
  g.pubKey = a.pubKey;
  ASSERT_EQ(DB_GetPerson(&g, ePersonAny, true), 1);
  EXPECT_STREQ(g.lastName, "Keller");
  std::strcpy(g.firstName, "Annette");
  DB_SetPerson(&g);
  EXPECT_EQ(DB_PersonHasDependents(&g), 0);
  DBProjectEnt project;
  project.SetProjectName("P");
  // Naming the person as the project's designer creates the dependent that the next check must
  // see.
  project.SetProjectDesigner(g.keyId, g.pubKey);
  DBProjectMgr::AddNewProject(&project);
  EXPECT_NE(DB_PersonHasDependents(&g), 0);
  PersonDBEnt other = addPerson("Other", "One", 0);
  // Moves the references from g to the other person: g has no dependents left, and the project
  // read again names the other as its designer.
  DB_PersonReplacePerson(&g, other.keyId, other.pubKey);
  EXPECT_EQ(DB_PersonHasDependents(&g), 0);
  DBProjectMgr::GetProject(&project, "P");
  EXPECT_EQ(project.GetDesignerID(), other.keyId);
  CompanyDBEnt used;
  DB_InitCompanyEnt(&used);
  used.keyId = used.pubKey = addCompany("Used");
  EXPECT_EQ(DB_CompanyHasDependents(&used), 0);
  // A person working for the company is enough to make it count as in use.
  addPerson("Worker", "W", used.keyId);
  EXPECT_NE(DB_CompanyHasDependents(&used), 0);
  // After the deletion a read answers 0 without raising, whereas an update of the same record
  // raises code 11.
  DB_DeletePerson(&g);
  EXPECT_EQ(DB_GetPerson(&g, ePersonAny, false), 0);
  try {
    DB_SetPerson(&g);
    FAIL();
  } catch (const CDBCException& e) {
    EXPECT_STREQ(e.objectName, "Person");
    EXPECT_EQ(e.code, 11);
    EXPECT_STREQ(e.call, "personObject->Execute(ACTION_UPDATE)");
  }
}

TEST_P(DbPersons, SearchesBindTheirValues) {
  int co = addCompany("Acme");
  addPerson("Keller", "Anna", co);
  addPerson("Kellermann", "Bruno", co);
  addPerson("O'Brien", "Cara", 0);
  addPerson("100%_sure", "Dan", 0);
  addPerson("\xd5\xc5\xc8\xfd", "Li", 0);   // double-byte name

  // No filter: every person, and the count.
  DesignerDBEnt* d = nullptr;
  SalesPersonDBEnt* s = nullptr;
  long count = -1;
  // Kind 6 fills the designer list and leaves the sales person list null.
  DB_CUST_FindPerson(nullptr, 6, &d, &s, nullptr, &count);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(chainLength(d), 5);
  EXPECT_EQ(s, nullptr);
  DB_FreeDesignerEntList(d);
  // Another kind walks the selection into neither list.
  count = -1;
  DB_CUST_FindPerson(nullptr, 8, &d, &s, nullptr, &count);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(s, nullptr);

  struct Case { const char* text; int op; int found; };
  // Operator 1 compares for equality, 4 looks inside the name, 5 at its start, 6 at its end, and 7
  // finds names that differ. "ler" is inside Keller and Kellermann, so 2; "Keller" with 7 leaves 4
  // of the 5 persons. The quoted OR text is compared as a name and finds nobody.
  const Case cases[] = {
      {"Keller", 1, 1}, {"Kell", 5, 2}, {"ler", 4, 2}, {"mann", 6, 1}, {"O'Brien", 1, 1},
      {"%", 4, 1},           // a literal percent sign, not a wildcard
      {"_", 4, 1}, {"x' OR '1'='1", 1, 0}, {"\xd5\xc5", 5, 1}, {"Keller", 7, 4},
  };
  for (const Case& c : cases) {
    DesignerDBEnt* found = nullptr;
    // Set to -1 before each search, so a count that was never written cannot look like a result.
    count = -1;
    DB_CUST_FindDesigners(c.text, c.op, &found, nullptr, &count);
    EXPECT_EQ(chainLength(found), c.found) << c.text << " op " << c.op;
    EXPECT_EQ(count, c.found) << c.text;
    DB_FreeDesignerEntList(found);
  }
  SalesPersonDBEnt* sp = nullptr;
  DB_CUST_FindSalespersons("Kell", 5, &sp, nullptr, &count);
  ASSERT_EQ(chainLength(sp), 2);
  EXPECT_STREQ(sp->company.name, "Acme");
  DB_FreeSalesPersonEntList(sp);

  // Nothing found: status 11 still gives the count.
  DB_CUST_FindDesigners("nobody", 1, &d, nullptr, &count);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(count, 0);

  // An operator the server does not know is refused, never made into SQL.
  try {
    // An unknown operator raises code 5, so it can be told apart from a search that merely finds
    // nobody.
    DB_CUST_FindDesigners("Keller", 99, &d, nullptr, &count);
    FAIL();
  } catch (const CDBCException& e) {
    EXPECT_STREQ(e.objectName, "Customer");
    EXPECT_EQ(e.code, 5);
    EXPECT_STREQ(e.call, "personDB->Execute(ACTION_SELECT)");
  }
}

}  // namespace
