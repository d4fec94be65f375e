#include "db/family.h"

#include <cstring>

namespace qbdb {

const ObjectKind kBoardObj{kBoardClass, "Board", "dbBoard", 1, 2, 3, 4, 7, 8, 58};
const ObjectKind kMediumObj{kMediumClass, "Board Medium", "dbMedium", 1, 2, 3, 4, 7, 8, 13};
const ObjectKind kFluteObj{kFluteClass, "Board Flute", "dbFlute", 1, 2, 3, 4, 7, 8, 15};
const ObjectKind kHierObj{kHierarchyClass, "Board Hierarchy", "dbHierBoard", 1, 2, 3, 4, 7, 8, 18};
const ObjectKind kFolderObj{kFolderClass, "Board Folder", "dbFolder", 1, 2, 3, 4, 7, 8, 11};
const ObjectKind kResourceObj{kResourceClass, "Resource", "dbResource", 10, 11, 13, 14, 12, 17, 0};
const ObjectKind kServerObj{kServerClass, "Server", "dbServer", 8, 11, 9, 10, 4, 5, 0};
const ObjectKind kCompanyTypesObj{kCompanyTypesClass, "Company Types", "dbCompanyTypes", 1, 2, 3, 4, 7, 8, 0};
const ObjectKind kCompanyObj{kCompanyClass, "Company", "dbCompany", 17, 18, 19, 20, 23, 24, 0};
const ObjectKind kPersonObj{kPersonClass, "Person", "dbPerson", 1, 2, 3, 4, 7, 8, 0};
const ObjectKind kUserFieldsObj{kUserFieldsClass, "UserFields", "dbUserFields", 4, 5, 7, 3, 6, 8, 0};
const ObjectKind kUnitTypeObj{kUnitTypeClass, "Unit Type", "dbUnitTye", 11, 12, 7, 10, 13, 14, 0};
const ObjectKind kPredSetObj{kPredSetClass, "PreUserFields", "dbPredUserFields", 11, 12, 5, 10, 7, 6, 0};
const ObjectKind kHierStylesObj{kHierStylesClass, "HierStyle", "dbHStyles", 2, 3, 4, 5, 1, 14, 0};

CDbObjInterface* wrapBoardFamily(const char* clsid, IDispatch* d) {
  auto is = [clsid](const char* c) { return std::strcmp(clsid, c) == 0; };
  if (is(kBoardClass)) return new IBoard(d);
  if (is(kMediumClass)) return new IMedium(d);
  if (is(kFluteClass)) return new IFlute(d);
  if (is(kHierarchyClass)) return new IHierarchicalBoard(d);
  if (is(kFolderClass)) return new IBoardFolder(d);
  return nullptr;
}

void Session::setXmlPath(const char* path) {
  if (family) family->SetXMLPath(path);
  else obj.putText(kind->xmlpath, path ? path : "");
}

std::string Session::errorText() {
  try {
    if (family) return family->GetErrorText();
    return obj ? obj.callText(kind->errtext) : std::string();
  } catch (const AutomationError&) {
    return std::string();
  }
}

void Session::raise(int status, const char* callText) {
  std::string e = errorText();
  const char* name = kind->name;
  release();
  conn.reset();
  login.reset();
  throw CDBCException(name, status, callText, e.c_str());
}

Session openSession(const ObjectKind& kind, IDispatch* transaction, LoginUse use, IDispatch* givenLogin,
                    bool resetFirst) {
  Session s;
  s.kind = &kind;
  if (use == LoginUse::Verified || (use == LoginUse::Given && !givenLogin)) s.login = createVerifiedLogin();
  else if (use == LoginUse::Given) {
    givenLogin->AddRef();
    s.login = Obj(givenLogin);
  }
  if (transaction) {
    transaction->AddRef();
    s.conn = Obj(transaction);
  } else {
    s.conn = getOperationConnection();
  }
  IDispatch* d = CreateDispatch(kind.clsid);
  if (!d) throw CDBCException(kind.name, 201, (std::string(kind.variable) + "->CreateDispatch").c_str(), "");
  s.obj = Obj(d);
  try {
    // A board object has DISPID 57 put to 0 before its wrapper takes it.
    if (&kind == &kBoardObj) s.obj.putI2(57, 0);
    d->AddRef();
    s.family.reset(wrapBoardFamily(kind.clsid, d));
    if (!s.family) d->Release();
    if (resetFirst) s.reset();
    if (s.family) s.family->SetLogin(s.login.get());
    else s.obj.putDisp(kind.login, s.login.get());
    if (s.conn) s.obj.putDisp(kind.connection, s.conn.get());
    if (!resetFirst) s.reset();
  } catch (const AutomationError& e) {
    throw CDBCException(kind.name, 4, "CreateObject()", e.what());
  }
  return s;
}

void saveTableXml(const ObjectKind& kind, const char* file) {
  Session s = openSession(kind, nullptr);
  s.setXmlPath(file);
  int st = s.exec(12);
  std::string e = s.errorText();
  s.reset();
  if (st != 0) {
    s.release();
    throw CDBCException(kind.name, st, "Execute(ACTION_SAVEXML)", e.c_str());
  }
}

}  // namespace qbdb
