// The project manager: projects and their searches, documents and print
// items, user fields and characteristics, and automatic names.
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>

#include "db/family.h"
#include "db/projectobjects.h"

using namespace qbdb;

namespace {

// These class ids are what the Create functions below hand to CreateDispatch, each paired there
// with one wrapper type. An id and its wrapper must be changed together, because created() wraps
// whatever object comes back without checking its kind.
const char* const kProjectClass = "{DA341D90-63ED-4863-B600-A592B064C130}";
const char* const kProjectItemClass = "{EB0D2D60-0BA7-4460-BA90-AA6A6E7B462D}";
const char* const kProjectFieldClass = "{A224B415-913C-4EF0-8B6E-823D120E9D2F}";
const char* const kProjectCharClass = "{7E1D1833-286B-4131-BAA4-587439DE813C}";
const char* const kAutoNumClass = "{D66FF7A3-E55B-47CD-8B90-8EC3F597AB04}";

// The opening steps of every operation: the verified log-in, the
// connection (the caller's transaction when one is given), the object, then
// Reset (unless the operation skips it), Login and Connection. Released at
// the end in the reverse order: object, connection, log-in.
template <class W>
struct Opened {
  // The order of the members matters: C++ destroys them from last to first, so obj goes before
  // conn and conn before login even when an exception unwinds the operation. Moving a member would
  // change the release order.
  Obj login, conn;
  std::unique_ptr<W> obj;
};

// Passing reset as false does not mean the object was never reset: the Create functions go through
// created(), which has already done it once. The flag only decides whether a second Reset comes
// before SetLogin.
template <class W>
Opened<W> openObject(W* (*create)(), IDispatch* transaction = nullptr, bool reset = true) {
  // Each part is stored in o as soon as it exists, so if a later step throws, the parts already
  // taken are released by the destructor of o.
  Opened<W> o;
  o.login = createVerifiedLogin();
  if (transaction) {
    // The caller keeps its own reference to the transaction. The extra one taken here belongs to
    // o.conn, so closing this operation does not use up the reference the caller still needs for
    // its next step.
    transaction->AddRef();
    o.conn = Obj(transaction);
  } else {
    o.conn = getOperationConnection();
  }
  o.obj.reset(create());
  if (reset) o.obj->Reset();
  o.obj->SetLogin(o.login.get());
  // Without a connection the object is left as it is and the operation goes on; a missing
  // connection is not treated as an error at this point.
  if (o.conn) o.obj->SetConnection(o.conn.get());
  return o;
}

// No transaction can be passed here, so project reads, inserts, deletes and renames use the
// operation connection. SetProject, which can join a transaction, builds its Opened by hand
// instead.
Opened<IBOMProject> openProject() { return openObject(&DBProjectMgr::CreateBOMProjectsObject); }
// Two functions share the name CreateProjectPrintItemObject. The parameter type of openObject, a
// function without arguments, selects the one that makes an empty object, not the one that fills
// it from a design key.
Opened<IProjectPrintItem> openPrintItem(IDispatch* t = nullptr) {
  return openObject<IProjectPrintItem>(&DBProjectMgr::CreateProjectPrintItemObject, t);
}
Opened<IProjectUserField> openUserField(IDispatch* t = nullptr, bool reset = true) {
  return openObject<IProjectUserField>(&DBProjectMgr::CreateProjectUserFieldObject, t, reset);
}
Opened<IProjectCharacteristic> openCharacteristic(IDispatch* t = nullptr, bool reset = true) {
  return openObject<IProjectCharacteristic>(&DBProjectMgr::CreateProjectCharacteristicObject, t, reset);
}

// Every server failure of the project manager names the module "Projects";
// the error text is read before anything is released.
template <class W>
[[noreturn]] void fail(Opened<W>& o, int status, const char* context) {
  // Asking for the text can itself fail with an AutomationError. That is swallowed so the caller
  // still gets the original status and context, with an empty text. Since this function never
  // returns, callers can go on after it without a return of their own.
  std::string e;
  try {
    if (o.obj) e = o.obj->GetErrorText();
  } catch (const AutomationError&) {
  }
  o.obj.reset();
  o.conn.reset();
  o.login.reset();
  throw CDBCException("Projects", status, context, e.c_str());
}

// Makes an object by its class id and gives it one Reset.
template <class W>
W* created(const char* clsid, const char* module, const char* variable) {
  // A null dispatch is reported as status 201 under the caller's module and variable names, for
  // example "dbProjects->CreateDispatch". The unique_ptr then holds the wrapper while Reset runs,
  // so a throwing Reset does not leak it. On return the caller owns the raw pointer.
  IDispatch* d = CreateDispatch(clsid);
  if (!d) throw CDBCException(module, 201, (std::string(variable) + "->CreateDispatch").c_str(), "");
  std::unique_ptr<W> w(new W(d));
  w->Reset();
  return w.release();
}

// Copies the record the object currently stands on, so it has to run after a successful Execute(4)
// and before the next Next(). People are read as pairs of ids; their names are not filled in here.
void readProject(IBOMProject& o, DBProjectEnt* p) {
  p->SetProjectName(o.GetProjectName().c_str());
  p->SetProjectDescription(o.GetProjectDescription().c_str());
  p->SetProjectCustomer(o.GetCustomerID(), o.GetCustomerIDPub());
  p->SetProjectOwner(o.GetOwnerID(), o.GetOwnerIDPub());
  p->SetProjectCreatedDate(o.GetCreatedDate());
  p->SetProjectModifiedDate(o.GetModifiedDate());
  p->SetProjectSalesperson(o.GetSalespersonID(), o.GetSalespersonIDPub());
  p->SetProjectDesigner(o.GetDesignerID(), o.GetDesignerIDPub());
  p->SetDocCounter(static_cast<short>(o.GetDocCounter()));
}

// Shared by the project searches: the caller sets the filters on s.obj first, and this runs the
// selection and appends one new entity per record. The entities belong to whoever owns the list.
// If a later record fails, those already read stay in the list.
void readResults(Opened<IBOMProject>& s, std::vector<DBProjectEnt*>& list) {
  int st = s.obj->Execute(4);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  // Status 11 means nothing matched, which for a search is an ordinary empty result and not a
  // failure.
  if (st == 11) return;
  // Execute already leaves the object on the first record, so the loop reads before it moves.
  // Calling Next() first would lose that record. Next() answers 12 after the last one and 4 on
  // failure.
  for (;;) {
    auto* p = new DBProjectEnt;
    readProject(*s.obj, p);
    list.push_back(p);
    int n = s.obj->Next();
    if (n == 12) break;
    if (n == 4) fail(s, 4, "projCtrl->Next()");
  }
}

// Builds the pattern for a text filter from the caller's match code. With "pump", code 4 gives
// "%pump%" (found anywhere), code 7 gives "pump%" (at the start), and other codes leave "pump" as
// it is. A null text counts as empty.
std::string shaped(const char* text, short match) {
  std::string t = text ? text : "";
  if (match == 4) return "%" + t + "%";
  if (match == 7) return t + "%";
  return t;
}

// Owns the object references in an array for the length of a scope. It serves both while an array
// is being built and while a finished one is handed to a search object, so the references are
// given back on the normal path and on an exception alike.
struct ArrayGuard {
  Value a;
  ~ArrayGuard() {
    for (Value& e : a.arr)
      if (e.d) e.d->Release();
  }
};

// An object array: one made and filled object per record, in order; no
// half-filled array leaves here.
template <class Make>
Value objectArray(size_t n, const char* module, Make make) {
  // The guard holds the array while it grows. If the third of five objects cannot be made, the two
  // already stored are released as the exception leaves.
  ArrayGuard g;
  g.a.vt = VT::Array;
  for (size_t i = 0; i < n; ++i) {
    // The element type is taken from what make returns; decltype does not call it. The one helper
    // therefore serves print items, user fields and characteristics.
    std::unique_ptr<std::remove_pointer_t<decltype(make(i))>> o;
    try {
      o.reset(make(i));
    } catch (const AutomationError&) {
      throw CDBCException(module, 203, "SafeArrayPutElement", "");
    }
    // This is release() of the wrapper, called through the pointer, and not that of the
    // unique_ptr. The wrapper gives up its dispatch reference to the array, and the emptied
    // wrapper is then deleted at the end of the pass.
    g.a.arr.push_back(Value::disp(o->release()));
  }
  Value a = std::move(g.a);
  // Emptying the guard's copy keeps its destructor from releasing references that now belong to
  // the returned array. From here on the caller must release them, which the searches do with an
  // ArrayGuard of their own.
  g.a = Value();
  return a;
}

// Sets the four values by which the add, change and delete operations address a document: project,
// design name, resource and revision. The print item id is not included; each operation adds it
// when it has one.
void putKey(IProjectPrintItem& o, const DBProjectDesignEnt* doc) {
  const DBDesignKeyEnt& k = doc->GetDBDesignKeyEnt();
  o.SetProjectName(doc->GetProjectName());
  o.SetDesignName(k.GetDesignName());
  o.SetResourceID(k.GetResourceID());
  o.SetRevision(static_cast<short>(k.GetRev()));
}

// listing: a listing of a project's designs, which alone reads the design's
// description and marks the record as the main design.
void readDocument(IProjectPrintItem& o, DBProjectDesignEnt* d, bool listing) {
  DBDesignKeyEnt& k = d->GetDBDesignKeyEnt();
  k.SetDesignName(o.GetDesignName().c_str());
  k.SetResourceName(o.GetResourceName().c_str());
  k.SetResourceID(o.GetResourceID());
  k.SetRev(o.GetRevision());
  DBPrintItemEnt& p = d->GetDBPrintItemEnt();
  // Outside a listing the description is not touched, so the entity keeps whatever it held before.
  if (listing) k.SetDesignDescription(o.GetDesignDescription().c_str());
  p.SetMainDesign(listing ? 1 : 0);
  p.SetPrintItemID(o.GetPrintItemID());
  p.SetPrintItemName(o.GetPrintItemName().c_str());
  d->SetBOMCount(o.GetBOMCount());
  d->SetProjectName(o.GetProjectName().c_str());
  d->SetDisplayOrder(o.GetDisplayOrder());
  d->SetIncludeInBOM(o.GetIncludeInBOM() != 0);
}

// The print item a document names: by id, else by its name.
int printItemOf(DBProjectDesignEnt* doc, IDispatch* transaction) {
  // The id wins when both are present, and then nothing is looked up. With neither id nor name the
  // answer is 0, which callers take as "set no print item".
  const DBPrintItemEnt& p = doc->GetDBPrintItemEnt();
  if (p.GetPrintItemID() != 0) return p.GetPrintItemID();
  if (!*p.GetPrintItemName()) return 0;
  const DBDesignKeyEnt& k = doc->GetDBDesignKeyEnt();
  DBProjectDesignEnt found;
  // The lookup is given the caller's transaction so that it runs on the same connection as the
  // change it prepares. If nothing matches, found stays as it was constructed and its id is what
  // comes back.
  DBProjectMgr::GetProjectDesign(found, doc->GetProjectName(), k.GetDesignName(), k.GetResourceID(), k.GetRev(), 0,
                                 p.GetPrintItemName(), "", transaction);
  return found.GetDBPrintItemEnt().GetPrintItemID();
}

// Runs each step inside the caller's transaction, or one of its own that
// is committed at the end and rolled back when a step fails.
template <class Step>
void inTransaction(IDispatch* transaction, Step step) {
  // own stays null when the caller supplied a transaction. In that case a failing step is only
  // passed on, and neither commit nor rollback happens here: ending the transaction is left to the
  // caller.
  IDispatch* own = transaction ? nullptr : DBC_StartTransaction();
  try {
    step(transaction ? transaction : own);
  } catch (const CDBCException&) {
    if (own) {
      try {
        // A failure of the rollback is swallowed so that the exception which leaves is the one
        // from the step, and that one says what went wrong.
        DBC_RollbackTransaction(own);
      } catch (const CDBCException&) {
      }
    }
    throw;
  } catch (...) {
    // Any other failure too: a transaction of ours left open would hold
    // its connection and the store's write lock after we are gone.
    if (own) {
      try {
        DBC_RollbackTransaction(own);
      } catch (...) {
      }
    }
    throw;
  }
  if (own) DBC_CommitTransaction(own);
}

// The definition of a project user field decides how its value travels.
UserFieldDBEnt definition(IDispatch* login, int keyId) {
  // The entity is initialised before the call, and found tells whether it was filled. An unknown
  // key is an error and not an empty definition, because without the definition the callers cannot
  // tell a number from a text.
  UserFieldDBEnt def;
  DB_InitUserFieldEnt(&def);
  unsigned char found = 0;
  DB_GetUserField(login, 3, keyId, &def, &found);
  if (!found) throw CDBCException("Projects", 10, "GetProjectUserFieldFromCache", "Userfield does not exist in the cache");
  return def;
}

// A value is handled as a number only when its field has a unit type and a non-zero factor and the
// text is not empty. An empty value therefore stays an empty text and does not turn into a zero.
bool isNumber(const UserFieldDBEnt& def, const char* text) {
  return def.unitTypeId != 0 && text && *text && def.factor != 0;
}

std::string sixDecimals(double v) {
  // The buffer has room for the largest double in fixed notation with six decimals: 309 digits,
  // the point, six decimals and a sign make 317 characters, plus the closing zero.
  char buf[400];
  FormatScaledValue(buf, v, 1.0, sizeof buf);
  return buf;
}

// Adding and changing a field differ only in the action number and in whether the key type is set
// before or after the key id. Both load the field's definition first, so an unknown field throws
// before Execute is reached.
void writeField(DBProjectUserFieldEnt* f, IDispatch* transaction, int action, bool typeFirst) {
  Opened<IProjectUserField> s = openUserField(transaction);
  s.obj->SetProjectName(f->GetProjectName());
  if (typeFirst) s.obj->SetKeyType(3);
  s.obj->SetKeyID(static_cast<short>(f->GetUserFieldKeyId()));
  if (!typeFirst) s.obj->SetKeyType(3);
  UserFieldDBEnt def = definition(s.login.get(), static_cast<short>(f->GetUserFieldKeyId()));
  // A numeric field sends its float value, formatted here, and not the text the entity holds. A
  // caller that changes only the text of such a field does not change what is stored.
  if (isNumber(def, f->GetCurValue())) s.obj->SetValue(sixDecimals(f->GetCurValueFloat()).c_str());
  else s.obj->SetValue(f->GetCurValue());
  int st = s.obj->Execute(static_cast<short>(action));
  // Only 4 and 5 count as failures; any other status is accepted without notice. The context text
  // names the update action for additions as well, so it does not tell which of the two failed.
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_UPDATE)");
}

// The project comes from the argument, and the project name held by the entity is not looked at.
// One entity can thus be added to several projects without being altered.
void writeChar(DBProjectCharacteristicEnt* c, const char* project, IDispatch* transaction, int action,
               const char* context) {
  Opened<IProjectCharacteristic> s = openCharacteristic(transaction);
  s.obj->SetProjectName(project);
  s.obj->SetCode(c->GetCode());
  s.obj->SetTypeID(static_cast<short>(c->GetTypeId()));
  int st = s.obj->Execute(static_cast<short>(action));
  if (st == 4 || st == 5) fail(s, st, context);
}

}  // namespace

// ---- objects ------------------------------------------------------------------

IBOMProject* DBProjectMgr::CreateBOMProjectsObject() {
  return created<IBOMProject>(kProjectClass, "Projects", "dbProjects");
}

IProjectPrintItem* DBProjectMgr::CreateProjectPrintItemObject() {
  return created<IProjectPrintItem>(kProjectItemClass, "Project Print Item", "dbProjects");
}

// This overload and the similar ones for fields and characteristics make search terms. They carry
// values only, get no log-in or connection, and are placed in the object arrays that a project
// search takes.
IProjectPrintItem* DBProjectMgr::CreateProjectPrintItemObject(const DBDesignKeyEnt* key) {
  std::unique_ptr<IProjectPrintItem> o(CreateProjectPrintItemObject());
  o->SetDesignName(key->GetDesignName());
  o->SetResourceID(key->GetResourceID());
  o->SetRevision(static_cast<short>(key->GetRev()));
  return o.release();
}

IProjectUserField* DBProjectMgr::CreateProjectUserFieldObject() {
  return created<IProjectUserField>(kProjectFieldClass, "Project Print Item", "dbProjects");
}

// Unlike writeField, this passes the value as the text it is, without consulting the field's
// definition. The unit, filter format and operator go along with it as part of the search term.
IProjectUserField* DBProjectMgr::CreateProjectUserFieldObject(const DBProjectUserFieldSearchEnt* f) {
  std::unique_ptr<IProjectUserField> o(CreateProjectUserFieldObject());
  o->SetKeyID(static_cast<short>(f->GetUserFieldKeyId()));
  o->SetKeyType(f->GetUserFieldKeyType());
  o->SetValue(f->GetCurValue());
  o->SetUnitID(f->GetUserFieldUnitId());
  o->SetFilterFormat(f->GetFilterFormat());
  o->SetSearchOperator(f->GetSearchOperator());
  return o.release();
}

IProjectCharacteristic* DBProjectMgr::CreateProjectCharacteristicObject() {
  return created<IProjectCharacteristic>(kProjectCharClass, "Project Characteristics", "dbProjectCharacteristic");
}

IProjectCharacteristic* DBProjectMgr::CreateProjectCharacteristicObject(const DBProjectCharacteristicEnt* c) {
  std::unique_ptr<IProjectCharacteristic> o(CreateProjectCharacteristicObject());
  o->SetCode(c->GetCode());
  o->SetTypeID(static_cast<short>(c->GetTypeId()));
  o->SetProjectName(c->GetProjectName());
  return o.release();
}

IAutoNumber* DBProjectMgr::CreateAutonumObject() {
  return created<IAutoNumber>(kAutoNumClass, "AutoNumber", "dbAutonum");
}

// ---- projects ----------------------------------------------------------------

void DBProjectMgr::AddNewProject(DBProjectEnt* p) {
  {
    // The inner block ends the insert completely, connection included, before GetProject opens its
    // own set of objects.
    Opened<IBOMProject> s = openProject();
    s.obj->SetProjectName(p->GetProjectName());
    s.obj->SetProjectDescription(p->GetProjectDescription());
    s.obj->SetCustomerID(p->GetCustomerID());
    s.obj->SetCustomerIDPub(p->GetCustomerIDPub());
    s.obj->SetOwnerID(p->GetOwnerID());
    s.obj->SetOwnerIDPub(p->GetOwnerIDPub());
    s.obj->SetSalespersonID(p->GetSalespersonID());
    s.obj->SetSalespersonIDPub(p->GetSalespersonIDPub());
    s.obj->SetDesignerID(p->GetDesignerID());
    s.obj->SetDesignerIDPub(p->GetDesignerIDPub());
    int st = s.obj->Execute(1);
    // An insert reads its error text at once, whatever the status.
    std::string e = s.obj->GetErrorText();
    // The error text has been copied into e by now, so the object can go before the status is
    // checked. Any status but 0 is a failure here, not only 4 and 5.
    s.obj.reset();
    s.login.reset();
    if (st != 0) throw CDBCException("Projects", st, "AddNewProject", e.c_str());
  }
  // The name is copied because GetProject refills p, and a pointer into p should not serve as the
  // key meanwhile. Reading the project back gives the caller values that were not sent, such as
  // the dates and the document counter.
  std::string name = p->GetProjectName();
  GetProject(p, name.c_str());
}

void DBProjectMgr::SetProject(DBProjectEnt* p, IDispatch* transaction) {
  // The object takes its connection before the project is looked for, and
  // its Reset and log-in only once the project is known to exist.
  Opened<IBOMProject> s;
  s.login = createVerifiedLogin();
  if (transaction) {
    transaction->AddRef();
    s.conn = Obj(transaction);
  } else {
    s.conn = getOperationConnection();
  }
  s.obj.reset(CreateBOMProjectsObject());
  if (s.conn) s.obj->SetConnection(s.conn.get());
  unsigned char exists = 0;
  // The check uses an object of its own and is not handed the transaction. A project that is not
  // found ends the call quietly: no exception is raised and nothing is written.
  ExistProject(p->GetProjectName(), &exists);
  if (!exists) return;
  s.obj->Reset();
  s.obj->SetLogin(s.login.get());
  s.obj->SetProjectName(p->GetProjectName());
  s.obj->SetCustomerID(p->GetCustomerID());
  s.obj->SetCustomerIDPub(p->GetCustomerIDPub());
  s.obj->SetProjectDescription(p->GetProjectDescription());
  s.obj->SetOwnerID(p->GetOwnerID());
  s.obj->SetOwnerIDPub(p->GetOwnerIDPub());
  s.obj->SetSalespersonID(p->GetSalespersonID());
  s.obj->SetSalespersonIDPub(p->GetSalespersonIDPub());
  s.obj->SetDesignerID(p->GetDesignerID());
  s.obj->SetDesignerIDPub(p->GetDesignerIDPub());
  s.obj->SetDispid28(0);
  // A counter of 0 or less is not sent, so saving an entity whose counter was never filled does
  // not pass a zero on.
  if (p->GetDocCounter() > 0) s.obj->SetDocCounter(p->GetDocCounter());
  int st = s.obj->Execute(2);
  if (st != 0) fail(s, st, "SetProject");
}

void DBProjectMgr::DeleteProject(const char* name) {
  Opened<IBOMProject> s = openProject();
  s.obj->SetProjectName(name);
  int st = s.obj->Execute(3);
  // Every non-zero status is raised here, while the deletions of documents, fields and
  // characteristics let all but 4 and 5 pass.
  if (st != 0) fail(s, st, "DB_PJ_DeleteProject");
}

void DBProjectMgr::ExistProject(const char* name, unsigned char* exists) {
  // Cleared before anything can throw, so a caller that catches the exception still reads 0.
  // exists may be null, in which case the call only reports failures.
  if (exists) *exists = 0;
  Opened<IBOMProject> s = openProject();
  s.obj->SetProjectName(name);
  int st = s.obj->Execute(4);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  if (exists && st != 11) *exists = 1;
}

void DBProjectMgr::GetProject(DBProjectEnt* p, const char* name) {
  Opened<IBOMProject> s = openProject();
  s.obj->SetProjectName(name);
  int st = s.obj->Execute(4);
  // Here status 11 is a failure too: the caller asked for one particular project. Use ExistProject
  // first where a missing one is acceptable. On failure p has not been touched.
  if (st == 4 || st == 5 || st == 11) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  readProject(*s.obj, p);
}

void DBProjectMgr::RenameProject(const char* name, const char* newName, const char* description) {
  Opened<IBOMProject> s = openProject();
  s.obj->SetProjectName(name);
  // A null description is not sent at all, whereas an empty one is sent as an empty text.
  if (description) s.obj->SetProjectDescription(description);
  int st = s.obj->Rename(newName);
  if (st == 4 || st == 10) fail(s, st, "projCtrl->Rename");
}

std::vector<DBProjectEnt*> DBProjectMgr::GetAllProjects() {
  std::vector<DBProjectEnt*> list;
  // Empty texts and zero days set no filter, so the selection runs without conditions. The caller
  // owns the returned entities.
  GetProjects(list, "", 0, 0, "", 0);
  return list;
}

void DBProjectMgr::GetProjects(std::vector<DBProjectEnt*>& list, const char* name, short days, short nameMatch,
                               const char* description, short descriptionMatch) {
  // Clearing drops the pointers without deleting the entities, so a list that still owns some must
  // be emptied by the caller first. The same holds for the other functions that fill a list or a
  // map.
  list.clear();
  Opened<IBOMProject> s = openProject();
  // An empty name or description sets no filter, even if a match code is given. Otherwise match
  // code 4 would turn the empty text into "%%".
  if (name && *name) s.obj->SetProjectName(shaped(name, nameMatch).c_str());
  if (days > 0) s.obj->SetModifiedLastNDays(days);
  if (description && *description) s.obj->SetProjectDescription(shaped(description, descriptionMatch).c_str());
  readResults(s, list);
}

void DBProjectMgr::GetProjects(std::vector<DBProjectEnt*>& list, DBProjectEnt* terms) {
  list.clear();
  Opened<IBOMProject> s = openProject();
  // Terms go in as they are, without the patterns that the overload with match codes adds; a
  // caller who wants a partial match has to put the "%" in. Null terms set no filter.
  SetSearchProjectProperty(s.obj.get(), terms);
  readResults(s, list);
}

void DBProjectMgr::GetProjects(std::vector<DBProjectEnt*>& list, DBProjectEnt* terms,
                               std::vector<DBDesignKeyEnt*> documents) {
  list.clear();
  Opened<IBOMProject> s = openProject();
  {
    // The guard is confined to this block, so this side's references to the term objects are given
    // back as soon as the array has been handed over, before the search runs.
    ArrayGuard g{CreateProjectPrintItemSafeArray(documents)};
    s.obj->SetPrintItemTerms(g.a);
  }
  SetSearchProjectProperty(s.obj.get(), terms);
  readResults(s, list);
}

void DBProjectMgr::GetProjectsForDocument(std::vector<DBProjectEnt*>& list, std::vector<DBDesignKeyEnt*> documents) {
  list.clear();
  Opened<IBOMProject> s = openProject();
  {
    ArrayGuard g{CreateProjectPrintItemSafeArray(documents)};
    s.obj->SetPrintItemTerms(g.a);
  }
  readResults(s, list);
}

// Sets only the terms that are filled in, because each value set on the object narrows the search.
// Empty texts, zero dates and day counts below 1 are left out.
void DBProjectMgr::SetSearchProjectProperty(IBOMProject* o, DBProjectEnt* t) {
  if (!o || !t) return;
  auto present = [](const char* v) { return v && *v; };
  // A person is identified by both numbers together. With an id of 12 and a pub of 0 neither is
  // set, and the search is not limited by that person; a name, if present, still applies.
  auto pair = [](int id, int pub) { return id != 0 && pub != 0; };
  if (present(t->GetProjectName())) o->SetProjectName(t->GetProjectName());
  if (present(t->GetProjectDescription())) o->SetProjectDescription(t->GetProjectDescription());
  if (t->GetModifiedLastNDays() > 0) o->SetModifiedLastNDays(t->GetModifiedLastNDays());
  if (t->GetProjectModifiedDate() != 0) o->SetModifiedDate(t->GetProjectModifiedDate());
  if (t->GetProjectModifiedAfterDate() != 0) o->SetModifiedAfterDate(t->GetProjectModifiedAfterDate());
  if (pair(t->GetCustomerID(), t->GetCustomerIDPub())) {
    o->SetCustomerID(t->GetCustomerID());
    o->SetCustomerIDPub(t->GetCustomerIDPub());
  }
  if (present(t->GetCustomerName())) o->SetCustomerName(t->GetCustomerName());
  if (pair(t->GetOwnerID(), t->GetOwnerIDPub())) {
    o->SetOwnerID(t->GetOwnerID());
    o->SetOwnerIDPub(t->GetOwnerIDPub());
  }
  if (present(t->GetOwnerName())) o->SetOwnerName(t->GetOwnerName());
  if (pair(t->GetSalespersonID(), t->GetSalespersonIDPub())) {
    o->SetSalespersonID(t->GetSalespersonID());
    o->SetSalespersonIDPub(t->GetSalespersonIDPub());
  }
  if (present(t->GetSalespersonName())) o->SetSalespersonName(t->GetSalespersonName());
  if (pair(t->GetDesignerID(), t->GetDesignerIDPub())) {
    o->SetDesignerID(t->GetDesignerID());
    o->SetDesignerIDPub(t->GetDesignerIDPub());
  }
  if (present(t->GetDesignerName())) o->SetDesignerName(t->GetDesignerName());
  if (t->HasSearchUserFields()) {
    // The map's entities are cleared here on both paths, after success and after an exception. The
    // array guard sits inside the try block, so the term objects built from these entities are
    // released first.
    DBProjectSearchUserFieldMap copies = t->GetProjectSearchUserFields();
    try {
      ArrayGuard g{CreateProjectUserFieldSafeArray(copies)};
      o->SetUserFieldTerms(g.a);
    } catch (...) {
      ClearDBProjectSearchUserFieldEntMap(copies);
      throw;
    }
    ClearDBProjectSearchUserFieldEntMap(copies);
  }
  if (t->HasSearchCharacteristics()) {
    DBProjectCharacteristicMap copies = t->GetProjectSearchCharacteristics();
    try {
      ArrayGuard g{CreateProjectCharacteristicSafeArray(copies)};
      o->SetCharacteristicTerms(g.a);
    } catch (...) {
      ClearDBProjectCharacteristicEntMap(copies);
      throw;
    }
    ClearDBProjectCharacteristicEntMap(copies);
  }
}

// ---- documents and print items -----------------------------------------------------

void DBProjectMgr::AddDocumentToProject(DBProjectDesignEnt* doc, IDispatch* transaction) {
  Opened<IProjectPrintItem> s = openPrintItem(transaction);
  s.obj->SetBOMCount(doc->GetBOMCount());
  s.obj->SetDisplayOrder(doc->GetDisplayOrder());
  s.obj->SetIncludeInBOM(doc->IsIncludeInBOM() ? 1 : 0);
  putKey(*s.obj, doc);
  // A document may name its print item by text only. printItemOf then opens a second object while
  // s is still open, and gives it the same transaction.
  int item = printItemOf(doc, transaction);
  if (item != 0) s.obj->SetPrintItemID(static_cast<short>(item));
  int st = s.obj->Execute(1);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_UPDATE)");
}

void DBProjectMgr::SetProjectPrintItem(DBProjectDesignEnt* doc, IDispatch* transaction) {
  Opened<IProjectPrintItem> s = openPrintItem(transaction);
  s.obj->SetBOMCount(doc->GetBOMCount());
  s.obj->SetDisplayOrder(doc->GetDisplayOrder());
  s.obj->SetIncludeInBOM(doc->IsIncludeInBOM() ? 1 : 0);
  putKey(*s.obj, doc);
  // Only the id counts here. In contrast to adding and deleting, a print item given by name alone
  // is not looked up, so the caller must have the id for the change to name its print item.
  int id = doc->GetDBPrintItemEnt().GetPrintItemID();
  if (id != 0) s.obj->SetPrintItemID(static_cast<short>(id));
  int st = s.obj->Execute(2);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_UPDATE)");
}

void DBProjectMgr::DeleteDocumentFromProject(DBProjectDesignEnt* doc, IDispatch* transaction) {
  Opened<IProjectPrintItem> s = openPrintItem(transaction);
  putKey(*s.obj, doc);
  int item = printItemOf(doc, transaction);
  if (item != 0) s.obj->SetPrintItemID(static_cast<short>(item));
  int st = s.obj->Execute(3);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_DELETE)");
}

void DBProjectMgr::AddDocumentListToProject(std::vector<DBProjectDesignEnt*> docs, IDispatch* transaction) {
  // Without a transaction from the caller the whole list succeeds or is rolled back together: if
  // the third document fails, the first two are undone as well. Every list operation below that
  // goes through inTransaction works this way.
  inTransaction(transaction, [&docs](IDispatch* t) {
    for (DBProjectDesignEnt* d : docs) AddDocumentToProject(d, t);
  });
}

void DBProjectMgr::DeleteDocumentListFromProject(std::vector<DBProjectDesignEnt*> docs, IDispatch* transaction) {
  inTransaction(transaction, [&docs](IDispatch* t) {
    for (DBProjectDesignEnt* d : docs) DeleteDocumentFromProject(d, t);
  });
}

void DBProjectMgr::SetProjectPrintItems(std::vector<DBProjectDesignEnt*> docs) {
  inTransaction(nullptr, [&docs](IDispatch* t) {
    for (DBProjectDesignEnt* d : docs) SetProjectPrintItem(d, t);
  });
}

void DBProjectMgr::GetProjectDesign(DBProjectDesignEnt& doc, const char* project, const char* design, int resourceId,
                                    int revision, int printItemId, const char* printItemName, const char*,
                                    IDispatch* transaction) {
  Opened<IProjectPrintItem> s = openPrintItem(transaction);
  // Giving a print item, by id or by name, switches the selection from designs to print items.
  // With neither, the design itself is looked up.
  bool items = printItemId != 0 || (printItemName && *printItemName);
  s.obj->SetSelectMode(items ? SELECT_MODE_PRINT_ITEMS : SELECT_MODE_DESIGNS);
  s.obj->SetProjectName(project);
  s.obj->SetDesignName(design);
  s.obj->SetResourceID(resourceId);
  s.obj->SetRevision(static_cast<short>(revision));
  if (printItemId != 0) s.obj->SetPrintItemID(static_cast<short>(printItemId));
  if (printItemName && *printItemName) s.obj->SetPrintItemName(printItemName);
  int st = s.obj->Execute(4);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  // When nothing matches, doc is left exactly as the caller passed it and no exception is raised,
  // so the caller must prepare doc in a way that lets it recognise a miss.
  if (st == 11) return;
  DBProjectDesignEnt read;
  readDocument(*s.obj, &read, false);
  // Only the key and the print item are passed on. The count, display order and project name that
  // readDocument also reads are dropped, so those in doc stay as they were. Only the first
  // matching record is used.
  doc.SetDBDesignKeyEnt(read.GetDBDesignKeyEnt());
  doc.SetDBPrintItemEnt(read.GetDBPrintItemEnt());
}

void DBProjectMgr::GetProjectDesigns(std::vector<DBProjectDesignEnt*>& list, const char* project, bool printItems) {
  list.clear();
  Opened<IProjectPrintItem> s = openPrintItem();
  s.obj->SetSelectMode(printItems ? SELECT_MODE_PRINT_ITEMS : SELECT_MODE_DESIGNS);
  s.obj->SetProjectName(project);
  int st = s.obj->Execute(4);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  if (st == 11) return;
  for (;;) {
    auto* d = new DBProjectDesignEnt;
    // Listing designs and listing print items are opposites here: only the design listing reads
    // the description and marks its records as main designs.
    readDocument(*s.obj, d, !printItems);
    list.push_back(d);
    int n = s.obj->Next();
    if (n == 12) break;
    if (n == 4) fail(s, 4, "projCtrl->Next()");
  }
}

int DBProjectMgr::GetTotalProjectDesigns(const char* project) {
  std::vector<DBProjectDesignEnt*> list;
  // The count is taken from the print item listing, not the design listing. Every record is read
  // and built just to be counted, then freed, so the cost grows with the size of the project.
  GetProjectDesigns(list, project, true);
  int n = static_cast<int>(list.size());
  ClearDBProjectdesignEntList(list);
  return n;
}

unsigned char DBProjectMgr::IsDesignInProject(DBDesignKeyEnt* key, const char* project) {
  Opened<IProjectPrintItem> s = openPrintItem();
  s.obj->SetSelectMode(SELECT_MODE_DESIGNS);
  s.obj->SetProjectName(project);
  s.obj->SetDesignName(key->GetDesignName());
  s.obj->SetResourceID(key->GetResourceID());
  // A revision of -1 stands for any revision: it is not set, and the design is found whichever
  // revision the project holds.
  if (key->GetRev() != -1) s.obj->SetRevision(static_cast<short>(key->GetRev()));
  int st = s.obj->Execute(4);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  return st == 11 ? 0 : 1;
}

Value DBProjectMgr::CreateProjectPrintItemSafeArray(std::vector<DBDesignKeyEnt*> keys) {
  // The keys are only read and stay with the caller. The returned array holds references that the
  // caller must release, as ArrayGuard does in the project searches.
  return objectArray(keys.size(), "Design", [&keys](size_t i) { return CreateProjectPrintItemObject(keys[i]); });
}

// ---- user fields and characteristics --------------------------------------------------

void DBProjectMgr::AddUserFieldToProject(DBProjectUserFieldEnt* f, IDispatch* t) { writeField(f, t, 1, false); }
void DBProjectMgr::SetProjectUserField(DBProjectUserFieldEnt* f, IDispatch* t) { writeField(f, t, 2, true); }

void DBProjectMgr::DeleteUserFieldFromProject(DBProjectUserFieldEnt* f, IDispatch* transaction) {
  Opened<IProjectUserField> s = openUserField(transaction);
  s.obj->SetProjectName(f->GetProjectName());
  s.obj->SetKeyID(static_cast<short>(f->GetUserFieldKeyId()));
  s.obj->SetKeyType(3);
  int st = s.obj->Execute(3);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_DELETE)");
}

void DBProjectMgr::DeleteUserFieldFromProject(const char* project, IDispatch* transaction) {
  Opened<IProjectUserField> s = openUserField(transaction);
  // No key is set in this overload, so the project name is the only condition given to the
  // deletion, where the overload above narrows it to one field.
  s.obj->SetProjectName(project);
  int st = s.obj->Execute(3);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_DELETE)");
}

void DBProjectMgr::AddUserFieldListToProject(std::vector<DBProjectUserFieldEnt*> fields, IDispatch* transaction) {
  inTransaction(transaction, [&fields](IDispatch* t) {
    for (DBProjectUserFieldEnt* f : fields) AddUserFieldToProject(f, t);
  });
}

void DBProjectMgr::DeleteUserFieldListFromProject(std::vector<DBProjectUserFieldEnt*> fields, IDispatch* transaction) {
  inTransaction(transaction, [&fields](IDispatch* t) {
    for (DBProjectUserFieldEnt* f : fields) DeleteUserFieldFromProject(f, t);
  });
}

DBProjectUserFieldEnt* DBProjectMgr::GetProjectUserfieldValue(IProjectUserField* o, IDispatch* login) {
  // Held by a unique_ptr until the end because definition() throws for a field it does not know,
  // and the entity would otherwise be lost. The caller owns the returned pointer.
  auto f = std::make_unique<DBProjectUserFieldEnt>();
  f->SetProjectName(o->GetProjectName().c_str());
  f->SetUserFieldKeyId(o->GetKeyID());
  f->SetFieldDescription(o->GetFieldDescription().c_str());
  f->SetUserFieldUnitId(o->GetUnitID());
  std::string text = o->GetValue();
  UserFieldDBEnt def = definition(login, f->GetUserFieldKeyId());
  if (isNumber(def, text.c_str()))
    text = def.unitTypeId == 1 ? sixDecimals(o->GetIntValue()) : sixDecimals(o->GetRealValue());
  f->SetCurValue(text.c_str());
  return f.release();
}

namespace {

// value: the manager's reading of the record the object stands on.
template <class Add>
void readFields(const char* project, bool flag, DBProjectUserFieldEnt* (*value)(IProjectUserField*, IDispatch*),
                Add add) {
  Opened<IProjectUserField> s = openUserField(nullptr, false);
  s.obj->SetProjectName(project);
  s.obj->SetSelectFlag(flag ? 1 : 0);
  int st = s.obj->Execute(4);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  if (st == 11) return;
  for (;;) {
    // add takes over the new entity and must store or delete it. The order in which the two
    // arguments are evaluated is not fixed, which is harmless as both read the same record and
    // neither moves on.
    add(value(s.obj.get(), s.login.get()), s.obj->GetKeyID());
    int n = s.obj->Next();
    if (n == 12) break;
    if (n == 4) fail(s, 4, "projCtrl->Next()");
  }
}

}  // namespace

void DBProjectMgr::GetProjectUserFields(std::map<int, DBProjectUserFieldEnt*>& map, const char* project, bool flag) {
  map.clear();
  readFields(project, flag, &GetProjectUserfieldValue, [&map](DBProjectUserFieldEnt* f, int key) {
    // If a key comes up twice, the first record stays and the later entity is deleted here, since
    // nothing else would own it. The list version below keeps both.
    if (!map.emplace(key, f).second) delete f;
  });
}

void DBProjectMgr::GetProjectUserFields(std::vector<DBProjectUserFieldEnt*>& list, const char* project, bool flag) {
  list.clear();
  readFields(project, flag, &GetProjectUserfieldValue, [&list](DBProjectUserFieldEnt* f, int) { list.push_back(f); });
}

unsigned char DBProjectMgr::IsUserFieldInProject(DBProjectUserFieldEnt* f, const char* project) {
  Opened<IProjectUserField> s = openUserField(nullptr, false);
  s.obj->SetProjectName(project);
  s.obj->SetSelectFlag(0);
  s.obj->SetKeyID(static_cast<short>(f->GetUserFieldKeyId()));
  int st = s.obj->Execute(4);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  // On a miss f is left unchanged. On a hit it is more than a yes or no: f is overwritten with the
  // stored description, unit and value.
  if (st == 11) return 0;
  f->SetProjectName(project);
  f->SetUserFieldKeyId(s.obj->GetKeyID());
  f->SetFieldDescription(s.obj->GetFieldDescription().c_str());
  f->SetUserFieldUnitId(s.obj->GetUnitID());
  std::string text = s.obj->GetValue();
  UserFieldDBEnt def = definition(s.login.get(), f->GetUserFieldKeyId());
  // The number is taken from the real value for every unit type, without the separate integer
  // reading that GetProjectUserfieldValue does.
  if (isNumber(def, text.c_str())) text = sixDecimals(s.obj->GetRealValue());
  f->SetCurValue(text.c_str());
  return 1;
}

void DBProjectMgr::AddCharacteristicToProject(DBProjectCharacteristicEnt* c, const char* project, IDispatch* t) {
  writeChar(c, project, t, 1, "projCtrl->Execute(ACTION_UPDATE)");
}

void DBProjectMgr::DeleteCharacteristicFromProject(DBProjectCharacteristicEnt* c, const char* project, IDispatch* t) {
  writeChar(c, project, t, 3, "projCtrl->Execute(ACTION_DELETE)");
}

void DBProjectMgr::AddCharacteristicsToProject(DBProjectCharacteristicMap map, const char* project, IDispatch* t) {
  inTransaction(t, [&](IDispatch* tr) {
    // The map's keys play no part; only the entities are written, in key order, all to the project
    // given as argument.
    for (auto& [k, c] : map) AddCharacteristicToProject(c, project, tr);
  });
}

void DBProjectMgr::AddCharacteristicsToProject(std::vector<DBProjectCharacteristicEnt*> list, const char* project,
                                               IDispatch* t) {
  inTransaction(t, [&](IDispatch* tr) {
    for (DBProjectCharacteristicEnt* c : list) AddCharacteristicToProject(c, project, tr);
  });
}

void DBProjectMgr::DeleteCharacteristicsFromProject(DBProjectCharacteristicMap map, const char* project, IDispatch* t) {
  inTransaction(t, [&](IDispatch* tr) {
    for (auto& [k, c] : map) DeleteCharacteristicFromProject(c, project, tr);
  });
}

void DBProjectMgr::DeleteCharacteristicsFromProject(std::vector<DBProjectCharacteristicEnt*> list,
                                                    const char* project, IDispatch* t) {
  inTransaction(t, [&](IDispatch* tr) {
    for (DBProjectCharacteristicEnt* c : list) DeleteCharacteristicFromProject(c, project, tr);
  });
}

void DBProjectMgr::GetProjectCharacteristics(DBProjectCharacteristicMap& map, const char* project) {
  map.clear();
  Opened<IProjectCharacteristic> s = openCharacteristic(nullptr, false);
  s.obj->SetProjectName(project);
  int st = s.obj->Execute(4);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  if (st == 11) return;
  for (;;) {
    auto* c = new DBProjectCharacteristicEnt;
    c->SetCode(s.obj->GetCode().c_str());
    c->SetCodeDescription(s.obj->GetCodeDescription().c_str());
    c->SetProjectName(s.obj->GetProjectName().c_str());
    c->SetTypeId(s.obj->GetTypeID());
    // The map is keyed by code alone. If a project holds the same code under two types, only the
    // first record read is kept and the other entity is deleted.
    if (!map.emplace(c->GetCode(), c).second) delete c;
    int n = s.obj->Next();
    if (n == 12) break;
    if (n == 4) fail(s, 4, "projCtrl->Next()");
  }
}

Value DBProjectMgr::CreateProjectUserFieldSafeArray(DBProjectSearchUserFieldMap map) {
  std::vector<DBProjectUserFieldSearchEnt*> list;
  // The keys are dropped and the pointers collected in key order, so the array follows the order
  // of the map. The entities still belong to the caller.
  for (auto& [k, f] : map) list.push_back(f);
  return CreateProjectUserFieldSafeArray(list);
}

Value DBProjectMgr::CreateProjectUserFieldSafeArray(std::vector<DBProjectUserFieldSearchEnt*> list) {
  return objectArray(list.size(), "Design", [&list](size_t i) { return CreateProjectUserFieldObject(list[i]); });
}

Value DBProjectMgr::CreateProjectCharacteristicSafeArray(DBProjectCharacteristicMap map) {
  std::vector<DBProjectCharacteristicEnt*> list;
  for (auto& [k, c] : map) list.push_back(c);
  return objectArray(list.size(), "Design", [&list](size_t i) { return CreateProjectCharacteristicObject(list[i]); });
}

// ---- automatic names ------------------------------------------------------------------

namespace {

// The common steps: log-in, connection, the object given Login and
// Connection; the name the server hands out next.
template <class Ask>
std::string nextName(Ask ask) {
  // The log-in and connection are declared before the object, so they outlive it and are released
  // after it. The name is returned as a string of its own and stays valid once all three are gone.
  Obj login = createVerifiedLogin();
  Obj conn = getOperationConnection();
  std::unique_ptr<IAutoNumber> o(DBProjectMgr::CreateAutonumObject());
  o->SetLogin(login.get());
  if (conn) o->SetConnection(conn.get());
  return ask(*o);
}

}  // namespace

void DBProjectMgr::GenerateAutonumProjectName(DBProjectEnt& project) {
  // Only the entity's name is set; no project is stored until AddNewProject is called with it.
  project.SetProjectName(nextName([](IAutoNumber& o) { return o.NextProjectName(); }).c_str());
}

void DBProjectMgr::GenerateAutonumDocumentName(DBDesignKeyEnt& key, const char* project) {
  // Document names are asked for per project: the lambda captures the project pointer, which stays
  // valid because nextName runs it before returning.
  key.SetDesignName(nextName([project](IAutoNumber& o) { return o.NextDocumentName(project); }).c_str());
}
