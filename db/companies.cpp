// Company types and companies.
#include <algorithm>
#include <cstring>
#include <map>

#include "db/family.h"
#include "platform/base/codepage.h"

using namespace qbdb;

namespace {

template <size_t N>
std::string field(const char (&f)[N]) { return std::string(f, strnlen(f, N)); }

struct ICaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return qb::compareicase(a, b) < 0; }
};
std::map<std::string, CompanyTypeDBEnt*, ICaseLess> g_types;

void clearTypes() {
  for (auto& [k, t] : g_types) DB_FreeCompanyTypeEnt(t);
  g_types.clear();
}

void updateTypeCache(const CompanyTypeDBEnt* r, int mode) {
  if (!generalCacheOn()) return;
  auto it = g_types.find(field(r->code));
  if (mode == 0 && it == g_types.end()) {
    CompanyTypeDBEnt* c;
    DB_NewCompanyTypeEnt(c);
    DB_CopyCompanyTypeEnt(r, c);
    g_types[field(c->code)] = c;
  } else if (mode == 1 && it != g_types.end()) {
    DB_CopyCompanyTypeEnt(r, it->second);
  } else if (mode == 2 && it != g_types.end()) {
    DB_FreeCompanyTypeEnt(it->second);
    g_types.erase(it);
  }
}

void putType(Obj& o, const CompanyTypeDBEnt* r) {
  o.putText(9, field(r->code).c_str());
  o.putText(10, field(r->description).c_str());
}
void readType(Obj& o, CompanyTypeDBEnt* r) {
  o.copyText(9, r->code, 21);
  o.copyText(10, r->description, 41);
}

void putCompany(Obj& o, const CompanyDBEnt* r) {
  o.putI4(2, r->keyId);
  o.putI4(1, r->pubKey);
  o.putText(4, field(r->name).c_str()); o.putText(5, field(r->location).c_str());
  o.putText(6, field(r->addr1).c_str()); o.putText(7, field(r->addr2).c_str());
  o.putText(8, field(r->city).c_str()); o.putText(9, field(r->state).c_str());
  o.putText(10, field(r->zip).c_str()); o.putText(11, field(r->country).c_str());
  o.putText(12, field(r->phone).c_str()); o.putText(13, field(r->fax).c_str());
  o.putText(15, field(r->typeCode).c_str());
  o.putI2(14, r->flags);
  o.putText(3, field(r->number).c_str());
}
void readCompany(Obj& o, CompanyDBEnt* r) {
  r->keyId = o.getI4(2);
  r->pubKey = o.getI4(1);
  o.copyText(4, r->name, 51); o.copyText(5, r->location, 51);
  o.copyText(6, r->addr1, 51); o.copyText(7, r->addr2, 51);
  o.copyText(8, r->city, 31); o.copyText(9, r->state, 21);
  o.copyText(10, r->zip, 15); o.copyText(11, r->country, 21);
  o.copyText(12, r->phone, 21); o.copyText(13, r->fax, 21);
  o.copyText(15, r->typeCode, 41);
  r->flags = static_cast<int16_t>(o.getI4(14));
  o.copyText(3, r->number, 51);
}

}  // namespace

namespace qbdb {

void clearCompanyTypeCache() {
  if (generalCacheOn()) clearTypes();
}

void reloadCompanyTypeCache(bool reload) {
  if (!generalCacheOn() || g_types.empty()) return;
  clearCompanyTypeCache();
  if (!reload) return;
  std::vector<CompanyTypeDBEnt*> list;
  try {
    DB_GetAllCompanyTypes(nullptr, list);
  } catch (const CDBCException&) {
    clearTypes();
  }
  DB_FreeCompanyTypeList(list);
}

}  // namespace qbdb

extern "C" {

void DB_GetAllCompanyTypes(IDispatch* login, std::vector<CompanyTypeDBEnt*>& list) {
  if (generalCacheOn() && !g_types.empty()) {
    for (auto& [k, t] : g_types) {
      CompanyTypeDBEnt* c;
      DB_NewCompanyTypeEnt(c);
      DB_CopyCompanyTypeEnt(t, c);
      list.push_back(c);
    }
    std::stable_sort(list.begin(), list.end(), [](const CompanyTypeDBEnt* a, const CompanyTypeDBEnt* b) {
      return qb::compareicase(field(a->description), field(b->description)) < 0;
    });
  }
  if (!list.empty()) return;
  Session s = openSession(kCompanyTypesObj, nullptr, LoginUse::Given, login, false);
  int st = s.exec(4);
  if (st == 4 || st == 5) {
    clearTypes();
    s.raise(st, "companyTypeCtrl->Execute(ACTION_SELECT)");
  }
  if (st != 11) {
    for (;;) {
      CompanyTypeDBEnt* t;
      DB_NewCompanyTypeEnt(t);
      readType(s.obj, t);
      list.push_back(t);
      int n = s.next();
      if (n == 12) break;
      if (n == 4) s.raise(4, "companyTypeCtrl->Next()");
    }
  }
  if (generalCacheOn()) {
    clearTypes();
    for (CompanyTypeDBEnt* t : list) updateTypeCache(t, 0);
  }
}

unsigned char DB_GetCompanyType(CompanyTypeDBEnt* r) {
  Session s = openSession(kCompanyTypesObj, nullptr);
  s.obj.putText(9, field(r->code).c_str());
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, "companyTypeObject->Execute(ACTION_SELECT)");
  if (st == 11) return 0;
  readType(s.obj, r);
  return 1;
}

static void changeType(CompanyTypeDBEnt* r, int action, const char* callText, int mode) {
  Session s = openSession(kCompanyTypesObj, nullptr);
  putType(s.obj, r);
  int st = s.exec(action);
  std::string e = s.errorText();
  s.reset();
  if (st == 4 || st == 5) {
    s.obj.reset();
    throw CDBCException("Company Types", st, callText, e.c_str());
  }
  updateTypeCache(r, mode);
}

void DB_AddNewCompanyType(CompanyTypeDBEnt* const r) { changeType(r, 1, "companyTypeObject->Execute(ACTION_INSERT)", 0); }
void DB_SetCompanyType(CompanyTypeDBEnt* const r) { changeType(r, 2, "companyTypeObject->Execute(ACTION_UPDATE)", 1); }
void DB_DeleteCompanyType(CompanyTypeDBEnt* const r) { changeType(r, 3, "companyTypeObject->Execute(ACTION_DELETE)", 2); }

bool DB_CompanyTypeHasDependents(CompanyTypeDBEnt* r) {
  Session s = openSession(kCompanyTypesObj, nullptr);
  putType(s.obj, r);
  try {
    return (s.obj.call(11) & 0xFF) != 0;
  } catch (const AutomationError&) {
    s.raise(4, "companyTypeObject->HasDependents()");
  }
}

void DB_ReplaceCompanyType(CompanyTypeDBEnt* r, const char* newCode) {
  Session s = openSession(kCompanyTypesObj, nullptr);
  putType(s.obj, r);
  int st = s.obj.call(12, {Value::text(newCode)});
  if (st != 0) s.raise(st, "companyTypeObject->Replace(code)");
}

void DB_GetAllCompanies(std::vector<CompanyDBEnt*>& list, eCompanyRole role) {
  Session s = openSession(kCompanyObj, nullptr);
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, "companyObject->Execute(ACTION_SELECT)");
  if (st != 11) {
    for (;;) {
      CompanyDBEnt* c;
      if (role == eCompanyOwner || role == eCompanyCustomer) {
        // The list keeps company pointers; the records are customer records.
        // Released with the company vector's free, so made by the same allocator.
        auto* cu = static_cast<CustomerDBEnt*>(::operator new(sizeof(CustomerDBEnt)));
        DB_InitCustomerEnt(cu);
        c = &cu->company;
      } else {
        DB_NewCompanyEnt(c);
      }
      readCompany(s.obj, c);
      list.push_back(c);
      int n = s.next();
      if (n == 12) break;
      if (n == 4) s.raise(4, "companyObject->Next()");
    }
  }
  s.reset();
}

unsigned char DB_GetCompany(CompanyDBEnt* r) {
  Session s = openSession(kCompanyObj, nullptr);
  s.obj.putI4(2, r->keyId);
  s.obj.putI4(1, r->pubKey);
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, "companyObject->Execute(ACTION_SELECT)");
  unsigned char found = 0;
  if (st != 11) { readCompany(s.obj, r); found = 1; }
  s.reset();
  return found;
}

void DB_AddNewCompany(CompanyDBEnt* r) {
  Session s = openSession(kCompanyObj, nullptr);
  putCompany(s.obj, r);
  s.obj.putI4(2, 0);
  s.obj.putI4(1, 0);
  int st = s.exec(1);
  if (st == 4 || st == 5) s.raise(st, "companyObject->Execute(ACTION_INSERT)");
  r->keyId = s.obj.getI4(2);
  r->pubKey = s.obj.getI4(1);
  s.reset();
}

void DB_SetCompany(CompanyDBEnt* r) {
  Session s = openSession(kCompanyObj, nullptr);
  putCompany(s.obj, r);
  int st = s.exec(2);
  if (st == 4 || st == 5 || st == 11) s.raise(st, "companyObject->Execute(ACTION_UPDATE)");
  s.reset();
}

void DB_DeleteCompany(CompanyDBEnt* r) {
  Session s = openSession(kCompanyObj, nullptr);
  putCompany(s.obj, r);
  int st = s.exec(3);
  if (st == 4 || st == 5 || st == 11) s.raise(st, "companyObject->Execute(ACTION_DELETE)");
  s.reset();
}

unsigned char DB_CompanyHasDependents(CompanyDBEnt* r) {
  Session s = openSession(kCompanyObj, nullptr);
  putCompany(s.obj, r);
  int a = s.obj.call(26);
  s.reset();
  return static_cast<unsigned char>(a & 0xFF);
}

void DB_CompanyReplaceCompany(CompanyDBEnt* r, int newId, int newPubId) {
  Session s = openSession(kCompanyObj, nullptr);
  putCompany(s.obj, r);
  int st = s.obj.call(27, {Value::i4(newId), Value::i4(newPubId)});
  if (st != 0) s.raise(st, "companyObject->Replace(newBoardID, newCompanyPubID)");
  s.reset();
}

}  // extern "C"
