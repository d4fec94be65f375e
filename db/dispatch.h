// The automation layer between the database client and our database server:
// every server object answers Invoke with a DISPID, a call kind and values.
// Objects are reference counted; the creator holds one reference.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct IDispatch;

namespace qbdb {

enum class VT { Empty, I2, I4, R8, Text, Dispatch, Array, Bytes, I4Ref };
enum class Call { Method, Get, Put };

struct Value {
  VT vt = VT::Empty;
  int32_t i = 0;
  double r = 0;
  std::string s;                 // texts: bytes in the system code page
  IDispatch* d = nullptr;        // not owned by the value
  std::vector<Value> arr;
  std::vector<uint8_t> bytes;
  int32_t* ref = nullptr;        // I4Ref: the caller's 32-bit result

  static Value i2(int v) { Value x; x.vt = VT::I2; x.i = static_cast<int16_t>(v); return x; }
  static Value i4(int32_t v) { Value x; x.vt = VT::I4; x.i = v; return x; }
  static Value r8(double v) { Value x; x.vt = VT::R8; x.r = v; return x; }
  static Value text(const char* t) { Value x; x.vt = VT::Text; if (t) x.s = t; return x; }
  static Value text(const std::string& t) { Value x; x.vt = VT::Text; x.s = t; return x; }
  static Value disp(IDispatch* p) { Value x; x.vt = VT::Dispatch; x.d = p; return x; }
  static Value i4ref(int32_t* p) { Value x; x.vt = VT::I4Ref; x.ref = p; return x; }

  int32_t asInt() const;
  double asDouble() const;
  std::string asText() const;
};

// A failure of the automation call itself (unknown member, wrong type).
struct AutomationError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace qbdb

struct IDispatch {
  virtual ~IDispatch() = default;
  void AddRef() { ++refs_; }
  void Release() { if (--refs_ == 0) delete this; }
  virtual qbdb::Value Invoke(int dispid, qbdb::Call call, std::vector<qbdb::Value>& args) = 0;
  // A property read in place, for callers that read dozens of them per record
  // and would otherwise copy each value out: null when the object keeps no
  // such value of its own (a property get through Invoke then answers).
  virtual const qbdb::Value* Property(int /*dispid*/) { return nullptr; }

 private:
  int refs_ = 1;
};

namespace qbdb {

// Makes a server object by its class id ("{...}", case-insensitive); null
// when the class is unknown or the database cannot be reached.
IDispatch* CreateDispatch(const char* clsid);

// Convenience calls used by the client's wrappers.
Value invoke(IDispatch* d, int dispid, Call call, std::vector<Value> args = {});
inline void put(IDispatch* d, int dispid, Value v) { invoke(d, dispid, Call::Put, {std::move(v)}); }
inline Value get(IDispatch* d, int dispid) { return invoke(d, dispid, Call::Get); }
inline Value method(IDispatch* d, int dispid, std::vector<Value> args = {}) {
  return invoke(d, dispid, Call::Method, std::move(args));
}

}  // namespace qbdb
