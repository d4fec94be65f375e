// Compiles the resource files under res/ into C++ tables.
//
//   resgen <res folder> <command header out> <tables source out>
//
// Reads commands.txt, strings.tsv, menus.txt, toolbars.txt, cursors.txt,
// dialogs/<id>.dlg and images/<id>.png. A malformed line or a duplicate id
// is reported as "file:line: message" and fails the build; nothing is
// written then. Outputs are replaced only when their text changes.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/winstyles.h"

namespace fs = std::filesystem;

namespace {

struct failure {
  std::string text;
};

// Line 0: the file as a whole.
[[noreturn]] void fail(const std::string& file, int line, const std::string& message) {
  throw failure{file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message};
}

std::vector<std::string> readlines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw failure{path.string() + ": cannot be read"};
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// ---- tokens: bare words and quoted texts; '#' outside quotes ends the line
struct token {
  std::string text;
  bool quoted = false;
};

std::string unescape(const std::string& file, int line, const std::string& s, size_t* i, char end) {
  std::string out;
  while (*i < s.size() && s[*i] != end) {
    char c = s[(*i)++];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (*i >= s.size()) fail(file, line, "escape at the end of the line");
    char e = s[(*i)++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      default: fail(file, line, std::string("unknown escape \\") + e);
    }
  }
  return out;
}

std::vector<token> tokenize(const std::string& file, int line, const std::string& s) {
  std::vector<token> out;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    if (c == '#') break;
    if (c == '"') {
      ++i;
      token t;
      t.quoted = true;
      t.text = unescape(file, line, s, &i, '"');
      if (i >= s.size()) fail(file, line, "text without its closing quote");
      ++i;
      if (i < s.size() && s[i] != ' ' && s[i] != '\t') fail(file, line, "no blank after a quoted text");
      out.push_back(t);
      continue;
    }
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    out.push_back({s.substr(i, j - i), false});
    i = j;
  }
  return out;
}

bool parseint(const std::string& s, long long* out) {
  if (s.empty()) return false;
  size_t pos = 0;
  try {
    long long v = std::stoll(s, &pos, 0);
    if (pos != s.size()) return false;
    *out = v;
    return true;
  } catch (...) {
    return false;
  }
}

uint32_t parseid(const std::string& file, int line, const std::string& s, const char* what) {
  long long v = 0;
  if (!parseint(s, &v) || v < 1 || v > 65535) fail(file, line, std::string("bad ") + what + " \"" + s + "\" (1 to 65535)");
  return static_cast<uint32_t>(v);
}

int32_t parsenumber(const std::string& file, int line, const std::string& s, long long lo, long long hi,
                    const char* what) {
  long long v = 0;
  if (!parseint(s, &v) || v < lo || v > hi) fail(file, line, std::string("bad ") + what + " \"" + s + "\"");
  return static_cast<int32_t>(v);
}

bool isname(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// ---- the contents
struct command {
  uint32_t id;
  std::string name;
};
struct constant {
  std::string name;
  uint32_t value;
};
struct menuentry {
  int kind;  // 0 item, 1 popup, 2 separator, 3 end
  int flags;
  uint32_t id;
  std::string text;
};
struct control {
  int32_t id;
  std::string classname, text;
  int x, y, cx, cy;
  uint32_t style, exstyle;
};
struct dialog {
  uint32_t id = 0;
  std::string caption, face;
  int x = 0, y = 0, cx = 0, cy = 0;
  uint32_t style = 0, exstyle = 0;
  int pointsize = 0;
  std::vector<control> controls;
};
struct toolbar {
  uint32_t id, image;
  int width, height;
  std::vector<uint32_t> buttons;
};
struct cursor {
  uint32_t id, image;
  int hotx, hoty;
};

struct resources {
  std::vector<command> commands;
  std::vector<constant> constants;   // names for the header, commands and ranges
  std::map<uint32_t, std::string> strings;
  std::map<uint32_t, std::vector<menuentry>> menus;
  std::map<uint32_t, dialog> dialogs;
  std::map<uint32_t, toolbar> toolbars;
  std::map<uint32_t, std::vector<unsigned char>> images;
  std::map<uint32_t, cursor> cursors;
};

void readcommands(const fs::path& path, resources* r) {
  const std::string file = path.string();
  std::set<uint32_t> ids;
  std::set<std::string> names;
  auto addname = [&](int line, const std::string& name, uint32_t value) {
    if (!names.insert(name).second) fail(file, line, "duplicate name " + name);
    r->constants.push_back({name, value});
  };
  int n = 0;
  for (const std::string& s : readlines(path)) {
    ++n;
    std::vector<token> t = tokenize(file, n, s);
    if (t.empty()) continue;
    if (t.size() != 2 || t[0].quoted || t[1].quoted) fail(file, n, "expected \"<id> <Name>\"");
    if (!isname(t[1].text)) fail(file, n, "bad name \"" + t[1].text + "\"");
    const std::string& idtext = t[0].text;
    size_t dash = idtext.find('-');
    if (dash != std::string::npos) {
      uint32_t first = parseid(file, n, idtext.substr(0, dash), "id");
      uint32_t last = parseid(file, n, idtext.substr(dash + 1), "id");
      if (last < first) fail(file, n, "range ends before it starts");
      addname(n, t[1].text + "First", first);
      addname(n, t[1].text + "Last", last);
      continue;
    }
    uint32_t id = parseid(file, n, idtext, "id");
    if (!ids.insert(id).second) fail(file, n, "duplicate id " + idtext);
    addname(n, t[1].text, id);
    r->commands.push_back({id, t[1].text});
  }
}

void readstrings(const fs::path& path, resources* r) {
  const std::string file = path.string();
  int n = 0;
  for (const std::string& s : readlines(path)) {
    ++n;
    if (s.empty() || s[0] == '#') continue;
    size_t tab = s.find('\t');
    if (tab == std::string::npos) fail(file, n, "expected \"<id><TAB><text>\"");
    uint32_t id = parseid(file, n, s.substr(0, tab), "id");
    size_t i = tab + 1;
    std::string text = unescape(file, n, s, &i, '\0');
    if (!r->strings.emplace(id, text).second) fail(file, n, "duplicate id " + std::to_string(id));
  }
}

void readmenus(const fs::path& path, resources* r) {
  const std::string file = path.string();
  int n = 0;
  std::vector<menuentry>* current = nullptr;
  int depth = 0;
  int openedat = 0;
  for (const std::string& s : readlines(path)) {
    ++n;
    std::vector<token> t = tokenize(file, n, s);
    if (t.empty()) continue;
    const std::string& kw = t[0].text;
    if (current == nullptr) {
      if (kw != "menu" || t.size() != 2) fail(file, n, "expected \"menu <id>\"");
      uint32_t id = parseid(file, n, t[1].text, "menu id");
      auto ins = r->menus.emplace(id, std::vector<menuentry>());
      if (!ins.second) fail(file, n, "duplicate menu id " + t[1].text);
      current = &ins.first->second;
      depth = 0;
      openedat = n;
      continue;
    }
    if (kw == "end" && t.size() == 1) {
      if (depth == 0) {
        current = nullptr;
      } else {
        current->push_back({3, 0, 0, ""});
        --depth;
      }
    } else if (kw == "separator" && t.size() == 1) {
      current->push_back({2, 0, 0, ""});
    } else if (kw == "popup" && t.size() == 2 && t[1].quoted) {
      current->push_back({1, 0, 0, t[1].text});
      ++depth;
    } else if (kw == "item" && t.size() >= 3 && t[2].quoted) {
      menuentry e{0, 0, parseid(file, n, t[1].text, "command id"), t[2].text};
      for (size_t i = 3; i < t.size(); ++i) {
        if (t[i].text == "checked") e.flags |= 1;
        else if (t[i].text == "grayed") e.flags |= 2;
        else if (t[i].text == "radio") e.flags |= 4;
        else fail(file, n, "unknown item option \"" + t[i].text + "\"");
      }
      current->push_back(e);
    } else {
      fail(file, n, "expected item, separator, popup or end");
    }
  }
  if (current != nullptr) fail(file, openedat, "menu without its end");
}

void readtoolbars(const fs::path& path, resources* r) {
  const std::string file = path.string();
  int n = 0;
  toolbar* current = nullptr;
  int openedat = 0;
  for (const std::string& s : readlines(path)) {
    ++n;
    std::vector<token> t = tokenize(file, n, s);
    if (t.empty()) continue;
    const std::string& kw = t[0].text;
    if (current == nullptr) {
      if (kw != "toolbar" || t.size() != 5)
        fail(file, n, "expected \"toolbar <id> <image id> <button width> <button height>\"");
      uint32_t id = parseid(file, n, t[1].text, "tool bar id");
      long long image = 0;
      if (!parseint(t[2].text, &image) || image < 0 || image > 65535) fail(file, n, "bad image id");
      toolbar b{id, static_cast<uint32_t>(image), parsenumber(file, n, t[3].text, 1, 256, "button width"),
                parsenumber(file, n, t[4].text, 1, 256, "button height"), {}};
      auto ins = r->toolbars.emplace(id, b);
      if (!ins.second) fail(file, n, "duplicate tool bar id " + t[1].text);
      current = &ins.first->second;
      openedat = n;
    } else if (kw == "end" && t.size() == 1) {
      current = nullptr;
    } else if (kw == "separator" && t.size() == 1) {
      current->buttons.push_back(0);
    } else if (kw == "button" && t.size() == 2) {
      current->buttons.push_back(parseid(file, n, t[1].text, "command id"));
    } else {
      fail(file, n, "expected button, separator or end");
    }
  }
  if (current != nullptr) fail(file, openedat, "tool bar without its end");
}

void readcursors(const fs::path& path, resources* r) {
  const std::string file = path.string();
  int n = 0;
  for (const std::string& s : readlines(path)) {
    ++n;
    std::vector<token> t = tokenize(file, n, s);
    if (t.empty()) continue;
    if (t.size() != 4) fail(file, n, "expected \"<id> <image id> <hot x> <hot y>\"");
    cursor c{parseid(file, n, t[0].text, "cursor id"), parseid(file, n, t[1].text, "image id"),
             parsenumber(file, n, t[2].text, 0, 255, "hot spot x"), parsenumber(file, n, t[3].text, 0, 255, "hot spot y")};
    if (!r->cursors.emplace(c.id, c).second) fail(file, n, "duplicate cursor id " + t[0].text);
  }
}

// ---- dialog templates
struct stylename {
  const char* name;
  uint32_t value;
  uint32_t mask;  // the bits the value replaces (kinds), 0 to add
};

const stylename kWindowStyles[] = {
    {"popup", qb::kStylePopup, 0},         {"child", qb::kStyleChild, 0},
    {"visible", qb::kStyleVisible, 0},     {"disabled", qb::kStyleDisabled, 0},
    {"caption", qb::kStyleCaption, 0},     {"border", qb::kStyleBorder, 0},
    {"dlgframe", qb::kStyleDialogFrame, 0}, {"vscroll", qb::kStyleVScroll, 0},
    {"hscroll", qb::kStyleHScroll, 0},     {"sysmenu", qb::kStyleSysMenu, 0},
    {"thickframe", qb::kStyleThickFrame, 0}, {"group", qb::kStyleGroup, 0},
    {"tabstop", qb::kStyleTabStop, 0},     {"clipsiblings", qb::kStyleClipSiblings, 0},
    {"clipchildren", qb::kStyleClipChildren, 0},
};
const stylename kDialogStyles[] = {
    {"setfont", qb::kDialogSetFont, 0},
    {"modalframe", qb::kDialogModalFrame, 0},
    {"center", qb::kDialogCenter, 0},
};
const stylename kButtonStyles[] = {
    {"push", qb::kButtonPush, qb::kButtonKindMask},
    {"defpush", qb::kButtonDefPush, qb::kButtonKindMask},
    {"checkbox", qb::kButtonCheckBox, qb::kButtonKindMask},
    {"autocheckbox", qb::kButtonAutoCheckBox, qb::kButtonKindMask},
    {"radio", qb::kButtonRadio, qb::kButtonKindMask},
    {"autoradio", qb::kButtonAutoRadio, qb::kButtonKindMask},
    {"3state", qb::kButton3State, qb::kButtonKindMask},
    {"auto3state", qb::kButtonAuto3State, qb::kButtonKindMask},
    {"groupbox", qb::kButtonGroupBox, qb::kButtonKindMask},
    {"ownerdraw", qb::kButtonOwnerDraw, qb::kButtonKindMask},
    {"lefttext", qb::kButtonLeftText, 0},
    {"icon", qb::kButtonIcon, 0},
    {"bitmap", qb::kButtonBitmap, 0},
    {"pushlike", qb::kButtonPushLike, 0},
    {"flat", qb::kButtonFlat, 0},
};
const stylename kComboStyles[] = {
    {"simple", qb::kComboSimple, qb::kComboKindMask},
    {"dropdown", qb::kComboDropDown, qb::kComboKindMask},
    {"dropdownlist", qb::kComboDropDownList, qb::kComboKindMask},
    {"ownerdrawfixed", qb::kComboOwnerDrawFixed, 0},
    {"ownerdrawvariable", qb::kComboOwnerDrawVariable, 0},
    {"autohscroll", qb::kComboAutoHScroll, 0},
    {"sort", qb::kComboSort, 0},
    {"hasstrings", qb::kComboHasStrings, 0},
};
const stylename kEditStyles[] = {
    {"left", qb::kEditLeft, 0x3},          {"center", qb::kEditCenter, 0x3},
    {"right", qb::kEditRight, 0x3},        {"multiline", qb::kEditMultiline, 0},
    {"password", qb::kEditPassword, 0},    {"autovscroll", qb::kEditAutoVScroll, 0},
    {"autohscroll", qb::kEditAutoHScroll, 0}, {"readonly", qb::kEditReadOnly, 0},
    {"wantreturn", qb::kEditWantReturn, 0}, {"number", qb::kEditNumber, 0},
    {"uppercase", qb::kEditUppercase, 0},
};
const stylename kStaticStyles[] = {
    {"left", qb::kStaticLeft, qb::kStaticKindMask},
    {"center", qb::kStaticCenter, qb::kStaticKindMask},
    {"right", qb::kStaticRight, qb::kStaticKindMask},
    {"icon", qb::kStaticIcon, qb::kStaticKindMask},
    {"bitmap", qb::kStaticBitmap, qb::kStaticKindMask},
    {"blackrect", qb::kStaticBlackRect, qb::kStaticKindMask},
    {"grayrect", qb::kStaticGrayRect, qb::kStaticKindMask},
    {"whiterect", qb::kStaticWhiteRect, qb::kStaticKindMask},
    {"blackframe", qb::kStaticBlackFrame, qb::kStaticKindMask},
    {"etchedhorz", qb::kStaticEtchedHorz, qb::kStaticKindMask},
    {"notify", qb::kStaticNotify, 0},
    {"noprefix", qb::kStaticNoPrefix, 0},
    {"centerimage", qb::kStaticCenterImage, 0},
    {"sunken", qb::kStaticSunken, 0},
};
const stylename kListStyles[] = {
    {"notify", qb::kListNotify, 0},         {"sort", qb::kListSort, 0},
    {"multiplesel", qb::kListMultipleSel, 0}, {"extendedsel", qb::kListExtendedSel, 0},
    {"hasstrings", qb::kListHasStrings, 0}, {"ownerdrawfixed", qb::kListOwnerDrawFixed, 0},
};

template <size_t N>
const stylename* findstyle(const stylename (&table)[N], const std::string& name) {
  for (const stylename& s : table)
    if (name == s.name) return &s;
  return nullptr;
}

uint32_t applystyles(const std::string& file, int line, const std::vector<token>& t, size_t from,
                     const std::string& classname, uint32_t style) {
  for (size_t i = from; i < t.size(); ++i) {
    const std::string& w = t[i].text;
    long long v = 0;
    if (!t[i].quoted && parseint(w, &v) && v >= 0 && v <= 0xFFFFFFFFLL) {
      style |= static_cast<uint32_t>(v);
      continue;
    }
    if (w == "hidden") {
      style &= ~qb::kStyleVisible;
      continue;
    }
    const stylename* s = nullptr;
    if (classname == "button") s = findstyle(kButtonStyles, w);
    else if (classname == "combobox") s = findstyle(kComboStyles, w);
    else if (classname == "edit") s = findstyle(kEditStyles, w);
    else if (classname == "static") s = findstyle(kStaticStyles, w);
    else if (classname == "listbox") s = findstyle(kListStyles, w);
    else if (classname.empty()) s = findstyle(kDialogStyles, w);
    if (s == nullptr) s = findstyle(kWindowStyles, w);
    if (s == nullptr || t[i].quoted) fail(file, line, "unknown style \"" + w + "\"");
    style = (style & ~s->mask) | s->value;
  }
  return style;
}

void readdialog(const fs::path& path, uint32_t id, resources* r) {
  const std::string file = path.string();
  dialog d;
  d.id = id;
  bool hassize = false;
  std::set<int32_t> ids;
  int n = 0;
  for (const std::string& s : readlines(path)) {
    ++n;
    std::vector<token> t = tokenize(file, n, s);
    if (t.empty()) continue;
    const std::string& kw = t[0].text;
    if (kw == "caption" && t.size() == 2 && t[1].quoted) {
      d.caption = t[1].text;
    } else if (kw == "size" && (t.size() == 3 || t.size() == 5)) {
      size_t i = 1;
      if (t.size() == 5) {
        d.x = parsenumber(file, n, t[i++].text, -32768, 32767, "x");
        d.y = parsenumber(file, n, t[i++].text, -32768, 32767, "y");
      }
      d.cx = parsenumber(file, n, t[i++].text, 1, 32767, "width");
      d.cy = parsenumber(file, n, t[i].text, 1, 32767, "height");
      hassize = true;
    } else if (kw == "font" && t.size() == 3 && t[2].quoted) {
      d.pointsize = parsenumber(file, n, t[1].text, 1, 144, "point size");
      d.face = t[2].text;
    } else if (kw == "style" && t.size() >= 2) {
      d.style = applystyles(file, n, t, 1, "", d.style);
    } else if (kw == "exstyle" && t.size() == 2) {
      long long v = 0;
      if (!parseint(t[1].text, &v) || v < 0 || v > 0xFFFFFFFFLL) fail(file, n, "bad extended style");
      d.exstyle = static_cast<uint32_t>(v);
    } else if (kw == "control" && t.size() >= 8 && t[3].quoted && !t[2].quoted) {
      control c;
      c.id = parsenumber(file, n, t[1].text, -1, 65535, "control id");
      if (c.id == 0) fail(file, n, "bad control id \"0\"");
      if (c.id != -1 && !ids.insert(c.id).second) fail(file, n, "duplicate control id " + t[1].text);
      c.classname = t[2].text;
      c.text = t[3].text;
      c.x = parsenumber(file, n, t[4].text, -32768, 32767, "x");
      c.y = parsenumber(file, n, t[5].text, -32768, 32767, "y");
      c.cx = parsenumber(file, n, t[6].text, 0, 32767, "width");
      c.cy = parsenumber(file, n, t[7].text, 0, 32767, "height");
      c.style = applystyles(file, n, t, 8, c.classname, qb::kStyleChild | qb::kStyleVisible);
      c.exstyle = 0;
      d.controls.push_back(c);
    } else {
      fail(file, n, "expected caption, size, font, style, exstyle or control");
    }
  }
  if (!hassize) fail(file, n, "dialog without a size");
  if (!d.face.empty()) d.style |= qb::kDialogSetFont;
  r->dialogs.emplace(id, d);
}

uint32_t idoffile(const fs::path& p) {
  const std::string stem = p.stem().string();
  return parseid(p.string(), 0, stem, "file name id");
}

void readall(const fs::path& dir, resources* r) {
  readcommands(dir / "commands.txt", r);
  readstrings(dir / "strings.tsv", r);
  readmenus(dir / "menus.txt", r);
  readtoolbars(dir / "toolbars.txt", r);
  readcursors(dir / "cursors.txt", r);
  if (fs::is_directory(dir / "dialogs"))
    for (const auto& e : fs::directory_iterator(dir / "dialogs")) {
      if (e.path().extension() != ".dlg") continue;
      readdialog(e.path(), idoffile(e.path()), r);
    }
  if (fs::is_directory(dir / "images"))
    for (const auto& e : fs::directory_iterator(dir / "images")) {
      if (e.path().extension() != ".png") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
      if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin()))
        fail(e.path().string(), 0, "not a PNG image");
      r->images.emplace(idoffile(e.path()), std::move(bytes));
    }
  for (const auto& [id, c] : r->cursors)
    if (!r->images.count(c.image))
      fail((dir / "cursors.txt").string(), 0, "cursor " + std::to_string(id) + " names the missing image " + std::to_string(c.image));
  for (const auto& [id, b] : r->toolbars)
    if (b.image != 0 && !r->images.count(b.image))
      fail((dir / "toolbars.txt").string(), 0, "tool bar " + std::to_string(id) + " names the missing image " + std::to_string(b.image));
}

// ---- output
std::string literal(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::string header(const resources& r) {
  std::ostringstream o;
  o << "// Generated from res/commands.txt by resgen: do not edit.\n#pragma once\n\n#include <cstdint>\n\n"
       "namespace qb::cmd {\n\n";
  for (const constant& c : r.constants) o << "constexpr uint32_t k" << c.name << " = " << c.value << ";\n";
  o << "\n}  // namespace qb::cmd\n";
  return o.str();
}

template <class T, class F>
void table(std::ostringstream& o, const char* type, const char* name, const T& items, F row) {
  if (items.empty()) {
    o << "const std::span<const " << type << "> " << name << ";\n\n";
    return;
  }
  o << "namespace {\nconst " << type << " " << name << "Data[] = {\n";
  for (const auto& item : items) o << "    " << row(item) << ",\n";
  o << "};\n}  // namespace\nconst std::span<const " << type << "> " << name << "(" << name << "Data);\n\n";
}

std::string source(const resources& r) {
  std::ostringstream o;
  o << "// Generated from the files under res/ by resgen: do not edit.\n"
       "#include \"platform/base/restables.h\"\n\nnamespace qb::res::tables {\n\n";
  table(o, "stringentry", "kStrings", r.strings, [](const auto& e) {
    return "{" + std::to_string(e.first) + ", " + literal(e.second) + ", " + std::to_string(e.second.size()) + "}";
  });
  std::vector<menuentry> flat;
  std::vector<std::string> index;
  for (const auto& [id, entries] : r.menus) {
    index.push_back("{" + std::to_string(id) + ", " + std::to_string(flat.size()) + ", " +
                    std::to_string(entries.size()) + "}");
    flat.insert(flat.end(), entries.begin(), entries.end());
  }
  table(o, "menuentry", "kMenuEntries", flat, [](const menuentry& e) {
    return "{" + std::to_string(e.kind) + ", " + std::to_string(e.flags) + ", " + std::to_string(e.id) + ", " +
           literal(e.text) + "}";
  });
  table(o, "menuindex", "kMenus", index, [](const std::string& s) { return s; });
  for (const auto& [id, d] : r.dialogs) {
    if (d.controls.empty()) continue;
    o << "namespace {\nconst dialogcontrol kDialog" << id << "Controls[] = {\n";
    for (const control& c : d.controls)
      o << "    {" << c.id << ", " << literal(c.classname) << ", " << literal(c.text) << ", " << c.x << ", " << c.y
        << ", " << c.cx << ", " << c.cy << ", 0x" << std::hex << c.style << ", 0x" << c.exstyle << std::dec
        << "},\n";
    o << "};\n}  // namespace\n\n";
  }
  table(o, "dialogtemplate", "kDialogs", r.dialogs, [](const auto& e) {
    const dialog& d = e.second;
    std::ostringstream s;
    s << "{" << d.id << ", " << literal(d.caption) << ", " << d.x << ", " << d.y << ", " << d.cx << ", " << d.cy
      << ", 0x" << std::hex << d.style << ", 0x" << d.exstyle << std::dec << ", " << d.pointsize << ", "
      << literal(d.face) << ", "
      << (d.controls.empty() ? std::string("nullptr") : "kDialog" + std::to_string(d.id) + "Controls") << ", "
      << d.controls.size() << "}";
    return s.str();
  });
  for (const auto& [id, b] : r.toolbars) {
    if (b.buttons.empty()) continue;
    o << "namespace {\nconst uint32_t kToolBar" << id << "Buttons[] = {";
    for (uint32_t c : b.buttons) o << c << ", ";
    o << "};\n}  // namespace\n\n";
  }
  table(o, "toolbarresource", "kToolBars", r.toolbars, [](const auto& e) {
    const toolbar& b = e.second;
    return "{" + std::to_string(b.id) + ", " + std::to_string(b.image) + ", " + std::to_string(b.width) + ", " +
           std::to_string(b.height) + ", " +
           (b.buttons.empty() ? std::string("nullptr") : "kToolBar" + std::to_string(b.id) + "Buttons") + ", " +
           std::to_string(b.buttons.size()) + "}";
  });
  for (const auto& [id, bytes] : r.images) {
    o << "namespace {\nconst uint8_t kImage" << id << "Bytes[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) o << (i % 20 == 0 ? "\n    " : "") << static_cast<int>(bytes[i]) << ",";
    o << "\n};\n}  // namespace\n\n";
  }
  table(o, "imageentry", "kImages", r.images, [](const auto& e) {
    return "{" + std::to_string(e.first) + ", kImage" + std::to_string(e.first) + "Bytes, " +
           std::to_string(e.second.size()) + "}";
  });
  table(o, "cursorresource", "kCursors", r.cursors, [](const auto& e) {
    const cursor& c = e.second;
    return "{" + std::to_string(c.id) + ", " + std::to_string(c.image) + ", " + std::to_string(c.hotx) + ", " +
           std::to_string(c.hoty) + "}";
  });
  std::vector<command> commands = r.commands;
  std::sort(commands.begin(), commands.end(), [](const command& a, const command& b) { return a.id < b.id; });
  table(o, "commandentry", "kCommands", commands, [](const command& c) {
    return "{" + std::to_string(c.id) + ", " + literal(c.name) + "}";
  });
  o << "}  // namespace qb::res::tables\n";
  return o.str();
}

void writeifchanged(const fs::path& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (old == text) return;
  }
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw failure{path.string() + ": cannot be written"};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: resgen <res folder> <command header> <tables source>\n");
    return 2;
  }
  try {
    resources r;
    readall(argv[1], &r);
    const std::string h = header(r), s = source(r);
    writeifchanged(argv[2], h);
    writeifchanged(argv[3], s);
  } catch (const failure& f) {
    std::fprintf(stderr, "%s\n", f.text.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "resgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
