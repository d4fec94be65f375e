// The project record classes.
#include <cstring>
#include <stdexcept>

#include "db/dbclient.h"
#include "platform/base/codepage.h"

// Case counts, so "ab" and "AB" are two different keys, with "AB" first. The comparison ends at
// the first zero byte: texts that differ only after one count as the same key.
bool compare_string::operator()(const std::string& a, const std::string& b) const {
  // Byte order keeps a double-byte character's two bytes together.
  return std::strcmp(a.c_str(), b.c_str()) < 0;
}

// The lengths and modes are published by name: outside callers may take their
// address, so each has its one definition here.
const int DBDesignKeyEnt::DB_DESIGN_NAME_LENGTH;
const int DBDesignKeyEnt::DB_RESOURCE_DIR_LENGTH;
const int DBDesignKeyEnt::DB_RESOURCE_NAME_LENGTH;
const int DBDesignKeyEnt::DB_DESIGN_DESC_LENGTH;
const int DBPrintItemEnt::DB_PRINT_ITEM_NAME_LENGTH;
const int DBProjectEnt::DB_PROJECT_CODE_LEN;
const int DBProjectEnt::DB_PROJECT_DESCRIPTION_LEN;
const int DBProjectEnt::DB_PROJECT_DATE_LEN;
const int DBProjectEnt::DB_PROJECT_COMPANY_NAME_LEN;
const int DBProjectEnt::DB_PROJECT_PERSON_NAME_LEN;
const int DBProjectCharacteristicEnt::DB_PROJECT_STYLE_CODE_LEN;
const int DBProjectCharacteristicEnt::DB_PROJECT_STYLE_NAME_LEN;
const int DBProjectUserFieldEnt::DB_PROJ_USER_FIELD_CUR_VALUE_LEN;
const int DBProjectUserFieldEnt::DB_PROJ_USER_FIELD_DESCRIPTION_LEN;
const int DBProjectMgr::SELECT_MODE_PROJECTS;
const int DBProjectMgr::SELECT_MODE_PRINT_ITEMS;
const int DBProjectMgr::SELECT_MODE_DESIGNS;
const int DBProjectMgr::ProjectModifiedDateNull;

// ---- design keys ---------------------------------------------------------------

DBDesignKeyEnt::DBDesignKeyEnt(const char* name, int resourceId, int revision) {
  // Clearing comes first because the arguments cover only the name, the resource number and the
  // revision. The directory, resource name and description would otherwise hold whatever was in
  // memory.
  Clear();
  SetDesignName(name);
  resourceId_ = resourceId;
  rev_ = revision;
}

// A null source gives a cleared key, since Init returns right after clearing.
DBDesignKeyEnt::DBDesignKeyEnt(const DBDesignKeyEnt* other) {
  Clear();
  Init(other);
}

// Each text is emptied by its first byte alone. The old characters stay behind the terminator, so
// the arrays must be read as terminated texts and not compared as raw bytes.
void DBDesignKeyEnt::Clear() {
  designName_[0] = 0;
  resourceId_ = 0;
  resourceDir_[0] = 0;
  resourceName_[0] = 0;
  rev_ = 0;
  description_[0] = 0;
}

// The source must be another object: clearing comes first, so a key initialised from itself would
// end up empty.
void DBDesignKeyEnt::Init(const DBDesignKeyEnt* o) {
  Clear();
  if (!o) return;
  SetDesignName(o->designName_);
  SetResourceDir(o->resourceDir_);
  resourceId_ = o->resourceId_;
  SetResourceName(o->resourceName_);
  rev_ = o->rev_;
  SetDesignDescription(o->description_);
}

// Identity is the resource number, the revision and the design name. Directory, resource name and
// description are ignored, so two keys that differ only there still match. A null key matches
// nothing, and the numbers are compared before the costlier text.
bool DBDesignKeyEnt::IsMatch(const DBDesignKeyEnt* o) const {
  return o && o->resourceId_ == resourceId_ && o->rev_ == rev_ && qb::equalsicase(o->designName_, designName_);
}

// The copy comes from new and belongs to the caller, who can release a whole list of them with
// ClearDBDesignKeyEntList.
DBDesignKeyEnt* DBDesignKeyEnt::Copy() const { return new DBDesignKeyEnt(this); }

// ---- documents --------------------------------------------------------------------

DBProjectDesignEnt::DBProjectDesignEnt(const char* project, const char* design, int resourceId, int revision,
                                       int printItemId)
    : DBProjectDesignEnt() {
  SetProjectName(project);
  key_.SetDesignName(design);
  key_.SetResourceID(resourceId);
  key_.SetRev(revision);
  // Only a positive number is taken over. With 0 or -1 the item keeps what the default constructor
  // gave it.
  if (printItemId > 0) item_.SetPrintItemID(printItemId);
}

// Leaves a blank document: not included, with count and order 0. InitProjectDesignEnt is the
// counterpart for a document about to be used, which starts included with count and order 1.
void DBProjectDesignEnt::Clear() {
  key_.Clear();
  item_.Clear();
  projectName_[0] = 0;
  include_ = false;
  count_ = 0;
  order_ = 0;
}

// The project name is left as it stands; only Clear empties it.
void DBProjectDesignEnt::InitProjectDesignEnt() {
  key_.Clear();
  item_.Clear();
  include_ = true;
  count_ = 1;
  order_ = 1;
}

DBProjectDesignEnt* DBProjectDesignEnt::Copy() const {
  auto* d = new DBProjectDesignEnt;
  d->key_ = key_;
  d->item_ = item_;
  d->count_ = count_;
  d->SetProjectName(projectName_);
  d->order_ = order_;
  d->include_ = include_;
  return d;
}

// The vector arrives by value but its pointers still refer to the caller's documents, so each one
// is duplicated. Entries must not be null, and the caller owns the new documents.
std::vector<DBProjectDesignEnt*> DBProjectDesignEnt::Copy(std::vector<DBProjectDesignEnt*> list) {
  std::vector<DBProjectDesignEnt*> out;
  for (DBProjectDesignEnt* d : list) out.push_back(d->Copy());
  return out;
}

void DBProjectDesignEnt::SwapElements(std::vector<DBProjectDesignEnt*>& list, int i, int j) {
  int n = static_cast<int>(list.size());
  // Both indexes are checked before anything is copied, so a throw leaves the list as it was. With
  // three documents, 0 to 2 are accepted and 3 throws.
  if (i < 0 || j < 0 || i >= n || j >= n) throw std::out_of_range("document index");
  DBProjectDesignEnt* a = list[static_cast<size_t>(i)]->Copy();
  DBProjectDesignEnt* b = list[static_cast<size_t>(j)]->Copy();
  list[static_cast<size_t>(i)] = b;
  list[static_cast<size_t>(j)] = a;
}

// ---- characteristics and user fields ---------------------------------------------------

DBProjectCharacteristicMap DBProjectCharacteristicEnt::Copy(DBProjectCharacteristicMap map) {
  DBProjectCharacteristicMap out;
  for (auto& [k, c] : map) {
    DBProjectCharacteristicEnt* n = c->Copy();
    // Two source entries may hold the same code. The first then keeps its place, emplace refuses
    // the second, and that copy is deleted here because nothing else would own it.
    if (!out.emplace(n->GetCode(), n).second) delete n;
  }
  return out;
}

void DBProjectUserFieldEnt::InitProjectUserFieldEnt() {
  projectName_[0] = 0;
  keyId_ = 0;
  curValue_[0] = 0;
  keyType_ = 3;
  unitId_ = -1;
  description_[0] = 0;
  number_ = 0.0f;
}

// Shared by the Copy methods of the plain and the search field, so a member added here reaches
// both.
void DBProjectUserFieldEnt::copyFieldsTo(DBProjectUserFieldEnt& d) const {
  d.SetProjectName(projectName_);
  d.keyId_ = keyId_;
  d.SetCurValue(curValue_);
  d.unitId_ = unitId_;
  d.SetFieldDescription(description_);
  d.number_ = number_;
}

DBProjectUserFieldEnt* DBProjectUserFieldEnt::Copy() const {
  auto* d = new DBProjectUserFieldEnt;
  copyFieldsTo(*d);
  return d;
}

std::vector<DBProjectUserFieldEnt*> DBProjectUserFieldEnt::Copy(std::vector<DBProjectUserFieldEnt*> list) {
  std::vector<DBProjectUserFieldEnt*> out;
  for (DBProjectUserFieldEnt* f : list) out.push_back(f->Copy());
  return out;
}

// A null definition leaves the defaults in place. Otherwise the key, type and unit come from the
// definition, the latter two narrowed to 16 bits, and the name becomes the description, read only
// within its array in case it has no terminator.
DBProjectUserFieldSearchEnt::DBProjectUserFieldSearchEnt(const UserFieldDBEnt* def) {
  InitProjectUserFieldSearchEnt();
  if (!def) return;
  keyId_ = def->keyId;
  keyType_ = static_cast<int16_t>(def->keyType);
  unitId_ = static_cast<int16_t>(def->unitTypeId);
  CopyTrimmedText(description_, std::string(def->name, strnlen(def->name, sizeof def->name)), sizeof description_);
}

DBProjectUserFieldSearchEnt* DBProjectUserFieldSearchEnt::Copy() const {
  auto* d = new DBProjectUserFieldSearchEnt;
  copyFieldsTo(*d);
  // copyFieldsTo knows only the base members; the operator and the format belong to the search
  // field and are added here.
  d->op_ = op_;
  d->format_ = format_;
  return d;
}

std::vector<DBProjectUserFieldSearchEnt*> DBProjectUserFieldSearchEnt::Copy(
    std::vector<DBProjectUserFieldSearchEnt*> list) {
  std::vector<DBProjectUserFieldSearchEnt*> out;
  for (DBProjectUserFieldSearchEnt* f : list) out.push_back(f->Copy());
  return out;
}

// Each copy is filed under its own field key, whatever key the source map used. Null entries are
// not allowed.
DBProjectSearchUserFieldMap DBProjectUserFieldSearchEnt::Copy(DBProjectSearchUserFieldMap map) {
  DBProjectSearchUserFieldMap out;
  for (auto& [k, f] : map) out.emplace(f->GetUserFieldKeyId(), f->Copy());
  return out;
}

// ---- projects ------------------------------------------------------------------------------

void DBProjectEnt::clearMaps() {
  // The project owns the entries of both search maps. They are deleted before the map is cleared,
  // because clearing alone would drop the last pointers to them.
  for (auto& [k, f] : searchFields_) delete f;
  searchFields_.clear();
  for (auto& [k, c] : searchChars_) delete c;
  searchChars_.clear();
}

DBProjectEnt::~DBProjectEnt() { clearMaps(); }

// Also frees the search entries, so it can be used on a project that has already been filled.
void DBProjectEnt::Clear() {
  name_[0] = 0;
  description_[0] = 0;
  created_ = modified_ = 0;
  owner_[0] = owner_[1] = customer_[0] = customer_[1] = 0;
  sales_[0] = sales_[1] = designer_[0] = designer_[1] = 0;
  clearMaps();
  customerName_[0] = ownerName_[0] = salesName_[0] = designerName_[0] = 0;
  lastDays_ = 0;
  modifiedAfter_ = 0;
  docCounter_ = 0;
}

DBProjectEnt& DBProjectEnt::operator=(const DBProjectEnt& o) {
  // Self-assignment has to stop here: clearMaps below would delete the very entries that are then
  // to be copied.
  if (&o == this) return *this;
  std::memcpy(name_, o.name_, sizeof name_);
  std::memcpy(description_, o.description_, sizeof description_);
  created_ = o.created_;
  modified_ = o.modified_;
  std::memcpy(owner_, o.owner_, sizeof owner_);
  std::memcpy(customer_, o.customer_, sizeof customer_);
  std::memcpy(sales_, o.sales_, sizeof sales_);
  std::memcpy(designer_, o.designer_, sizeof designer_);
  // The old entries are freed first, then the source's are duplicated. Sharing the pointers would
  // make both destructors delete them.
  clearMaps();
  searchFields_ = DBProjectUserFieldSearchEnt::Copy(o.searchFields_);
  searchChars_ = DBProjectCharacteristicEnt::Copy(o.searchChars_);
  std::memcpy(customerName_, o.customerName_, sizeof customerName_);
  std::memcpy(ownerName_, o.ownerName_, sizeof ownerName_);
  std::memcpy(salesName_, o.salesName_, sizeof salesName_);
  std::memcpy(designerName_, o.designerName_, sizeof designerName_);
  lastDays_ = o.lastDays_;
  modifiedAfter_ = o.modifiedAfter_;
  docCounter_ = o.docCounter_;
  return *this;
}

std::vector<DBProjectEnt*> DBProjectEnt::Copy(std::vector<DBProjectEnt*> list) {
  std::vector<DBProjectEnt*> out;
  for (DBProjectEnt* p : list) out.push_back(p->Copy());
  return out;
}

// Hands out duplicates, so changing them does not touch the project. The caller releases them with
// ClearDBProjectSearchUserFieldEntMap.
DBProjectSearchUserFieldMap DBProjectEnt::GetProjectSearchUserFields() const {
  return DBProjectUserFieldSearchEnt::Copy(searchFields_);
}

DBProjectCharacteristicMap DBProjectEnt::GetProjectSearchCharacteristics() const {
  return DBProjectCharacteristicEnt::Copy(searchChars_);
}

// Adds to the terms already held and replaces none. If the project holds field 5 and the map
// brings 5 and 7, only 7 is added. Null entries are skipped, and the caller keeps ownership of its
// map because copies are stored.
void DBProjectEnt::SetProjectSearchUserFields(DBProjectSearchUserFieldMap map) {
  for (auto& [k, f] : map) {
    if (!f || searchFields_.count(f->GetUserFieldKeyId())) continue;
    searchFields_.emplace(f->GetUserFieldKeyId(), f->Copy());
  }
}

// Same merging rule as for the user fields, with the characteristic's code as the key: the first
// term for a code stays until the project is cleared.
void DBProjectEnt::SetProjectSearchCharacteristics(DBProjectCharacteristicMap map) {
  for (auto& [k, c] : map) {
    if (!c || searchChars_.count(c->GetCode())) continue;
    searchChars_.emplace(c->GetCode(), c->Copy());
  }
}

// ---- clear helpers -------------------------------------------------------------------------

template <class C>
static void freeVector(C& v) {
  // Typed delete runs the destructors, so the entries must have come from new, as the Copy methods
  // make them. Null entries do no harm. The container is empty afterwards and can be filled again.
  for (auto* p : v) delete p;
  v.clear();
}
template <class M>
static void freeMap(M& m) {
  for (auto& [k, p] : m) delete p;
  m.clear();
}

void DBProjectMgr::ClearDBProjectEntList(std::vector<DBProjectEnt*>& l) { freeVector(l); }
void DBProjectMgr::ClearDBProjectdesignEntList(std::vector<DBProjectDesignEnt*>& l) { freeVector(l); }
void DBProjectMgr::ClearDBDesignKeyEntList(std::vector<DBDesignKeyEnt*>& l) { freeVector(l); }
void DBProjectMgr::ClearDBProjectCharacteristicEntList(std::vector<DBProjectCharacteristicEnt*>& l) { freeVector(l); }
void DBProjectMgr::ClearDBProjectSearchUserFieldEntList(std::vector<DBProjectUserFieldSearchEnt*>& l) {
  freeVector(l);
}
void DBProjectMgr::ClearDBProjectUserFieldEntList(std::vector<DBProjectUserFieldEnt*>& l) { freeVector(l); }
void DBProjectMgr::ClearDBProjectCharacteristicEntMap(DBProjectCharacteristicMap& m) { freeMap(m); }
void DBProjectMgr::ClearDBProjectUserFieldEntMap(std::map<int, DBProjectUserFieldEnt*>& m) { freeMap(m); }
void DBProjectMgr::ClearDBProjectSearchUserFieldEntMap(DBProjectSearchUserFieldMap& m) { freeMap(m); }
