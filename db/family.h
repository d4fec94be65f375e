// One call on one server object of the board family, or of the resource,
// server and company objects: log-in, connection, the object, and the
// failure that reads the object's error text before everything is released.
#pragma once

#include <memory>

#include "db/boardobjects.h"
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
  // A board-family object also through its wrapper, which holds a
  // reference of its own: the family's shared operations go through it.
  std::unique_ptr<CDbObjInterface> family;

  int exec(int action) {
    return family ? family->Execute(static_cast<short>(action)) : obj.call(kind->execute, {Value::i2(action)});
  }
  int next() { return obj.call(kind->next); }
  void reset() {
    if (family) family->Reset();
    else obj.call(kind->reset);
  }
  // The XML database file the next selection reads or the save writes.
  void setXmlPath(const char* path);
  void release() {
    family.reset();
    obj.reset();
  }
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
