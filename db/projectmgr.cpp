// The project manager: projects and their searches, documents and print
// items, user fields and characteristics, and automatic names.
#include <cstdio>
#include <cstring>

#include "db/family.h"

using namespace qbdb;

namespace {

const char* const kProjectClass = "{DA341D90-63ED-4863-B600-A592B064C130}";
const char* const kProjectItemClass = "{EB0D2D60-0BA7-4460-BA90-AA6A6E7B462D}";
const char* const kProjectFieldClass = "{A224B415-913C-4EF0-8B6E-823D120E9D2F}";
const char* const kProjectCharClass = "{7E1D1833-286B-4131-BAA4-587439DE813C}";
const char* const kAutoNumClass = "{D66FF7A3-E55B-47CD-8B90-8EC3F597AB04}";

const ObjectKind kProjectObj{kProjectClass, "Projects", "dbProjects", 4, 5, 7, 3, 6, 8, 0};
const ObjectKind kProjectItemObj{kProjectItemClass, "Project Print Item", "dbProjects", 12, 13, 6, 11, 14, 15, 0};
const ObjectKind kProjectFieldObj{kProjectFieldClass, "Project Print Item", "dbProjects", 8, 9, 4, 7, 10, 11, 0};
const ObjectKind kProjectCharObj{kProjectCharClass, "Project Characteristics", "dbProjectCharacteristic", 5, 6, 1, 4,
                                 7, 8, 0};

// Every server failure of the project manager names the module "Projects".
[[noreturn]] void fail(Session& s, int status, const char* context) {
  std::string e = s.errorText();
  s.obj.reset();
  s.conn.reset();
  s.login.reset();
  throw CDBCException("Projects", status, context, e.c_str());
}

Session open(const ObjectKind& kind, IDispatch* transaction = nullptr) { return openSession(kind, transaction); }

void putText(Obj& o, int id, const char* t) { o.putText(id, t ? t : ""); }

void readProject(Obj& o, DBProjectEnt* p) {
  p->SetProjectName(o.getText(9).c_str());
  p->SetProjectDescription(o.getText(12).c_str());
  p->SetProjectCustomer(o.getI4(17), o.getI4(16));
  p->SetProjectOwner(o.getI4(19), o.getI4(18));
  p->SetProjectCreatedDate(o.getR8(13));
  p->SetProjectModifiedDate(o.getR8(14));
  p->SetProjectSalesperson(o.getI4(21), o.getI4(20));
  p->SetProjectDesigner(o.getI4(23), o.getI4(22));
  p->SetDocCounter(static_cast<short>(o.getI4(35)));
}

void readResults(Session& s, std::vector<DBProjectEnt*>& list) {
  int st = s.exec(4);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  if (st == 11) return;
  for (;;) {
    auto* p = new DBProjectEnt;
    readProject(s.obj, p);
    list.push_back(p);
    int n = s.next();
    if (n == 12) break;
    if (n == 4) fail(s, 4, "projCtrl->Next()");
  }
}

std::string shaped(const char* text, short match) {
  std::string t = text ? text : "";
  if (match == 4) return "%" + t + "%";
  if (match == 7) return t + "%";
  return t;
}

struct ArrayGuard {
  Value a;
  ~ArrayGuard() {
    for (Value& e : a.arr)
      if (e.d) e.d->Release();
  }
};

// An object array: one filled object per record; no half-filled array
// leaves here.
template <class Fill>
Value objectArray(size_t n, const char* clsid, const char* module, Fill fill) {
  Value a;
  a.vt = VT::Array;
  for (size_t i = 0; i < n; ++i) {
    IDispatch* d = CreateDispatch(clsid);
    bool ok = d != nullptr;
    if (ok) {
      try {
        fill(i, d);
      } catch (const AutomationError&) {
        ok = false;
      }
    }
    if (!ok) {
      if (d) d->Release();
      for (Value& e : a.arr) if (e.d) e.d->Release();
      throw CDBCException(module, 203, "SafeArrayPutElement", "");
    }
    a.arr.push_back(Value::disp(d));
  }
  return a;
}

void putKey(Obj& o, const DBProjectDesignEnt* doc) {
  const DBDesignKeyEnt& k = doc->GetDBDesignKeyEnt();
  putText(o, 16, doc->GetProjectName());
  putText(o, 1, k.GetDesignName());
  o.putI4(2, k.GetResourceID());
  o.putI2(3, static_cast<int16_t>(k.GetRev()));
}

void readDocument(Obj& o, DBProjectDesignEnt* d, bool designs, bool withDescription) {
  DBDesignKeyEnt& k = d->GetDBDesignKeyEnt();
  k.SetDesignName(o.getText(1).c_str());
  k.SetResourceName(o.getText(7).c_str());
  k.SetResourceID(o.getI4(2));
  k.SetRev(static_cast<int16_t>(o.getI4(3)));
  DBPrintItemEnt& p = d->GetDBPrintItemEnt();
  if (designs && withDescription) k.SetDesignDescription(o.getText(21).c_str());
  p.SetMainDesign(designs ? 1 : 0);
  p.SetPrintItemID(static_cast<int16_t>(o.getI4(4)));
  p.SetPrintItemName(o.getText(5).c_str());
  d->SetBOMCount(o.getI4(19));
  d->SetProjectName(o.getText(16).c_str());
  d->SetDisplayOrder(o.getI4(20));
  d->SetIncludeInBOM(o.getI4(18) != 0);
}

// The print item a document names: by id, else by its name.
int printItemOf(DBProjectDesignEnt* doc, IDispatch* transaction) {
  const DBPrintItemEnt& p = doc->GetDBPrintItemEnt();
  if (p.GetPrintItemID() != 0) return p.GetPrintItemID();
  if (!*p.GetPrintItemName()) return 0;
  const DBDesignKeyEnt& k = doc->GetDBDesignKeyEnt();
  DBProjectDesignEnt found;
  DBProjectMgr::GetProjectDesign(found, doc->GetProjectName(), k.GetDesignName(), k.GetResourceID(), k.GetRev(), 0,
                                 p.GetPrintItemName(), "", transaction);
  return found.GetDBPrintItemEnt().GetPrintItemID();
}

// Runs each step inside the caller's transaction, or one of its own that
// is committed at the end and rolled back when a step fails.
template <class Step>
void inTransaction(IDispatch* transaction, Step step) {
  IDispatch* own = transaction ? nullptr : DBC_StartTransaction();
  try {
    step(transaction ? transaction : own);
  } catch (const CDBCException&) {
    if (own) {
      try {
        DBC_RollbackTransaction(own);
      } catch (const CDBCException&) {
      }
    }
    throw;
  } catch (...) {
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
  UserFieldDBEnt def;
  DB_InitUserFieldEnt(&def);
  unsigned char found = 0;
  DB_GetUserField(login, 3, keyId, &def, &found);
  if (!found) throw CDBCException("Projects", 10, "GetProjectUserFieldFromCache", "Userfield does not exist in the cache");
  return def;
}

bool isNumber(const UserFieldDBEnt& def, const char* text) {
  return def.unitTypeId != 0 && text && *text && def.factor != 0;
}

std::string sixDecimals(double v) {
  char buf[400];
  FormatScaledValue(buf, v, 1.0, sizeof buf);
  return buf;
}

void writeField(DBProjectUserFieldEnt* f, IDispatch* transaction, int action, bool typeFirst) {
  Session s = open(kProjectFieldObj, transaction);
  putText(s.obj, 12, f->GetProjectName());
  if (typeFirst) s.obj.putI2(2, 3);
  s.obj.putI2(1, static_cast<int16_t>(f->GetUserFieldKeyId()));
  if (!typeFirst) s.obj.putI2(2, 3);
  UserFieldDBEnt def = definition(s.login.get(), static_cast<int16_t>(f->GetUserFieldKeyId()));
  if (isNumber(def, f->GetCurValue())) s.obj.putText(3, sixDecimals(f->GetCurValueFloat()).c_str());
  else putText(s.obj, 3, f->GetCurValue());
  int st = s.exec(action);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_UPDATE)");
}

DBProjectUserFieldEnt* readFieldValue(Obj& o, IDispatch* login) {
  auto* f = new DBProjectUserFieldEnt;
  try {
    f->SetProjectName(o.getText(12).c_str());
    f->SetUserFieldKeyId(static_cast<int16_t>(o.getI4(1)));
    f->SetFieldDescription(o.getText(15).c_str());
    f->SetUserFieldUnitId(static_cast<int16_t>(o.getI4(16)));
    std::string text = o.getText(3);
    UserFieldDBEnt def = definition(login, f->GetUserFieldKeyId());
    if (isNumber(def, text.c_str()))
      text = def.unitTypeId == 1 ? sixDecimals(o.getI4(13)) : sixDecimals(o.getR8(14));
    f->SetCurValue(text.c_str());
  } catch (...) {
    delete f;
    throw;
  }
  return f;
}

template <class Add>
void readFields(const char* project, bool flag, Add add) {
  Session s = open(kProjectFieldObj);
  putText(s.obj, 12, project);
  s.obj.putI4(17, flag ? 1 : 0);
  int st = s.exec(4);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  if (st == 11) return;
  for (;;) {
    add(readFieldValue(s.obj, s.login.get()), static_cast<int16_t>(s.obj.getI4(1)));
    int n = s.next();
    if (n == 12) break;
    if (n == 4) fail(s, 4, "projCtrl->Next()");
  }
}

void writeChar(DBProjectCharacteristicEnt* c, const char* project, IDispatch* transaction, int action,
               const char* context) {
  Session s = open(kProjectCharObj, transaction);
  putText(s.obj, 9, project);
  putText(s.obj, 11, c->GetCode());
  s.obj.putI2(10, static_cast<int16_t>(c->GetTypeId()));
  int st = s.exec(action);
  if (st == 4 || st == 5) fail(s, st, context);
}

}  // namespace

// ---- projects ----------------------------------------------------------------

void DBProjectMgr::AddNewProject(DBProjectEnt* p) {
  {
    Session s = open(kProjectObj);
    putText(s.obj, 9, p->GetProjectName());
    putText(s.obj, 12, p->GetProjectDescription());
    s.obj.putI4(17, p->GetCustomerID());
    s.obj.putI4(16, p->GetCustomerIDPub());
    s.obj.putI4(19, p->GetOwnerID());
    s.obj.putI4(18, p->GetOwnerIDPub());
    s.obj.putI4(21, p->GetSalespersonID());
    s.obj.putI4(20, p->GetSalespersonIDPub());
    s.obj.putI4(23, p->GetDesignerID());
    s.obj.putI4(22, p->GetDesignerIDPub());
    int st = s.exec(1);
    if (st != 0) fail(s, st, "AddNewProject");
  }
  std::string name = p->GetProjectName();
  GetProject(p, name.c_str());
}

void DBProjectMgr::SetProject(DBProjectEnt* p, IDispatch* transaction) {
  unsigned char exists = 0;
  ExistProject(p->GetProjectName(), &exists);
  if (!exists) return;
  Session s = open(kProjectObj, transaction);
  putText(s.obj, 9, p->GetProjectName());
  s.obj.putI4(17, p->GetCustomerID());
  s.obj.putI4(16, p->GetCustomerIDPub());
  putText(s.obj, 12, p->GetProjectDescription());
  s.obj.putI4(19, p->GetOwnerID());
  s.obj.putI4(18, p->GetOwnerIDPub());
  s.obj.putI4(21, p->GetSalespersonID());
  s.obj.putI4(20, p->GetSalespersonIDPub());
  s.obj.putI4(23, p->GetDesignerID());
  s.obj.putI4(22, p->GetDesignerIDPub());
  s.obj.putI4(28, 0);
  if (p->GetDocCounter() > 0) s.obj.putI4(35, p->GetDocCounter());
  int st = s.exec(2);
  if (st != 0) fail(s, st, "SetProject");
}

void DBProjectMgr::DeleteProject(const char* name) {
  Session s = open(kProjectObj);
  putText(s.obj, 9, name);
  int st = s.exec(3);
  if (st != 0) fail(s, st, "DB_PJ_DeleteProject");
}

void DBProjectMgr::ExistProject(const char* name, unsigned char* exists) {
  if (exists) *exists = 0;
  Session s = open(kProjectObj);
  putText(s.obj, 9, name);
  int st = s.exec(4);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  if (exists && st != 11) *exists = 1;
}

void DBProjectMgr::GetProject(DBProjectEnt* p, const char* name) {
  Session s = open(kProjectObj);
  putText(s.obj, 9, name);
  int st = s.exec(4);
  if (st == 4 || st == 5 || st == 11) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  readProject(s.obj, p);
}

void DBProjectMgr::RenameProject(const char* name, const char* newName, const char* description) {
  Session s = open(kProjectObj);
  putText(s.obj, 9, name);
  if (description) s.obj.putText(12, description);
  int st = s.obj.call(26, {Value::text(newName ? newName : "")});
  if (st == 4 || st == 10) fail(s, st, "projCtrl->Rename");
}

std::vector<DBProjectEnt*> DBProjectMgr::GetAllProjects() {
  std::vector<DBProjectEnt*> list;
  GetProjects(list, "", 0, 0, "", 0);
  return list;
}

void DBProjectMgr::GetProjects(std::vector<DBProjectEnt*>& list, const char* name, short days, short nameMatch,
                               const char* description, short descriptionMatch) {
  list.clear();
  Session s = open(kProjectObj);
  if (name && *name) s.obj.putText(9, shaped(name, nameMatch).c_str());
  if (days > 0) s.obj.putI2(33, days);
  if (description && *description) s.obj.putText(12, shaped(description, descriptionMatch).c_str());
  readResults(s, list);
}

void DBProjectMgr::GetProjects(std::vector<DBProjectEnt*>& list, DBProjectEnt* terms) {
  list.clear();
  Session s = open(kProjectObj);
  SetSearchProjectProperty(s.obj.get(), terms);
  readResults(s, list);
}

void DBProjectMgr::GetProjects(std::vector<DBProjectEnt*>& list, DBProjectEnt* terms,
                               std::vector<DBDesignKeyEnt*> documents) {
  list.clear();
  Session s = open(kProjectObj);
  {
    ArrayGuard g{CreateProjectPrintItemSafeArray(documents)};
    s.obj.put(25, g.a);
  }
  SetSearchProjectProperty(s.obj.get(), terms);
  readResults(s, list);
}

void DBProjectMgr::GetProjectsForDocument(std::vector<DBProjectEnt*>& list, std::vector<DBDesignKeyEnt*> documents) {
  list.clear();
  Session s = open(kProjectObj);
  {
    ArrayGuard g{CreateProjectPrintItemSafeArray(documents)};
    s.obj.put(25, g.a);
  }
  readResults(s, list);
}

void DBProjectMgr::SetSearchProjectProperty(IDispatch* d, DBProjectEnt* t) {
  if (!d || !t) return;
  auto text = [d](int id, const char* v) {
    if (v && *v) put(d, id, Value::text(v));
  };
  auto pair = [d](int idId, int idPub, int id, int pub) {
    if (id != 0 && pub != 0) {
      put(d, idId, Value::i4(id));
      put(d, idPub, Value::i4(pub));
    }
  };
  text(9, t->GetProjectName());
  text(12, t->GetProjectDescription());
  if (t->GetModifiedLastNDays() > 0) put(d, 33, Value::i2(t->GetModifiedLastNDays()));
  if (t->GetProjectModifiedDate() != 0) put(d, 14, Value::r8(t->GetProjectModifiedDate()));
  if (t->GetProjectModifiedAfterDate() != 0) put(d, 34, Value::r8(t->GetProjectModifiedAfterDate()));
  pair(17, 16, t->GetCustomerID(), t->GetCustomerIDPub());
  text(29, t->GetCustomerName());
  pair(19, 18, t->GetOwnerID(), t->GetOwnerIDPub());
  text(30, t->GetOwnerName());
  pair(21, 20, t->GetSalespersonID(), t->GetSalespersonIDPub());
  text(31, t->GetSalespersonName());
  pair(23, 22, t->GetDesignerID(), t->GetDesignerIDPub());
  text(32, t->GetDesignerName());
  if (t->HasSearchUserFields()) {
    DBProjectSearchUserFieldMap copies = t->GetProjectSearchUserFields();
    try {
      ArrayGuard g{CreateProjectUserFieldSafeArray(copies)};
      put(d, 24, g.a);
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
      put(d, 27, g.a);
    } catch (...) {
      ClearDBProjectCharacteristicEntMap(copies);
      throw;
    }
    ClearDBProjectCharacteristicEntMap(copies);
  }
}

// ---- documents and print items -----------------------------------------------------

void DBProjectMgr::AddDocumentToProject(DBProjectDesignEnt* doc, IDispatch* transaction) {
  int item = printItemOf(doc, transaction);
  Session s = open(kProjectItemObj, transaction);
  s.obj.putI4(19, doc->GetBOMCount());
  s.obj.putI4(20, doc->GetDisplayOrder());
  s.obj.putI4(18, doc->IsIncludeInBOM() ? 1 : 0);
  putKey(s.obj, doc);
  if (item != 0) s.obj.putI2(4, static_cast<int16_t>(item));
  int st = s.exec(1);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_UPDATE)");
}

void DBProjectMgr::SetProjectPrintItem(DBProjectDesignEnt* doc, IDispatch* transaction) {
  Session s = open(kProjectItemObj, transaction);
  s.obj.putI4(19, doc->GetBOMCount());
  s.obj.putI4(20, doc->GetDisplayOrder());
  s.obj.putI4(18, doc->IsIncludeInBOM() ? 1 : 0);
  putKey(s.obj, doc);
  int id = doc->GetDBPrintItemEnt().GetPrintItemID();
  if (id != 0) s.obj.putI2(4, static_cast<int16_t>(id));
  int st = s.exec(2);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_UPDATE)");
}

void DBProjectMgr::DeleteDocumentFromProject(DBProjectDesignEnt* doc, IDispatch* transaction) {
  int item = printItemOf(doc, transaction);
  Session s = open(kProjectItemObj, transaction);
  putKey(s.obj, doc);
  if (item != 0) s.obj.putI2(4, static_cast<int16_t>(item));
  int st = s.exec(3);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_DELETE)");
}

void DBProjectMgr::AddDocumentListToProject(std::vector<DBProjectDesignEnt*> docs, IDispatch* transaction) {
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
  Session s = open(kProjectItemObj, transaction);
  bool items = printItemId != 0 || (printItemName && *printItemName);
  s.obj.putI2(17, items ? SELECT_MODE_PRINT_ITEMS : SELECT_MODE_DESIGNS);
  putText(s.obj, 16, project);
  putText(s.obj, 1, design);
  s.obj.putI4(2, resourceId);
  s.obj.putI2(3, static_cast<int16_t>(revision));
  if (printItemId != 0) s.obj.putI2(4, static_cast<int16_t>(printItemId));
  if (printItemName && *printItemName) s.obj.putText(5, printItemName);
  int st = s.exec(4);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  if (st == 11) return;
  DBProjectDesignEnt read;
  readDocument(s.obj, &read, !items, false);
  doc.SetDBDesignKeyEnt(read.GetDBDesignKeyEnt());
  doc.SetDBPrintItemEnt(read.GetDBPrintItemEnt());
}

void DBProjectMgr::GetProjectDesigns(std::vector<DBProjectDesignEnt*>& list, const char* project, bool printItems) {
  list.clear();
  Session s = open(kProjectItemObj);
  s.obj.putI2(17, printItems ? SELECT_MODE_PRINT_ITEMS : SELECT_MODE_DESIGNS);
  putText(s.obj, 16, project);
  int st = s.exec(4);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  if (st == 11) return;
  for (;;) {
    auto* d = new DBProjectDesignEnt;
    readDocument(s.obj, d, !printItems, true);
    list.push_back(d);
    int n = s.next();
    if (n == 12) break;
    if (n == 4) fail(s, 4, "projCtrl->Next()");
  }
}

int DBProjectMgr::GetTotalProjectDesigns(const char* project) {
  std::vector<DBProjectDesignEnt*> list;
  GetProjectDesigns(list, project, true);
  int n = static_cast<int>(list.size());
  ClearDBProjectdesignEntList(list);
  return n;
}

unsigned char DBProjectMgr::IsDesignInProject(DBDesignKeyEnt* key, const char* project) {
  Session s = open(kProjectItemObj);
  s.obj.putI2(17, SELECT_MODE_DESIGNS);
  putText(s.obj, 16, project);
  putText(s.obj, 1, key->GetDesignName());
  s.obj.putI4(2, key->GetResourceID());
  if (key->GetRev() != -1) s.obj.putI2(3, static_cast<int16_t>(key->GetRev()));
  int st = s.exec(4);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  return st == 11 ? 0 : 1;
}

Value DBProjectMgr::CreateProjectPrintItemSafeArray(std::vector<DBDesignKeyEnt*> keys) {
  return objectArray(keys.size(), kProjectItemClass, "Design", [&keys](size_t i, IDispatch* d) {
    method(d, 6);
    put(d, 1, Value::text(keys[i]->GetDesignName()));
    put(d, 2, Value::i4(keys[i]->GetResourceID()));
    put(d, 3, Value::i2(static_cast<int16_t>(keys[i]->GetRev())));
  });
}

// ---- user fields and characteristics --------------------------------------------------

void DBProjectMgr::AddUserFieldToProject(DBProjectUserFieldEnt* f, IDispatch* t) { writeField(f, t, 1, false); }
void DBProjectMgr::SetProjectUserField(DBProjectUserFieldEnt* f, IDispatch* t) { writeField(f, t, 2, true); }

void DBProjectMgr::DeleteUserFieldFromProject(DBProjectUserFieldEnt* f, IDispatch* transaction) {
  Session s = open(kProjectFieldObj, transaction);
  putText(s.obj, 12, f->GetProjectName());
  s.obj.putI2(1, static_cast<int16_t>(f->GetUserFieldKeyId()));
  s.obj.putI2(2, 3);
  int st = s.exec(3);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_DELETE)");
}

void DBProjectMgr::DeleteUserFieldFromProject(const char* project, IDispatch* transaction) {
  Session s = open(kProjectFieldObj, transaction);
  putText(s.obj, 12, project);
  int st = s.exec(3);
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

void DBProjectMgr::GetProjectUserFields(std::map<int, DBProjectUserFieldEnt*>& map, const char* project, bool flag) {
  map.clear();
  readFields(project, flag, [&map](DBProjectUserFieldEnt* f, int key) {
    if (!map.emplace(key, f).second) delete f;
  });
}

void DBProjectMgr::GetProjectUserFields(std::vector<DBProjectUserFieldEnt*>& list, const char* project, bool flag) {
  list.clear();
  readFields(project, flag, [&list](DBProjectUserFieldEnt* f, int) { list.push_back(f); });
}

unsigned char DBProjectMgr::IsUserFieldInProject(DBProjectUserFieldEnt* f, const char* project) {
  Session s = open(kProjectFieldObj);
  putText(s.obj, 12, project);
  s.obj.putI4(17, 0);
  s.obj.putI2(1, static_cast<int16_t>(f->GetUserFieldKeyId()));
  int st = s.exec(4);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  if (st == 11) return 0;
  f->SetProjectName(project);
  f->SetUserFieldKeyId(static_cast<int16_t>(s.obj.getI4(1)));
  f->SetFieldDescription(s.obj.getText(15).c_str());
  f->SetUserFieldUnitId(static_cast<int16_t>(s.obj.getI4(16)));
  std::string text = s.obj.getText(3);
  UserFieldDBEnt def = definition(s.login.get(), f->GetUserFieldKeyId());
  if (isNumber(def, text.c_str())) text = sixDecimals(s.obj.getR8(14));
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
  Session s = open(kProjectCharObj);
  putText(s.obj, 9, project);
  int st = s.exec(4);
  if (st == 4 || st == 5) fail(s, st, "projCtrl->Execute(ACTION_SELECT)");
  if (st == 11) return;
  for (;;) {
    auto* c = new DBProjectCharacteristicEnt;
    c->SetCode(s.obj.getText(11).c_str());
    c->SetCodeDescription(s.obj.getText(12).c_str());
    c->SetProjectName(s.obj.getText(9).c_str());
    c->SetTypeId(static_cast<int16_t>(s.obj.getI4(10)));
    if (!map.emplace(c->GetCode(), c).second) delete c;
    int n = s.next();
    if (n == 12) break;
    if (n == 4) fail(s, 4, "projCtrl->Next()");
  }
}

Value DBProjectMgr::CreateProjectUserFieldSafeArray(DBProjectSearchUserFieldMap map) {
  std::vector<DBProjectUserFieldSearchEnt*> list;
  for (auto& [k, f] : map) list.push_back(f);
  return CreateProjectUserFieldSafeArray(list);
}

Value DBProjectMgr::CreateProjectUserFieldSafeArray(std::vector<DBProjectUserFieldSearchEnt*> list) {
  return objectArray(list.size(), kProjectFieldClass, "Design", [&list](size_t i, IDispatch* d) {
    const DBProjectUserFieldSearchEnt* f = list[i];
    method(d, 4);
    put(d, 1, Value::i2(static_cast<int16_t>(f->GetUserFieldKeyId())));
    put(d, 2, Value::i2(f->GetUserFieldKeyType()));
    put(d, 3, Value::text(f->GetCurValue()));
    put(d, 16, Value::i2(f->GetUserFieldUnitId()));
    put(d, 19, Value::i2(f->GetFilterFormat()));
    put(d, 18, Value::i2(f->GetSearchOperator()));
  });
}

Value DBProjectMgr::CreateProjectCharacteristicSafeArray(DBProjectCharacteristicMap map) {
  std::vector<DBProjectCharacteristicEnt*> list;
  for (auto& [k, c] : map) list.push_back(c);
  return objectArray(list.size(), kProjectCharClass, "Design", [&list](size_t i, IDispatch* d) {
    method(d, 1);
    put(d, 11, Value::text(list[i]->GetCode()));
    put(d, 10, Value::i2(static_cast<int16_t>(list[i]->GetTypeId())));
    put(d, 9, Value::text(list[i]->GetProjectName()));
  });
}

// ---- automatic names ------------------------------------------------------------------

namespace {

std::string nextName(int dispid, const char* project) {
  Obj login = createVerifiedLogin();
  Obj conn = getOperationConnection();
  Obj o(CreateDispatch(kAutoNumClass));
  if (!o) throw CDBCException("AutoNumber", 201, "dbAutonum->CreateDispatch", "");
  o.call(3);
  o.putDisp(7, login.get());
  if (conn) o.putDisp(8, conn.get());
  if (dispid == 15) return o.callText(15);
  return qbdb::method(o.get(), 16, {Value::text(project ? project : "")}).asText();
}

}  // namespace

void DBProjectMgr::GenerateAutonumProjectName(DBProjectEnt& project) {
  project.SetProjectName(nextName(15, nullptr).c_str());
}

void DBProjectMgr::GenerateAutonumDocumentName(DBDesignKeyEnt& key, const char* project) {
  key.SetDesignName(nextName(16, project).c_str());
}
