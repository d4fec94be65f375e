#include "platform/base/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/base/codepage.h"

namespace qb {

namespace {

const char* rootname(RegRoot root) {
  return root == RegRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

struct NamedValue {
  std::string name;  // case as first written
  RegValue value;
};

struct Key {
  std::string path;  // backslash path, case as first written ("" = root)
  std::string leaf;
  size_t depth = 0;
  std::vector<NamedValue> values;
  std::vector<std::string> kept;  // lines of its section not understood, as they were

  NamedValue* find(const std::string& name) {
    for (NamedValue& v : values)
      if (equalsicase(v.name, name)) return &v;
    return nullptr;
  }
};

// Keys by their folded path, components joined with '\0': a GBK trail byte
// 0x5C can then never be taken for a separator, and parents sort before
// their children.
using KeyMap = std::map<std::string, Key>;

struct Store {
  bool loaded = false;
  bool unreadable = false;  // the file is there but could not be read: no writes
  std::string file;  // where it was loaded from ("" = nowhere)
  KeyMap keys;
  // Lines outside every section of this root (other roots, damaged section
  // headers and what follows them), as they were: written back at the end.
  std::vector<std::string> foreign;
  // Raised from gchanges at every load and every write taken by the file.
  uint64_t stamp = 0;
  // The keys looked up last, by the text the caller gave: readers ask for the
  // same few keys again and again, and splitting and folding their paths
  // costs more than the rest of the look-up. The pointers stay good while
  // stamp does (only a load or a write changes the map).
  struct Recent {
    std::string text;
    Key* key = nullptr;  // null: no such key
    uint64_t stamp = 0;  // 0: empty slot
  };
  Recent recent[4];
  unsigned nextrecent = 0;
};

std::mutex gmutex;
std::string gsystemfolder;
Store gstores[2];
uint64_t gchanges = 0;

// Splits a key path on backslashes, character by character, dropping empty
// components. False for names that the file could not hold.
bool splitkey(const std::string& key, std::vector<std::string>& parts) {
  parts.clear();
  std::string cur;
  const char* p = key.data();
  const char* end = p + key.size();
  for (const char* q = p; q < end;) {
    size_t n = charlen(q, end);
    if (n == 1 && (*q == '\0' || *q == '\n' || *q == '\r')) return false;
    if (n == 1 && *q == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.append(q, n);
    }
    q += n;
  }
  if (!cur.empty()) parts.push_back(cur);
  return true;
}

std::string foldedid(const std::vector<std::string>& parts) {
  std::string id;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) id.push_back('\0');
    id += toupperascii(parts[i]);
  }
  return id;
}

// Finds or creates the key with all of its parents (as the Windows registry
// creates intermediate keys).
Key& ensurekey(KeyMap& keys, const std::vector<std::string>& parts) {
  std::vector<std::string> sub;
  std::string path;
  Key* k = &keys[std::string()];  // the root
  for (const std::string& part : parts) {
    sub.push_back(part);
    auto [it, added] = keys.try_emplace(foldedid(sub));
    k = &it->second;
    if (added) {
      k->depth = sub.size();
      k->leaf = part;
      k->path = path.empty() ? part : path + "\\" + part;
    }
    path = k->path;
  }
  return *k;
}

Key* findkey(KeyMap& keys, const std::string& key) {
  std::vector<std::string> parts;
  if (!splitkey(key, parts)) return nullptr;
  auto it = keys.find(foldedid(parts));
  return it == keys.end() ? nullptr : &it->second;
}

// ---- file locations ----

std::string homefolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (struct passwd* pw = ::getpwuid(::getuid())) return pw->pw_dir ? pw->pw_dir : "";
  return std::string();
}

std::string filefor(RegRoot root) {
  const char* dir = std::getenv("QUORBYX_REGISTRY_DIR");
  if (dir && *dir) return std::string(dir) + (root == RegRoot::CurrentUser ? "/user.reg" : "/system.reg");
  if (root == RegRoot::CurrentUser) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base = (xdg && *xdg) ? std::string(xdg) : homefolder() + "/.config";
    return base + "/quorbyx/user.reg";
  }
  if (gsystemfolder.empty()) return std::string();
  return gsystemfolder + "/system.reg";
}

// ---- reading ----

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted text starting at s[i] == '"'; i ends after the closing quote.
bool readquoted(const std::string& s, size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return false;
  out.clear();
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      ++i;
      return true;
    }
    if (c == '\\') {
      if (++i >= s.size()) return false;
      c = s[i];
    }
    out.push_back(c);
  }
  return false;
}

bool readhexbytes(const std::string& s, size_t i, std::vector<uint8_t>& out) {
  out.clear();
  bool needbyte = true;  // at the start or after a comma
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == ',') {
      if (needbyte) return false;
      needbyte = true;
      ++i;
    } else {
      if (!needbyte || i + 1 >= s.size()) return false;
      int h = hexdigit(s[i]), l = hexdigit(s[i + 1]);
      if (h < 0 || l < 0) return false;
      out.push_back(static_cast<uint8_t>(h * 16 + l));
      needbyte = false;
      i += 2;
    }
  }
  return out.empty() || !needbyte;
}

bool onlyblanks(const std::string& s, size_t i) {
  for (; i < s.size(); ++i)
    if (s[i] != ' ' && s[i] != '\t') return false;
  return true;
}

bool startswith(const std::string& s, size_t i, const char* lit) {
  for (; *lit; ++lit, ++i)
    if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != *lit) return false;
  return true;
}

// Strings are stored with one NUL after each and a final NUL for the list;
// exactly that final NUL is dropped so that empty strings survive.
std::vector<std::string> multifrombytes(const std::vector<uint8_t>& b) {
  std::vector<std::string> out;
  size_t n = b.size();
  if (n && b[n - 1] == 0) --n;
  std::string cur;
  size_t i = 0;
  for (; i < n; ++i) {
    if (b[i] == 0) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(b[i]));
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

std::string textfrombytes(const std::vector<uint8_t>& b) {
  size_t n = b.size();
  if (n && b[n - 1] == 0) --n;
  return std::string(b.begin(), b.begin() + static_cast<long>(n));
}

// One value line; false when it is damaged.
bool parsevalue(const std::string& line, std::string& name, RegValue& v) {
  size_t i = 0;
  if (line[0] == '@') {
    name.clear();
    i = 1;
  } else if (!readquoted(line, i, name)) {
    return false;
  }
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i >= line.size() || line[i] != '=') return false;
  ++i;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  v = RegValue();
  std::vector<uint8_t> bytes;
  if (i < line.size() && line[i] == '"') {
    if (!readquoted(line, i, v.text) || !onlyblanks(line, i)) return false;
    v.type = RegType::Sz;
    return true;
  }
  if (startswith(line, i, "dword:")) {
    i += 6;
    uint32_t d = 0;
    int digits = 0;
    for (; i < line.size() && hexdigit(line[i]) >= 0; ++i, ++digits) d = d * 16 + static_cast<uint32_t>(hexdigit(line[i]));
    if (digits < 1 || digits > 8 || !onlyblanks(line, i)) return false;
    v.type = RegType::Dword;
    v.dword = d;
    return true;
  }
  if (startswith(line, i, "hex:")) {
    if (!readhexbytes(line, i + 4, bytes)) return false;
    v.type = RegType::Binary;
    v.binary = std::move(bytes);
    return true;
  }
  if (startswith(line, i, "hex(") && i + 6 < line.size() && line[i + 5] == ')' && line[i + 6] == ':') {
    char kind = line[i + 4];
    if (!readhexbytes(line, i + 7, bytes)) return false;
    switch (kind) {
      case '1':
      case '2':
        v.type = RegType::Sz;
        v.text = textfrombytes(bytes);
        return true;
      case '4':
        if (bytes.size() != 4) return false;
        v.type = RegType::Dword;
        v.dword = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        return true;
      case '7':
        v.type = RegType::MultiSz;
        v.multi = multifrombytes(bytes);
        return true;
      case '3':
        v.type = RegType::Binary;
        v.binary = std::move(bytes);
        return true;
      default:
        return false;
    }
  }
  return false;
}

// Reads the file's text into keys. Lines it does not understand are kept as
// they were (with their section, or among the foreign lines) so that a
// rewrite never loses them.
void parsefile(RegRoot root, const std::string& content, KeyMap& keys, std::vector<std::string>& foreign) {
  keys.clear();
  foreign.clear();
  ensurekey(keys, {});
  Key* cur = nullptr;  // null outside a usable section
  size_t pos = 0;
  std::string line;
  bool first = true;
  while (pos < content.size()) {
    const size_t start = pos;
    size_t nl = content.find('\n', pos);
    if (nl == std::string::npos) nl = content.size();
    line.assign(content, pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Long hex lists continue on the next line after a trailing backslash.
    while (!line.empty() && line.back() == '\\' && (line[0] == '"' || line[0] == '@') && pos < content.size()) {
      line.pop_back();
      nl = content.find('\n', pos);
      if (nl == std::string::npos) nl = content.size();
      std::string next(content, pos, nl - pos);
      pos = nl + 1;
      if (!next.empty() && next.back() == '\r') next.pop_back();
      size_t b = next.find_first_not_of(" \t");
      line += b == std::string::npos ? std::string() : next.substr(b);
    }
    std::string raw(content, start, std::min(pos, content.size()) - start);
    while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) raw.pop_back();
    auto keep = [&]() { (cur != nullptr ? cur->kept : foreign).push_back(raw); };
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) continue;
    if (b) line.erase(0, b);
    const bool header = first;
    first = false;
    if (header && equalsicase(line, "REGEDIT4")) continue;
    if (line[0] == ';') {
      keep();
      continue;
    }
    if (line[0] == '[') {
      cur = nullptr;
      size_t close = line.rfind(']');
      if (close == std::string::npos || !onlyblanks(line, close + 1)) {
        keep();
        continue;
      }
      std::string path = line.substr(1, close - 1);
      size_t slash = path.find('\\');
      std::string rname = path.substr(0, slash);
      std::string rest = slash == std::string::npos ? std::string() : path.substr(slash + 1);
      bool mine = equalsicase(rname, rootname(root)) ||
                  equalsicase(rname, root == RegRoot::CurrentUser ? "HKCU" : "HKLM");
      std::vector<std::string> parts;
      if (!mine || !splitkey(rest, parts)) {
        keep();
        continue;
      }
      cur = &ensurekey(keys, parts);
      continue;
    }
    std::string name;
    RegValue v;
    if (!cur || (line[0] != '"' && line[0] != '@') || !parsevalue(line, name, v)) {
      keep();
      continue;
    }
    if (NamedValue* nv = cur->find(name))
      nv->value = std::move(v);
    else
      cur->values.push_back({name, std::move(v)});
  }
}

enum class ReadResult { Read, Missing, Failed };

// Only a file that is not there reads as empty: one that is there but
// cannot be read must not be replaced by a rewrite of nothing.
ReadResult readwhole(const std::string& file, std::string& content) {
  content.clear();
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::Failed;
  }
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      content.clear();
      return ReadResult::Failed;
    }
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return ReadResult::Read;
}

Store& storefor(RegRoot root) {
  Store& s = gstores[root == RegRoot::CurrentUser ? 0 : 1];
  std::string file = filefor(root);
  // A file that could not be read is tried again at the next use.
  if (!s.loaded || s.unreadable || s.file != file) {
    std::string content;
    ReadResult r = file.empty() ? ReadResult::Missing : readwhole(file, content);
    parsefile(root, content, s.keys, s.foreign);
    s.file = file;
    s.loaded = true;
    s.unreadable = r == ReadResult::Failed;
    s.stamp = ++gchanges;
  }
  return s;
}

Key* findkey(Store& s, const std::string& key) {
  for (Store::Recent& r : s.recent)
    if (r.stamp == s.stamp && r.text == key) return r.key;
  Key* k = findkey(s.keys, key);
  Store::Recent& r = s.recent[s.nextrecent++ % 4];
  r.text = key;
  r.key = k;
  r.stamp = s.stamp;
  return k;
}

// ---- writing ----

void appendquoted(std::string& out, const std::string& s) {
  out.push_back('"');
  for (char c : s) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

void appendhex(std::string& out, const char* prefix, const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  out += prefix;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out.push_back(',');
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
}

std::string serialise(RegRoot root, const KeyMap& keys, const std::vector<std::string>& foreign) {
  std::string out = "REGEDIT4\n\n";
  for (const auto& [id, key] : keys) {
    if (key.depth == 0 && key.values.empty() && key.kept.empty()) continue;
    out += '[';
    out += rootname(root);
    if (!key.path.empty()) {
      out += '\\';
      out += key.path;
    }
    out += "]\n";
    for (const NamedValue& nv : key.values) {
      if (nv.name.empty())
        out += '@';
      else
        appendquoted(out, nv.name);
      out += '=';
      const RegValue& v = nv.value;
      switch (v.type) {
        case RegType::Sz:
          if (v.text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) {
            appendquoted(out, v.text);
          } else {
            // Line breaks cannot stand in a quoted text: keep the bytes.
            std::vector<uint8_t> b(v.text.begin(), v.text.end());
            b.push_back(0);
            appendhex(out, "hex(1):", b);
          }
          break;
        case RegType::Dword: {
          char buf[16];
          std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
          out += buf;
          break;
        }
        case RegType::Binary:
          appendhex(out, "hex:", v.binary);
          break;
        case RegType::MultiSz: {
          std::vector<uint8_t> b;
          for (const std::string& s : v.multi) {
            b.insert(b.end(), s.begin(), s.end());
            b.push_back(0);
          }
          b.push_back(0);
          appendhex(out, "hex(7):", b);
          break;
        }
        case RegType::None:
          break;
      }
      out += '\n';
    }
    for (const std::string& line : key.kept) {
      out += line;
      out += '\n';
    }
    out += '\n';
  }
  for (const std::string& line : foreign) {
    out += line;
    out += '\n';
  }
  return out;
}

bool makefolders(const std::string& dir) {
  if (dir.empty()) return true;
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0 && !makefolders(dir.substr(0, slash))) return false;
  return ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

bool writeall(int fd, const std::string& data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Writes to a temporary file beside the target, syncs it and renames it over
// the old file, so a reader or a crash sees either the old or the new file.
bool writeatomically(const std::string& file, const std::string& data) {
  size_t slash = file.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : file.substr(0, slash);
  if (dir.empty()) dir = "/";
  if (!makefolders(dir)) return false;
  std::string tmp = file + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  struct stat st;
  mode_t mode = ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  bool ok = writeall(fd, data) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// Applies change to a copy of the root's keys and keeps the copy only when
// the file took it: memory and file never disagree.
template <class F>
bool update(RegRoot root, F change) {
  std::lock_guard<std::mutex> lock(gmutex);
  Store& s = storefor(root);
  if (s.file.empty() || s.unreadable) return false;
  KeyMap copy = s.keys;
  if (!change(copy)) return false;
  if (!writeatomically(s.file, serialise(root, copy, s.foreign))) return false;
  s.keys = std::move(copy);
  s.stamp = ++gchanges;
  return true;
}

bool validname(const std::string& name) {
  return name.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

}  // namespace

std::string regFilePath(RegRoot root) {
  std::lock_guard<std::mutex> lock(gmutex);
  return filefor(root);
}

void regSetSystemFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(gmutex);
  gsystemfolder = folder;
  while (gsystemfolder.size() > 1 && gsystemfolder.back() == '/') gsystemfolder.pop_back();
}

void regReload() {
  std::lock_guard<std::mutex> lock(gmutex);
  for (Store& s : gstores) s.loaded = false;
}

bool regRootReadable(RegRoot root) {
  std::lock_guard<std::mutex> lock(gmutex);
  return !storefor(root).unreadable;
}

uint64_t regChangeCount(RegRoot root) {
  std::lock_guard<std::mutex> lock(gmutex);
  return storefor(root).stamp;
}

bool regGetValue(RegRoot root, const std::string& key, const std::string& name, RegValue& out) {
  std::lock_guard<std::mutex> lock(gmutex);
  Key* k = findkey(storefor(root), key);
  NamedValue* v = k ? k->find(name) : nullptr;
  if (!v) return false;
  out = v->value;
  return true;
}

bool regSetValue(RegRoot root, const std::string& key, const std::string& name, const RegValue& value) {
  std::vector<std::string> parts;
  if (value.type == RegType::None || !splitkey(key, parts) || !validname(name)) return false;
  return update(root, [&](KeyMap& keys) {
    Key& k = ensurekey(keys, parts);
    if (NamedValue* nv = k.find(name))
      nv->value = value;
    else
      k.values.push_back({name, value});
    return true;
  });
}

bool regDeleteValue(RegRoot root, const std::string& key, const std::string& name) {
  return update(root, [&](KeyMap& keys) {
    Key* k = findkey(keys, key);
    if (!k) return false;
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
      if (equalsicase(it->name, name)) {
        k->values.erase(it);
        return true;
      }
    }
    return false;
  });
}

bool regDeleteKey(RegRoot root, const std::string& key) {
  std::vector<std::string> parts;
  if (!splitkey(key, parts) || parts.empty()) return false;  // the root stays
  std::string id = foldedid(parts);
  return update(root, [&](KeyMap& keys) {
    auto it = keys.find(id);
    if (it == keys.end()) return false;
    std::string prefix = id + std::string(1, '\0');
    it = keys.erase(it);
    while (it != keys.end() && it->first.compare(0, prefix.size(), prefix) == 0) it = keys.erase(it);
    return true;
  });
}

bool regKeyExists(RegRoot root, const std::string& key) {
  std::lock_guard<std::mutex> lock(gmutex);
  return findkey(storefor(root), key) != nullptr;
}

bool regCreateKey(RegRoot root, const std::string& key) {
  std::vector<std::string> parts;
  if (!splitkey(key, parts)) return false;
  if (regKeyExists(root, key)) return true;
  return update(root, [&](KeyMap& keys) {
    ensurekey(keys, parts);
    return true;
  });
}

std::vector<std::string> regSubKeys(RegRoot root, const std::string& key) {
  std::lock_guard<std::mutex> lock(gmutex);
  std::vector<std::string> out;
  KeyMap& keys = storefor(root).keys;
  std::vector<std::string> parts;
  if (!splitkey(key, parts)) return out;
  auto it = keys.find(foldedid(parts));
  if (it == keys.end()) return out;
  std::string prefix = parts.empty() ? std::string() : it->first + std::string(1, '\0');
  size_t depth = it->second.depth;
  for (++it; it != keys.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
    if (it->second.depth == depth + 1) out.push_back(it->second.leaf);
  return out;
}

std::vector<std::string> regValueNames(RegRoot root, const std::string& key) {
  std::lock_guard<std::mutex> lock(gmutex);
  std::vector<std::string> out;
  if (Key* k = findkey(storefor(root), key))
    for (const NamedValue& v : k->values) out.push_back(v.name);
  return out;
}

bool regGetString(RegRoot root, const std::string& key, const std::string& name, std::string& out) {
  RegValue v;
  if (!regGetValue(root, key, name, v) || v.type != RegType::Sz) return false;
  out = v.text;
  return true;
}

bool regGetDword(RegRoot root, const std::string& key, const std::string& name, uint32_t& out) {
  RegValue v;
  if (!regGetValue(root, key, name, v) || v.type != RegType::Dword) return false;
  out = v.dword;
  return true;
}

bool regSetString(RegRoot root, const std::string& key, const std::string& name, const std::string& text) {
  RegValue v;
  v.type = RegType::Sz;
  v.text = text;
  return regSetValue(root, key, name, v);
}

bool regSetDword(RegRoot root, const std::string& key, const std::string& name, uint32_t value) {
  RegValue v;
  v.type = RegType::Dword;
  v.dword = value;
  return regSetValue(root, key, name, v);
}

}  // namespace qb
