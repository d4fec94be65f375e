// Persons, designers and sales persons.
#include <cstring>

#include "db/family.h"

using namespace qbdb;

namespace {

template <size_t N>
std::string field(const char (&f)[N]) { return std::string(f, strnlen(f, N)); }

void putPerson(Obj& o, const PersonDBEnt* r) {
  o.putI4(10, r->keyId);
  o.putI4(9, r->pubKey);
  o.putText(13, field(r->lastName).c_str());
  o.putText(14, field(r->firstName).c_str());
  o.putText(15, field(r->thirdName).c_str());
  o.putI4(12, r->companyKeyId);
  o.putI4(11, r->companyPubKey);
}

// role 1 and 2 records are designer records: the company part follows.
void readPerson(Obj& o, PersonDBEnt* r, int role, bool withCompany) {
  r->keyId = o.getI4(10);
  r->pubKey = o.getI4(9);
  o.copyText(13, r->lastName, 55);
  o.copyText(14, r->firstName, 51);
  o.copyText(15, r->thirdName, 51);
  r->companyKeyId = o.getI4(12);
  r->companyPubKey = o.getI4(11);
  if (!withCompany || (role != 1 && role != 2)) return;
  Value v = qbdb::get(o.get(), 18);
  if (v.vt != VT::Dispatch || !v.d) return;
  Obj c(v.d);
  CompanyDBEnt* co = &reinterpret_cast<DesignerDBEnt*>(r)->company;
  c.copyText(4, co->name, 51);
  c.copyText(5, co->location, 51);
  c.copyText(6, co->addr1, 51);
  c.copyText(7, co->addr2, 51);
  c.copyText(8, co->city, 31);
  c.copyText(9, co->state, 21);
  c.copyText(11, co->country, 21);
  c.copyText(3, co->number, 51);
  c.copyText(10, co->zip, 15);
  c.copyText(12, co->phone, 21);
  c.copyText(13, co->fax, 21);
  co->flags = static_cast<int16_t>(c.getI4(14));
}

// Walks a selection into a chain of designer records, head first.
void readChain(Session& s, DesignerDBEnt** head, int role, const char* nextText, const char* object = nullptr) {
  DesignerDBEnt** tail = head;
  for (;;) {
    DesignerDBEnt* d;
    DB_NewDesignerEnt(&d);
    readPerson(s.obj, &d->person, role, true);
    *tail = d;
    tail = &d->next;
    int n = s.next();
    if (n == 12) break;
    if (n == 4) {
      if (!object) s.raise(4, nextText);
      std::string e = s.errorText();
      s.obj.reset();
      s.conn.reset();
      s.login.reset();
      throw CDBCException(object, 4, nextText, e.c_str());
    }
  }
}

void listRole(IDispatch* login, DesignerDBEnt** head, long id, long pubId, int role, const char* execText,
              const char* nextText) {
  if (!head) return;
  *head = nullptr;
  Session s = openSession(kPersonObj, nullptr, LoginUse::Given, login);
  if (id != 0) s.obj.putI4(10, static_cast<int32_t>(id));
  if (pubId != 0) s.obj.putI4(9, static_cast<int32_t>(pubId));
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, execText);
  if (st == 11) return;
  readChain(s, head, role, nextText);
}

void findOneKind(const char* text, int op, int kind, DesignerDBEnt** head, IDispatch* login, long* count) {
  DBSearchParam* p = new DBSearchParam;
  p->Init(kind, 1, op);
  p->SetSearchType("2");
  p->SetValueList(text ? text : "", text ? text : "");
  DBSearchParams params;
  params.AddParam(p);
  Value filter = params.CreateSearchFilterSafeArray();
  DesignerDBEnt* other = nullptr;
  auto destroy = [&filter] {
    for (Value& e : filter.arr)
      if (e.d) e.d->Release();
    filter = Value();
  };
  try {
    if (kind == 6) DB_CUST_FindPerson(filter.vt == VT::Array ? &filter : nullptr, kind, head, &other, login, count);
    else DB_CUST_FindPerson(filter.vt == VT::Array ? &filter : nullptr, kind, &other, head, login, count);
  } catch (...) {
    destroy();
    throw;
  }
  destroy();
  if (other) DB_FreeDesignerEntList(other);
}

}  // namespace

extern "C" {

void DB_GetAllPersons(std::vector<PersonDBEnt*>& list, ePersonRole role, bool withCompany) {
  Session s = openSession(kPersonObj, nullptr);
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, "personObject->Execute(ACTION_SELECT)");
  if (st == 11) return;
  for (;;) {
    PersonDBEnt* p;
    if (role == ePersonDesigner || role == ePersonSalesperson) {
      // Designer records in a person vector: made and released by the
      // vector family's allocator, like every record of such a vector.
      auto* d = static_cast<DesignerDBEnt*>(::operator new(sizeof(DesignerDBEnt)));
      DB_InitDesignerEnt(d);
      p = &d->person;
    } else {
      DB_NewPersonEnt(p);
    }
    readPerson(s.obj, p, role, withCompany);
    list.push_back(p);
    int n = s.next();
    if (n == 12) break;
    if (n == 4) s.raise(4, "personObject->Next()");
  }
}

unsigned char DB_GetPerson(PersonDBEnt* r, ePersonRole role, bool withCompany) {
  Session s = openSession(kPersonObj, nullptr);
  s.obj.putI4(10, r->keyId);
  s.obj.putI4(9, r->pubKey);
  int st = s.exec(4);
  if (st == 4 || st == 5) s.raise(st, "personObject->Execute(ACTION_SELECT)");
  unsigned char found = 0;
  if (st != 11) {
    readPerson(s.obj, r, role, withCompany);
    found = 1;
  }
  s.reset();
  return found;
}

void DB_AddNewPerson(PersonDBEnt* r) {
  Session s = openSession(kPersonObj, nullptr);
  putPerson(s.obj, r);
  s.obj.putI4(10, 0);
  s.obj.putI4(9, 0);
  int st = s.exec(1);
  if (st == 4 || st == 5) s.raise(st, "personObject->Execute(ACTION_INSERT)");
  r->keyId = s.obj.getI4(10);
  r->pubKey = s.obj.getI4(9);
  s.reset();
}

void DB_SetPerson(PersonDBEnt* r) {
  Session s = openSession(kPersonObj, nullptr);
  putPerson(s.obj, r);
  int st = s.exec(2);
  if (st == 4 || st == 5 || st == 11) s.raise(st, "personObject->Execute(ACTION_UPDATE)");
  s.reset();
}

void DB_DeletePerson(PersonDBEnt* r) {
  Session s = openSession(kPersonObj, nullptr);
  putPerson(s.obj, r);
  int st = s.exec(3);
  if (st == 4 || st == 5 || st == 11) s.raise(st, "personObject->Execute(ACTION_DELETE)");
  s.reset();
}

unsigned char DB_PersonHasDependents(PersonDBEnt* r) {
  Session s = openSession(kPersonObj, nullptr);
  putPerson(s.obj, r);
  int a = s.obj.call(19);
  s.reset();
  return static_cast<unsigned char>(a & 0xFF);
}

void DB_PersonReplacePerson(PersonDBEnt* r, int newId, int newPubId) {
  Session s = openSession(kPersonObj, nullptr);
  putPerson(s.obj, r);
  int st = s.obj.call(20, {Value::i4(newId), Value::i4(newPubId)});
  if (st != 0) s.raise(st, "personObject->Replace(newPersonID, newPersonPubID)");
  s.reset();
}

void DB_PERSON_GetAllDesigners(IDispatch* login, DesignerDBEnt** head, long id, long pubId) {
  listRole(login, head, id, pubId, 1, "designerCtrl->Execute(ACTION_SELECT)", "designerCtrl->Next()");
}

void DB_PERSON_GetAllSalespersons(IDispatch* login, SalesPersonDBEnt** head, long id, long pubId) {
  listRole(login, head, id, pubId, 2, "salespersonCtrl->Execute(ACTION_SELECT)", "salespersonCtrl->Next()");
}

void DB_CUST_FindPerson(Value* filter, int kind, DesignerDBEnt** designers, SalesPersonDBEnt** salespersons,
                        IDispatch* login, long* count) {
  if (designers) *designers = nullptr;
  if (salespersons) *salespersons = nullptr;
  Session s = openSession(kPersonObj, nullptr, LoginUse::Given, login);
  // The array stays the caller's: the server reads its conditions only.
  if (filter) s.obj.put(17, *filter);
  int st = s.exec(4);
  long n = s.obj.getI4(5);
  if (count) *count = n;
  if (st == 4 || st == 5) {
    std::string e = s.errorText();
    s.obj.reset();
    s.conn.reset();
    s.login.reset();
    throw CDBCException("Customer", st, "personDB->Execute(ACTION_SELECT)", e.c_str());
  }
  if (st == 11) return;
  if (kind == 6 && designers) return readChain(s, designers, 1, "personDB->Execute()", "Customer");
  if (kind == 7 && salespersons) return readChain(s, salespersons, 2, "personDB->Execute()", "Customer");
  // A kind with no list reads nothing but still walks the selection, so a
  // failing server is reported as for the others.
  for (;;) {
    int n = s.next();
    if (n == 12) return;
    if (n == 4) {
      std::string e = s.errorText();
      s.obj.reset();
      s.conn.reset();
      s.login.reset();
      throw CDBCException("Customer", 4, "personDB->Execute()", e.c_str());
    }
  }
}

void DB_CUST_FindDesigners(const char* text, int op, DesignerDBEnt** head, IDispatch* login, long* count) {
  findOneKind(text, op, 6, head, login, count);
}

void DB_CUST_FindSalespersons(const char* text, int op, SalesPersonDBEnt** head, IDispatch* login, long* count) {
  findOneKind(text, op, 7, head, login, count);
}

}  // extern "C"
