// The client's own plumbing: process-wide state, log-in and connection
// helpers, and a small owner of server objects for one call.
#pragma once

#include <string>

#include "db/dbclient.h"
#include "db/dispatch.h"

namespace qbdb {

// The trimmed text, cut on a whole character to capacity - 1 bytes, into a
// record's field (CopyTrimmedText without the copy of its source).
void copyTrimmed(char* dest, const char* src, size_t size, size_t capacity);

// Object ids of the server classes.
extern const char* const kLoginClass;
extern const char* const kConnectionClass;
extern const char* const kConditionClass;
extern const char* const kBoardClass;
extern const char* const kMediumClass;
extern const char* const kFluteClass;
extern const char* const kHierarchyClass;
extern const char* const kFolderClass;
extern const char* const kResourceClass;
extern const char* const kServerClass;
extern const char* const kCompanyTypesClass;
extern const char* const kCompanyClass;
extern const char* const kPersonClass;
extern const char* const kUserFieldsClass;
extern const char* const kUnitTypeClass;
extern const char* const kPredSetClass;
extern const char* const kPredValueClass;
extern const char* const kHierStylesClass;

// One reference to a dispatch object, released at the end of the call.
class Obj {
 public:
  Obj() = default;
  explicit Obj(IDispatch* d) : d_(d) {}
  Obj(const Obj&) = delete;
  Obj& operator=(const Obj&) = delete;
  Obj(Obj&& o) noexcept : d_(o.d_), args_(std::move(o.args_)) { o.d_ = nullptr; }
  Obj& operator=(Obj&& o) noexcept { reset(); d_ = o.d_; o.d_ = nullptr; return *this; }
  ~Obj() { reset(); }
  void reset() { if (d_) d_->Release(); d_ = nullptr; }
  IDispatch* get() const { return d_; }
  IDispatch* release() { IDispatch* d = d_; d_ = nullptr; return d; }
  explicit operator bool() const { return d_ != nullptr; }

  // A call writes dozens of properties: one argument list serves them all.
  void put(int id, Value v) {
    if (!d_) throw AutomationError("no object");
    args_.clear();
    args_.push_back(std::move(v));
    d_->Invoke(id, Call::Put, args_);
  }
  void putI4(int id, int32_t v) { put(id, Value::i4(v)); }
  void putI2(int id, int v) { put(id, Value::i2(v)); }
  void putR8(int id, double v) { put(id, Value::r8(v)); }
  void putText(int id, const char* t) { put(id, Value::text(t)); }
  void putDisp(int id, IDispatch* p) { put(id, Value::disp(p)); }
  int32_t getI4(int id) {
    if (const Value* v = d_ ? d_->Property(id) : nullptr) return v->asInt();
    return qbdb::get(d_, id).asInt();
  }
  double getR8(int id) {
    if (const Value* v = d_ ? d_->Property(id) : nullptr) return v->asDouble();
    return qbdb::get(d_, id).asDouble();
  }
  std::string getText(int id) {
    if (const Value* p = d_ ? d_->Property(id) : nullptr) return p->vt == VT::Text ? p->s : p->asText();
    Value v = qbdb::get(d_, id);
    return v.vt == VT::Text ? std::move(v.s) : v.asText();
  }
  // A text property trimmed into a record's field, read in place when the
  // object keeps it: a record read fills dozens of fields this way.
  void copyText(int id, char* dest, size_t capacity) {
    if (const Value* p = d_ ? d_->Property(id) : nullptr; p && p->vt == VT::Text)
      return copyTrimmed(dest, p->s.data(), p->s.size(), capacity);
    std::string t = getText(id);
    copyTrimmed(dest, t.data(), t.size(), capacity);
  }
  int call(int id, std::vector<Value> args = {}) { return qbdb::method(d_, id, std::move(args)).asInt(); }
  std::string callText(int id) { return qbdb::method(d_, id).asText(); }

 private:
  IDispatch* d_ = nullptr;
  std::vector<Value> args_;
};

// Log-in and connections.
void setClientApplicationName(const char* name);
std::string getClientApplicationName();
bool isDefaultClientApplication();
Obj createVerifiedLogin();
Obj createLoginWith(const char* user, const char* password);
Obj getOperationConnection();
bool openGlobalConnection();
void closeGlobalConnection();

// Process-wide switches of the caches.
bool generalCacheOn();
bool boardCacheOn();
bool xmlPathFor(dbXMLEntities entity, std::string& path);

// Clearing and reloading the caches of the board family and company types.
int boardCacheService(bool reload);
int fluteCacheReload(bool reload);
void clearBoardFamilyCaches();
void clearCompanyTypeCache();
void reloadCompanyTypeCache(bool reload);
ResourceDBCache* GetResourceCache();
void releaseResourceCache();

// The medium cache's key of a paper and a flute ("%08x_%08x").
std::string mediumKey(int paper, int flute);

// A factor kept in a float field as the decimal it was written as (25.4f
// gives 25.4, not 25.399999618), so that values scaled by it print as
// the user expects.
double decimalOfFloat(float f);

// The caches of user-field definitions and characteristics.
void reloadUserFieldCache(bool reload);
void reloadCharacteristicCache(bool reload);

// The sorted lists of customers and designers.
bool ReloadCustomerList(bool reload);
bool ReloadDesignerList(bool reload);
void dropRoleLists();
// Finding and registering a designer or sales person, which the exported
// functions do only with a design-database control attached.
int findPersonByRole(DesignerDBEnt* rec, bool* found, ePersonRole role);
int registerPerson(DesignerDBEnt* rec, ePersonRole role);

// Forgets the sessions' verified log-ins (tests that change users).
void forgetVerifiedLogins();
// Changes whenever the server's remembered log-ins do.
uint64_t verifiedLoginsGeneration();
// A verified log-in of the stored user made now, never shared: for callers
// that are handed the object.
Obj createOwnVerifiedLogin();

}  // namespace qbdb
