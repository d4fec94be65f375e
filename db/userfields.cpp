// User-field definitions with their cache, unit types and predefined
// user-field sets.
#include <cstdlib>
#include <cstring>
#include <map>

#include "db/family.h"

using namespace qbdb;

namespace {

template <size_t N>
std::string field(const char (&f)[N]) { return std::string(f, strnlen(f, N)); }

// ---- the definitions' cache: one map per kind, by number ------------------

using FieldMap = std::map<int, UserFieldDBEnt*>;
FieldMap g_fields[3];

FieldMap* mapOf(int kind) { return kind >= 1 && kind <= 3 ? &g_fields[kind - 1] : nullptr; }

void clearMap(FieldMap& m) {
  for (auto& [k, f] : m) DB_FreeUserFieldEntList(f);
  m.clear();
}

void updateFieldCache(const UserFieldDBEnt* r, FieldMap* m, int mode) {
  if (!m || !generalCacheOn()) return;
  auto it = m->find(r->keyId);
  if (mode == 0 && it == m->end()) {
    UserFieldDBEnt* c;
    DB_NewUserFieldEnt(&c);
    DB_CopyUserFieldEnt(r, c);
    (*m)[c->keyId] = c;
  } else if (mode == 1 && it != m->end()) {
    DB_CopyUserFieldEnt(r, it->second);
  } else if (mode == 2 && it != m->end()) {
    DB_FreeUserFieldEntList(it->second);
    m->erase(it);
  }
}

bool findCached(UserFieldDBEnt* r, FieldMap* m, IDispatch* login) {
  if (!m) return false;
  if (m->empty()) {
    UserFieldDBEnt* list = nullptr;
    DB_GetAllUserFields(login, r->keyType, &list);
    DB_FreeUserFieldEntList(list);
  }
  auto it = m->find(r->keyId);
  if (it == m->end()) return false;
  DB_CopyUserFieldEnt(it->second, r);
  return true;
}

void putField(Obj& o, const UserFieldDBEnt* r) {
  o.putI2(9, r->keyId);
  o.putI2(10, r->keyType);
  o.putText(11, field(r->name).c_str());
  o.putI4(16, r->unitTypeId);
  o.putText(13, field(r->defaultExpression).c_str());
  o.putI2(14, r->shortAttribute);
  o.putI4(15, r->longAttribute);
}

// keepUnit: a field without a unit type leaves the record's unit as it was.
void readField(Obj& o, UserFieldDBEnt* r, bool keepUnit) {
  r->keyId = o.getI4(9);
  o.copyText(11, r->name, 41);
  o.copyText(13, r->defaultExpression, 256);
  r->keyType = o.getI4(10);
  r->shortAttribute = static_cast<uint16_t>(o.getI4(14));
  r->unitTypeId = o.getI4(16);
  if (r->unitTypeId != 0) {
    Value v = qbdb::get(o.get(), 12);
    if (v.vt == VT::Dispatch && v.d) {
      Obj u(v.d);
      r->factor = ToFloatField(u.getR8(3));
      u.copyText(5, r->unitSymbol, 11);
      u.copyText(6, r->secondUnitSymbol, 11);
    }
  } else if (!keepUnit) {
    r->factor = 1.0f;
    r->unitSymbol[0] = 0;
    r->secondUnitSymbol[0] = 0;
  }
  r->longAttribute = o.getI4(15);
}

// Selects one definition by kind and number; true when read.
bool selectField(IDispatch* login, int kind, int number, UserFieldDBEnt* r, bool keepUnit) {
  Session s = openSession(kUserFieldsObj, nullptr, LoginUse::Given, login);
  s.obj.putI2(10, kind);
  s.obj.putI2(9, number);
  int st = s.exec(4);
  if (st == 11) return false;
  if (st != 0 && st != 12) s.raise(st, "userFieldCtrl->Execute()");
  readField(s.obj, r, keepUnit);
  return true;
}

void changeField(UserFieldDBEnt* r, int action, const char* callText, bool failOn11, int mode) {
  Session s = openSession(kUserFieldsObj, nullptr);
  if (action == 3) {
    s.obj.putI2(9, r->keyId);
    s.obj.putI2(10, r->keyType);
  } else {
    putField(s.obj, r);
  }
  int st = s.exec(action);
  std::string e = s.errorText();
  s.reset();
  if (st == 4 || st == 5 || (failOn11 && st == 11)) {
    s.obj.reset();
    s.conn.reset();
    s.login.reset();
    throw CDBCException("UserFields", st, callText, e.c_str());
  }
  updateFieldCache(r, mapOf(r->keyType), mode);
}

// ---- predefined sets --------------------------------------------------------

void freeValues(std::vector<PredUserfieldSetValueDBEnt*>& v) { DB_FreePredUserfieldSetValuesEntList(v); }

// The value array of a set: one new value object per value.
Value valueArray(const PredUserfieldSetDBEnt* set, bool withIds) {
  Value a;
  a.vt = VT::Array;
  for (const PredUserfieldSetValueDBEnt* v : set->values) {
    IDispatch* d = CreateDispatch(kPredValueClass);
    if (!d) {
      for (Value& e : a.arr) if (e.d) e.d->Release();
      throw CDBCException("PreUserFields", 203, "SafeArrayPutElement", "");
    }
    try {
      put(d, 2, Value::text(field(v->value)));
      if (withIds) put(d, 1, Value::i4(v->identifier));
    } catch (const AutomationError&) {
      d->Release();
      for (Value& e : a.arr) if (e.d) e.d->Release();
      throw CDBCException("PreUserFields", 203, "SafeArrayPutElement", "");
    }
    a.arr.push_back(Value::disp(d));
  }
  return a;
}

struct ArrayGuard {
  Value& a;
  ~ArrayGuard() {
    for (Value& e : a.arr) if (e.d) e.d->Release();
  }
};

void readValues(Obj& o, PredUserfieldSetDBEnt* set, double factor) {
  Value v = qbdb::get(o.get(), 4);
  ArrayGuard g{v};
  if (v.vt != VT::Array) return;
  for (Value& e : v.arr) {
    if (e.vt != VT::Dispatch || !e.d) continue;
    PredUserfieldSetValueDBEnt* r;
    DB_NewPredUserfieldSetValueEnt(r);
    r->identifier = get(e.d, 1).asInt();
    CopyTrimmedText(r->value, get(e.d, 2).asText(), 256);
    if (set->unitTypeId > 0) r->number = ScaleValueText(r->value, factor, sizeof r->value);
    set->values.push_back(r);
  }
}

// The set's values go in or out as one array; the transaction is the
// caller's connection when one is given.
void changeValues(IDispatch* login, IDispatch* transaction, PredUserfieldSetDBEnt* set, int action, const char* text,
                  bool failOn11) {
  if (!login) throw CDBCException("PreUserFields", 203, "CreateObject()", "");
  Session s = openSession(kPredSetObj, transaction, LoginUse::Given, login);
  s.obj.putI4(1, set->identifier);
  Value a = valueArray(set, action == 3);
  ArrayGuard g{a};
  s.obj.put(4, a);
  int st = s.exec(action);
  if (st == 4 || st == 5 || (failOn11 && st == 11)) s.raise(st, text);
}

unsigned char getSet(PredUserfieldSetDBEnt* set, IDispatch* login, IDispatch* transaction) {
  Session s = openSession(kPredSetObj, transaction, login ? LoginUse::Given : LoginUse::Verified, login);
  s.obj.putI4(1, set->identifier);
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, "predUserfieldCtrl->Execute(ACTION_SELECT)");
  if (st == 11) return 0;
  set->identifier = s.obj.getI4(1);
  s.obj.copyText(2, set->name, 41);
  set->unitTypeId = s.obj.getI4(13);
  freeValues(set->values);
  readValues(s.obj, set, 1.0);
  return 1;
}

}  // namespace

namespace qbdb {

void reloadUserFieldCache(bool reload) {
  if (!generalCacheOn()) return;
  for (FieldMap& m : g_fields) clearMap(m);
  if (!reload) return;
  try {
    for (int kind = 1; kind <= 3; ++kind) {
      UserFieldDBEnt* list = nullptr;
      DB_GetAllUserFields(nullptr, kind, &list);
      DB_FreeUserFieldEntList(list);
    }
  } catch (const CDBCException&) {
    for (FieldMap& m : g_fields) clearMap(m);
  }
}

}  // namespace qbdb

extern "C" {

// ---- records ----------------------------------------------------------------

void DB_InitUserFieldEnt(UserFieldDBEnt* r) {
  std::memset(r, 0, sizeof *r);
  r->keyType = 1;
  r->factor = 1.0f;
}
void DB_NewUserFieldEnt(UserFieldDBEnt** r) {
  *r = static_cast<UserFieldDBEnt*>(std::calloc(1, sizeof(UserFieldDBEnt)));
  if (*r) DB_InitUserFieldEnt(*r);
}
void DB_CopyUserFieldEnt(const UserFieldDBEnt* s, UserFieldDBEnt* d) {
  if (s == d) return;
  DB_InitUserFieldEnt(d);
  UserFieldDBEnt* keep = d->next;
  std::memcpy(d, s, sizeof *d);
  d->next = keep;
}
void DB_FreeUserFieldEntList(UserFieldDBEnt* h) {
  while (h) {
    UserFieldDBEnt* n = h->next;
    std::free(h);
    h = n;
  }
}

void DB_InitUnitTypeEnt(UnitTypeDBEnt* r) {
  std::memset(r, 0, sizeof *r);
  r->factor = 1.0f;
}
void DB_NewUnitTypeEnt(UnitTypeDBEnt*& r) {
  r = static_cast<UnitTypeDBEnt*>(::operator new(sizeof(UnitTypeDBEnt)));
  DB_InitUnitTypeEnt(r);
}
void DB_FreeUnitTypeEnt(UnitTypeDBEnt* r) { ::operator delete(r); }
void DB_FreeUnitTypeEntList(std::vector<UnitTypeDBEnt*>& list) {
  for (UnitTypeDBEnt* r : list) ::operator delete(r);
  list.clear();
}

void DB_InitPredUserfieldSetValueEnt(PredUserfieldSetValueDBEnt* r) { std::memset(r, 0, sizeof *r); }
void DB_NewPredUserfieldSetValueEnt(PredUserfieldSetValueDBEnt*& r) {
  r = static_cast<PredUserfieldSetValueDBEnt*>(::operator new(sizeof(PredUserfieldSetValueDBEnt)));
  DB_InitPredUserfieldSetValueEnt(r);
}
void DB_CopyPredUserfieldSetValueEnt(const PredUserfieldSetValueDBEnt* s, PredUserfieldSetValueDBEnt* d) {
  if (s != d) std::memcpy(d, s, sizeof *d);
}
void DB_FreePredUserfieldSetValuesEntList(std::vector<PredUserfieldSetValueDBEnt*>& list) {
  for (PredUserfieldSetValueDBEnt* r : list) ::operator delete(r);
  list.clear();
}

void DB_InitPredUserfieldSetEnt(PredUserfieldSetDBEnt* r) {
  r->identifier = 0;
  std::memset(r->name, 0, sizeof r->name);
  r->unitTypeId = 0;
  DB_FreePredUserfieldSetValuesEntList(r->values);
  r->next = nullptr;
}
void DB_NewPredUserfieldSetEnt(PredUserfieldSetDBEnt*& r) {
  r = new PredUserfieldSetDBEnt;
  r->identifier = 0;
  std::memset(r->name, 0, sizeof r->name);
  r->unitTypeId = 0;
  r->next = nullptr;
}
void DB_CopyPredUserfieldSetEnt(const PredUserfieldSetDBEnt* s, PredUserfieldSetDBEnt* d) {
  if (s == d) return;
  DB_InitPredUserfieldSetEnt(d);
  d->identifier = s->identifier;
  std::memcpy(d->name, s->name, sizeof d->name);
  d->name[sizeof d->name - 1] = 0;
  d->unitTypeId = s->unitTypeId;
  for (const PredUserfieldSetValueDBEnt* v : s->values) {
    PredUserfieldSetValueDBEnt* c;
    DB_NewPredUserfieldSetValueEnt(c);
    DB_CopyPredUserfieldSetValueEnt(v, c);
    d->values.push_back(c);
  }
}
void DB_FreePredUserfieldSetEntList(PredUserfieldSetDBEnt* h) {
  while (h) {
    PredUserfieldSetDBEnt* n = h->next;
    DB_FreePredUserfieldSetValuesEntList(h->values);
    delete h;
    h = n;
  }
}

// ---- user-field definitions ----------------------------------------------------

void DB_GetAllUserFields(IDispatch* login, int kind, UserFieldDBEnt** head) {
  if (!head) return;
  *head = nullptr;
  FieldMap* m = mapOf(kind);
  UserFieldDBEnt** tail = head;
  if (generalCacheOn() && m && !m->empty()) {
    for (auto& [k, f] : *m) {
      UserFieldDBEnt* c;
      DB_NewUserFieldEnt(&c);
      DB_CopyUserFieldEnt(f, c);
      *tail = c;
      tail = &c->next;
    }
    return;
  }
  int last = 0;
  std::string err;
  {
    Session s = openSession(kUserFieldsObj, nullptr, LoginUse::Given, login);
    int st = s.exec(4);
    if (st == 4 || st == 5) s.raise(st, "userFieldCtrl->Execute(ACTION_SELECT)");
    if (st != 11) {
      // The server hands out every kind: only the asked one is kept.
      for (;;) {
        if (s.obj.getI4(10) == kind) {
          UserFieldDBEnt* f;
          DB_NewUserFieldEnt(&f);
          readField(s.obj, f, false);
          *tail = f;
          tail = &f->next;
        }
        last = s.next();
        if (last == 12 || last == 4) break;
      }
    }
    if (last == 4) err = s.errorText();
  }
  if (last == 4) {
    DB_FreeUserFieldEntList(*head);
    *head = nullptr;
    throw CDBCException("UserFields", 4, "userFieldCtrl->Next()", err.c_str());
  }
  if (generalCacheOn() && m && *head) {
    clearMap(*m);
    for (UserFieldDBEnt* f = *head; f; f = f->next) updateFieldCache(f, m, 0);
  }
}

void DB_GetUserField(IDispatch* login, int kind, int number, UserFieldDBEnt* r, unsigned char* found) {
  if (found) *found = 0;
  if (!r) return;
  if (generalCacheOn()) {
    DB_InitUserFieldEnt(r);
    r->keyId = number;
    r->keyType = kind;
    bool f = findCached(r, mapOf(kind), login);
    if (found) *found = f ? 1 : 0;
    return;
  }
  if (selectField(login, kind, number, r, false) && found) *found = 1;
}

unsigned char DB_GetUserfield(UserFieldDBEnt* r) {
  if (generalCacheOn()) return findCached(r, mapOf(r->keyType), nullptr) ? 1 : 0;
  return selectField(nullptr, r->keyType, r->keyId, r, true) ? 1 : 0;
}

void DB_AddNewUserfield(UserFieldDBEnt* r) {
  changeField(r, 1, "userFieldCtrl->Execute(ACTION_INSERT)", false, 0);
}
void DB_SetUserfield(UserFieldDBEnt* r) { changeField(r, 2, "userFieldCtrl->Execute(ACTION_UPDATE)", true, 1); }
void DB_DeleteUserfield(UserFieldDBEnt* r) { changeField(r, 3, "userFieldCtrl->Execute(ACTION_DELETE)", true, 2); }

void DB_UpdateUserFieldsDefExp(int kind, UserFieldDBEnt* head) {
  Session s = openSession(kUserFieldsObj, nullptr, LoginUse::Verified, nullptr, false);
  for (UserFieldDBEnt* f = head; f; f = f->next) {
    s.reset();
    s.obj.putI2(10, kind);
    s.obj.putI2(9, f->keyId);
    s.obj.putText(13, field(f->defaultExpression).c_str());
    int st = s.exec(2);
    if (st != 0) s.raise(st, "userFieldCtrl->Execute()");
    updateFieldCache(f, mapOf(kind), 1);
  }
}

unsigned char DB_FindUserField(UserFieldDBEnt* head, int number, UserFieldDBEnt** found) {
  for (UserFieldDBEnt* f = head; f; f = f->next)
    if (f->keyId == number) {
      if (found) *found = f;
      return 1;
    }
  return 0;
}

void DB_GetAllUnitTypes(std::vector<UnitTypeDBEnt*>& list) {
  Session s = openSession(kUnitTypeObj, nullptr);
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, "unitTypeCtrl->Execute(ACTION_SELECT)");
  if (st == 11) return;
  for (;;) {
    UnitTypeDBEnt* u;
    DB_NewUnitTypeEnt(u);
    u->identifier = s.obj.getI4(1);
    u->factor = ToFloatField(s.obj.getR8(3));
    u->secondValue = ToFloatField(s.obj.getR8(4));
    s.obj.copyText(2, u->name, 41);
    s.obj.copyText(5, u->unitSymbol, 11);
    s.obj.copyText(6, u->secondUnitSymbol, 11);
    list.push_back(u);
    int n = s.next();
    if (n == 12) break;
    if (n == 4) s.raise(4, "unitTypeCtrl->Next()");
  }
}

// ---- predefined sets -----------------------------------------------------------

void DB_GetAllPredUserfieldSets(unsigned char raw, UserFieldDBEnt* definitions, PredUserfieldSetDBEnt** head) {
  if (!head) return;
  Session s = openSession(kPredSetObj, nullptr);
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, "predUserfieldCtrl->Execute(ACTION_SELECT)");
  if (st == 11) return;
  *head = nullptr;
  PredUserfieldSetDBEnt** tail = head;
  for (;;) {
    PredUserfieldSetDBEnt* set;
    DB_NewPredUserfieldSetEnt(set);
    set->identifier = s.obj.getI4(1);
    s.obj.copyText(2, set->name, 41);
    set->unitTypeId = s.obj.getI4(13);
    double factor = 1.0;
    if (set->unitTypeId > 0 && !raw)
      for (UserFieldDBEnt* f = definitions; f; f = f->next)
        if (f->unitTypeId == set->unitTypeId) {
          factor = decimalOfFloat(f->factor);
          break;
        }
    readValues(s.obj, set, raw ? 1.0 : factor);
    *tail = set;
    tail = &set->next;
    int n = s.next();
    if (n == 12) break;
    if (n == 4) s.raise(4, "predUserfieldCtrl->Next()");
  }
}

unsigned char DB_GetPredUserfieldSet(PredUserfieldSetDBEnt* set) { return getSet(set, nullptr, nullptr); }

void DB_AddNewPredUserfieldSet(PredUserfieldSetDBEnt* set) {
  Session s = openSession(kPredSetObj, nullptr);
  s.obj.putText(2, field(set->name).c_str());
  s.obj.putI4(13, set->unitTypeId);
  Value a;
  ArrayGuard g{a};
  if (!set->values.empty()) {
    a = valueArray(set, false);
    s.obj.put(4, a);
  }
  int st = s.exec(1);
  if (st == 4 || st == 5) s.raise(st, "predUserfieldCtrl->Execute(ACTION_INSERT)");
  set->identifier = s.obj.getI4(1);
}

void DB_AddNewPredUserfieldSetValues(IDispatch* login, PredUserfieldSetDBEnt* set) {
  changeValues(login, nullptr, set, 1, "predUserfieldCtrl->Execute(ACTION_INSERT)", false);
}

void DB_DeletePredUserfieldSetValues(IDispatch* login, PredUserfieldSetDBEnt* set) {
  changeValues(login, nullptr, set, 3, "predUserfieldCtrl->Execute(ACTION_DELETE)", true);
}

void DB_DeletePredUserfieldSet(PredUserfieldSetDBEnt* set) {
  Session s = openSession(kPredSetObj, nullptr);
  s.obj.putI4(1, set->identifier);
  int st = s.exec(3);
  if (st == 4 || st == 5 || st == 11) s.raise(st, "predUserfieldCtrl->Execute(ACTION_DELETE)");
}

void DB_SetPredUserfieldSet(PredUserfieldSetDBEnt* set) {
  Obj login = createVerifiedLogin();
  if (!login) return;
  // Old values out, new values in and the name changed as one unit: a
  // failure on the way leaves the set as it was. Inside a transaction of
  // the caller's this one nests in it.
  IDispatch* t = DBC_StartTransaction();
  try {
    PredUserfieldSetDBEnt* old;
    DB_NewPredUserfieldSetEnt(old);
    old->identifier = set->identifier;
    try {
      if (getSet(old, login.get(), t) && !old->values.empty())
        changeValues(login.get(), t, old, 3, "predUserfieldCtrl->Execute(ACTION_DELETE)", true);
    } catch (...) {
      DB_FreePredUserfieldSetEntList(old);
      throw;
    }
    DB_FreePredUserfieldSetEntList(old);
    changeValues(login.get(), t, set, 1, "predUserfieldCtrl->Execute(ACTION_INSERT)", false);
    {
      Session s = openSession(kPredSetObj, t, LoginUse::Given, login.get());
      s.obj.putI4(1, set->identifier);
      s.obj.putText(2, field(set->name).c_str());
      int st = s.exec(2);
      if (st == 4 || st == 5 || st == 11) s.raise(st, "predUserfieldCtrl->Execute(ACTION_UPDATE)");
    }
    DBC_CommitTransaction(t);
  } catch (...) {
    try {
      DBC_RollbackTransaction(t);
    } catch (const CDBCException&) {
    }
    throw;
  }
}

}  // extern "C"
