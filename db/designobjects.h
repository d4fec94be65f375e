// The design side's server objects as the client holds them: the design
// record, and the small objects that travel in its arrays (print items,
// styles, user-field values, thumbnails) and in search filters. Each is a
// dispatch driver with one member per dispatch id, each member one call.
#pragma once

#include <string>

#include "db/client.h"

namespace qbdb {

extern const char* const kDesignClass;
extern const char* const kDesignItemClass;
extern const char* const kStyleClass;
extern const char* const kFieldValueClass;
extern const char* const kThumbClass;

}  // namespace qbdb

// One design record of the database.
class IDesign : public qbdb::Obj {
 public:
  explicit IDesign(IDispatch* d) : Obj(d) {}
  void SetSearchFilter(const qbdb::Value& array) { put(1, array); }
  void SetLogin(IDispatch* login) { putDisp(2, login); }
  std::string GetDesignName() { return getText(3); }
  void SetDesignName(const char* t) { putText(3, t ? t : ""); }
  int32_t GetResourceID() { return getI4(4); }
  void SetResourceID(int32_t v) { putI4(4, v); }
  short GetRevision() { return static_cast<short>(getI4(5)); }
  void SetRevision(short v) { putI2(5, v); }
  std::string GetDescription() { return getText(6); }
  void SetDescription(const char* t) { putText(6, t ? t : ""); }
  int32_t GetOwnerIDPub() { return getI4(7); }
  void SetOwnerIDPub(int32_t v) { putI4(7, v); }
  int32_t GetOwnerID() { return getI4(8); }
  void SetOwnerID(int32_t v) { putI4(8, v); }
  int32_t GetBoardID() { return getI4(9); }
  void SetBoardID(int32_t v) { putI4(9, v); }
  int32_t GetCustomerIDPub() { return getI4(10); }
  void SetCustomerIDPub(int32_t v) { putI4(10, v); }
  int32_t GetCustomerID() { return getI4(11); }
  void SetCustomerID(int32_t v) { putI4(11, v); }
  int32_t GetDesignerIDPub() { return getI4(12); }
  void SetDesignerIDPub(int32_t v) { putI4(12, v); }
  int32_t GetDesignerID() { return getI4(13); }
  void SetDesignerID(int32_t v) { putI4(13, v); }
  int32_t GetSalespersonIDPub() { return getI4(14); }
  void SetSalespersonIDPub(int32_t v) { putI4(14, v); }
  int32_t GetSalespersonID() { return getI4(15); }
  void SetSalespersonID(int32_t v) { putI4(15, v); }
  double GetLength() { return getR8(16); }
  void SetLength(double v) { putR8(16, v); }
  double GetWidth() { return getR8(17); }
  void SetWidth(double v) { putR8(17, v); }
  double GetDepth() { return getR8(18); }
  void SetDepth(double v) { putR8(18, v); }
  double GetBlankWidth() { return getR8(19); }
  void SetBlankWidth(double v) { putR8(19, v); }
  double GetBlankHeight() { return getR8(20); }
  void SetBlankHeight(double v) { putR8(20, v); }
  double GetBlankArea() { return getR8(21); }
  void SetBlankArea(double v) { putR8(21, v); }
  double GetCaliper() { return getR8(22); }
  void SetCaliper(double v) { putR8(22, v); }
  short GetGrain() { return static_cast<short>(getI4(23)); }
  void SetGrain(short v) { putI2(23, v); }
  double GetRuleLength() { return getR8(24); }
  void SetRuleLength(double v) { putR8(24, v); }
  std::string GetAuthor() { return getText(25); }
  void SetAuthor(const char* t) { putText(25, t ? t : ""); }
  double GetRevisionDate() { return getR8(26); }
  void SetRevisionDate(double d) { putR8(26, d); }
  double GetSaveDate() { return getR8(27); }
  void SetSaveDate(double d) { putR8(27, d); }
  std::string GetShortDescription1() { return getText(28); }
  void SetShortDescription1(const char* t) { putText(28, t ? t : ""); }
  std::string GetShortDescription2() { return getText(29); }
  void SetShortDescription2(const char* t) { putText(29, t ? t : ""); }
  std::string GetShortDescription3() { return getText(30); }
  void SetShortDescription3(const char* t) { putText(30, t ? t : ""); }
  std::string GetRevisionSummary() { return getText(31); }
  void SetRevisionSummary(const char* t) { putText(31, t ? t : ""); }
  short Execute(short action) { return static_cast<short>(call(32, {qbdb::Value::i2(action)})); }
  std::string GetErrorText() { return callText(33); }
  short Reset() { return static_cast<short>(call(34)); }
  short Next() { return static_cast<short>(call(35)); }
  std::string GetResourceName() { return getText(36); }
  int32_t GetCount() { return getI4(37); }
  void SetConnection(IDispatch* connection) { putDisp(40, connection); }
  void SetPrintItems(const qbdb::Value& array) { put(42, array); }
  void SetStyles(const qbdb::Value& array) { put(43, array); }
  void SetUserFields(const qbdb::Value& array) { put(44, array); }
  // The thumbnails as the server holds them; the caller releases the
  // array's objects.
  qbdb::Value GetThumbnails() { return qbdb::get(get(), 45); }
  void SetThumbnails(const qbdb::Value& array) { put(45, array); }
  short CopyMoveDesingProject(int32_t first, const char* text, int32_t second, short third) {
    return static_cast<short>(call(47, {qbdb::Value::i4(first), qbdb::Value::text(text ? text : ""),
                                        qbdb::Value::i4(second), qbdb::Value::i2(third)}));
  }
};

// One print item of a design record.
class IDesignPrintItem : public qbdb::Obj {
 public:
  explicit IDesignPrintItem(IDispatch* d) : Obj(d) {}
  void SetDesignName(const char* t) { putText(1, t ? t : ""); }
  void SetResourceID(int32_t v) { putI4(2, v); }
  void SetRevision(short v) { putI2(3, v); }
  void SetPrintItemID(short v) { putI2(4, v); }
  void SetPrintItemName(const char* t) { putText(5, t ? t : ""); }
  short Reset() { return static_cast<short>(call(6)); }
};

// One condition of a search filter.
class ISearchFilter : public qbdb::Obj {
 public:
  explicit ISearchFilter(IDispatch* d) : Obj(d) {}
  void SetCategory(int32_t v) { putI4(1, v); }
  void SetOperator(int32_t v) { putI4(2, v); }
  void SetValue(const char* t) { putText(3, t ? t : ""); }
  void SetProperty(int32_t v) { putI4(4, v); }
  // The indexed property: index, then the value.
  void SetParam(int32_t index, const qbdb::Value& value) {
    std::vector<qbdb::Value> args{qbdb::Value::i4(index), value};
    qbdb::invoke(get(), 5, qbdb::Call::Put, args);
  }
  void SetConnector(int32_t v) { putI4(6, v); }
  void SetSearchType(const char* t) { putText(7, t ? t : ""); }
};

// One style of a design record.
class IDesignStyle : public qbdb::Obj {
 public:
  explicit IDesignStyle(IDispatch* d) : Obj(d) {}
  void SetKind(short v) { putI2(1, v); }
  void SetStyleCode(const char* t) { putText(2, t ? t : ""); }
  void SetStyleName(const char* t) { putText(3, t ? t : ""); }
};

// One user-field value of a design record.
class IDesignUserField : public qbdb::Obj {
 public:
  explicit IDesignUserField(IDispatch* d) : Obj(d) {}
  void SetKeyID(short v) { putI2(1, v); }
  void SetKind(short v) { putI2(2, v); }
  void SetValue(const char* t) { putText(3, t ? t : ""); }
};

// The thumbnail of a design record.
class IThumbnail : public qbdb::Obj {
 public:
  explicit IThumbnail(IDispatch* d) : Obj(d) {}
  short GetKind() { return static_cast<short>(getI4(1)); }
  void SetKind(short v) { putI2(1, v); }
  qbdb::Value GetBytes() { return qbdb::get(get(), 2); }
  void SetBytes(const qbdb::Value& bytes) { put(2, bytes); }
};

namespace qbdb {

// Makes the design object of one call and its creation failure ("Design",
// 201, "dbDesign->CreateDispatch").
IDesign* createDesignObject();

}  // namespace qbdb
