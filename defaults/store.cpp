// Option groups in the settings store.
//
// A group's values are the named values of its key: numbers (integers,
// booleans, choices, floats, lengths and areas) one 32-bit word each (a
// float as its bits), texts a string, lists a multi-string. Numbers stored
// as decimal text by earlier versions still read. A value that is missing
// keeps what it held; one that cannot be read as its kind keeps it too and
// makes the load answer non-zero, the other values being read all the same.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>

#include "defaults/defaults.h"
#include "platform/base/cnum.h"
#include "platform/base/registry.h"

namespace {

bool decimalnumber(const std::string& text, float& out) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  double d = 0;
  if (b == e || qb::parsedouble(text.c_str() + b, e - b, d) != e - b) return false;
  if (!std::isfinite(d) || std::fabs(d) > 3.4e38) return false;
  out = static_cast<float>(d);
  return true;
}

uint32_t floatbits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

// The stored form of a value read into it; false when it is damaged (the
// value unchanged).
bool readstored(CCADDefault& v, const qb::RegValue& r) {
  switch (v.Kind()) {
    case defaultkind::boolean:
    case defaultkind::integer:
    case defaultkind::radio: {
      int32_t n = 0;
      if (r.type == qb::RegType::Dword) n = static_cast<int32_t>(r.dword);
      else if (r.type != qb::RegType::Sz || !ParseWholeNumber(r.text, n)) return false;
      if (v.Kind() == defaultkind::boolean && n != 0 && n != 1) return false;
      v.SetCurrentWord(static_cast<uint32_t>(n));
      return true;
    }
    case defaultkind::floating:
    case defaultkind::length:
    case defaultkind::area: {
      if (r.type == qb::RegType::Dword) {
        float f;
        std::memcpy(&f, &r.dword, sizeof f);
        if (!std::isfinite(f)) return false;
        v.SetCurrentWord(r.dword);
        return true;
      }
      float f = 0;
      if (r.type != qb::RegType::Sz || !decimalnumber(r.text, f)) return false;
      v.SetCurrentWord(floatbits(f));
      return true;
    }
    case defaultkind::text:
    case defaultkind::file:
    case defaultkind::regkey:
    case defaultkind::transtext:
      if (r.type != qb::RegType::Sz) return false;
      v.SetText(v.IsProtected() ? RevealSecret(r.text) : r.text);
      return true;
    case defaultkind::strings:
      if (r.type != qb::RegType::MultiSz) return false;
      v.SetList(r.multi);
      return true;
  }
  return false;
}

qb::RegValue storedform(const CCADDefault& v) {
  qb::RegValue r;
  if (v.IsNumber()) {
    r.type = qb::RegType::Dword;
    r.dword = v.CurrentWord();
  } else if (v.IsText()) {
    r.type = qb::RegType::Sz;
    r.text = v.IsProtected() ? ProtectSecret(v.GetText()) : v.GetText();
  } else {
    r.type = qb::RegType::MultiSz;
    r.multi = v.List();
  }
  return r;
}

qb::RegRoot rootof(bool system) { return system ? qb::RegRoot::LocalMachine : qb::RegRoot::CurrentUser; }

bool rootreadable(bool system) {
  if (qb::regRootReadable(rootof(system))) return true;
  SetDefaultsErrorText(22810, qb::regFilePath(rootof(system)), EIO);
  return false;
}

bool validsource(int source) {
  return source == kDefaultsSystem || source == kDefaultsUser || source == kDefaultsSystemThenUser ||
         source == kDefaultsApplication;
}

}  // namespace

bool ParseWholeNumber(const std::string& text, int32_t& out) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  size_t p = b;
  const bool negative = p < e && text[p] == '-';
  if (negative) ++p;
  if (p == e) return false;
  long long value = 0;
  for (; p < e; ++p) {
    if (text[p] < '0' || text[p] > '9') return false;
    value = value * 10 + (text[p] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return false;
  out = static_cast<int32_t>(value);
  return true;
}

std::string CDefaultContainer::storekey() { return DefaultsStoreKey(GetKeyPath()); }

bool CDefaultContainer::loadvalues(bool system) {
  const qb::RegRoot root = rootof(system);
  const std::string key = storekey();
  bool ok = true;
  for (CDefault* child : children_) {
    if (child->IsGroup()) continue;
    CCADDefault& v = *static_cast<CCADDefault*>(child);
    qb::RegValue r;
    if (!qb::regGetValue(root, key, v.GetName(), r)) continue;
    if (readstored(v, r)) {
      v.SetSetFlag(1);
      setflag_ = 1;
    } else {
      SetDefaultsErrorTextRaw("设定 " + key + "\\" + v.GetName() + " 已损坏, 保持原值.");
      ok = false;
    }
  }
  return ok;
}

bool CDefaultContainer::savevalues(bool system) {
  const qb::RegRoot root = rootof(system);
  const std::string key = storekey();
  for (CDefault* child : children_) {
    if (child->IsGroup()) continue;
    const CCADDefault& v = *static_cast<CCADDefault*>(child);
    if (!qb::regSetValue(root, key, v.GetName(), storedform(v))) {
      SetDefaultsErrorText(22838, qb::regFilePath(root), 0);
      return false;
    }
  }
  return true;
}

bool CTableDefaults::loadvalues(bool system) {
  // The names held, folded as FindRow compares them: a table of many rows
  // is read in one pass, not a search per stored row.
  auto folded = [](std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  };
  std::unordered_set<std::string> held;
  for (CDefault* child : children_)
    if (dynamic_cast<CTableData*>(child) != nullptr) held.insert(folded(child->GetKeyName()));
  for (const std::string& name : qb::regSubKeys(rootof(system), storekey())) {
    setflag_ = 1;
    if (held.insert(folded(name)).second) AddRow(name);
  }
  return CDefaultContainer::loadvalues(system);
}

bool CTableDefaults::savevalues(bool system) { return CDefaultContainer::savevalues(system); }

int CDefaultContainer::Load(int source, int flag) {
  if (!validsource(source)) {
    SetDefaultsErrorTextRaw("不能从来源 " + std::to_string(source) + " 读取默认值 " + GetKeyPath() + ".");
    return kDefaultsReadFailed;
  }
  bool ok = true;
  if (source == kDefaultsSystem || source == kDefaultsSystemThenUser) ok = rootreadable(true) && loadvalues(true);
  if (source != kDefaultsSystem) {
    const bool user = rootreadable(false) && loadvalues(false);
    ok = ok && user;
  }
  AfterValuesRead();
  for (CDefault* child : children_)
    if (child->IsGroup() && static_cast<CDefaultContainer*>(child)->Load(source, flag) != 0) ok = false;
  loaded_ = 1;
  loadsource_ = source;
  return ok ? 0 : kDefaultsReadFailed;
}

int CDefaultContainer::Save(int source) {
  if (!validsource(source)) {
    SetDefaultsErrorTextRaw("不能在来源 " + std::to_string(source) + " 中保存默认值 " + GetKeyPath() + ".");
    return kDefaultsWriteFailed;
  }
  const bool system = source == kDefaultsSystem;
  if (!savevalues(system)) return kDefaultsWriteFailed;
  int result = 0;
  for (CDefault* child : children_)
    if (child->IsGroup()) {
      const int r = static_cast<CDefaultContainer*>(child)->Save(source);
      if (r != 0) result = r;
    }
  if (result == 0) modified_ = 0;
  return result;
}

std::string CParameterSetTableData::GetParameterFilePath() const {
  const std::filesystem::path name(GetFileName());
  if (name.empty()) return std::string();
  if (name.is_absolute()) return name.string();
  // A relative name stays inside the folder of the settings the row was
  // read from: a stored or imported name cannot climb out of it.
  for (const auto& part : name)
    if (part == "..") return std::string();
  const qb::RegRoot root = GetLoadSource() == kDefaultsSystem ? qb::RegRoot::LocalMachine : qb::RegRoot::CurrentUser;
  return (std::filesystem::path(qb::regFilePath(root)).parent_path() / name).string();
}

int CParameterSetTableData::Load(int source, int flag) {
  if (source != kDefaultsParameterFile) {
    int result = CTableData::Load(source, flag);
    SetLoadSource(source);
    if (parameters_ != nullptr && parameters_->Load(source, flag) != 0) result = kDefaultsReadFailed;
    return result;
  }
  // The row's own values come from where the row was read (both roots when
  // it was not read yet); its parameters from the file it names, once.
  int result = 0;
  if (!IsLoaded()) {
    const int own = GetLoadSource() != 0 ? GetLoadSource() : kDefaultsSystemThenUser;
    result = CTableData::Load(own, flag);
    SetLoadSource(own);
  }
  if (parameters_ != nullptr && !parameters_->IsLoaded()) {
    const std::string path = GetParameterFilePath();
    if (path.empty()) {
      SetDefaultsErrorText(22810, GetFileName(), 0);
      result = kDefaultsReadFailed;
    } else {
      // A file read with damaged lines still gave what it could: an older
      // layout is carried over from that too.
      const int read = parameters_->ImportFile(path);
      if (read != 0) result = kDefaultsReadFailed;
      else parameters_->SetLoaded(true);
      if (read == 0 || read == kDefaultsImportDamaged) ParameterFileRead(path);
    }
  }
  SetLoaded(true);
  return result;
}

int CParameterSetTableData::Save(int source) {
  int result = CTableData::Save(source);
  if (result == 0 && parameters_ != nullptr) result = parameters_->Save(source);
  return result;
}

bool ReadStoredDefault(CCADDefault& value, const qb::RegValue& stored) { return readstored(value, stored); }

qb::RegValue StoredDefaultForm(const CCADDefault& value) { return storedform(value); }
