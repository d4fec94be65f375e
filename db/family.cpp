#include "db/family.h"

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

std::string Session::errorText() {
  try {
    return obj ? obj.callText(kind->errtext) : std::string();
  } catch (const AutomationError&) {
    return std::string();
  }
}

void Session::raise(int status, const char* callText) {
  std::string e = errorText();
  const char* name = kind->name;
  obj.reset();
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
  s.obj = Obj(CreateDispatch(kind.clsid));
  if (!s.obj) throw CDBCException(kind.name, 201, (std::string(kind.variable) + "->CreateDispatch").c_str(), "");
  try {
    if (&kind == &kBoardObj) s.obj.putI2(57, 0);
    if (resetFirst) s.reset();
    s.obj.putDisp(kind.login, s.login.get());
    if (s.conn) s.obj.putDisp(kind.connection, s.conn.get());
    if (!resetFirst) s.reset();
  } catch (const AutomationError& e) {
    throw CDBCException(kind.name, 4, "CreateObject()", e.what());
  }
  return s;
}

void saveTableXml(const ObjectKind& kind, const char* file) {
  Session s = openSession(kind, nullptr);
  s.obj.putText(kind.xmlpath, file);
  int st = s.exec(12);
  std::string e = s.errorText();
  s.reset();
  if (st != 0) {
    s.obj.reset();
    throw CDBCException(kind.name, st, "Execute(ACTION_SAVEXML)", e.c_str());
  }
}

}  // namespace qbdb
