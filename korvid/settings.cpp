// Settings lookup and the library search list.
#include "korvid/settings.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "korvid/channels.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"

// Resolves named settings to text and builds from them the folder lists used to find library
// files. A lookup asks the overrides first, then two registry keys, then the environment, and
// leaves its answer in one static buffer that the next lookup overwrites. The search list is a
// singly linked list of heap records, held through one global head pointer. Nothing here takes a
// lock, so the shared buffer, the overrides and the head need callers that do not overlap.
extern char** environ;

namespace {

std::string productkey;
std::vector<std::pair<std::string, std::string>> overrides;
char settingbuffer[kSettingBufferSize];
zsearchentry* searchlist = nullptr;

// Copies src into the shared buffer within its limit.
void setbuffer(const std::string& src) {
  size_t n = src.size();
  if (n > kSettingBufferSize - 1) n = kSettingBufferSize - 1;
  std::memcpy(settingbuffer, src.data(), n);
  settingbuffer[n] = '\0';
}

// The environment compares names without regard to case on the system these
// settings come from: an exact match wins, else the first one differing only
// in case.
const char* findenvironment(const char* name) {
  if (const char* v = std::getenv(name)) return v;
  size_t len = std::strlen(name);
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    // The test for '=' right after the compared length keeps a name from matching a longer one:
    // PATH does not match PATHEXT=..., whose fifth character is 'E'.
    if (strncasecmp(*e, name, len) == 0 && (*e)[len] == '=') return *e + len + 1;
  }
  return nullptr;
}

// Links the new record through the pointer tail refers to, so an empty list needs no special case.
// The caller passes the address of the returned record's next for the following call.
zsearchentry* appendentry(zsearchentry** tail, const char* folder, int32_t kind) {
  zsearchentry* e = newsearchentryrecord();
  std::strncpy(e->path, folder, sizeof e->path - 1);
  e->kind = kind;
  *tail = e;
  return e;
}

}  // namespace

void setproductkey(const char* keypath) { productkey = keypath ? keypath : ""; }
const char* getproductkey() { return productkey.c_str(); }

// Names stay unique without regard to case, since an existing entry is changed in place. A null
// value is stored as empty text, which still counts as an override.
void setsettingoverride(const char* name, const char* value) {
  for (auto& o : overrides) {
    if (strcasecmp(o.first.c_str(), name) == 0) {
      o.second = value ? value : "";
      return;
    }
  }
  overrides.emplace_back(name, value ? value : "");
}

// Splits at the first '=', so "a=b=c" sets a to "b=c" and "a=" sets it to empty text. Text without
// '=' or with nothing before it is refused.
bool addsettingoverride(const char* assignment) {
  const char* eq = assignment ? std::strchr(assignment, '=') : nullptr;
  if (eq == nullptr || eq == assignment) return false;
  setsettingoverride(std::string(assignment, eq).c_str(), eq + 1);
  return true;
}

void clearsettingoverrides() { overrides.clear(); }

bool readregvalue(const char* valuename, const char* machine, char* buffer, int size,
                  const char* keypath) {
  if (buffer == nullptr || size <= 0) return false;
  buffer[0] = '\0';
  if (machine != nullptr) return false;  // only the local store exists
  qb::RegValue v;
  if (!qb::regGetValue(qb::RegRoot::LocalMachine, keypath, valuename, v)) return false;
  // The value's type is not checked: whatever it holds is taken as text.
  std::string text;
  switch (v.type) {
    case qb::RegType::Sz: text = v.text; break;
    case qb::RegType::MultiSz: text = v.multi.empty() ? std::string() : v.multi.front(); break;
    case qb::RegType::Dword: text = std::to_string(v.dword); break;
    case qb::RegType::Binary: text.assign(v.binary.begin(), v.binary.end()); break;
    case qb::RegType::None: break;
  }
  size_t n = std::strlen(text.c_str());  // binary data ends at its first NUL
  // Leaves room for the terminator: with size 8, at most 7 characters are kept.
  if (n > static_cast<size_t>(size - 1)) n = size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  // An empty value reports false just as a missing one does, which lets getenvsetting go on to its
  // next source.
  return buffer[0] != '\0';
}

// The result is never null, but must be copied before the next call. The name must not point into
// the shared buffer, which is cleared before the name is read.
const char* getenvsetting(const char* name) {
  settingbuffer[0] = '\0';
  if (name == nullptr || *name == '\0') return settingbuffer;
  for (const auto& o : overrides) {
    if (strcasecmp(o.first.c_str(), name) == 0) {
      // An empty override also ends the search here, hiding any registry or environment value.
      setbuffer(o.second);
      return settingbuffer;
    }
  }
  if (!productkey.empty() &&
      readregvalue(name, nullptr, settingbuffer, kSettingBufferSize, productkey.c_str()))
    return settingbuffer;
  if (readregvalue(name, nullptr, settingbuffer, kSettingBufferSize, kFamilyKey))
    return settingbuffer;
  const char* env = findenvironment(name);
  setbuffer(env ? env : "");
  return settingbuffer;
}

// Empty parts are kept: "a;;b" gives "a", "" and "b". buildsearchlist drops them later.
std::vector<std::string> initsearchpath() {
  std::string value = getenvsetting("INTSEARCH");
  if (value.empty()) value = kDefaultLibrarySearch;
  std::vector<std::string> folders;
  size_t start = 0;
  for (;;) {
    size_t semi = value.find(';', start);
    std::string part = value.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    if (part.size() > 259) part.resize(259);
    folders.push_back(part);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return folders;
}

// Works by adding an override, so it has to run before buildsearchlist to affect that list. A
// value found in any source is left alone.
void defaultinstallsearch(const std::string& datafolder) {
  if (getenvsetting("INTSEARCH")[0] != '\0' || datafolder.empty()) return;
  setsettingoverride("INTSEARCH", (datafolder + "/start;" + kDefaultLibrarySearch).c_str());
}

void buildsearchlist() {
  std::vector<std::string> folders = initsearchpath();
  zsearchentry* head = nullptr;
  zsearchentry** tail = &head;
  static const int32_t kinds[3] = {1, 0, 2};
  // Every folder gets three consecutive entries, one per kind, with the current folder first. A
  // setting of "a;b" therefore gives 3 + 6 = 9 entries.
  for (int32_t k : kinds) tail = &appendentry(tail, ".\\", k)->next;
  for (const std::string& f : folders) {
    if (f.empty() || strncasecmp(f.c_str(), "http://", 7) == 0) continue;
    // The separator is appended even when the folder already ends in one;
    // a folder too long for the entry keeps its head.
    std::string folder = f.substr(0, sizeof(zsearchentry::path) - 2) + "\\";
    for (int32_t k : kinds) tail = &appendentry(tail, folder.c_str(), k)->next;
  }
  setsearchlist(head);
}

zsearchentry* getsearchlist() { return searchlist; }

zsearchentry* setsearchlist(zsearchentry* list) {
  searchlist = list;
  return list;
}

zsearchentry* newsearchentryrecord() { return new zsearchentry(); }

// Reads next before deleting each record. The global head is not reset, so a list that is still
// installed must be replaced through setsearchlist.
void freesearchentries(zsearchentry* list) {
  while (list != nullptr) {
    zsearchentry* next = list->next;
    delete list;
    list = next;
  }
}

// On success the found path overwrites name, so its buffer must hold 260 bytes. An empty name or
// one starting with a backslash returns 0 at once, with name and st unchanged.
int findfileonpath(char* name, struct stat* st) {
  if (name == nullptr || name[0] == '\0' || name[0] == '\\') return 0;
  std::vector<std::string> elements{"."};
  auto addlist = [&elements](const std::string& value, char sep) {
    size_t start = 0;
    for (;;) {
      size_t p = value.find(sep, start);
      elements.push_back(value.substr(start, p == std::string::npos ? std::string::npos : p - start));
      if (p == std::string::npos) break;
      start = p + 1;
    }
  };
  std::string intsearch = getenvsetting("INTSEARCH");
  if (!intsearch.empty()) addlist(intsearch, ';');
  std::string path = getenvsetting("PATH");
  // The system's own PATH is separated by colons here; a Windows-style value
  // keeps its semicolons.
  if (!path.empty()) addlist(path, path.find(';') != std::string::npos ? ';' : ':');
  // The first element under which stat succeeds wins: the current folder, then INTSEARCH, then
  // PATH.
  for (const std::string& el : elements) {
    std::string joined = el + "\\" + name;
    // 259 characters and the terminator just fill buf; longer candidates are passed over, not cut.
    if (joined.size() > 259) continue;
    char buf[260];
    std::memcpy(buf, joined.c_str(), joined.size() + 1);
    normalizepath(buf);
    struct stat sb;
    if (::stat(qb::tosyspath(qb::resolvepath(buf)).c_str(), &sb) == 0) {
      std::memcpy(name, buf, std::strlen(buf) + 1);
      if (st != nullptr) *st = sb;
      return 0;
    }
  }
  return -1;
}
