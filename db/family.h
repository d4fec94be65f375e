// One call on one server object of the board family, or of the resource,
// server and company objects: log-in, connection, the object, and the
// failure that reads the object's error text before everything is released.
#pragma once

#include "db/client.h"

namespace qbdb {

struct ObjectKind {
  const char* clsid;
  const char* name;       // object name in failures
  const char* variable;   // creation variable in failures
  int execute, errtext, reset, next, login, connection, xmlpath;
};

extern const ObjectKind kBoardObj, kMediumObj, kFluteObj, kHierObj, kFolderObj, kResourceObj, kServerObj,
    kCompanyTypesObj, kCompanyObj, kPersonObj, kUserFieldsObj, kUnitTypeObj, kPredSetObj, kHierStylesObj;

struct Session {
  const ObjectKind* kind = nullptr;
  Obj login, conn, obj;

  int exec(int action) { return obj.call(kind->execute, {Value::i2(action)}); }
  int next() { return obj.call(kind->next); }
  void reset() { obj.call(kind->reset); }
  std::string errorText();
  [[noreturn]] void raise(int status, const char* callText);
};

enum class LoginUse { Verified, None, Given };

// Creates the object (201 on failure), the log-in and the connection (the
// transaction's when one is given), then Reset, Login, Connection.
Session openSession(const ObjectKind& kind, IDispatch* transaction, LoginUse use = LoginUse::Verified,
                    IDispatch* givenLogin = nullptr, bool resetFirst = true);

// Saving a table as XML through its object.
void saveTableXml(const ObjectKind& kind, const char* file);

}  // namespace qbdb
