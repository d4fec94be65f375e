// Companies and persons by role: owners and customers, designers and sales
// persons, with the sorted lists that cache them while caching is on.
#include <algorithm>
#include <cstring>

#include "db/client.h"
#include "db/control.h"

using namespace qbdb;

namespace {

template <size_t N>
std::string field(const char (&f)[N]) { return std::string(f, strnlen(f, N)); }

// Owners share the customers' list, sales persons the designers'.
CustomerDBEnt* g_customers = nullptr;
bool g_haveCustomers = false;
DesignerDBEnt* g_designers = nullptr;
bool g_haveDesigners = false;

void dropCustomers() {
  DB_FreeCustomerEntList(g_customers);
  g_customers = nullptr;
  g_haveCustomers = false;
}
void dropDesigners() {
  DB_FreeDesignerEntList(g_designers);
  g_designers = nullptr;
  g_haveDesigners = false;
}

template <class T, class Copy>
T* copyChain(const T* h, Copy copy, void (*make)(T**)) {
  T* head = nullptr;
  T** tail = &head;
  for (; h; h = h->next) {
    T* c;
    make(&c);
    copy(c, h);
    *tail = c;
    tail = &c->next;
  }
  return head;
}

CustomerDBEnt* copyCustomers(const CustomerDBEnt* h) { return copyChain(h, DB_CopyCustomerEnt, DB_NewCustomerEnt); }
DesignerDBEnt* copyDesigners(const DesignerDBEnt* h) { return copyChain(h, DB_CopyDesignerEnt, DB_NewDesignerEnt); }

// Sorted insertion: before the first element the record sorts before.
template <class T>
void insertSorted(T*& head, T* n, int (*sort)(const T*, const T*)) {
  T** at = &head;
  while (*at && sort(n, *at) >= 0) at = &(*at)->next;
  n->next = *at;
  *at = n;
}

template <class T>
T* sortedCopy(const T* h, void (*copy)(T*, const T*), void (*make)(T**), int (*sort)(const T*, const T*)) {
  T* head = nullptr;
  for (; h; h = h->next) {
    T* c;
    make(&c);
    copy(c, h);
    insertSorted(head, c, sort);
  }
  return head;
}

int readCustomers(CustomerDBEnt** list, eCompanyRole role) {
  *list = nullptr;
  if (generalCacheOn() && g_haveCustomers) {
    *list = copyCustomers(g_customers);
    return 0;
  }
  std::vector<CompanyDBEnt*> all;
  try {
    DB_GetAllCompanies(all, role);
  } catch (const CDBCException&) {
    DB_FreeCompanyEntList(all);
    return 4;
  }
  CustomerDBEnt** tail = list;
  for (CompanyDBEnt* c : all) {
    CustomerDBEnt* n;
    DB_NewCustomerEnt(&n);
    DB_CopyCompanyEnt(&n->company, c);
    *tail = n;
    tail = &n->next;
  }
  DB_FreeCompanyEntList(all);
  if (generalCacheOn()) {
    dropCustomers();
    g_customers = sortedCopy<CustomerDBEnt>(*list, DB_CopyCustomerEnt, DB_NewCustomerEnt, DB_SortCustomerEnt);
    g_haveCustomers = true;
  }
  return 0;
}

int readDesigners(DesignerDBEnt** list, ePersonRole role) {
  *list = nullptr;
  if (generalCacheOn() && g_haveDesigners) {
    *list = copyDesigners(g_designers);
    return 0;
  }
  std::vector<PersonDBEnt*> all;
  try {
    DB_GetAllPersons(all, role, true);
  } catch (const CDBCException&) {
    DB_FreePersonEntList(all);
    return 4;
  }
  DesignerDBEnt** tail = list;
  for (PersonDBEnt* p : all) {
    DesignerDBEnt* n;
    DB_NewDesignerEnt(&n);
    DB_CopyDesignerEnt(n, reinterpret_cast<const DesignerDBEnt*>(p));
    *tail = n;
    tail = &n->next;
  }
  DB_FreePersonEntList(all);
  if (generalCacheOn()) {
    dropDesigners();
    g_designers = sortedCopy<DesignerDBEnt>(*list, DB_CopyDesignerEnt, DB_NewDesignerEnt, DB_SortDesignerEnt);
    g_haveDesigners = true;
  }
  return 0;
}

void insertCachedCustomer(const CustomerDBEnt* r) {
  CustomerDBEnt* c;
  DB_NewCustomerEnt(&c);
  DB_CopyCustomerEnt(c, r);
  insertSorted(g_customers, c, DB_SortCustomerEnt);
}

void insertCachedDesigner(const DesignerDBEnt* r) {
  DesignerDBEnt* c;
  DB_NewDesignerEnt(&c);
  DB_CopyDesignerEnt(c, r);
  insertSorted(g_designers, c, DB_SortDesignerEnt);
  // The person's company joins the customers too when they are cached.
  try {
    PersonDBEnt p;
    DB_InitPersonEnt(&p);
    p.keyId = r->person.keyId;
    p.pubKey = r->person.pubKey;
    if (!DB_GetPerson(&p, ePersonAny, false)) return;
    CustomerDBEnt co;
    DB_InitCustomerEnt(&co);
    co.company.keyId = p.companyKeyId;
    co.company.pubKey = p.companyPubKey;
    if (co.company.keyId == 0 || !DB_GetCompany(&co.company)) return;
    if (!g_haveCustomers) return;
    for (CustomerDBEnt* e = g_customers; e; e = e->next)
      if (e->company.keyId == co.company.keyId) return;
    insertCachedCustomer(&co);
  } catch (const CDBCException&) {
  }
}

int findCustomer(CustomerDBEnt* r, bool* found, eCompanyRole role) {
  if (found) *found = false;
  CustomerDBEnt* all = nullptr;
  int rc = readCustomers(&all, role);
  if (rc != 0) return rc;
  for (CustomerDBEnt* c = all; c; c = c->next) {
    if (!DB_CompareCustomerEnt(c, r)) continue;
    if (found) *found = true;
    r->company.keyId = c->company.keyId;
    r->company.pubKey = c->company.pubKey;
    std::memcpy(r->company.number, c->company.number, sizeof r->company.number);
    break;
  }
  DB_FreeCustomerEntList(all);
  return 0;
}

int getCustomer(int keyId, int pubKey, CustomerDBEnt* r, bool* found) {
  if (found) *found = false;
  if (keyId == 0) return 0;
  r->company.keyId = keyId;
  r->company.pubKey = pubKey;
  r->status = 0;
  try {
    bool f = DB_GetCompany(&r->company) != 0;
    if (found) *found = f;
  } catch (const CDBCException&) {
    return 4;
  }
  return 0;
}

int getDesigner(int keyId, int pubKey, DesignerDBEnt* r, bool* found, ePersonRole role) {
  if (found) *found = false;
  if (keyId == 0) return 0;
  r->person.keyId = keyId;
  r->person.pubKey = pubKey;
  r->status = 0;
  try {
    bool f = DB_GetPerson(&r->person, role, true) != 0;
    if (found) *found = f;
  } catch (const CDBCException&) {
    return 4;
  }
  return 0;
}

int addCustomer(CustomerDBEnt* r, bool addType, eCompanyRole role) {
  bool found = false;
  int rc = findCustomer(r, &found, role);
  if (rc != 0) return rc;
  if (found) return 0;
  try {
    if (addType) {
      CompanyTypeDBEnt t{};
      CopyTrimmedText(t.code, field(r->company.typeCode), 21);
      CopyTrimmedText(t.description, field(r->company.typeDescription), 41);
      DB_AddNewCompanyType(&t);
    }
    DB_AddNewCompany(&r->company);
    r->status = 0;
  } catch (const CDBCException&) {
    return 4;
  }
  if (generalCacheOn() && g_haveCustomers) insertCachedCustomer(r);
  return 0;
}

}  // namespace

namespace qbdb {

// The designer and sales-person lookups go through the design-database
// control's gate like every other control-based function.
static bool designControlAttached() { return CheckDesignControl() == 0; }

int findPersonByRole(DesignerDBEnt* r, bool* found, ePersonRole role) {
  if (found) *found = false;
  DesignerDBEnt* all = nullptr;
  int rc = readDesigners(&all, role);
  if (rc != 0) return rc;
  for (DesignerDBEnt* d = all; d; d = d->next) {
    if (!DB_CompareDesignerEnt(d, r)) continue;
    if (found) *found = true;
    r->person.keyId = d->person.keyId;
    r->person.pubKey = d->person.pubKey;
    std::memcpy(r->company.number, d->company.number, sizeof r->company.number);
    break;
  }
  DB_FreeDesignerEntList(all);
  return 0;
}

int registerPerson(DesignerDBEnt* r, ePersonRole role) {
  r->company.fieldMask |= 0x400000;
  bool found = false;
  int rc = findPersonByRole(r, &found, role);
  if (rc != 0) return rc;
  if (found) return 0;
  std::vector<CompanyDBEnt*> companies;
  IDispatch* t = nullptr;
  try {
    bool named = CompareTrimmedText(field(r->company.name), "", true) != 0;
    if (named) DB_GetAllCompanies(companies, eCompanyAny);
    t = DBC_StartTransaction();
    r->person.companyKeyId = 0;
    r->person.companyPubKey = 0;
    DB_AddNewPerson(&r->person);
    bool matched = false;
    for (CompanyDBEnt* c : companies)
      if (DB_CompareCompanyEnt(c, &r->company)) {
        r->person.companyKeyId = c->keyId;
        r->person.companyPubKey = c->pubKey;
        matched = true;
        break;
      }
    if (named && !matched) {
      DB_AddNewCompany(&r->company);
      r->person.companyKeyId = r->company.keyId;
      r->person.companyPubKey = r->company.pubKey;
    }
    DB_SetPerson(&r->person);
    IDispatch* done = t;
    t = nullptr;
    DBC_CommitTransaction(done);
    r->status = 0;
    if (generalCacheOn() && g_haveDesigners) insertCachedDesigner(r);
  } catch (const CDBCException&) {
    if (t) {
      try {
        DBC_RollbackTransaction(t);
      } catch (const CDBCException&) {
      }
    }
    DB_FreeCompanyEntList(companies);
    return 4;
  }
  DB_FreeCompanyEntList(companies);
  return 0;
}

bool ReloadCustomerList(bool reload) {
  if (!generalCacheOn()) return false;
  if (!g_haveCustomers) return true;
  dropCustomers();
  if (!reload) return true;
  CustomerDBEnt* copy = nullptr;
  int rc = readCustomers(&copy, eCompanyCustomer);
  DB_FreeCustomerEntList(copy);
  if (rc != 0) dropCustomers();
  return rc == 0;
}

bool ReloadDesignerList(bool reload) {
  if (!generalCacheOn()) return false;
  if (!g_haveDesigners) return true;
  dropDesigners();
  if (!reload) return true;
  DesignerDBEnt* copy = nullptr;
  int rc = readDesigners(&copy, ePersonDesigner);
  DB_FreeDesignerEntList(copy);
  if (rc != 0) dropDesigners();
  return rc == 0;
}

void dropRoleLists() {
  dropCustomers();
  dropDesigners();
}

}  // namespace qbdb

extern "C" {

int DB_GetAllCustomers(int, CustomerDBEnt** list) { return readCustomers(list, eCompanyCustomer); }
int DB_GetAllOwners(int, OwnerDBEnt** list) { return readCustomers(list, eCompanyOwner); }
int DB_GetAllDesigners(int, DesignerDBEnt** list) { return readDesigners(list, ePersonDesigner); }
int DB_GetAllSalesPersons(int, SalesPersonDBEnt** list) { return readDesigners(list, ePersonSalesperson); }

int DB_FindCustomerEntity(int, CustomerDBEnt* r, bool* found) { return findCustomer(r, found, eCompanyCustomer); }
int DB_FindOwnerEntity(int, OwnerDBEnt* r, bool* found) { return findCustomer(r, found, eCompanyOwner); }

int DB_FindDesignerEntity(int, DesignerDBEnt* r, bool* found) {
  if (found) *found = false;
  if (!designControlAttached()) return 9;
  return findPersonByRole(r, found, ePersonDesigner);
}
int DB_FindSalesPersonEntity(int, SalesPersonDBEnt* r, bool* found) {
  if (found) *found = false;
  if (!designControlAttached()) return 9;
  return findPersonByRole(r, found, ePersonSalesperson);
}

int DB_GetCustomerEntity(int, int keyId, int pubKey, CustomerDBEnt* r, bool* found) {
  return getCustomer(keyId, pubKey, r, found);
}
int DB_GetOwnerEntity(int, int keyId, int pubKey, OwnerDBEnt* r, bool* found) {
  return getCustomer(keyId, pubKey, r, found);
}
int DB_GetDesignerEntity(int, int keyId, int pubKey, DesignerDBEnt* r, bool* found) {
  return getDesigner(keyId, pubKey, r, found, ePersonDesigner);
}
int DB_GetSalesPersonEntity(int, int keyId, int pubKey, SalesPersonDBEnt* r, bool* found) {
  return getDesigner(keyId, pubKey, r, found, ePersonSalesperson);
}

int DB_AddCustomerEntity(int, CustomerDBEnt* r, bool addType) { return addCustomer(r, addType, eCompanyCustomer); }
int DB_AddOwnerEntity(int, OwnerDBEnt* r, bool addType) { return addCustomer(r, addType, eCompanyOwner); }

int DB_AddDesignerEntity(int, DesignerDBEnt* r) {
  r->company.fieldMask |= 0x400000;
  if (!designControlAttached()) return 9;
  return registerPerson(r, ePersonDesigner);
}
int DB_AddSalesPersonEntity(int, SalesPersonDBEnt* r) {
  r->company.fieldMask |= 0x400000;
  if (!designControlAttached()) return 9;
  return registerPerson(r, ePersonSalesperson);
}

}  // extern "C"

int DB_GetCustomerEntity(int keyId, CustomerDBEnt* r, bool* found) {
  if (found) *found = false;
  CustomerDBEnt* all = nullptr;
  int rc = readCustomers(&all, eCompanyCustomer);
  if (rc != 0) return rc;
  for (CustomerDBEnt* c = all; c; c = c->next)
    if (c->company.keyId == keyId) {
      DB_CopyCustomerEnt(r, c);
      if (found) *found = true;
      break;
    }
  DB_FreeCustomerEntList(all);
  return 0;
}

int DB_GetDesignerEntity(int keyId, DesignerDBEnt* r, bool* found) {
  if (found) *found = false;
  if (!designControlAttached()) return 9;
  DesignerDBEnt* all = nullptr;
  int rc = readDesigners(&all, ePersonDesigner);
  if (rc != 0) return rc;
  for (DesignerDBEnt* d = all; d; d = d->next)
    if (d->person.keyId == keyId) {
      DB_CopyDesignerEnt(r, d);
      if (found) *found = true;
      break;
    }
  DB_FreeDesignerEntList(all);
  return 0;
}
