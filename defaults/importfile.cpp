// Options files: settings exports and the short form.
//
// Short form, one line each, "\n" line ends ("\r\n" read too):
//   DEFAULTS | PARAMETERS         first line: how sections name groups
//   [section]                     full key path, or the key names from the
//                                 importing group down, parted by "\"
//   name=value                    numbers in decimal ("C" locale), texts
//                                 with \\ \n \r escaped, lists as items
//                                 parted by "|" (\| inside an item)
// Lines starting with ";" are comments. A section naming a row of a table
// that the table lacks adds the row.
#include <cerrno>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "defaults/defaults.h"

namespace {

// Longest file, line and text the import takes: anything longer is cut.
constexpr size_t kMaxFile = 16u << 20;
// Other caps derive from this one: four times as many bytes in a hex value, and eight times as
// many characters before a line stops being joined to the next.
constexpr size_t kMaxText = 32767;

using linelist = std::vector<std::pair<std::string, std::string>>;

bool iequal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) return false;
  return true;
}

bool startsnocase(const std::string& s, const char* prefix) {
  const std::string p(prefix);
  return s.size() >= p.size() && iequal(s.substr(0, p.size()), p);
}

// Inverse of unescape, which must be called with the same list flag: the item "a|b" becomes "a\|b"
// in a list but stays as it is in a plain text.
std::string escape(const std::string& text, bool list) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (list && c == '|') out += "\\|";
    else out += c;
  }
  return out;
}

// The text, or the list items when list; a lone backslash at the end stays.
std::vector<std::string> unescape(const std::string& text, bool list) {
  // Starting with one empty entry means that a plain text always has an element 0, which
  // ParseSection takes without a check. As a list, "a|b\|c" gives "a" and "b|c".
  std::vector<std::string> out(1);
  for (size_t k = 0; k < text.size(); ++k) {
    char c = text[k];
    if (c == '\\' && k + 1 < text.size()) {
      const char n = text[++k];
      // Any other escaped character stands for itself, which covers both the backslash and the
      // bar.
      c = n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else if (list && c == '|') {
      out.emplace_back();
      continue;
    }
    if (out.back().size() < kMaxText) out.back() += c;
  }
  // An empty list is written as nothing after the "=", so empty text has to give no items rather
  // than one empty item.
  if (list && text.empty()) out.clear();
  return out;
}

std::string valuetext(const CCADDefault& v) {
  if (v.IsNumber()) {
    char buf[64];
    if (v.IsFloat()) {
      float f;
      // The word holds the bits of the float, so they are copied, not converted. to_chars then
      // writes the shortest decimal that reads back to the same float, whatever the locale, and
      // the size passed leaves room for the null.
      const uint32_t w = v.CurrentWord();
      std::memcpy(&f, &w, sizeof f);
      *std::to_chars(buf, buf + sizeof buf - 1, f).ptr = '\0';
    } else {
      // The word is shown as signed: 0xFFFFFFFF is written as -1.
      std::snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(v.CurrentWord()));
    }
    return buf;
  }
  // Escaping comes last, so that whatever ProtectSecret returns still fits on one line.
  if (v.IsText()) return escape(v.IsProtected() ? ProtectSecret(v.GetText()) : v.GetText(), false);
  std::string out;
  for (size_t k = 0; k < v.List().size(); ++k) out += (k ? "|" : "") + escape(v.List()[k], true);
  return out;
}

std::vector<std::string> splitpath(const std::string& path) {
  std::vector<std::string> parts(1);
  for (char c : path) {
    if (c == '\\') parts.emplace_back();
    else parts.back() += c;
  }
  return parts;
}

// The group of the section: below root, by full key path or by key names
// from root down; a missing row of a table is added.
CDefaultContainer* findsection(CDefaultContainer* root, const std::string& section, bool bykeynames) {
  std::vector<std::string> parts = splitpath(section);
  if (!bykeynames) {
    const std::vector<std::string> rootparts = splitpath(root->GetKeyPath());
    if (parts.size() < rootparts.size()) return nullptr;
    for (size_t k = 0; k + 1 < rootparts.size(); ++k)
      if (!iequal(parts[k], rootparts[k])) return nullptr;
    // The parts above root have matched and are dropped, which leaves root's own name in front as
    // in the key name form. With root at "A\B", the section "A\B\C" becomes "B", "C".
    parts.erase(parts.begin(), parts.begin() + static_cast<long>(rootparts.size() - 1));
  }
  if (parts.empty() || !iequal(parts[0], root->GetKeyName())) return nullptr;
  CDefaultContainer* at = root;
  for (size_t k = 1; k < parts.size(); ++k) {
    CDefaultContainer* next = nullptr;
    for (CDefault* child : at->Children())
      if (child->IsGroup() && iequal(child->GetKeyName(), parts[k])) {
        next = static_cast<CDefaultContainer*>(child);
        break;
      }
    // Rows are added while the path is being walked, so a new row stays in the table even if a
    // later part of the path is not found. An empty part adds none.
    if (next == nullptr)
      if (CTableDefaults* table = dynamic_cast<CTableDefaults*>(at); table != nullptr && !parts[k].empty())
        next = table->AddRow(parts[k]);
    if (next == nullptr) return nullptr;
    at = next;
  }
  return at;
}

bool readtext(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The buffer takes the full limit first and then shrinks to the bytes really read, so a longer
  // file is cut without an error.
  text.assign(kMaxFile, '\0');
  in.read(text.data(), static_cast<std::streamsize>(kMaxFile));
  text.resize(static_cast<size_t>(in.gcount()));
  return true;
}

std::vector<std::string> splitlines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// ------------------------------------------------------------ REGEDIT form

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// On success i is left just behind the closing quote, where parseregvalue goes on. Text without a
// closing quote fails.
bool readquoted(const std::string& line, size_t& i, std::string& out) {
  if (i >= line.size() || line[i] != '"') return false;
  out.clear();
  for (++i; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      if (out.size() < kMaxText) out += line[++i];
      continue;
    }
    if (line[i] == '"') {
      ++i;
      return true;
    }
    if (out.size() < kMaxText) out += line[i];
  }
  return false;
}

bool readhex(const std::string& s, size_t i, std::vector<uint8_t>& bytes) {
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    // Each byte needs exactly two digits next to each other: "1a,2b" gives 26 and 43, while "1,2"
    // fails.
    if (i + 1 >= s.size() || hexdigit(s[i]) < 0 || hexdigit(s[i + 1]) < 0) return false;
    bytes.push_back(static_cast<uint8_t>(hexdigit(s[i]) * 16 + hexdigit(s[i + 1])));
    if (bytes.size() > kMaxText * 4) return false;
    i += 2;
  }
  return true;
}

bool parseregvalue(const std::string& line, std::string& name, qb::RegValue& v) {
  size_t i = 0;
  if (!readquoted(line, i, name)) return false;
  if (i >= line.size() || line[i] != '=') return false;
  ++i;
  v = qb::RegValue();
  if (i < line.size() && line[i] == '"') {
    v.type = qb::RegType::Sz;
    return readquoted(line, i, v.text);
  }
  std::vector<uint8_t> bytes;
  if (line.compare(i, 6, "dword:") == 0) {
    uint32_t d = 0;
    size_t digits = 0;
    // Up to nine digits are read so that a number that is too long can be told from one of eight
    // and refused below. "dword:0000001f" gives 31.
    for (i += 6; i < line.size() && hexdigit(line[i]) >= 0 && digits < 9; ++i, ++digits)
      d = d * 16 + static_cast<uint32_t>(hexdigit(line[i]));
    if (digits < 1 || digits > 8) return false;
    v.type = qb::RegType::Dword;
    v.dword = d;
    return true;
  }
  size_t at = std::string::npos;
  char kind = 0;
  // Plain "hex:" gets kind 3, which no branch below takes, so binary values are refused even when
  // their digits are well formed.
  if (line.compare(i, 4, "hex:") == 0) at = i + 4, kind = '3';
  else if (line.compare(i, 4, "hex(") == 0 && i + 6 < line.size() && line[i + 5] == ')' && line[i + 6] == ':')
    at = i + 7, kind = line[i + 4];
  if (at == std::string::npos || !readhex(line, at, bytes)) return false;
  if (kind == '1' || kind == '2') {
    v.type = qb::RegType::Sz;
    while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
    v.text.assign(bytes.begin(), bytes.end());
    return true;
  }
  if (kind == '7') {
    v.type = qb::RegType::MultiSz;
    std::string item;
    // A null ends an item, and an empty item followed by a null or by the end closes the list. The
    // bytes 61 00 62 63 00 00 give "a" and "bc".
    for (size_t k = 0; k < bytes.size(); ++k) {
      if (bytes[k] != 0) {
        item += static_cast<char>(bytes[k]);
        continue;
      }
      if (item.empty() && (k + 1 == bytes.size() || bytes[k + 1] == 0)) break;
      v.multi.push_back(item);
      item.clear();
    }
    if (!item.empty()) v.multi.push_back(item);
    return true;
  }
  if (kind == '4' && bytes.size() == 4) {
    v.type = qb::RegType::Dword;
    // The lowest byte comes first: 10 00 00 00 gives 16. The top byte is made unsigned before the
    // shift, since it could otherwise run into the sign bit of an int.
    v.dword = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
  }
  return false;
}

// The store key of a section below either settings root, or (options
// exports) the key path below "HKEY_PLENOR_CAD", without the root's name;
// bypath tells which.
std::string sectionkey(const std::string& section, bool& bypath) {
  bypath = false;
  for (const char* root : {"HKEY_CURRENT_USER\\", "HKEY_LOCAL_MACHINE\\"})
    if (startsnocase(section, root)) return section.substr(std::string(root).size());
  bypath = true;
  // An empty result means an unknown section, so the root itself needs a mark of its own;
  // importregedit matches "\" with the group whose key path is empty.
  if (iequal(section, "HKEY_PLENOR_CAD")) return "\\";
  if (startsnocase(section, "HKEY_PLENOR_CAD\\")) return section.substr(16);
  return std::string();
}

// Flattens the tree with each group ahead of those below it. The list is a snapshot and has to be
// gathered again once groups are added.
void collectgroups(CDefaultContainer* g, std::vector<CDefaultContainer*>& out) {
  out.push_back(g);
  for (CDefault* child : g->Children())
    if (child->IsGroup()) collectgroups(static_cast<CDefaultContainer*>(child), out);
}

bool importregedit(CDefaultContainer* root, const std::vector<std::string>& lines) {
  std::vector<CDefaultContainer*> groups;
  collectgroups(root, groups);
  bool ok = true;
  CDefaultContainer* at = nullptr;
  for (size_t k = 1; k < lines.size(); ++k) {
    std::string line = lines[k];
    // Hex values go on over lines that end in a backslash.
    while (!line.empty() && line.back() == '\\' && k + 1 < lines.size() && line.size() < kMaxText * 8) {
      // The blanks that indent a continued line may stay, as readhex skips them between bytes.
      line.pop_back();
      line += lines[++k];
    }
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Entries a section's values call for are there for the sections
      // that follow it.
      if (at != nullptr && at->AfterValuesRead()) {
        groups.clear();
        collectgroups(root, groups);
      }
      at = nullptr;
      if (line.back() != ']') {
        ok = false;
        continue;
      }
      bool bypath = false;
      const std::string key = sectionkey(line.substr(1, line.size() - 2), bypath);
      // The search does not stop at a match, so if several groups share a key the last one in tree
      // order is taken.
      for (CDefaultContainer* g : groups) {
        if (key.empty()) break;
        const std::string& path = g->GetKeyPath();
        if (bypath ? (key == "\\" ? path.empty() : iequal(path, key)) : iequal(DefaultsStoreKey(path), key)) at = g;
      }
      // What a file set is kept as the user's choice: an export of the
      // tree writes it again.
      if (at != nullptr) at->SetModified(true);
      continue;
    }
    // Values under an unknown section are passed over unparsed and do not count as damage.
    if (at == nullptr) continue;
    std::string name;
    qb::RegValue value;
    if (!parseregvalue(line, name, value)) {
      ok = false;
      continue;
    }
    // A name the group lacks is ignored; a known one whose value is refused marks the file as
    // damaged, and the import goes on with the next line.
    if (CCADDefault* v = at->Find(name); v != nullptr && !ReadStoredDefault(*v, value)) ok = false;
  }
  // No header follows the last section, so its closing step has to run here.
  if (at != nullptr) at->AfterValuesRead();
  return ok;
}

bool importshort(CDefaultContainer* root, const std::vector<std::string>& lines, bool bykeynames) {
  bool ok = true;
  CDefaultContainer* at = nullptr;
  linelist section;
  // Lines are gathered and handed over a section at a time, so that ParseSection can prepare the
  // group once before its first value. The flush runs before the next section is looked up,
  // because AfterValuesRead may add entries which that lookup needs.
  auto flush = [&] {
    if (at != nullptr) {
      if (!at->ParseSection(section)) ok = false;
      at->AfterValuesRead();
    }
    section.clear();
  };
  for (size_t k = 1; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      flush();
      at = line.back() == ']' ? findsection(root, line.substr(1, line.size() - 2), bykeynames) : nullptr;
      if (line.back() != ']') ok = false;
      continue;
    }
    // The first "=" parts name and value, so "a=b=c" sets a to "b=c". This check comes before the
    // one for a known section, so a malformed line counts as damage even where its section is
    // skipped.
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) {
      ok = false;
      continue;
    }
    if (at != nullptr) section.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  flush();
  return ok;
}

void exportgroup(CDefaultContainer* g, const std::string& section, std::string& out) {
  out += "[" + section + "]\n";
  // All values are written before the first subgroup, since on import a line belongs to the
  // nearest header above it.
  for (CDefault* child : g->Children()) {
    if (child->IsGroup()) continue;
    const CCADDefault& v = *static_cast<CCADDefault*>(child);
    out += v.GetName() + "=" + valuetext(v) + "\n";
  }
  for (CDefault* child : g->Children())
    if (child->IsGroup())
      exportgroup(static_cast<CDefaultContainer*>(child), section + "\\" + child->GetKeyName(), out);
}

}  // namespace

// Depth first, with the group itself before its children, so the first match in tree order wins;
// null if there is none.
CDefaultContainer* CDefaultContainer::FindById(int32_t id) {
  if (GetId() == id) return this;
  for (CDefault* child : children_)
    if (child->IsGroup())
      if (CDefaultContainer* found = static_cast<CDefaultContainer*>(child)->FindById(id)) return found;
  return nullptr;
}

bool CDefaultContainer::ParseSection(const std::vector<std::pair<std::string, std::string>>& lines) {
  bool ok = true;
  for (const auto& [name, text] : lines) {
    CCADDefault* v = Find(name);
    if (v == nullptr) continue;
    qb::RegValue value;
    if (v->Kind() == defaultkind::strings) {
      value.type = qb::RegType::MultiSz;
      value.multi = unescape(text, true);
    } else {
      // Numbers are passed on as text too, and it is left to ReadStoredDefault to turn them into
      // the kind of the value or refuse them.
      value.type = qb::RegType::Sz;
      value.text = unescape(text, false)[0];
    }
    if (!ReadStoredDefault(*v, value)) ok = false;
  }
  return ok;
}

bool CDefaultData::ParseSection(const std::vector<std::pair<std::string, std::string>>& lines) {
  BeforeParse();
  return CDefaultContainer::ParseSection(lines);
}

// Gives 0 when all went in, 1 when the file can't be read, 2 when the first line names no known
// form (an empty file too) and kDefaultsImportDamaged when some part was refused. In that last
// case the values that were accepted stay set.
int CDefaultContainer::ImportFile(const std::string& path) {
  std::string text;
  if (!readtext(path, text)) {
    SetDefaultsErrorText(22810, path, errno);
    return 1;
  }
  const std::vector<std::string> lines = splitlines(text);
  const std::string first = lines.empty() ? std::string() : lines[0];
  bool ok;
  if (startsnocase(first, "REGEDIT")) ok = importregedit(this, lines);
  else if (startsnocase(first, "DEFAULTS")) ok = importshort(this, lines, false);
  else if (startsnocase(first, "PARAMETERS")) ok = importshort(this, lines, true);
  else {
    SetDefaultsErrorText(22810, path, 0);
    return 2;
  }
  if (!ok) {
    SetDefaultsErrorText(22810, path, 0);
    return kDefaultsImportDamaged;
  }
  return 0;
}

// With parameters set, sections start at this group's key name instead of its full path, so the
// file can also be read into a group of the same key name elsewhere in the tree.
int CDefaultContainer::ExportFile(const std::string& path, bool parameters) {
  std::string out = parameters ? "PARAMETERS\n" : "DEFAULTS\n";
  exportgroup(this, parameters ? GetKeyName() : GetKeyPath(), out);
  // The text goes to a temporary file that replaces the target only once it is complete, so a
  // failed write leaves an existing file as it was.
  const std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    SetDefaultsErrorText(22838, path, errno);
    return 1;
  }
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose stands first so that it runs even after a short write, and because buffered data may
  // fail only at that point. The rename is reached only if both went well.
  if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
    // Saved at once, as the remove below may change errno.
    const int e = errno;
    std::remove(temp.c_str());
    SetDefaultsErrorText(22838, path, e);
    return 1;
  }
  return 0;
}
