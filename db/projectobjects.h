// The project family's server objects as the client holds them: each a
// dispatch driver with one member per dispatch id, each member one call.
#pragma once

#include <string>

#include "db/client.h"

namespace qbdb {

// What every object of the family shares: the texts and numbers it passes.
class ProjectObject : public Obj {
 public:
  // Explicit, so a bare IDispatch pointer does not turn into an object of the family by implicit
  // conversion. The derived classes inherit this constructor, and the rule with it.
  explicit ProjectObject(IDispatch* d) : Obj(d) {}

 protected:
  // The value is fetched through getI4 and then cut to 16 bits. Anything from -32768 to 32767
  // comes through unchanged; a larger one keeps only its low 16 bits, so 65537 would read as 1.
  short i2(int id) { return static_cast<short>(getI4(id)); }
  // The result is narrowed like a short property and handed on uninterpreted: deciding what a
  // given status means is left to the caller.
  short method2(int id) { return static_cast<short>(call(id)); }
  short method2(int id, short action) { return static_cast<short>(call(id, {Value::i2(action)})); }
  // A null pointer goes out as an empty text, so the setters built on this helper accept null. The
  // server then sees no difference between null and a blank text.
  void text(int id, const char* t) { putText(id, t ? t : ""); }
};

}  // namespace qbdb

// The numbers are the server's dispatch ids and hold for this interface alone. Next is 3 here but
// 11 on IProjectPrintItem, 7 on IProjectUserField and 4 on IProjectCharacteristic, so a member
// can't be copied between the classes without changing its id. A getter and setter of one property
// share an id.
class IBOMProject : public qbdb::ProjectObject {
 public:
  using ProjectObject::ProjectObject;
  short Next() { return method2(3); }
  short Execute(short action) { return method2(4, action); }
  // Fetched with callText, as a method call, while the name and description are properties read
  // with getText. The two routes are not interchangeable.
  std::string GetErrorText() { return callText(5); }
  void SetLogin(IDispatch* login) { putDisp(6, login); }
  short Reset() { return method2(7); }
  void SetConnection(IDispatch* connection) { putDisp(8, connection); }
  std::string GetProjectName() { return getText(9); }
  void SetProjectName(const char* t) { text(9, t); }
  std::string GetProjectDescription() { return getText(12); }
  void SetProjectDescription(const char* t) { text(12, t); }
  // The creation date has only a getter here, while the modified date can be set as well. Both
  // travel as doubles.
  double GetCreatedDate() { return getR8(13); }
  double GetModifiedDate() { return getR8(14); }
  void SetModifiedDate(double d) { putR8(14, d); }
  // The plain and the Pub form of an identifier are separate properties with their own ids, 16 and
  // 17 for the customer. Setting one sends nothing for the other.
  int32_t GetCustomerIDPub() { return getI4(16); }
  void SetCustomerIDPub(int32_t v) { putI4(16, v); }
  int32_t GetCustomerID() { return getI4(17); }
  void SetCustomerID(int32_t v) { putI4(17, v); }
  int32_t GetOwnerIDPub() { return getI4(18); }
  void SetOwnerIDPub(int32_t v) { putI4(18, v); }
  int32_t GetOwnerID() { return getI4(19); }
  void SetOwnerID(int32_t v) { putI4(19, v); }
  int32_t GetSalespersonIDPub() { return getI4(20); }
  void SetSalespersonIDPub(int32_t v) { putI4(20, v); }
  int32_t GetSalespersonID() { return getI4(21); }
  void SetSalespersonID(int32_t v) { putI4(21, v); }
  int32_t GetDesignerIDPub() { return getI4(22); }
  void SetDesignerIDPub(int32_t v) { putI4(22, v); }
  int32_t GetDesignerID() { return getI4(23); }
  void SetDesignerID(int32_t v) { putI4(23, v); }
  // The terms go over as one array value in a single put, so the caller builds the whole array
  // first. There is no getter to read them back.
  void SetUserFieldTerms(const qbdb::Value& array) { put(24, array); }
  void SetPrintItemTerms(const qbdb::Value& array) { put(25, array); }
  // Renaming is a method with the new name as its argument, separate from SetProjectName, which
  // only puts property 9. A null name is sent as an empty text.
  short Rename(const char* newName) { return static_cast<short>(call(26, {qbdb::Value::text(newName ? newName : "")})); }
  void SetCharacteristicTerms(const qbdb::Value& array) { put(27, array); }
  void SetDispid28(int32_t v) { putI4(28, v); }
  void SetCustomerName(const char* t) { text(29, t); }
  void SetOwnerName(const char* t) { text(30, t); }
  void SetSalespersonName(const char* t) { text(31, t); }
  void SetDesignerName(const char* t) { text(32, t); }
  void SetModifiedLastNDays(short days) { putI2(33, days); }
  void SetModifiedAfterDate(double d) { putR8(34, d); }
  int32_t GetDocCounter() { return getI4(35); }
  void SetDocCounter(int32_t v) { putI4(35, v); }
};

// Reset, Next, Execute, the login and the connection work as on IBOMProject but sit under other
// ids, and property 16 holds the project name.
class IProjectPrintItem : public qbdb::ProjectObject {
 public:
  using ProjectObject::ProjectObject;
  std::string GetDesignName() { return getText(1); }
  void SetDesignName(const char* t) { text(1, t); }
  int32_t GetResourceID() { return getI4(2); }
  void SetResourceID(int32_t v) { putI4(2, v); }
  short GetRevision() { return i2(3); }
  void SetRevision(short v) { putI2(3, v); }
  short GetPrintItemID() { return i2(4); }
  void SetPrintItemID(short v) { putI2(4, v); }
  std::string GetPrintItemName() { return getText(5); }
  void SetPrintItemName(const char* t) { text(5, t); }
  short Reset() { return method2(6); }
  // The resource name can only be read through this class; the resource is set by its number,
  // property 2.
  std::string GetResourceName() { return getText(7); }
  short Next() { return method2(11); }
  short Execute(short action) { return method2(12, action); }
  std::string GetErrorText() { return callText(13); }
  void SetLogin(IDispatch* login) { putDisp(14, login); }
  void SetConnection(IDispatch* connection) { putDisp(15, connection); }
  std::string GetProjectName() { return getText(16); }
  void SetProjectName(const char* t) { text(16, t); }
  void SetSelectMode(short mode) { putI2(17, mode); }
  int32_t GetIncludeInBOM() { return getI4(18); }
  void SetIncludeInBOM(int32_t v) { putI4(18, v); }
  int32_t GetBOMCount() { return getI4(19); }
  void SetBOMCount(int32_t v) { putI4(19, v); }
  int32_t GetDisplayOrder() { return getI4(20); }
  void SetDisplayOrder(int32_t v) { putI4(20, v); }
  std::string GetDesignDescription() { return getText(21); }
};

// One value can be read in three forms: text under id 3, a 32-bit integer under 13 and a double
// under 14. Only the text form has a setter, so a number has to be written as text.
class IProjectUserField : public qbdb::ProjectObject {
 public:
  using ProjectObject::ProjectObject;
  short GetKeyID() { return i2(1); }
  void SetKeyID(short v) { putI2(1, v); }
  void SetKeyType(short v) { putI2(2, v); }
  std::string GetValue() { return getText(3); }
  void SetValue(const char* t) { text(3, t); }
  short Reset() { return method2(4); }
  short Next() { return method2(7); }
  short Execute(short action) { return method2(8, action); }
  std::string GetErrorText() { return callText(9); }
  void SetLogin(IDispatch* login) { putDisp(10, login); }
  void SetConnection(IDispatch* connection) { putDisp(11, connection); }
  std::string GetProjectName() { return getText(12); }
  void SetProjectName(const char* t) { text(12, t); }
  int32_t GetIntValue() { return getI4(13); }
  double GetRealValue() { return getR8(14); }
  std::string GetFieldDescription() { return getText(15); }
  short GetUnitID() { return i2(16); }
  void SetUnitID(short v) { putI2(16, v); }
  // Sent with putI4, unlike the short operator and format that follow. The width is part of each
  // call, so keep them apart when editing.
  void SetSelectFlag(int32_t v) { putI4(17, v); }
  void SetSearchOperator(short v) { putI2(18, v); }
  void SetFilterFormat(short v) { putI2(19, v); }
};

class IProjectCharacteristic : public qbdb::ProjectObject {
 public:
  using ProjectObject::ProjectObject;
  short Reset() { return method2(1); }
  short Next() { return method2(4); }
  short Execute(short action) { return method2(5, action); }
  std::string GetErrorText() { return callText(6); }
  void SetLogin(IDispatch* login) { putDisp(7, login); }
  void SetConnection(IDispatch* connection) { putDisp(8, connection); }
  std::string GetProjectName() { return getText(9); }
  void SetProjectName(const char* t) { text(9, t); }
  short GetTypeID() { return i2(10); }
  void SetTypeID(short v) { putI2(10, v); }
  std::string GetCode() { return getText(11); }
  void SetCode(const char* t) { text(11, t); }
  std::string GetCodeDescription() { return getText(12); }
};

// Unlike its siblings this class has no Next or Execute: the numbering calls return their text
// directly.
class IAutoNumber : public qbdb::ProjectObject {
 public:
  using ProjectObject::ProjectObject;
  short Reset() { return method2(3); }
  void SetLogin(IDispatch* login) { putDisp(7, login); }
  void SetConnection(IDispatch* connection) { putDisp(8, connection); }
  std::string NextProjectName() { return callText(15); }
  std::string NextDocumentName(const char* project) {
    // Goes through qbdb::method on the raw pointer because the call needs both an argument and a
    // text result, where NextProjectName gets by with callText. A null project is sent as an empty
    // text.
    return qbdb::method(get(), 16, {qbdb::Value::text(project ? project : "")}).asText();
  }
};
