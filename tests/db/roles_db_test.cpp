// Companies and persons by role, with their sorted cached lists, on both
// back ends.
#include <cstring>
#include <string>
#include <vector>

#include "db/client.h"
#include "db/store.h"
#include "tests/db/dbtest.h"

using qbdbtest::DbTest;

namespace {

// Registers customers and persons, then checks which key each one gets and what the lists return.
// Adding first looks for an equal stored record and reuses its key, so repeated calls create no
// second row. Once a cache is on and a first read has filled its list, later additions are sorted
// into that list and reads no longer depend on the tables. Roles share their lists: owners see
// customers, and salespersons see designers.
class DbRoles : public DbTest {};
QBDB_BACKENDS(DbRoles);

CustomerDBEnt customer(const char* name, const char* location) {
  CustomerDBEnt c;
  DB_InitCustomerEnt(&c);
  std::strcpy(c.company.name, name);
  std::strcpy(c.company.location, location);
  return c;
}

// Flattens the linked list into "name/location" texts so that order and content can be compared at
// once; an empty list gives an empty vector.
std::vector<std::string> names(CustomerDBEnt* h) {
  std::vector<std::string> v;
  for (; h; h = h->next) v.push_back(std::string(h->company.name) + "/" + h->company.location);
  return v;
}

TEST_P(DbRoles, CustomersAreRegisteredOnceAndCachedInOrder) {
  CustomerDBEnt untouched = customer("Keep", "me");
  // Starting from true shows that a miss resets the flag. A miss is no error: the result is 0,
  // found is false and the record keeps its contents.
  bool found = true;
  EXPECT_EQ(DB_GetCustomerEntity(1, 0, 5, &untouched, &found), 0);
  EXPECT_FALSE(found);
  EXPECT_STREQ(untouched.company.name, "Keep");
  EXPECT_EQ(untouched.company.pubKey, 0);

  CustomerDBEnt a = customer("Zeta", "Bern");
  std::strcpy(a.company.typeCode, " PRINT ");
  std::strcpy(a.company.typeDescription, "Printer");
  EXPECT_EQ(DB_AddCustomerEntity(1, &a, true), 0);
  EXPECT_GT(a.company.keyId, 0);
  CustomerDBEnt again = customer(" zeta ", "BERN");   // equal without regard to case and blanks
  EXPECT_EQ(DB_AddCustomerEntity(1, &again, false), 0);
  EXPECT_EQ(again.company.keyId, a.company.keyId);
  EXPECT_EQ(again.company.pubKey, a.company.pubKey);
  std::vector<CompanyDBEnt*> all;
  DB_GetAllCompanies(all, eCompanyAny);
  EXPECT_EQ(all.size(), 1u);
  DB_FreeCompanyEntList(all);
  char descr[41];
  // Adding the customer also stored its company type, with the blanks around " PRINT " trimmed
  // off.
  DB_FindCompanyTypeDescr("PRINT", descr);
  EXPECT_STREQ(descr, "Printer");

  CustomerDBEnt got;
  DB_InitCustomerEnt(&got);
  EXPECT_EQ(DB_GetCustomerEntity(1, a.company.keyId, a.company.pubKey, &got, &found), 0);
  EXPECT_TRUE(found);
  EXPECT_STREQ(got.company.name, "Zeta");

  DB_SetCache(dbCacheOn, dbCacheCustomers);
  CustomerDBEnt* list = nullptr;
  // The list must be filled before the additions below, so that they have to be inserted in order
  // rather than read from the table later.
  EXPECT_EQ(DB_GetAllCustomers(1, &list), 0);   // fills the list
  DB_FreeCustomerEntList(list);
  for (const char* n : {"Alpha", "Mid"}) {
    CustomerDBEnt c = customer(n, "X");
    EXPECT_EQ(DB_AddCustomerEntity(1, &c, false), 0);
  }
  // Served from the list: rows removed behind the client's back stay.
  ASSERT_TRUE(qbdb::theStore()->run("DELETE FROM company", {}, nullptr, nullptr, nullptr));
  EXPECT_EQ(DB_GetAllOwners(1, &list), 0);
  EXPECT_EQ(names(list), (std::vector<std::string>{"Alpha/X", "Mid/X", "Zeta/Bern"}));
  DB_FreeCustomerEntList(list);
  CustomerDBEnt byKey;
  DB_InitCustomerEnt(&byKey);
  // The company table is empty by now, so this lookup by key alone must also be answered from the
  // cached list.
  EXPECT_EQ(DB_GetCustomerEntity(a.company.keyId, &byKey, &found), 0);
  EXPECT_TRUE(found);
  EXPECT_STREQ(byKey.company.location, "Bern");
  // Reloading drops the list, and the next read sees the emptied table and returns null.
  DB_SetCache(dbCacheReload, dbCacheCustomers);
  EXPECT_EQ(DB_GetAllCustomers(1, &list), 0);
  EXPECT_EQ(list, nullptr);
}

TEST_P(DbRoles, DesignersNeedTheControlAndRegisterTheirCompany) {
  DesignerDBEnt d;
  DB_InitDesignerEnt(&d);
  std::strcpy(d.person.lastName, "Keller");
  bool found = true;
  // The call is refused with 9, but it has already set bit 0x400000 in the company's field mask by
  // then.
  EXPECT_EQ(DB_AddDesignerEntity(1, &d), 9);
  EXPECT_NE(d.company.fieldMask & 0x400000u, 0u);
  EXPECT_EQ(DB_FindSalesPersonEntity(1, &d, &found), 9);
  EXPECT_FALSE(found);
  EXPECT_EQ(DB_GetDesignerEntity(d.person.keyId, &d, &found), 9);
  std::vector<PersonDBEnt*> persons;
  DB_GetAllPersons(persons, ePersonAny, false);
  // The refused calls must not have stored anyone.
  EXPECT_TRUE(persons.empty());

  // Behind the control check: without a company name no company is made.
  EXPECT_EQ(qbdb::registerPerson(&d, ePersonDesigner), 0);
  EXPECT_GT(d.person.keyId, 0);
  EXPECT_EQ(d.person.companyKeyId, 0);
  std::vector<CompanyDBEnt*> companies;
  DB_GetAllCompanies(companies, eCompanyAny);
  EXPECT_TRUE(companies.empty());

  // Filling the list now, with only Keller stored, means Amsler and Brun must be inserted by their
  // registration.
  DB_SetCache(dbCacheOn, dbCacheDesigners);
  DesignerDBEnt* list = nullptr;
  EXPECT_EQ(DB_GetAllDesigners(1, &list), 0);
  DB_FreeDesignerEntList(list);
  DesignerDBEnt e;
  DB_InitDesignerEnt(&e);
  std::strcpy(e.person.lastName, "Amsler");
  std::strcpy(e.company.name, "Acme");
  EXPECT_EQ(qbdb::registerPerson(&e, ePersonSalesperson), 0);
  EXPECT_GT(e.person.companyKeyId, 0);
  DesignerDBEnt f = e;
  // The copy carries over the key of e, so it is zeroed to have Brun registered as a new person.
  f.person.keyId = 0;
  std::strcpy(f.person.lastName, "Brun");
  EXPECT_EQ(qbdb::registerPerson(&f, ePersonSalesperson), 0);
  EXPECT_EQ(f.person.companyKeyId, e.person.companyKeyId);   // the stored company is reused
  DB_GetAllCompanies(companies, eCompanyAny);
  EXPECT_EQ(companies.size(), 1u);
  DB_FreeCompanyEntList(companies);
  // A second registration of the same person finds it.
  DesignerDBEnt g = e;
  g.person.keyId = 0;
  EXPECT_EQ(qbdb::registerPerson(&g, ePersonDesigner), 0);
  // The match works across roles: the person was stored as a salesperson, is registered again as a
  // designer and gets the same key.
  EXPECT_EQ(g.person.keyId, e.person.keyId);
  EXPECT_EQ(DB_GetAllSalesPersons(1, &list), 0);
  std::vector<std::string> order;
  for (DesignerDBEnt* p = list; p; p = p->next) order.push_back(p->person.lastName);
  // Keller was registered as a designer and still appears among the salespersons, sorted by last
  // name.
  EXPECT_EQ(order, (std::vector<std::string>{"Amsler", "Brun", "Keller"}));
  DB_FreeDesignerEntList(list);

  DesignerDBEnt byKey;
  DB_InitDesignerEnt(&byKey);
  EXPECT_EQ(DB_GetSalesPersonEntity(1, e.person.keyId, e.person.pubKey, &byKey, &found), 0);
  EXPECT_TRUE(found);
  EXPECT_STREQ(byKey.company.name, "Acme");
}

}  // namespace
