// Log-in objects, the client application name, the process-wide connection
// and the connection-level transactions.
#include <sodium.h>

#include "db/client.h"
#include "db/settings.h"
#include "db/store.h"
#include "platform/base/codepage.h"

namespace qbdb {

const char* const kLoginClass = "{FF40D44C-88C7-11D4-8164-0050DA63D684}";
const char* const kConnectionClass = "{7D271E4E-BBCA-11D4-BA2D-00105AABC44B}";
const char* const kConditionClass = "{7D271C25-BBCA-11D4-BA2D-00105AABC44B}";
const char* const kBoardClass = "{1176B03D-04FA-49F7-A3F1-49161337E41A}";
const char* const kMediumClass = "{150DEA70-0368-40B2-ACB9-78ADA9A24661}";
const char* const kFluteClass = "{1DE79A59-2A9E-47E9-AE2A-0B82C349B791}";
const char* const kHierarchyClass = "{FC1F2534-4E14-4915-893F-570C858644E3}";
const char* const kFolderClass = "{15D43746-3959-4E69-BD0D-1E35ED2CAF0D}";
const char* const kResourceClass = "{A9948223-B9B9-11D4-8175-0050DA63D684}";
const char* const kServerClass = "{CFDA3924-EB16-11D4-BA2F-00105AABC44B}";
const char* const kCompanyTypesClass = "{7A1C403F-ED4E-4DE2-A450-8860588782F9}";
const char* const kCompanyClass = "{7AA92644-2F3F-4F34-8BF7-5194E500BA18}";
const char* const kPersonClass = "{CB379E2C-2831-4336-95F7-FDB6BD06B3CD}";
const char* const kUserFieldsClass = "{9C1D4ED0-34DD-11D5-8192-0050DA63D684}";
const char* const kUnitTypeClass = "{F1318CDF-3EEE-11D5-BA38-00105AABC44B}";
const char* const kPredSetClass = "{9C1D4F2C-34DD-11D5-8192-0050DA63D684}";
const char* const kPredValueClass = "{F1318CF7-3EEE-11D5-BA38-00105AABC44B}";
const char* const kHierStylesClass = "{A2A02AE9-C4AA-11D4-8177-0050DA63D684}";

namespace {
std::string g_appName = "PlenorCAD";
IDispatch* g_globalConnection = nullptr;

// 0 verified, 1 no object, 2 refused, else the failure status of a
// database that cannot be reached.
int makeLoginObject(const char* user, const char* password, Obj& out) {
  Obj login(CreateDispatch(kLoginClass));
  if (!login) return 1;
  int r;
  try {
    r = login.call(2, {Value::text(user), Value::text(password)});
  } catch (const AutomationError&) {
    return 2;
  }
  if (r == 4 || r == 5) return r;
  if (r != 0) return 2;
  out = std::move(login);
  return 0;
}

Obj loginOrThrow(const char* user, const char* password) {
  Obj out;
  int r = makeLoginObject(user, password, out);
  if (r == 1) throw CDBCException("Login", 201, "dbLogin->CreateDispatch", "");
  if (r == 2) throw CDBCException("Login", 202, "dbLogin->VerifyLogin", "");
  if (r != 0) throw CDBCException("Login", r, "dbLogin->VerifyLogin", "");
  return out;
}

Obj newConnection() {
  Obj c(CreateDispatch(kConnectionClass));
  if (!c) throw CDBCException("Connection", 201, "dbConnection->CreateDispatch", "");
  return c;
}

int openConnection(Obj& c) {
  return c.call(1, {Value::text(g_appName), Value::text(static_cast<const char*>(nullptr)),
                    Value::text(static_cast<const char*>(nullptr))});
}
}  // namespace

void setClientApplicationName(const char* name) { g_appName = name && *name ? name : "PlenorCAD"; }
std::string getClientApplicationName() { return g_appName; }
bool isDefaultClientApplication() { return qb::equalsicase(g_appName, "PlenorCAD"); }

Obj createOwnVerifiedLogin() {
  std::string user, password;
  loginCredentials(user, password);   // none stored: refused like wrong ones
  Obj l = loginOrThrow(user.c_str(), password.c_str());
  sodium_memzero(password.data(), password.size());
  return l;
}

Obj createVerifiedLogin() {
  // Every call of the client verifies the stored log-in. The object made for
  // one pair is shared by the calls while the pair, the server's remembered
  // log-ins and the store stay as they were; the calls only read it.
  static IDispatch* shared = nullptr;
  static uint64_t credentials = 0, verified = 0, store = 0;
  std::string user, password;
  bool stored = loginCredentials(user, password);   // none stored: refused like wrong ones
  sodium_memzero(password.data(), password.size());
  if (shared && stored && credentials == loginCredentialsGeneration() && verified == verifiedLoginsGeneration() &&
      store == storeGeneration() && theStore()) {
    shared->AddRef();
    return Obj(shared);
  }
  if (shared) shared->Release();
  shared = nullptr;
  Obj l = createOwnVerifiedLogin();
  if (stored) {
    l.get()->AddRef();
    shared = l.get();
    credentials = loginCredentialsGeneration();
    verified = verifiedLoginsGeneration();
    store = storeGeneration();
  }
  return l;
}

Obj createLoginWith(const char* user, const char* password) { return loginOrThrow(user, password); }

Obj getOperationConnection() {
  if (isDefaultClientApplication()) return Obj();
  Obj c = newConnection();
  int r = openConnection(c);
  if (r != 0) {
    std::string e = c.callText(8);
    throw CDBCException("Connection", r, "connObject->OpenConnection()", e.c_str());
  }
  return c;
}

bool openGlobalConnection() {
  IDispatch* d = CreateDispatch(kConnectionClass);
  if (!d) return false;
  Obj c(d);
  if (openConnection(c) != 0) return false;
  if (g_globalConnection) g_globalConnection->Release();
  g_globalConnection = c.release();
  return true;
}

void closeGlobalConnection() {
  if (!g_globalConnection) return;
  try { method(g_globalConnection, 2); } catch (const AutomationError&) {}
  g_globalConnection->Release();
  g_globalConnection = nullptr;
}

}  // namespace qbdb

using namespace qbdb;

extern "C" {

IDispatch* DBC_CreateLoginObject() {
  try {
    return createOwnVerifiedLogin().release();
  } catch (const CDBCException&) {
    return nullptr;
  }
}

IDispatch* DBC_CreateAndValidateLoginObject(const char* user, const char* password) {
  try {
    return createLoginWith(user, password).release();
  } catch (const CDBCException&) {
    return nullptr;
  }
}

void DBC_FreeLoginObject(IDispatch* login) {
  if (login) login->Release();
}

IDispatch* DBC_StartTransaction() {
  Obj c = newConnection();
  int r = openConnection(c);
  if (r != 0) {
    std::string e = c.callText(8);
    throw CDBCException("Connection", r, "connObject->OpenConnection()", e.c_str());
  }
  r = c.call(3);
  if (r != 0) {
    std::string e = c.callText(8);
    throw CDBCException("Connection", r, "connObject->BeginTransaction()", e.c_str());
  }
  return c.release();
}

static void endTransaction(IDispatch* t, int dispid, const char* callText) {
  if (!t) return;
  Obj c(t);
  int r = c.call(dispid);
  std::string e = r ? c.callText(8) : std::string();
  c.call(2);
  c.reset();
  if (r != 0) throw CDBCException("Connection", r, callText, e.c_str());
}

void DBC_CommitTransaction(IDispatch* t) { endTransaction(t, 4, "connObject->CommitTransaction()"); }
void DBC_RollbackTransaction(IDispatch* t) { endTransaction(t, 5, "connObject->RollbackTransaction()"); }

}  // extern "C"
