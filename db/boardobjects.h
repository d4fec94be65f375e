// The board family's server objects as the client holds them: a dispatch
// driver each, with the operations every family member shares in one
// interface. Boards, media, flutes, hierarchy nodes and folders differ only
// in where their XML database path goes.
#pragma once

#include <string>

#include "db/client.h"

class CDbObjInterface {
 public:
  virtual ~CDbObjInterface() = default;
  virtual short Execute(short action) = 0;
  virtual short Reset() = 0;
  virtual void SetLogin(IDispatch* login) = 0;
  virtual std::string GetErrorText() = 0;
  virtual void SetXMLPath(const char* path) = 0;
};

namespace qbdb {

// One member of the family over its own reference to the object.
template <int XmlPathId>
class BoardFamilyObject : public CDbObjInterface, public Obj {
 public:
  explicit BoardFamilyObject(IDispatch* d) : Obj(d) {}
  short Execute(short action) override { return static_cast<short>(call(1, {Value::i2(action)})); }
  short Reset() override { return static_cast<short>(call(3)); }
  void SetLogin(IDispatch* login) override { putDisp(7, login); }
  std::string GetErrorText() override { return callText(2); }
  void SetXMLPath(const char* path) override { putText(XmlPathId, path ? path : ""); }
  void SetConnection(IDispatch* connection) { putDisp(8, connection); }
  short Next() { return static_cast<short>(call(4)); }
};

}  // namespace qbdb

class IBoard : public qbdb::BoardFamilyObject<58> {
 public:
  using BoardFamilyObject::BoardFamilyObject;
  // Put to 0 right after the object is made, before anything else.
  void SetDispid57(short v) { putI2(57, v); }
  short HasDependents() { return static_cast<short>(call(27)); }
  short Replace(int32_t newId) { return static_cast<short>(call(28, {qbdb::Value::i4(newId)})); }
};

class IMedium : public qbdb::BoardFamilyObject<13> {
 public:
  using BoardFamilyObject::BoardFamilyObject;
  short HasDependents() { return static_cast<short>(call(12)); }
};

class IFlute : public qbdb::BoardFamilyObject<15> {
 public:
  using BoardFamilyObject::BoardFamilyObject;
  short HasDependents() { return static_cast<short>(call(14)); }
};

class IHierarchicalBoard : public qbdb::BoardFamilyObject<18> {
 public:
  using BoardFamilyObject::BoardFamilyObject;
};

class IBoardFolder : public qbdb::BoardFamilyObject<11> {
 public:
  using BoardFamilyObject::BoardFamilyObject;
};

namespace qbdb {

// Wraps a new reference to a board-family object of the given class; null
// for classes outside the family.
CDbObjInterface* wrapBoardFamily(const char* clsid, IDispatch* d);

}  // namespace qbdb
