// The DDES3 reader for the import dialog: it checks a file line by line,
// lists its bad lines, fills the import attribute table with the file's rule
// types and reads the side, orientation and grain of its first section. The
// drawing itself is only analysed (rule types, special rules), never kept.
#include "core/exchange/ddes3read.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/exchange/drawingexchange.h"
#include "core/exchange/importtuning.h"
#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/style/ruletypes.h"
#include "platform/base/paths.h"

// Parses the file through one reader state that the functions below pass along. The entry points
// reset that state, consume the header and run section by section; each record goes by its first
// letter to an item parser, and rule records meet in makeruleitem. From there a rule is matched to
// its rule type, entered as an attribute and handed to appendrule, which gathers special-rule
// groups. A failing parser leaves a reason in pending, which badline stores and resets. Filling
// the table takes two passes, because which rule types get a name depends on uses found in the
// first.
std::function<void(const zddes3seen&)> ddes3observer;

namespace {

constexpr int kLineKeep = 4096;
constexpr int kMaxNames = 200;
constexpr int kMaxCombos = 99;
constexpr int kMaxLayerKeys = 100;
constexpr float kDegToRad = 0.01745329f;
constexpr float kTwoPi = 6.2831855f;

// Shared by the whole process: iddes3setimportopt_impl sets it, iddes3getattrs_impl puts it back
// to 2, and readsection reads it. With 2 the section words are taken as written.
int ddes3mode = 2;  // 0: a layout reads as a design; 1: designs read as a layout

// ---------------------------------------------------------------- scanning

bool isblank(char c) { return c == ' ' || c == '\t'; }
bool isalnumascii(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Blank-separated fields of a record, read the way a formatted scan reads
// them: a text field of width n takes at most n non-blank characters, and
// what is left of that token is the next field.
class scanner {
 public:
  explicit scanner(const char* text) : p_(text) {}
  // The word must end at a blank or at the end of the line, so ARROW does not match an ARROWT
  // record. A failed match consumes leading blanks only, and another word can be tried on the same
  // scanner.
  bool keyword(const char* word) {
    skip();
    const size_t n = std::strlen(word);
    if (std::strncmp(p_, word, n) != 0) return false;
    if (p_[n] != '\0' && !isblank(p_[n])) return false;
    p_ += n;
    return true;
  }
  // With width 12 the token ABCDEFGHIJKLMNOP yields ABCDEFGHIJKL, and MNOP is left for the next
  // field. A numeric field coming next then fails on it.
  bool text(size_t width, std::string* out) {
    skip();
    if (*p_ == '\0') return false;
    out->clear();
    while (*p_ != '\0' && !isblank(*p_) && out->size() < width) out->push_back(*p_++);
    return true;
  }
  // Finds the extent of the number by hand first, so what follows stays unread: 12AB gives 12 and
  // leaves AB. An e without digits after it is not taken as an exponent. Out is written only on
  // success.
  bool number(float* out) {
    skip();
    const char* s = p_;
    const char* q = s;
    if (*q == '+' || *q == '-') ++q;
    const char* digits = q;
    while (*q >= '0' && *q <= '9') ++q;
    bool any = q > digits;
    if (*q == '.') {
      ++q;
      const char* frac = q;
      while (*q >= '0' && *q <= '9') ++q;
      any = any || q > frac;
    }
    if (!any) return false;
    if (*q == 'e' || *q == 'E') {
      const char* e = q + 1;
      if (*e == '+' || *e == '-') ++e;
      if (*e >= '0' && *e <= '9') {
        while (*e >= '0' && *e <= '9') ++e;
        q = e;
      }
    }
    double v = 0;
    const char* from = *s == '+' ? s + 1 : s;
    // from_chars rejects a leading plus sign, which is why it was stepped over. Values it reports
    // as out of range go to strtod, whose infinity is then refused below.
    if (std::from_chars(from, q, v).ec != std::errc()) v = std::strtod(std::string(s, q).c_str(), nullptr);
    p_ = q;
    // Far beyond any drawing: treated as unreadable so no infinity travels on.
    if (!std::isfinite(v) || std::fabs(v) > 1e15) return false;
    *out = static_cast<float>(v);
    return true;
  }
  // Reads digits only, so 1.5 gives 1 and leaves .5 for the next field. Accumulation stops near
  // four billion and the result is clamped to two billion either way, so an overlong number cannot
  // overflow.
  bool integer(int* out) {
    skip();
    const char* q = p_;
    bool neg = false;
    if (*q == '+' || *q == '-') neg = *q++ == '-';
    if (!(*q >= '0' && *q <= '9')) return false;
    long long v = 0;
    while (*q >= '0' && *q <= '9') {
      if (v < 4000000000LL) v = v * 10 + (*q - '0');
      ++q;
    }
    if (neg) v = -v;
    v = std::clamp<long long>(v, -2000000000LL, 2000000000LL);
    *out = static_cast<int>(v);
    p_ = q;
    return true;
  }
  bool numbers(float* out, int n) {
    for (int i = 0; i < n; ++i)
      if (!number(out + i)) return false;
    return true;
  }

 private:
  void skip() {
    while (isblank(*p_)) ++p_;
  }
  const char* p_;
};

std::vector<std::string> tokens(const char* text) {
  std::vector<std::string> out;
  const char* p = text;
  while (*p != '\0') {
    while (isblank(*p)) ++p;
    if (*p == '\0') break;
    const char* s = p;
    while (*p != '\0' && !isblank(*p)) ++p;
    out.emplace_back(s, p);
  }
  return out;
}

// Tests the beginning only, unlike scanner::keyword: a line such as ENDING also counts as END.
bool startswith(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// The whole text must be one number; anything left behind it makes the read fail.
bool parsefloat(const std::string& s, float* out) {
  scanner sc(s.c_str());
  float v = 0;
  if (!sc.number(&v)) return false;
  std::string rest;
  if (sc.text(1, &rest)) return false;
  *out = v;
  return true;
}

// Whole points as items keep them (16 bits): a damaged file's huge
// thickness stays in range.
int roundpoints(float pointage) {
  const float v = pointage + 0.5f;
  if (!(v > -32768.0f)) return -32768;
  if (v > 32767.0f) return 32767;
  return static_cast<int>(v);
}

// ------------------------------------------------------------ data model

struct ruletype {
  int tableindex = 0;
  int code = 0;
  std::string name;
  float height = 0, field4 = 0, cut = 0, gap = 0, ownpointage = 0, slot = 0, land = 0, landend = 0;
  bool rotary = false, bevel = false, glue = false;
  // The first rule to use the record claims it with its name and pointage; lookuprule makes a
  // variant for a rule that differs.
  bool hasuser = false;
  std::string username;
  float userpointage = 0;
  int kind = 0;
  float value1 = 0, value2 = 0, width = 0, run = 0, base = 0, land2 = 0, blend = 0, offset = 0, nickw = 0;
  bool widthsign = false;
};

// Whether a rule code was used without a reference, and with which references. Collected in the
// first pass and consulted when names are entered in the second.
struct ruleuse {
  int code;
  bool withoutref = false;
  std::unordered_set<int> refs;
};

struct section {
  std::string name;
  int type = 0;  // 0 only included so far, 1 layout, 2 design, 3 block
  int role = 0;
  int level = -1;
  // Borrowed pointers: the reader's section list owns the objects through unique_ptr, so they stay
  // put while that list grows.
  std::vector<section*> children;
  bool included = false;
};

// A rule as the analysis needs it: a line (radius -1) or an arc.
struct rule {
  int code = 0;
  float pointage = 0;
  float sx = 0, sy = 0, ex = 0, ey = 0, cx = 0, cy = 0;
  float radius = -1, sweep = 0, length = 0;
  float bridgewidth = 0;  // of evenly spread bridges, millimetres
  bool arc() const { return radius > 0; }
};

// The reference, pointage and name of a special rule group, held from its first path rule until
// the group is closed.
struct ringslot {
  int ref = 0;
  float pointage = 0;
  std::string name;
};

struct combination {
  int type, pointage, name, rtname;
};

// The state of one reading. The uses and sections belong to the surrounding context and outlive a
// pass, while the table belongs to the caller. The destructor closes the file, so the error paths
// can simply return.
struct reader {
  FILE* file = nullptr;
  float scale = 1.0f;
  int lineno = 0;
  // Which kind of special group is being collected: slot 0 for 109, 1 for 110 and 2 for 111. At
  // most one is set at a time.
  bool group[3] = {false, false, false};
  bool inrule = false;
  bool firstpass = true;
  int mode = 0;  // 0 plain, 1 check, 2 table
  int layout = 0;
  int side = -1, orient = -1, grain = -1;
  int nextref = 1;
  int namesentered = 0;
  std::vector<ruletype> types;
  // The records that have a first user, by type code and user name.
  std::unordered_map<std::string, std::vector<std::pair<size_t, float>>> users;
  zimporttune* table = nullptr;
  std::vector<ruleuse>* uses = nullptr;
  std::vector<std::unique_ptr<section>>* sections = nullptr;
  std::string sectionname;
  section* current = nullptr;
  std::vector<std::pair<std::string, std::string>> layerkeys;
  int sectionkind = 0;
  int lastspecial = 0;
  ringslot ring[2];
  // The two ends of the ring. Push starts at 0 and pop at -1, and pop advances before it reads, so
  // the first pop returns the first slot pushed.
  int push = 0, pop = -1;
  std::vector<rule> profile, path;
  // combinations of this reading
  std::vector<combination> combos;
  std::vector<std::string> combonames, combortnames;
  // bad lines
  int* badnos = nullptr;
  int* badcodes = nullptr;
  char* badtexts = nullptr;
  int textsize = 0;
  int maxbad = 0;
  int badcount = 0;
  // The reason code the next bad line will carry. 1 is the general case and doubles as the sign
  // that no parser has named a special reason yet.
  int pending = 1;
  char line[kLineKeep + 1] = {0};
  bool eof = false;

  ~reader() {
    if (file != nullptr) std::fclose(file);
  }
};

// ------------------------------------------------------------ line reading

bool readphysical(reader& r) {
  if (r.file == nullptr || r.eof) return false;
  int c = getc_unlocked(r.file);
  if (c == EOF) {
    r.eof = true;
    return false;
  }
  size_t n = 0;
  while (c != EOF && c != '\n' && c != '\r') {
    if (n < kLineKeep) r.line[n++] = static_cast<char>(c);
    c = getc_unlocked(r.file);
  }
  if (c == '\r') {
    const int d = getc_unlocked(r.file);
    if (d != '\n' && d != EOF) std::ungetc(d, r.file);
  }
  r.line[n] = '\0';
  return true;
}

// The next logical line that is not empty (nor a comment unless text lines
// are read); none at the end of the data.
const char* getline(reader& r, bool textline) {
  for (;;) {
    if (!readphysical(r)) return nullptr;
    // Skipped lines are counted too, so the reported numbers agree with the file as an editor
    // shows it.
    ++r.lineno;
    // A NUL byte ends the text as every later use of the line would.
    if (r.line[0] == '\0') continue;
    if (!textline && r.line[0] == '\\') continue;
    return r.line;
  }
}

// Records the line read last, which for a record with continuation lines is the one where reading
// stopped. The count goes on when the arrays are full or absent, so the same function serves plain
// counting. Texts are cut to textsize.
void badline(reader& r) {
  if (r.badcount < r.maxbad && r.badnos != nullptr && r.badcodes != nullptr && r.badtexts != nullptr &&
      r.textsize > 0) {
    r.badnos[r.badcount] = r.lineno;
    r.badcodes[r.badcount] = r.pending;
    char* t = r.badtexts + static_cast<size_t>(r.badcount) * static_cast<size_t>(r.textsize);
    std::snprintf(t, static_cast<size_t>(r.textsize), "%s", r.line);
  }
  if (r.badcount < 2000000000) ++r.badcount;
  r.pending = 1;
}

// ------------------------------------------------------------ attributes

bool typeknown(const reader& r, int code) {
  if (code >= 0 && code <= 999) return true;
  if (r.mode != 1 || r.table == nullptr) return false;
  const int n = std::clamp(r.table->entrycount, 0, kTuneEntries);
  for (int i = 0; i < n; ++i) {
    int v = 0;
    scanner sc(r.table->rules[i].patterns[0]);
    if (sc.integer(&v) && v == code) return true;
  }
  return false;
}

int internaltype(const ruletype* rec, int c) {
  static const int table[][2] = {
      {10, 10},   {11, 11},   {12, 85},   {13, 98},   {14, 97},   {16, 207},  {17, 208},  {18, 209},  {80, 14},
      {100, 13},  {101, 1},   {102, 2},   {104, 4},   {105, 5},   {106, 15},  {107, 9},   {108, 16},  {109, 12},
      {110, 12},  {111, 12},  {150, 12},  {198, 12},  {112, 93},  {113, 96},  {114, 94},  {115, 218}, {116, 219},
      {117, 8},   {118, 224}, {119, 223}, {151, 170}, {152, 17},  {153, 217}, {154, 216}, {199, 18},  {201, 100},
      {202, 101}, {203, 102}, {204, 103}, {205, 104}, {206, 105}, {207, 106}, {210, 111}, {213, 109}, {214, 110},
      {300, 194}, {301, 176}, {302, 175}, {303, 195}, {305, 177}, {306, 184}, {308, 185}, {310, 191}, {311, 186},
      {312, 183}, {398, 179}, {399, 178}, {400, 200}, {402, 199}, {407, 198}, {498, 202}, {499, 201}, {500, 221},
      {501, 220}, {599, 222}, {800, 211}};
  if (c == 103) return rec != nullptr && rec->glue ? 7 : 3;
  for (const auto& e : table)
    if (e[0] == c) return e[1];
  // Codes not in the table are spread by their remainder: 121 leaves 1 and becomes 207, while 120
  // leaves 0 and becomes 0. Negative codes also end in the default.
  switch (c % 5) {
    case 1: return 207;
    case 2: return 208;
    case 3: return 209;
    case 4: return 210;
    default: return 0;
  }
}

// The tests run from the single codes to the ranges around them. 116 must be seen before 100 to
// 199, or it would come out as DE instead of GR.
const char* mfglayercode(int c) {
  if (c == 1 || (c >= 16 && c <= 18)) return "DE";
  if (c == 3) return "MS";
  if (c == 4) return "BL";
  if (c == 13 || c == 14) return "SH";
  if (c >= 0 && c <= 99) return "D0";
  if (c >= 112 && c <= 114) return "SR";
  if (c == 115) return "BK";
  if (c == 116) return "GR";
  if (c == 153 || c == 154) return "DR";
  if (c >= 100 && c <= 199) return "DE";
  if (c >= 200 && c <= 299) return "D2";
  if (c == 301 || c == 302 || c == 305 || c == 399) return "FS";
  if (c == 303) return "WS";
  if (c >= 300 && c <= 399) return "MS";
  if (c >= 400 && c <= 499) return "BL";
  if (c >= 500 && c <= 599) return "D5";
  if (c >= 600 && c <= 799) return "NM";
  if (c >= 800 && c <= 899) return "D8";
  return "D9";
}

const char* designlayercode(int c) {
  if (c == 11) return "7";
  if (c == 12) return "10";
  if (c >= 0 && c <= 99) return "5";
  // A provisional mark: assignlayercode gives it to a first key only, and iddes3gettable_impl
  // finally replaces it by 0.
  if ((c >= 101 && c <= 111) || (c >= 117 && c <= 119)) return "??";
  if (c == 153 || c == 154) return "1";
  if (c >= 100 && c <= 199) return "D1";
  if (c >= 200 && c <= 299) return "9";
  if (c >= 300 && c <= 399) return "D3";
  if (c >= 400 && c <= 499) return "D4";
  if (c >= 500 && c <= 599) return "D5";
  if (c >= 600 && c <= 799) return "NL";
  if (c >= 800 && c <= 899) return "D8";
  return "D9";
}

int sectionrole(const reader& r) { return r.current != nullptr ? r.current->role : 0; }
bool mfgside(const reader& r) { return r.layout == 1 && sectionrole(r) == 1; }

// Chooses the layer code by section side and remembers it per key. The key is the name alone,
// except that NL rules are told apart by type, reference, points and name together. Once 100 keys
// are held the answer is #$ for any request.
std::string assignlayercode(reader& r, int type, int ref, int points, const std::string& name) {
  std::string code;
  if (mfgside(r)) {
    code = r.inrule ? "RP" : mfglayercode(type);
    if (type == 300 && name == "FSTRIP") code = "FS";
  } else {
    code = r.inrule ? "NL" : designlayercode(type);
  }
  std::string key = name;
  if (code == "NL") {
    char buf[kLineKeep + 64];
    std::snprintf(buf, sizeof buf, "%d %d %d %s", type, ref, points, name.c_str());
    key = buf;
  }
  if (r.layerkeys.size() >= kMaxLayerKeys) return "#$";
  for (const auto& k : r.layerkeys)
    if (k.first == key) return code;
  if (code == "??")
    for (const auto& k : r.layerkeys)
      if (k.second == "??") {
        code = "NL";
        break;
      }
  r.layerkeys.emplace_back(key, code);
  return code;
}

void copytext(char* dst, size_t size, const std::string& s) { std::snprintf(dst, size, "%s", s.c_str()); }

// Enters one distinct attribute of the file into the import table.
void addattribute(reader& r, int type, int* ref, float* pointage, float* beveloffset, const std::string& name) {
  // Outside table mode nothing happens, and the reference and pointage stay as given.
  if (r.mode != 2 || r.table == nullptr) return;
  int points = roundpoints(*pointage);
  std::string rtname;
  bool found = false;
  ruletype* rec = nullptr;
  if (*ref != 0) {
    *ref = std::abs(*ref);
    // A reference beyond the rule types is reset to 0 for the caller as well, since ref is passed
    // by pointer.
    if (*ref > static_cast<int>(r.types.size())) {
      *ref = 0;
    } else {
      rec = &r.types[static_cast<size_t>(*ref - 1)];
      rtname = rec->name;
      if (rec->tableindex > 0) {
        found = true;
        // A rule type with a pointage of its own overrides the drawn one. The drawn value survives
        // as the slot width in millimetres: 2 points become 0.7112. The caller sees the new
        // pointage and uses it for the combination.
        if (rec->ownpointage != 0) {
          rec->slot = *pointage * 0.3556f;
          *pointage = rec->ownpointage;
          points = roundpoints(*pointage);
        }
        if (beveloffset != nullptr && rec->bevel && rec->width != 0) *beveloffset = -rec->width;
      }
    }
  }
  const std::string typetext = std::to_string(type);
  const std::string pointtext = std::to_string(points);
  zimporttune* t = r.table;
  // The stored patterns were cut to the pattern size, so the names are compared over that length
  // only; comparing full names would enter a long one again each time.
  const int n = std::clamp(t->entrycount, 0, kTuneEntries);
  for (int i = 0; i < n; ++i) {
    const zimptunerule& e = t->rules[i];
    if (typetext == e.patterns[0] && pointtext == e.patterns[1] &&
        name.compare(0, kTunePatternSize - 1, e.patterns[2]) == 0 &&
        rtname.compare(0, kTunePatternSize - 1, e.patterns[3]) == 0)
      return;
  }
  if (!typeknown(r, type)) return;
  // The table holds 200 attributes; further ones are left out.
  if (n >= kTuneEntries) return;
  zimptunerule& e = t->rules[n];
  std::memset(&e, 0, sizeof e);
  copytext(e.patterns[0], kTunePatternSize, typetext);
  copytext(e.patterns[1], kTunePatternSize, pointtext);
  copytext(e.patterns[2], kTunePatternSize, name);
  copytext(e.patterns[3], kTunePatternSize, rtname);
  // For a named special rule the type is its position among the special names counted from 0, and
  // the special flag tells it apart from an internal type number.
  int code = found ? rec->tableindex - 1 : internaltype(rec, type);
  if (!found && type == 300 && name == "FSTRIP") code = 179;
  copytext(e.layer, kTuneNameSize, assignlayercode(r, type, *ref, points, name));
  e.special = static_cast<int16_t>(found ? 1 : 0);
  e.ruletype = static_cast<int16_t>(code);
  e.pointage = static_cast<int16_t>(std::clamp(points, -32768, 32767));
  t->entrycount = n + 1;
}

// Names are compared by their first 19 characters. A full list gives -1 for a new name, and
// combinations then share that value.
int lookupname(std::vector<std::string>& names, const std::string& name) {
  const std::string key = name.substr(0, 19);
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == key) return static_cast<int>(i);
  if (names.size() >= kMaxCombos) return -1;
  names.push_back(key);
  return static_cast<int>(names.size()) - 1;
}

// Numbers the distinct combinations of type, points, name and rule type name from 1. With negate
// the complement is returned, so number 1 gives -2. When 99 are held a new one gets index 0 and
// its complement -1, which makeruleitem takes as the overflow sign.
int combinationindex(reader& r, int type, int points, int ref, const std::string& name, bool negate, bool flag) {
  if (type < 0) return ~type;
  const int ni = lookupname(r.combonames, name);
  int ri = -1;
  const int a = std::abs(ref);
  if (a > 0 && a <= static_cast<int>(r.types.size()))
    ri = lookupname(r.combortnames, r.types[static_cast<size_t>(a - 1)].name);
  int index = 0;
  for (size_t i = 0; i < r.combos.size(); ++i) {
    const combination& c = r.combos[i];
    if (c.type == type && c.pointage == points && c.name == ni && c.rtname == ri) {
      index = static_cast<int>(i) + 1;
      break;
    }
  }
  if (index == 0 && r.combos.size() < kMaxCombos) {
    r.combos.push_back({type, points, ni, ri});
    index = static_cast<int>(r.combos.size());
  }
  if (negate) return ~index;
  return flag ? index + 900 : index;
}

// ------------------------------------------------------------ rule types

void noteruleuse(reader& r, int code, int ref) {
  if (!((code >= 101 && code <= 106) || (code >= 109 && code <= 111))) return;
  for (ruleuse& u : *r.uses)
    if (u.code == code) {
      if (ref == 0) u.withoutref = true;
      else u.refs.insert(ref);
      return;
    }
  ruleuse u;
  u.code = code;
  if (ref == 0) u.withoutref = true;
  else u.refs.insert(ref);
  r.uses->push_back(u);
}

// Gives a rule type a place among the special names if it differs from a plain rule of its code.
// The 109 to 111 kinds wait for force, because their measures are known only once the group is
// recognised. A type that already has a place keeps it.
void registerrulename(reader& r, size_t index, bool force) {
  ruletype& rec = r.types[index];
  if (r.mode != 2 || r.table == nullptr) return;
  if (r.namesentered >= kMaxNames) return;
  if (rec.code >= 109 && rec.code <= 111 && !force) return;
  // Except for 111, the first pass must have seen the code used with a reference. This is why the
  // file is read twice: the rule table comes before the rules that use it.
  if (rec.code != 111) {
    const ruleuse* node = nullptr;
    for (const ruleuse& u : *r.uses)
      if (u.code == rec.code) node = &u;
    if (node == nullptr || node->refs.empty()) return;
  }
  bool qualifies = rec.height != 0;
  // A height other than zero is enough by itself. Each code adds the fields that make it special,
  // so a plain cut without height, rotary or bevel gets no name.
  switch (rec.code) {
    case 101:
    case 104: qualifies = qualifies || rec.rotary || rec.bevel; break;
    case 102: qualifies = qualifies || rec.rotary || rec.ownpointage != 0; break;
    case 103: qualifies = qualifies || rec.rotary || rec.cut != 0 || rec.gap != 0 || rec.land != 0; break;
    case 105:
    case 106:
      qualifies = qualifies || rec.rotary || rec.cut != 0 || rec.gap != 0 || rec.land != 0 || rec.ownpointage != 0;
      break;
    case 109:
    case 110:
    case 111: qualifies = true; break;
    default: break;
  }
  if (!qualifies || rec.tableindex != 0) return;
  copytext(r.table->specialnames[r.namesentered], kTuneNameSize, rec.name);
  rec.tableindex = ++r.namesentered;
}

const char* defaultname(int code) {
  switch (code) {
    case 101: return "Cut";
    case 102: return "Crease";
    case 103: return "Perf";
    case 104: return "Partial cut";
    case 105: return "Cut and crease";
    case 106: return "Partial cut and crease";
    case 111: return "Side bevel";
    default: return "Special rule";
  }
}

// Makes a name of at most 18 characters ending in the entry's number, which keeps equal names
// apart. As entry 12, "crease, heavy duty line" is cut to "Crease, heavy duty", shortened to make
// room for the number and stored as "Crease, heavy d 12". Returns the index, not the reference,
// which is one higher.
size_t newruletype(reader& r, const std::string& given, int code) {
  const int n = static_cast<int>(r.types.size()) + 1;
  std::string name = given;
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  // Cut after the last word that ends within 18 characters: trailing blanks
  // and punctuation go.
  for (size_t i = std::min<size_t>(name.size(), 18); i >= 1; --i) {
    const bool after = i == name.size() || !isalnumascii(name[i]);
    if (after && isalnumascii(name[i - 1])) {
      name.resize(i);
      break;
    }
  }
  // A name without a letter or digit, or none at all, is replaced by a word for the code before
  // the number is added.
  if (name.empty() || !std::any_of(name.begin(), name.end(), isalnumascii)) name = defaultname(code);
  const std::string suffix = " " + std::to_string(n);
  if (name.size() > 18 - suffix.size()) name.resize(18 - suffix.size());
  ruletype rec;
  rec.code = code;
  rec.name = name + suffix;
  r.types.push_back(rec);
  return r.types.size() - 1;
}

size_t cloneruletype(reader& r, size_t source) {
  // Copied by value because newruletype appends to the same vector and may move its elements. The
  // copy leaves out the user, the table position and the recognised measures, which the variant
  // has to earn itself.
  const ruletype src = r.types[source];
  const size_t k = newruletype(r, src.name, src.code);
  ruletype& v = r.types[k];
  v.height = src.height;
  v.field4 = src.field4;
  v.cut = src.cut;
  v.gap = src.gap;
  v.ownpointage = src.ownpointage;
  v.slot = src.slot;
  v.land = src.land;
  v.landend = src.landend;
  v.rotary = src.rotary;
  v.bevel = src.bevel;
  v.glue = src.glue;
  return k;
}

// Two notations: P2 means 2 points, while a plain number is a width in file units. In an inch file
// 0.028 becomes 0.7112 mm, which divided by 0.3556 is again 2. Unreadable text gives -1, and
// callers refuse negative results altogether.
float pointagevalue(const reader& r, const std::string& text) {
  if (text.size() >= 2 && text[0] == 'P') {
    bool digits = true;
    for (size_t i = 1; i < text.size(); ++i) digits = digits && text[i] >= '0' && text[i] <= '9';
    if (digits && text.size() < 10) return static_cast<float>(std::atoi(text.c_str() + 1));
    return -1;
  }
  float t = 0;
  if (!parsefloat(text, &t)) return -1;
  return t * r.scale / 0.3556f;
}

bool allowedfield(int code, int field) {
  switch (code) {
    case 101:
    case 104: return field == 2 || field == 3 || field == 7;
    case 102: return field == 2 || field == 3 || field == 8;
    case 103: return field == 2 || field == 3 || field == 5 || field == 6 || field == 9;
    case 105:
    case 106: return field == 2 || field == 3 || field == 4 || field == 5 || field == 6 || field == 8;
    case 109:
    case 110: return field == 2 || field == 3 || field == 8 || field == 9;
    case 501: return field == 3 || field == 10;
    default: return false;
  }
}

// Stores one field of a rule table entry, with lengths turned into millimetres. False means an
// unreadable value, which ends the whole table. A field without a case here is accepted and
// ignored.
bool setfield(reader& r, ruletype& rec, int field, const std::string& value, const std::vector<std::string>& rest) {
  const float s = r.scale;
  float v = 0;
  switch (field) {
    case 2:
      if (value == "F") rec.rotary = false;
      else if (value == "R") rec.rotary = true;
      else return false;
      return true;
    case 3:
    case 4:
    case 5:
    case 6:
      if (!parsefloat(value, &v)) return false;
      if (field == 3) rec.height = v * s;
      if (field == 4) rec.field4 = v * s;
      if (field == 5) rec.cut = v * s;
      if (field == 6) {
        rec.gap = v * s;
        // The land follows the gap, 0.005 mm shorter, and is 0 when there is no gap.
        rec.land = rec.gap == 0 ? 0 : rec.gap - 0.005f;
      }
      return true;
    case 7:
      if (value == "C") {
        rec.bevel = false;
        return true;
      }
      if (value != "S") return false;
      rec.bevel = true;
      // LEFT keeps the sign of the bevel width and RIGHT reverses it.
      if (rest.size() >= 2 && (rest[0] == "LEFT" || rest[0] == "RIGHT") && parsefloat(rest[1], &v))
        rec.width = rest[0] == "LEFT" ? v * s : -v * s;
      else
        rec.width = 0.3556f / s;
      return true;
    case 8:
      v = pointagevalue(r, value);
      if (v < 0) return false;
      rec.ownpointage = v;
      return true;
    case 9:
      if (value == "N") rec.glue = false;
      else if (value == "G") rec.glue = true;
      else return false;
      return true;
    default: return true;
  }
}

// Rows read as entry number, field number, value and further words. Entries must come in order:
// after entry 3 only 3 or 4 may follow. A row such as "4 1 103 Nick perf" opens entry 4 with code
// 103 and that name. A break leaves ok false, and only the END line makes the table valid.
bool readtable(reader& r) {
  int entry = 0;
  bool ok = false;
  for (;;) {
    const char* l = getline(r, false);
    if (l == nullptr) break;
    if (startswith(l, "END")) {
      ok = true;
      break;
    }
    const std::vector<std::string> t = tokens(l);
    int number = 0, field = 0;
    if (t.size() < 3) break;
    {
      scanner a(t[0].c_str()), b(t[1].c_str());
      if (!a.integer(&number) || !b.integer(&field)) break;
    }
    if (number < 1 || number < entry || number > entry + 1 || field < 1 || field > 10) break;
    const std::vector<std::string> rest(t.begin() + 3, t.end());
    std::string text;
    for (size_t i = 0; i < rest.size(); ++i) text += (i ? " " : "") + rest[i];
    if (number == entry + 1) {
      // The previous entry is offered for naming only now, since its fields are complete when the
      // next one begins. The last entry gets the same after the loop.
      if (entry > 0) registerrulename(r, r.types.size() - 1, false);
      int code = 0;
      scanner c(t[2].c_str());
      std::string after;
      if (field != 1 || !c.integer(&code) || c.text(1, &after)) break;
      newruletype(r, text, code);
      entry = number;
      continue;
    }
    ruletype& rec = r.types.back();
    // A field that does not belong to the code is listed as a bad line, but the table goes on.
    if (!allowedfield(rec.code, field)) {
      r.pending = 1;
      badline(r);
      continue;
    }
    if (field == 1) {
      int code = 0;
      scanner c(t[2].c_str());
      if (!c.integer(&code)) break;
      rec.code = code;
      continue;
    }
    if (!setfield(r, rec, field, t[2], rest)) break;
  }
  if (entry > 0) registerrulename(r, r.types.size() - 1, false);
  return ok;
}

// ------------------------------------------------------------ groups

void popring(reader& r, ringslot* out) {
  r.pop = (r.pop + 1) % 2;
  *out = r.ring[r.pop];
}

// The measures of a point against the reference line of a path.
struct refline {
  float x, y, ux, uy, len;
  explicit refline(const rule& g) : x(g.sx), y(g.sy) {
    len = std::sqrt((g.ex - g.sx) * (g.ex - g.sx) + (g.ey - g.sy) * (g.ey - g.sy));
    ux = len > 0 ? (g.ex - g.sx) / len : 1;
    uy = len > 0 ? (g.ey - g.sy) / len : 0;
  }
  float along(float px, float py) const { return (px - x) * ux + (py - y) * uy; }
  float off(float px, float py) const { return ux * (py - y) - uy * (px - x); }
};

bool near(float a, float b, float tol = 0.005f) { return std::fabs(a - b) <= tol; }
float dist(float x1, float y1, float x2, float y2) { return std::hypot(x2 - x1, y2 - y1); }

struct outputs {
  float value1 = 0, value2 = 0, width = 0, run = 0, base = 0, land2 = 0, blend = 0, offset = 0, nickw = 0;
  bool widthsign = false;
};

// Recognises pieces that alternate between the two sides of a straight path: 7 for straight
// pieces, 6 for arcs, 0 for no match. Arcs must also alternate in sweep. Pieces 0 to 5, 5 to 10,
// 10 to 15 and 15 to 20 at offsets 1, -1, 1, -1 on a path of 20 give a pitch of 10, a length of 5
// and a width of -2.
int matchsrule(const std::vector<rule>& path, const std::vector<rule>& prof, outputs* o) {
  for (const rule& g : path)
    if (g.arc()) return 0;
  if (prof.size() < 2) return 0;
  const refline G(path.back());
  const int kind = prof[0].arc() ? (prof[0].radius > 0.005f ? 6 : 0) : 7;
  if (kind == 0) return 0;
  const float s0 = prof[0].sweep;
  for (size_t i = 0; i < prof.size(); ++i) {
    if (kind == 7 && prof[i].arc()) return 0;
    if (kind == 6) {
      if (!prof[i].arc() || prof[i].radius <= 0.005f) return 0;
      if (!near(prof[i].sweep, i % 2 == 0 ? s0 : -s0, 1e-4f)) return 0;
    }
  }
  std::vector<float> os, oe, as, ae;
  for (const rule& p : prof) {
    os.push_back(G.off(p.sx, p.sy));
    oe.push_back(G.off(p.ex, p.ey));
    as.push_back(G.along(p.sx, p.sy));
    ae.push_back(G.along(p.ex, p.ey));
  }
  const size_t n = prof.size();
  float value2 = 0;
  if (kind == 7) {
    if (!near(os[0], oe[0])) return 0;
    value2 = prof[0].length;
    // The last piece is exempt from the equal length, since the end of the path may cut it short.
    for (size_t i = 1; i + 1 < n; ++i)
      if (!near(prof[i].length, value2)) return 0;
    if (!near(os[1], -os[0]) || !near(oe[1], -oe[0])) return 0;
  } else {
    if (!near(oe[1], -os[0])) return 0;
    if (!near(prof[0].ex, prof[1].sx) || !near(prof[0].ey, prof[1].sy)) return 0;
    value2 = std::fabs(as[0] - ae[1]);
  }
  float D = 0;
  for (size_t i = 2; i < n; ++i) {
    const size_t other = i % 2 == 0 ? 1 : 0;
    if (kind == 7) {
      if (!near(os[i], -os[other]) || !near(oe[i], -oe[other])) return 0;
    } else {
      if (!near(oe[i], -os[other])) return 0;
      if (i % 2 == 0) {
        if (!near(os[i], -oe[1])) return 0;
      } else {
        if (!near(prof[i].sx, prof[i - 1].ex) || !near(prof[i].sy, prof[i - 1].ey)) return 0;
        if (!near(std::fabs(as[i - 1] - ae[i]), value2)) return 0;
      }
    }
    // The pitch is the distance between two pieces on the same side, known from the third piece
    // on. With two pieces it stays 0, and the tail test below then asks them to end with the path.
    if (i == 2) {
      D = dist(prof[0].sx, prof[0].sy, prof[2].sx, prof[2].sy);
      if (2 * std::fabs(as[0]) > D) return 0;
    } else if (!near(dist(prof[i - 2].sx, prof[i - 2].sy, prof[i].sx, prof[i].sy), D)) {
      return 0;
    }
  }
  D = std::fabs(D);
  const float tail = G.len - ae[n - 1];
  if (tail < -0.005f || tail > D + 0.005f) return 0;
  o->value1 = D;
  o->value2 = value2;
  o->width = oe[1] - os[0];
  return kind;
}

// Recognises equal, parallel cuts at one pitch across a straight path, the first starting level
// with the path's start. A cut from 0 -2 to 1 4 against a path along x has a width of 1 and an
// offset of 1, as its middle lies 1 to the left.
int matcheperf(const std::vector<rule>& path, const std::vector<rule>& prof, outputs* o) {
  for (const rule& g : path)
    if (g.arc()) return 0;
  if (prof.empty()) return 0;
  for (const rule& p : prof)
    if (p.arc() || !near(p.length, prof[0].length)) return 0;
  const refline G(path.back());
  const rule& p0 = prof[0];
  if (std::fabs(G.along(p0.sx, p0.sy)) > 0.005f) return 0;
  const float o1 = G.off(p0.sx, p0.sy), o2 = G.off(p0.ex, p0.ey);
  outputs out;
  out.value2 = p0.length;
  out.width = G.along(p0.ex, p0.ey) - G.along(p0.sx, p0.sy);
  if (std::fabs(o1 + o2) > 0.005f) {
    const float m = (o1 + o2) / 2;
    out.offset = o1 < o2 ? m : -m;
    out.widthsign = o1 - m > 0;
  } else {
    out.widthsign = o1 > 0;
  }
  float pitch = 0;
  for (size_t i = 1; i < prof.size(); ++i) {
    const rule& a = prof[i - 1];
    const rule& b = prof[i];
    if (!near(G.off(a.sx, a.sy), G.off(b.sx, b.sy)) || !near(G.off(a.ex, a.ey), G.off(b.ex, b.ey))) return 0;
    const float ds = dist(a.sx, a.sy, b.sx, b.sy), de = dist(a.ex, a.ey, b.ex, b.ey);
    if (i == 1) pitch = ds;
    if (!near(ds, pitch) || !near(de, pitch)) return 0;
  }
  const rule& last = prof.back();
  const float tail = G.len - G.along(last.ex, last.ey);
  // What remains of the path after the last cut must be shorter than one pitch, or a further cut
  // would be expected. A single cut has pitch 0 and must reach the end.
  if (tail < -0.005f || tail > pitch + 0.005f) return 0;
  out.value1 = pitch;
  *o = out;
  return 8;
}

bool fullcircle(const rule& g) { return g.arc() && std::fabs(std::fabs(g.sweep) - kTwoPi) < 1e-5f; }

// A side bevel is drawn as two concentric full circles. The width is the path's radius minus the
// profile's, so it is positive when the profile circle is the inner one.
int matchbevel(const std::vector<rule>& path, const std::vector<rule>& prof, outputs* o) {
  for (const rule& g : path)
    if (!fullcircle(g)) return 0;
  for (const rule& g : prof)
    if (!fullcircle(g)) return 0;
  const rule& a = path.back();
  const rule& b = prof.back();
  if (!near(a.cx, b.cx) || !near(a.cy, b.cy)) return 0;
  o->width = a.radius - b.radius;
  return 12;
}

// ---- chains of a group: the path's pieces and the profile drawn beside them

using chain = std::vector<rule>;

// A chain continues only if a rule starts within 0.005 of the previous end in both x and y. Order
// and direction matter, so touching rules drawn the other way round start a new chain.
std::vector<chain> splitchains(const std::vector<rule>& items) {
  std::vector<chain> out;
  for (const rule& g : items) {
    if (out.empty() || std::fabs(g.sx - out.back().back().ex) >= 0.005f ||
        std::fabs(g.sy - out.back().back().ey) >= 0.005f)
      out.emplace_back();
    out.back().push_back(g);
  }
  return out;
}

// The point at a distance along one rule.
void pointat(const rule& g, double t, double* x, double* y) {
  if (!g.arc() || g.length <= 0) {
    const double f = g.length > 0 ? t / g.length : 0;
    *x = g.sx + (g.ex - g.sx) * f;
    *y = g.sy + (g.ey - g.sy) * f;
    return;
  }
  const double a = std::atan2(g.sy - g.cy, g.sx - g.cx) + g.sweep * (t / g.length);
  *x = g.cx + g.radius * std::cos(a);
  *y = g.cy + g.radius * std::sin(a);
}

double chainlength(const chain& c) {
  double n = 0;
  for (const rule& g : c) n += g.length;
  return n;
}

// Finds the point halfway by length. If rounding leaves a remainder after the last rule, its end
// is returned. The chain must not be empty.
void midpointof(const chain& c, double* x, double* y) {
  double half = chainlength(c) / 2;
  for (const rule& g : c) {
    if (half <= g.length) {
      pointat(g, half, x, y);
      return;
    }
    half -= g.length;
  }
  *x = c.back().ex;
  *y = c.back().ey;
}

// Along and offset of a point against one rule: the distance from the
// rule's start to the nearest point and the signed distance (lines: left
// positive; arcs: outside positive); dist the unsigned distance.
void measureone(const rule& g, double px, double py, double* along, double* off, double* dist) {
  if (!g.arc()) {
    const double dx = g.ex - g.sx, dy = g.ey - g.sy;
    const double len = std::hypot(dx, dy);
    const double ux = len > 0 ? dx / len : 1, uy = len > 0 ? dy / len : 0;
    // The distance along is clamped to the line, but off is still measured against the line
    // extended without limit.
    const double t = std::clamp((px - g.sx) * ux + (py - g.sy) * uy, 0.0, len);
    *along = t;
    *off = ux * (py - g.sy) - uy * (px - g.sx);
    *dist = std::hypot(px - (g.sx + ux * t), py - (g.sy + uy * t));
    return;
  }
  const double a0 = std::atan2(g.sy - g.cy, g.sx - g.cx);
  double a = std::atan2(py - g.cy, px - g.cx) - a0;
  // The angle from the start in the sweep's direction, clamped to the arc.
  if (g.sweep >= 0) {
    while (a < 0) a += 2 * M_PI;
    // Past the end of the arc, the nearer end by angle wins. With a sweep of 90 degrees, a point
    // at 100 overshoots by 10 and takes the end, while one at 350 is 10 short of the start and
    // takes 0.
    if (a > g.sweep) a = a - g.sweep < 2 * M_PI - a ? g.sweep : 0;
  } else {
    while (a > 0) a -= 2 * M_PI;
    if (a < g.sweep) a = g.sweep - a < 2 * M_PI + a ? g.sweep : 0;
  }
  *along = std::fabs(a) * g.radius;
  const double r = std::hypot(px - g.cx, py - g.cy);
  *off = r - g.radius;
  const double qx = g.cx + g.radius * std::cos(a0 + a), qy = g.cy + g.radius * std::sin(a0 + a);
  *dist = std::hypot(px - qx, py - qy);
}

struct measure {
  double along, off;
  const rule* nearest;
};

// The lengths of the earlier rules are added, so along counts from the start of the chain. On
// equal distances the first rule wins, and an empty chain returns a null nearest.
measure measurechain(const chain& c, double px, double py) {
  measure best{0, 0, nullptr};
  double bestdist = 1e300, before = 0;
  for (const rule& g : c) {
    double a = 0, o = 0, d = 0;
    measureone(g, px, py, &a, &o, &d);
    if (d < bestdist) {
      bestdist = d;
      best = {before + a, o, &g};
    }
    before += g.length;
  }
  return best;
}

// Each profile chain goes to the path chain nearest its middle; every path
// chain must receive some.
bool attachprofiles(const std::vector<chain>& paths, const std::vector<rule>& profile,
                    std::vector<std::vector<rule>>* attached) {
  attached->assign(paths.size(), {});
  for (const chain& p : splitchains(profile)) {
    double x = 0, y = 0;
    midpointof(p, &x, &y);
    size_t best = 0;
    double bestdist = 1e300;
    for (size_t i = 0; i < paths.size(); ++i) {
      double d = 1e300;
      for (const rule& g : paths[i]) {
        double a = 0, o = 0, dd = 0;
        measureone(g, x, y, &a, &o, &dd);
        d = std::min(d, dd);
      }
      if (d < bestdist) {
        bestdist = d;
        best = i;
      }
    }
    for (const rule& g : p) (*attached)[best].push_back(g);
  }
  for (const auto& a : *attached)
    if (a.empty()) return false;
  return true;
}

// Exchanging the ends also turns the sweep round; centre, radius and length stay valid.
rule reversed(const rule& g) {
  rule h = g;
  std::swap(h.sx, h.ex);
  std::swap(h.sy, h.ey);
  h.sweep = -g.sweep;
  return h;
}

// Unit tangent at the start (or end) of a rule, in its direction.
void tangent(const rule& g, bool atend, double* tx, double* ty) {
  if (!g.arc()) {
    const double len = std::hypot(g.ex - g.sx, g.ey - g.sy);
    *tx = len > 0 ? (g.ex - g.sx) / len : 1;
    *ty = len > 0 ? (g.ey - g.sy) / len : 0;
    return;
  }
  const double px = atend ? g.ex : g.sx, py = atend ? g.ey : g.sy;
  const double rx = (px - g.cx) / g.radius, ry = (py - g.cy) / g.radius;
  *tx = g.sweep >= 0 ? -ry : ry;
  *ty = g.sweep >= 0 ? rx : -rx;
}

struct tooth {
  double height, run, base, blend, offset;
  bool side;
  bool nearstart;
  double lastalong;
};

// Reduces one tooth to a base along the path and a leg rising from it. With the path along x, a
// tooth from 0 0 to 5 0 to 7 3 has height 3, base 5 and run 2. It fails when both ends lie equally
// far from the path or the two tangents are nearly parallel.
bool measuretooth(const chain& t, const chain& path, tooth* out) {
  const measure ms = measurechain(path, t.front().sx, t.front().sy);
  const measure me = measurechain(path, t.back().ex, t.back().ey);
  if (std::fabs(ms.off - me.off) < 0.005) return false;
  out->nearstart = std::fabs(ms.off) <= std::fabs(me.off);
  chain o = t;
  // The tooth is brought into the order from the path outwards, whichever way it was drawn. The
  // drawing direction survives in nearstart.
  if (!out->nearstart) {
    std::reverse(o.begin(), o.end());
    for (rule& g : o) g = reversed(g);
  }
  const double nx = o.front().sx, ny = o.front().sy, fx = o.back().ex, fy = o.back().ey;
  double t0x, t0y, t1x, t1y;
  tangent(o.front(), false, &t0x, &t0y);
  tangent(o.back(), true, &t1x, &t1y);
  const double h = t0x * (fy - ny) - t0y * (fx - nx);
  const double d = t0x * t1y - t0y * t1x;
  if (std::fabs(d) < 0.05) return false;
  // The corner is where the first tangent meets the last one, found by going back from the far end
  // by h / d. It is the sharp corner that a blend arc may have rounded off.
  const double cx = fx - (h / d) * t1x, cy = fy - (h / d) * t1y;
  const double theta = std::atan2(d, std::sqrt(std::max(0.0, 1 - d * d)));
  // The largest radius that could round the corner without using up the whole leg. Larger arcs
  // belong to the shape of the tooth and are not taken as the blend.
  const double limit = std::fabs(std::cos(theta / 2) * (h / d) / std::sin(theta / 2));
  double blend = 0;
  for (const rule& g : o)
    if (g.arc() && g.radius < limit) blend = std::max(blend, static_cast<double>(g.radius));
  const double afar = measurechain(path, fx, fy).along, anear = measurechain(path, nx, ny).along;
  const double acorner = measurechain(path, cx, cy).along;
  out->height = std::fabs(h);
  out->run = std::fabs(afar - acorner);
  out->base = std::fabs(acorner - anear);
  out->blend = blend;
  out->offset = 0;
  out->side = h > 0;
  // Taken at the end as drawn, not as reordered, so the distances between teeth compare like with
  // like.
  out->lastalong = me.along;
  return true;
}

// An empty range has lo above hi: its mean is 0 and its spread is negative, so it passes the
// tolerance tests without special treatment.
struct range {
  double lo = 1e10, hi = -1e10;
  void add(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  double spread() const { return hi - lo; }
  double mean() const { return hi >= lo ? (hi + lo) / 2 : 0; }
};

// Measures the teeth on each path chain and demands that they agree: one side, even spacing, and
// shape measures within a tenth of the pitch. Spacings of 9.5 and 10.5 give a pitch of 10 and a
// tolerance of 1. A path chain with fewer than three teeth yields no spacing.
int matchzipper(const std::vector<rule>& pathitems, const std::vector<rule>& prof, outputs* o) {
  const std::vector<chain> paths = splitchains(pathitems);
  std::vector<std::vector<rule>> attached;
  if (!attachprofiles(paths, prof, &attached)) return 0;
  range spacing, height, run, base, blend, offset;
  int counted = 0;
  bool side = false;
  double closingbase = 0;
  for (size_t p = 0; p < paths.size(); ++p) {
    const std::vector<chain> teeth = splitchains(attached[p]);
    std::vector<tooth> measured;
    for (const chain& t : teeth) {
      tooth m{};
      if (!measuretooth(t, paths[p], &m)) return 0;
      measured.push_back(m);
    }
    if (measured.empty()) continue;
    // The closing tooth is the first or the last, depending on the drawing direction. It may have
    // a different base, so it is kept out of the averages, and the difference is reported as
    // land2.
    const size_t closing = measured.back().nearstart ? 0 : measured.size() - 1;
    closingbase = measured[closing].base;
    bool haveprev = false;
    double prevalong = 0;
    for (size_t i = 0; i < measured.size(); ++i) {
      if (i == closing && measured.size() > 1) continue;
      const tooth& m = measured[i];
      if (haveprev) spacing.add(std::fabs(m.lastalong - prevalong));
      prevalong = m.lastalong;
      haveprev = true;
      if (counted == 0) side = m.side;
      else if (m.side != side) return 0;
      ++counted;
      height.add(m.height);
      run.add(m.run);
      base.add(m.base);
      blend.add(m.blend);
      offset.add(m.offset);
    }
  }
  if (counted == 0 || spacing.hi < spacing.lo) return 0;
  const double pitch = (spacing.hi + spacing.lo) / 2, t = pitch * 0.1;
  if (spacing.lo < 0.8 * pitch) return 0;
  for (const range* r : {&height, &run, &base, &blend, &offset})
    if (r->spread() > t) return 0;
  o->value1 = static_cast<float>(pitch);
  o->width = static_cast<float>(height.mean());
  o->run = static_cast<float>(run.mean());
  o->base = static_cast<float>(base.mean());
  o->blend = static_cast<float>(blend.mean());
  o->offset = static_cast<float>(offset.mean());
  o->land2 = static_cast<float>(closingbase - base.mean());
  o->widthsign = side;
  return 3;
}

// The offset a wave measures: left of the path positive, arcs included.
double waveoffset(const chain& path, double x, double y, double* along = nullptr) {
  const measure m = measurechain(path, x, y);
  if (along != nullptr) *along = m.along;
  if (m.nearest != nullptr && m.nearest->arc() && m.nearest->sweep > 0) return -m.off;
  return m.off;
}

// Splits a rule at the point of its largest (or smallest) offset.
void splitatextreme(const rule& g, const chain& path, bool high, rule* a, rule* b) {
  double best = high ? -1e300 : 1e300, bt = g.length / 2;
  for (int k = 1; k < 20; ++k) {
    const double t = g.length * k / 20;
    double x, y;
    pointat(g, t, &x, &y);
    const double off = waveoffset(path, x, y);
    if (high ? off > best : off < best) {
      best = off;
      bt = t;
    }
  }
  double x, y;
  pointat(g, bt, &x, &y);
  *a = g;
  *b = g;
  a->ex = b->sx = static_cast<float>(x);
  a->ey = b->sy = static_cast<float>(y);
  a->length = static_cast<float>(bt);
  b->length = static_cast<float>(g.length - bt);
  if (g.arc() && g.length > 0) {
    a->sweep = static_cast<float>(g.sweep * bt / g.length);
    b->sweep = g.sweep - a->sweep;
  }
}

// Cuts the profile at its turning points into half-waves and compares them. The outer half-waves
// are left out, the rest give length, height and end radii. Half-waves of 4.8 and 5.2 make a full
// wave of 10. The result is 4, 5 or 9, or 0 if they differ too much.
int matchwave(const std::vector<rule>& pathitems, const std::vector<rule>& prof, outputs* o) {
  const std::vector<chain> paths = splitchains(pathitems);
  std::vector<std::vector<rule>> attached;
  if (!attachprofiles(paths, prof, &attached)) return 0;
  range len, lows, highs, jumps;
  range r1, r2;
  r1.lo = r2.lo = 1e10;
  r1.hi = r2.hi = 0;
  bool morethanone = false;
  for (size_t p = 0; p < paths.size(); ++p) {
    const chain& path = paths[p];
    std::vector<chain> halves(1);
    double prevmid = 0;
    for (const rule& g : attached[p]) {
      double mx, my;
      pointat(g, g.length / 2, &mx, &my);
      const double os = waveoffset(path, g.sx, g.sy), om = waveoffset(path, mx, my), oe = waveoffset(path, g.ex, g.ey);
      // A rule opens a new half-wave when its start lies below, or above, both the middle of the
      // rule before and its own middle: the turning point is then at the joint.
      const bool lowstart = os < prevmid && os < om;
      const bool highstart = !lowstart && os > prevmid && os > om;
      const bool lowinside = !lowstart && !highstart && os <= prevmid && om < os && om < oe;
      const bool highinside = !lowstart && !highstart && !lowinside && om > os && om > oe;
      // The turning point lies within the rule, so the rule is split there: its first part closes
      // one half-wave and the second opens the next.
      if (lowinside || highinside) {
        rule a, b;
        splitatextreme(g, path, highinside, &a, &b);
        halves.back().push_back(a);
        halves.emplace_back(1, b);
        double bx, by;
        pointat(b, b.length / 2, &bx, &by);
        prevmid = waveoffset(path, bx, by);
        continue;
      }
      if (lowstart || highstart) halves.emplace_back();
      halves.back().push_back(g);
      prevmid = om;
    }
    // The first half-wave may be cut short; the last one is still open.
    if (halves.size() > 2) morethanone = true;
    for (size_t k = 1; k + 1 < halves.size(); ++k) {
      const chain& h = halves[k];
      if (h.empty()) continue;
      double as = 0, ae = 0;
      const double os = waveoffset(path, h.front().sx, h.front().sy, &as);
      const double oe = waveoffset(path, h.back().ex, h.back().ey, &ae);
      len.add(ae - as);
      const double first = h.front().arc() ? h.front().radius : 0, last = h.back().arc() ? h.back().radius : 0;
      // Half-waves alternate between rising and falling, so start and end swap roles at each step.
      // This keeps the low ends together and the high ends together.
      const bool odd = (k + 1) % 2 == 1;
      lows.add(odd ? os : oe);
      highs.add(odd ? oe : os);
      r1.add(odd ? first : last);
      r2.add(odd ? last : first);
      // Rules within a half-wave that do not touch leave a jump in offset; the mean jump is kept
      // as nickw.
      for (size_t i = 1; i < h.size(); ++i)
        if (std::fabs(h[i].sx - h[i - 1].ex) >= 0.005 || std::fabs(h[i].sy - h[i - 1].ey) >= 0.005)
          jumps.add(waveoffset(path, h[i].sx, h[i].sy) - waveoffset(path, h[i - 1].ex, h[i - 1].ey));
    }
  }
  if (!morethanone || len.hi < len.lo) return 0;
  // The sum of the longest and the shortest half-wave is twice their middle value, which is one
  // full wave.
  const double L = len.hi + len.lo, t = 0.1 * L;
  if (len.spread() > 0.25 * L) return 0;
  if (r1.hi * r1.lo < 0 || r2.hi * r2.lo < 0) return 0;
  if (r1.spread() > t || r2.spread() > t || (jumps.hi >= jumps.lo && jumps.spread() > t)) return 0;
  const double R1 = r1.mean(), R2 = r2.mean(), high = highs.mean(), low = lows.mean();
  const double width = std::fabs(high - low);
  o->width = static_cast<float>(width);
  o->widthsign = low < high;
  o->nickw = static_cast<float>(jumps.mean());
  o->value1 = static_cast<float>(L);
  const double S = R1 + R2;
  // Clearly unequal radii at the low and high ends make a scallop, with the smaller radius as its
  // blend.
  if (std::fabs(R1 - R2) > 0.2 * S) {
    o->blend = static_cast<float>(std::min(R1, R2));
    return 9;
  }
  // The radius two equal arcs need to form a wave of this width and length. A width of 2 and a
  // length of 8 give 2.5; ends rounded tighter than 85 percent of that, 2.125, mean straight
  // flanks with blended corners.
  const double f = width > 0 ? (width * width / 4 + L * L / 16) / width : 0;
  if (S / 2 < 0.85 * f) {
    o->blend = static_cast<float>(S / 2);
    return 5;
  }
  o->blend = static_cast<float>(f);
  return 4;
}

// addattribute may change the reference and the pointage, so it works on copies, and the
// combination is formed from what it leaves in them.
void addandcode(reader& r, int type, int ref, float pointage, const std::string& name) {
  float p = pointage;
  int rf = ref;
  addattribute(r, type, &rf, &p, nullptr, name);
  combinationindex(r, type, roundpoints(p), rf, name, true, false);
}

// Recognises the special rule the collected group draws.
bool recognisespecial(reader& r, int groupkind) {
  if (r.path.empty() || r.profile.empty()) return false;
  outputs o;
  int kind = 0;
  if (groupkind == 109) {
    kind = matchsrule(r.path, r.profile, &o);
    if (kind == 0) kind = matcheperf(r.path, r.profile, &o);
    if (kind == 0) kind = matchzipper(r.path, r.profile, &o);
  } else if (groupkind == 110) {
    kind = matchwave(r.path, r.profile, &o);
  } else if (groupkind == 111) {
    kind = matchbevel(r.path, r.profile, &o);
  }
  if (kind == 0) return false;
  ringslot slot;
  popring(r, &slot);
  int ref = slot.ref;
  size_t index = 0;
  const int a = std::abs(ref);
  // The group's own rule type is used when its reference is valid. Otherwise a new one is made and
  // referred to from here on.
  if (a >= 1 && a <= static_cast<int>(r.types.size())) {
    index = static_cast<size_t>(a - 1);
  } else {
    index = newruletype(r, "", groupkind);
    ref = static_cast<int>(index) + 1;
  }
  ruletype& rec = r.types[index];
  rec.kind = kind;
  rec.value1 = o.value1;
  rec.value2 = o.value2;
  rec.width = o.width;
  rec.run = o.run;
  rec.base = o.base;
  rec.land2 = o.land2;
  rec.blend = o.blend;
  rec.offset = o.offset;
  rec.nickw = o.nickw;
  rec.widthsign = o.widthsign;
  rec.bevel = kind == 12;
  // The measures must be stored before this call, and force is needed because this is the moment
  // the 109 to 111 kinds are allowed a name.
  registerrulename(r, index, true);
  if (r.firstpass) noteruleuse(r, groupkind, ref);
  addandcode(r, groupkind, ref, slot.pointage, slot.name);
  return true;
}

// A group that forms no known shape is entered as ordinary rules, once for the profile and once
// for the path, without a reference.
void plaingroup(reader& r) {
  ringslot slot;
  popring(r, &slot);
  for (const std::vector<rule>* list : {&r.profile, &r.path})
    if (!list->empty()) addandcode(r, list->front().code, 0, list->front().pointage, slot.name);
}

// Each special kind has two codes: 16 to 18 for the profile and 109 to 111 for the path beside it.
int groupkindof(int code) {
  if (code == 16 || code == 109) return 109;
  if (code == 17 || code == 110) return 110;
  if (code == 18 || code == 111) return 111;
  return 0;
}

bool isprofile(int code) { return code >= 16 && code <= 18; }

// Appends a rule to the reading, collecting special-rule groups; none
// flushes a pending group.
void appendrule(reader& r, const rule* item) {
  const int code = item != nullptr ? item->code : 0;
  const int kind = groupkindof(code);
  bool switched = false;
  if (kind != 0) {
    const int prev = r.lastspecial;
    r.lastspecial = code;
    const int profcode = kind - 93;  // 109 -> 16, 110 -> 17, 111 -> 18
    // A group holds one run of path and one of profile, in either order. After 16, 16, 109 another
    // 16 starts a new group, and so does a second 109 after 109, 16.
    switched = (code == profcode && prev == kind && !r.profile.empty()) ||
               (code == kind && prev == profcode && !r.path.empty());
  }
  int collecting = 0;
  for (int i = 0; i < 3; ++i)
    if (r.group[i]) collecting = 109 + i;
  // The group ends at the end of the rules, at a rule of another kind or at a switch back within
  // the same kind.
  if (collecting != 0 && (item == nullptr || kind != collecting || switched)) {
    if (recognisespecial(r, collecting)) {
      r.profile.clear();
    } else {
      plaingroup(r);
    }
    r.profile.clear();
    r.path.clear();
    r.group[0] = r.group[1] = r.group[2] = false;
    collecting = 0;
  }
  if (collecting == 0 && kind != 0) {
    r.profile.clear();
    r.path.clear();
    r.group[kind - 109] = true;
    collecting = kind;
  }
  if (item == nullptr) return;
  if (collecting != 0) {
    if (isprofile(code)) r.profile.push_back(*item);
    else r.path.push_back(*item);
  }
}

// ------------------------------------------------------------ rule records

bool readbridges(reader& r, int count, float length) {
  if (count >= 0) return true;
  std::vector<zddes3bridge> held;
  for (long long i = 0; i < -static_cast<long long>(count); ++i) {
    const char* l = getline(r, false);
    if (l == nullptr) return false;
    scanner sc(l);
    std::string k;
    float p = 0, w = 0;
    if (!sc.keyword("BRIDGE") || !sc.text(1, &k) || !sc.number(&p) || !sc.number(&w)) return false;
    int kind = -1;
    if (k == "C") kind = 0;
    else if (k == "L") kind = 13;
    else if (k == "R") kind = 23;
    else if (k == "D") kind = 33;
    if (kind < 0 || p < 0 || p > 1) {
      r.pending = 9;
      return false;
    }
    held.push_back({kind, p, w * r.scale});
  }
  ddes3sortbridges(held.data(), static_cast<int>(held.size()));
  (void)length;
  return true;
}

// Splits a perforation whose cuts stop short of its end: the rest of the
// rule gets a rule type of its own.
void splitperf(reader& r, const rule& item, float x, size_t refrec, const std::string& name) {
  const float piece = std::fabs(x) < item.length ? std::fabs(x) : item.length;
  size_t k = 0;
  if (item.code == 103) {
    k = newruletype(r, r.types[refrec].name, 103);
    ruletype& v = r.types[k];
    const ruletype& s = r.types[refrec];
    v.height = s.height;
    v.cut = s.cut;
    v.gap = s.gap;
    v.rotary = s.rotary;
    v.glue = s.glue;
    v.land = piece;
    v.landend = 1;
  } else {
    k = newruletype(r, r.types[refrec].name, 102);
    ruletype& v = r.types[k];
    const ruletype& s = r.types[refrec];
    v.height = s.height;
    v.ownpointage = s.ownpointage;
    v.rotary = s.rotary;
  }
  const int code = r.types[k].code;
  const int ref = static_cast<int>(k) + 1;
  registerrulename(r, k, true);
  // Noted in the first pass so that the code counts as used with a reference when the second pass
  // enters the names.
  if (r.firstpass) noteruleuse(r, code, ref);
  addandcode(r, code, ref, item.pointage, name);
}

// Resolves the rule reference of a rule record: first users, variants and
// the perforation line that follows a positive reference.
bool lookuprule(reader& r, int type, int* ref, const std::string& name, float pointage, float length, float* split) {
  *split = 0;
  if (*ref == 0) return true;
  // The sign of a reference is a flag, not part of the number. It must name an existing rule type
  // of the same code, otherwise the record is bad for reason 2.
  const int a = std::abs(*ref);
  if (a > static_cast<int>(r.types.size()) || r.types[static_cast<size_t>(a - 1)].code != type) {
    r.pending = 2;
    return false;
  }
  const size_t index = static_cast<size_t>(a - 1);
  const int sign = *ref < 0 ? -1 : 1;
  // The separator cannot be confused with a digit of the type, so type and name stay distinct
  // within the key.
  const std::string userkey = std::to_string(type) + '\x01' + name;
  if (!r.types[index].hasuser) {
    r.types[index].hasuser = true;
    r.types[index].username = name;
    r.types[index].userpointage = pointage;
    r.users[userkey].emplace_back(index, pointage);
  } else {
    bool match = false;
    const auto found = r.users.find(userkey);
    if (found != r.users.end())
      for (const auto& u : found->second)
        if (u.first >= index && std::fabs(u.second - pointage) <= 0.5f) match = true;
    if (!match) {
      const size_t k = cloneruletype(r, index);
      r.types[k].hasuser = true;
      r.types[k].username = name;
      r.types[k].userpointage = pointage;
      r.users[userkey].emplace_back(k, pointage);
      registerrulename(r, k, false);
      *ref = sign * (static_cast<int>(k) + 1);
    }
  }
  if (*ref <= 0) return true;
  // A positive reference means one more line belongs to the record. It is consumed even for types
  // that make no use of it, or it would be read as a record of its own.
  if (getline(r, false) == nullptr) return false;
  if (type != 103 && type != 105 && type != 106) return true;
  scanner sc(r.line);
  float offset = 0;
  int count = 0;
  if (!sc.number(&offset) || !sc.integer(&count)) {
    r.pending = 10;
    return false;
  }
  offset *= r.scale;
  const float s0 = std::fabs(offset) < 0.0254f ? 0 : offset;
  const int side = offset < 0 ? 2 : 1;
  const ruletype& rec = r.types[static_cast<size_t>(*ref - 1)];
  // Copied out because cloneruletype below may move the vector that rec points into.
  const float cut = rec.cut, gap = rec.gap;
  if (count < 0 || cut < 0 || gap < 0) {
    r.pending = 10;
    return false;
  }
  const float P = cut + gap, L = length;
  const float abs0 = std::fabs(s0);
  float land = 0, landend = 0;
  // Without a count the pattern runs to the end of the rule. For length 50, cut 6, gap 3 and
  // offset 0, four periods of 9 come off at once and one more in the loop, leaving 5. That is less
  // than a cut, so 5.005 is split off, negative for side 1.
  if (count == 0) {
    float rest = L - abs0;
    if (P > 0) {
      // Whole periods come off at once: a tiny period on a long rule must not
      // loop for ever.
      if (rest > P) rest -= std::floor((rest - P) / P) * P;
      while (rest > P) rest -= P;
    }
    if (rest > 0.005f && cut > rest) *split = side == 1 ? -(rest + 0.005f) : rest + 0.005f;
    land = abs0;
    landend = static_cast<float>(side);
  } else {
    const float k = static_cast<float>(count);
    // The last of the counted cuts would start at or beyond the end of the rule.
    if ((k - 1) * P + abs0 >= L) {
      r.pending = 10;
      return false;
    }
    // The margins at both ends are equal, so the pattern is centred and landend is 0. With an
    // offset of 7, cut 6 and gap 3, w is 2.5; the gap lies between w and the offset and becomes
    // the land.
    if (std::fabs(k * cut + 2 * abs0 + (k - 1) * gap - L) < 0.005f) {
      const float w = abs0 - P / 2;
      if (w < 0.0254f) land = 0;
      else if (abs0 > gap && gap > w) land = gap;
      else if (abs0 > cut && cut > w) land = cut;
      else if (abs0 / 2 > w) land = abs0 / 2;
      else land = abs0 - P / 4;
      landend = 0;
    } else {
      // Length left after the counted periods. With length 50, offset 2 and four cuts of 6 with
      // gaps of 3 it is 50 - 2 - 36 = 12, which becomes a rule type of its own.
      const float b = L - abs0 - k * P;
      if (b > 0.005f) *split = side == 1 ? -(b + 0.005f) : b + 0.005f;
      land = abs0;
      landend = static_cast<float>(side);
    }
  }
  // Land and landend belong to this rule alone, so they go into a variant and leave the shared
  // record unchanged.
  const size_t k = cloneruletype(r, static_cast<size_t>(*ref - 1));
  r.types[k].land = land;
  r.types[k].landend = landend;
  *ref = static_cast<int>(k) + 1;
  registerrulename(r, k, false);
  return true;
}

// The common end of line, arc, circle and corner records. It resolves the reference before it
// enters the attribute, because lookuprule may put a variant in its place. False means a bad
// record, with pending holding the reason where one is known.
bool makeruleitem(reader& r, int type, int ref, int bridgecount, float x1, float y1, float x2, float y2, float cx,
                  float cy, float sweepdeg, bool isarc, const std::string& layer, const std::string& pointtext,
                  float bridgewidth = 0) {
  const float s = r.scale;
  rule item;
  item.bridgewidth = std::isfinite(bridgewidth) ? bridgewidth * s : 0;
  item.sx = x1 * s;
  item.sy = y1 * s;
  item.ex = x2 * s;
  item.ey = y2 * s;
  item.cx = cx * s;
  item.cy = cy * s;
  item.sweep = sweepdeg * kDegToRad;
  if (isarc) {
    // The radius is taken from the centre to the start point, since the records reaching this code
    // pass no separate value.
    item.radius = pointdistance(zcoord_tag{item.cx, item.cy}, zcoord_tag{item.sx, item.sy});
    item.length = std::fabs(item.sweep) * item.radius;
    // A zero radius draws nothing round: it is taken as the chord.
    if (!(item.radius > 0)) {
      item.radius = -1;
      item.length = pointdistance(zcoord_tag{item.sx, item.sy}, zcoord_tag{item.ex, item.ey});
    }
  } else {
    item.radius = -1;
    item.length = pointdistance(zcoord_tag{item.sx, item.sy}, zcoord_tag{item.ex, item.ey});
  }
  if (!std::isfinite(item.length)) return false;
  // An unknown type is listed as a bad line at once, but the rule is still processed.
  if (!typeknown(r, type)) {
    r.pending = 4;
    badline(r);
  }
  if (std::abs(static_cast<long long>(ref)) > static_cast<long long>(r.types.size())) {
    r.pending = 2;
    return false;
  }
  float pointage = pointagevalue(r, pointtext);
  if (pointage < 0) {
    r.pending = 3;
    return false;
  }
  // Layers on a layout's own side keep their name; others are wrapped in underscores, so equal
  // names on the two sides stay apart.
  std::string name = r.layout == 1 && sectionrole(r) == 1 ? layer : "_" + layer + "_";
  float split = 0;
  if (!lookuprule(r, type, &ref, name, pointage, item.length, &split)) return false;
  // Replaced only after lookuprule, which tells users apart by the real layer name.
  if (r.inrule) name = "RULEPATH";
  item.code = type;
  if (groupkindof(type) != 0) {
    // lastspecial still holds the previous special code here, since appendrule updates it later. A
    // run of 109 rules thus stores one slot, at its first rule.
    if (type >= 109 && type <= 111 && type != r.lastspecial) {
      r.ring[r.push] = {ref, pointage, name};
      r.push = (r.push + 1) % 2;
    }
  } else {
    if (r.firstpass) noteruleuse(r, type, ref);
    addattribute(r, type, &ref, &pointage, nullptr, name);
    // This is the complement of index 0: the table of combinations is full.
    if (combinationindex(r, type, roundpoints(pointage), ref, name, true, false) == -1) {
      r.pending = 5;
      return false;
    }
  }
  item.pointage = static_cast<float>(roundpoints(pointage));
  // Bridge lines stand after the perforation line that lookuprule has read, so this must not come
  // earlier.
  if (!readbridges(r, bridgecount, item.length)) return false;
  if (split != 0 && (type == 103 || type == 105 || type == 106) && ref > 0)
    splitperf(r, item, split, static_cast<size_t>(ref - 1), name);
  if (ddes3observer) ddes3observer({1, type, item.sx, item.sy, item.ex, item.ey, item.pointage, name, item.bridgewidth});
  appendrule(r, &item);
  return true;
}

bool lineitem(reader& r, const char* l) {
  scanner sc(l);
  std::string layer, pt;
  float c[4];
  int type = 0, ref = 0, bridges = 0;
  if (!sc.keyword("LINE") || !sc.text(12, &layer) || !sc.numbers(c, 4) || !sc.integer(&type) ||
      !sc.integer(&ref) || !sc.text(64, &pt) || !sc.integer(&bridges))
    return false;
  float w = 0;
  // The trailing bridge width is optional; when it is absent w stays 0.
  sc.number(&w);
  return makeruleitem(r, type, ref, bridges, c[0], c[1], c[2], c[3], 0, 0, 0, false, layer, pt, w);
}

bool arcitem(reader& r, const char* l) {
  scanner sc(l);
  std::string layer, pt;
  float c[7];
  int type = 0, ref = 0, bridges = 0;
  if (!sc.keyword("ARC") || !sc.text(12, &layer) || !sc.numbers(c, 7) || !sc.integer(&type) || !sc.integer(&ref) ||
      !sc.text(64, &pt) || !sc.integer(&bridges))
    return false;
  float w = 0;
  sc.number(&w);
  return makeruleitem(r, type, ref, bridges, c[0], c[1], c[2], c[3], c[4], c[5], c[6], true, layer, pt, w);
}

// A circle becomes an arc of 360 degrees that starts and ends at the same point. Centre 10 10,
// radius 5 and angle 90 give 10 15. The sign of the radius is ignored.
bool circleitem(reader& r, const char* l) {
  scanner sc(l);
  std::string layer, pt;
  float c[4];
  int type = 0, ref = 0, bridges = 0;
  if (!sc.keyword("CIRCLE") || !sc.text(12, &layer) || !sc.numbers(c, 4) || !sc.integer(&type) ||
      !sc.integer(&ref) || !sc.text(64, &pt) || !sc.integer(&bridges))
    return false;
  float w = 0;
  sc.number(&w);
  const float rad = std::fabs(c[2]);
  const float a = c[3] * kDegToRad;
  const float x = c[0] + rad * std::cos(a), y = c[1] + rad * std::sin(a);
  return makeruleitem(r, type, ref, bridges, x, y, x, y, c[0], c[1], 360.0f, true, layer, pt, w);
}

// A corner has the fields of an arc except the bridge count, which is passed as 0.
bool corneritem(reader& r, const char* l) {
  scanner sc(l);
  std::string layer, pt;
  float c[7];
  int type = 0, ref = 0;
  if (!sc.keyword("CORNER") || !sc.text(12, &layer) || !sc.numbers(c, 7) || !sc.integer(&type) ||
      !sc.integer(&ref) || !sc.text(64, &pt))
    return false;
  return makeruleitem(r, type, ref, 0, c[0], c[1], c[2], c[3], c[4], c[5], c[6], true, layer, pt);
}

// ------------------------------------------------------------ texts

// Reads the text lines of a text-bearing record; false (code 8) when they
// hold more than 255 characters.
bool readtextlines(reader& r) {
  int used = 0;
  bool toolong = false;
  std::string text;
  for (;;) {
    const char* l = getline(r, true);
    if (l == nullptr) return false;
    bool more = false;
    if (!ddes3decodetext(l, &text, &more, &used)) toolong = true;
    if (!more) break;
  }
  if (toolong) {
    r.pending = 8;
    return false;
  }
  return true;
}

bool textitem(reader& r, const char* l, bool* made) {
  *made = false;
  scanner sc(l);
  std::string layer;
  float c[4];
  int j = 0;
  if (!sc.keyword("TEXT") || !sc.text(12, &layer) || !sc.numbers(c, 4) || !sc.integer(&j)) return false;
  if (r.inrule) {
    r.pending = 6;
    return false;
  }
  if (!readtextlines(r)) return false;
  const float h = c[2] * 0.254f, a = c[3] * kDegToRad;
  float m = 0, o = 0;
  ddes3textoffset(h, a, &m, &o);
  float x = c[0] * r.scale, y = c[1] * r.scale;
  // Positions 1 to 9 form a grid of three columns, left to right, with 5 unmoved. 1 to 3 shift by
  // -m, 7 to 9 by +m; within a column the first shifts by -o and the last by +o. Unknown values
  // are treated as 1.
  switch (j) {
    case 2: x -= m; break;
    case 3: x -= m; y += o; break;
    case 4: y -= o; break;
    case 5: break;
    case 6: y += o; break;
    case 7: x += m; y -= o; break;
    case 8: x += m; break;
    case 9: x += m; y += o; break;
    default: x -= m; y -= o; break;
  }
  if (ddes3observer) ddes3observer({2, 0, x, y, 0, 0, h, layer});
  *made = true;
  return true;
}

bool arrowitem(reader& r, const char* l) {
  scanner a(l);
  std::string layer;
  float c[8];
  int j = 0;
  if (a.keyword("ARROW")) {
    if (!a.text(12, &layer) || !a.numbers(c, 5)) return false;
    if (r.inrule) {
      r.pending = 6;
      return false;
    }
    return true;
  }
  scanner b(l);
  if (!b.keyword("ARROWT") || !b.text(12, &layer) || !b.numbers(c, 8) || !b.integer(&j)) return false;
  if (r.inrule) {
    r.pending = 6;
    return false;
  }
  return readtextlines(r);
}

bool dimitem(reader& r, const char* l) {
  static const struct {
    const char* word;
    int numbers;
  } dims[] = {{"DIMH", 9}, {"DIMP", 9}, {"DIMA", 12}, {"DIMR", 8}, {"DIMD", 8}};
  for (const auto& d : dims) {
    scanner sc(l);
    std::string layer;
    float c[12];
    if (!sc.keyword(d.word)) continue;
    if (!sc.text(12, &layer) || !sc.numbers(c, d.numbers)) return false;
    if (r.inrule) {
      // The text lines are consumed even though dimensions are refused inside a rule. The reason
      // is set afterwards, because reading the text may set one of its own.
      readtextlines(r);
      r.pending = 6;
      return false;
    }
    return readtextlines(r);
  }
  return false;
}

// ------------------------------------------------------------ sections

section* findsection(reader& r, const std::string& name) {
  for (auto& s : *r.sections)
    if (s->name == name) return s.get();
  return nullptr;
}

section* makesection(reader& r, const std::string& name, int type, int role, int level) {
  r.sections->push_back(std::make_unique<section>());
  section* s = r.sections->back().get();
  s->name = name;
  s->type = type;
  s->role = role;
  s->level = level;
  return s;
}

// Letters other than the two expected ones give -1, which callers take as unknown.
void sectionattrs(reader& r, const std::string& s, const std::string& o, const std::string& g) {
  r.side = s == "O" ? 1 : s == "I" ? 0 : -1;
  r.orient = o == "U" ? 0 : o == "D" ? 1 : -1;
  r.grain = g == "X" ? 1 : g == "Y" ? 0 : -1;
}

// Creates or completes the section in the first pass and only looks it up in the second. One that
// was so far known from an include has type 0 and is filled in; one already defined is left as it
// is.
void beginsection(reader& r, int kind, std::string* name, bool first) {
  r.sectionkind = kind;
  // The underscores keep a layout apart from a design of the same name.
  if (kind == 1) *name = "_" + *name + "_";
  section* s = findsection(r, *name);
  if (r.firstpass) {
    if (kind == 1) {
      if (s != nullptr && s->type == 0) s->type = s->role = 1;
      else if (s == nullptr) s = makesection(r, *name, 1, 1, 0);
    } else if (kind == 2) {
      // In a design file the designs are top level; within a layout they get a level only by being
      // included.
      if (s != nullptr && s->type == 0) s->type = s->role = 2;
      else if (s == nullptr) s = makesection(r, *name, 2, 2, r.layout == 1 ? -1 : 0);
    } else {
      if (s != nullptr && s->type == 0) {
        s->type = 3;
        s->role = 0;
      } else if (s == nullptr) {
        s = makesection(r, *name, 3, 0, -1);
      }
    }
  }
  r.current = s;
  if (kind == 1) r.layout = 1;
  if (kind == 2 && first) r.layout = 0;
}

// An include may come before the section it names, so an unknown name is entered with type 0 for
// now. A parent lists each child once.
void addsection(reader& r, const std::string& name) {
  section* s = findsection(r, name);
  if (s == nullptr) s = makesection(r, name, 0, 0, -1);
  s->included = true;
  section* parent = findsection(r, r.sectionname);
  if (parent == nullptr) return;
  for (section* c : parent->children)
    if (c->name == name) return;
  parent->children.push_back(s);
}

// Hands roles and nesting levels down through the includes, over several rounds because sections
// are stored in any order. A role, once given, is not replaced. Levels are overwritten by deeper
// ones, so sections that include each other climb until level 10 still has children, and that
// fails.
bool resolvesections(reader& r) {
  for (int it = 0; it < 10; ++it)
    for (auto& s : *r.sections)
      if (s->role == 1 || (s->role == 2 && !(r.layout == 1 && it == 9)))
        for (section* c : s->children)
          if (c->role == 0) c->role = s->role;
  for (int d = 0; d <= 10; ++d)
    for (auto& s : *r.sections)
      if (s->level == d) {
        if (d == 10 && !s->children.empty()) return false;
        for (section* c : s->children) c->level = d + 1;
      }
  return true;
}

bool readinclude(reader& r, const char* l, bool* made) {
  *made = false;
  if (r.inrule) {
    r.pending = 6;
    return false;
  }
  scanner sc(l);
  std::string name, parent;
  float c[3];
  if (!sc.keyword("INCLUDE") || !sc.text(64, &name) || !sc.text(64, &parent) || !sc.numbers(c, 3)) return false;
  float fx = 0, fy = 0;
  if (!sc.number(&fx) || !sc.number(&fy)) return false;
  // Only the plain and mirrored directions are accepted, not a scale.
  if ((fx != 1 && fx != -1) || (fy != 1 && fy != -1)) return false;
  // The first pass only notes the link. Whether the section exists can be told in the second pass,
  // when the sections are known.
  if (r.firstpass) {
    addsection(r, name);
    return true;
  }
  section* s = findsection(r, name);
  if (s == nullptr || s->type == 0) return false;
  if (r.layout == 1 && s->type == 2) return true;
  ++r.nextref;
  *made = true;
  return true;
}

// Reads the records of a section up to its END; false at the end of data.
bool readsectionbody(reader& r) {
  for (;;) {
    const char* l = getline(r, false);
    if (l == nullptr) return false;
    bool ok = false;
    // An item that is not a rule (arrow, text, dimension, placement) still
    // ends a special rule being collected, as any other item does.
    bool other = false;
    switch (l[0]) {
      case 'A':
        ok = arcitem(r, l);
        // The second parser is tried only while pending is 1. Any other value means the first one
        // recognised the record and found a definite fault, which must not be lost.
        if (!ok && r.pending == 1) other = ok = arrowitem(r, l);
        break;
      case 'B': {
        scanner sc(l);
        std::string k;
        float p = 0, w = 0;
        // Bridge lines are normally consumed with their rule. One that turns up here is left over
        // or misplaced, so it is marked with reason 7 and remains bad.
        if (sc.keyword("BRIDGE") && sc.text(1, &k) && sc.number(&p) && sc.number(&w)) r.pending = 7;
        break;
      }
      case 'C':
        ok = circleitem(r, l);
        if (!ok && r.pending == 1) ok = corneritem(r, l);
        break;
      case 'D': other = ok = dimitem(r, l); break;
      case 'E':
        if (startswith(l, "END")) {
          appendrule(r, nullptr);
          return true;
        }
        break;
      case 'I': ok = readinclude(r, l, &other); break;
      case 'L': ok = lineitem(r, l); break;
      case 'R': {
        scanner sc(l);
        int n = 0;
        if (!r.inrule) {
          ok = sc.keyword("RULE") && sc.keyword("START") && sc.integer(&n);
          if (ok) r.inrule = true;
        } else {
          ok = sc.keyword("RULE") && sc.keyword("END") && sc.integer(&n);
          if (ok) {
            // The group is closed while inrule is still set, because its layer code depends on
            // that flag.
            appendrule(r, nullptr);
            r.inrule = false;
          }
        }
        break;
      }
      case 'T': {
        ok = textitem(r, l, &other);
        break;
      }
      default: break;
    }
    if (other) {
      // An item of code 0 matches no special kind, so appendrule closes the pending group without
      // storing anything.
      const rule plain{};
      appendrule(r, &plain);
    }
    if (!ok) badline(r);
  }
}

// Reads one heading and its body. Only the first section may follow a rule table or be a layout,
// and a block may not come first. False ends the reading: silently at EOF, otherwise with a
// message if the structure is broken.
bool readsection(reader& r, bool first) {
  const char* l = getline(r, false);
  if (l == nullptr) {
    // No new line was read, so r.line still holds the last one. If that was the EOF mark, the file
    // ended properly.
    if (!startswith(r.line, "EOF")) setmsg("DDSCER");
    return false;
  }
  if (first && startswith(l, "TABLE")) {
    if (!readtable(r)) {
      setmsg("DDSCER");
      return false;
    }
    l = getline(r, false);
    if (l == nullptr) {
      setmsg("DDSCER");
      return false;
    }
  }
  static const char* const words[] = {"LAYOUT", "DESIGN", "BLOCK"};
  int which = -1;
  std::string name, s, o, g;
  for (int i = 0; i < 3 && which < 0; ++i) {
    scanner sc(l);
    if (sc.keyword(words[i]) && sc.text(64, &name) && sc.text(1, &s) && sc.text(1, &o) && sc.text(1, &g)) which = i;
  }
  int kind = 0;
  if (which == 0) {
    if (!first) {
      setmsg("DDSCER");
      return false;
    }
    // With mode 0 the layout is read as a design, and the designs after it then count as blocks.
    // With mode 1 a leading design is read as a layout.
    kind = ddes3mode == 0 ? 2 : 1;
  } else if (which == 1) {
    if (first) kind = ddes3mode == 1 ? 1 : 2;
    else kind = ddes3mode == 0 ? 3 : 2;
  } else if (which == 2) {
    if (first) {
      setmsg("DDSCER");
      return false;
    }
    kind = 3;
  } else {
    if (!startswith(l, "EOF")) setmsg("DDSCER");
    return false;
  }
  beginsection(r, kind, &name, first);
  sectionattrs(r, s, o, g);
  // Set after beginsection, which may have wrapped the name: includes look up their parent by this
  // final form.
  r.sectionname = name;
  return readsectionbody(r);
}

void readsections(reader& r) {
  if (!readsection(r, true)) return;
  while (readsection(r, false)) {
  }
}

// ------------------------------------------------------------ reading

void initreader(reader& r, zimporttune* table, bool firstpass, std::vector<ruleuse>* uses,
                std::vector<std::unique_ptr<section>>* sections) {
  r.lineno = 0;
  r.group[0] = r.group[1] = r.group[2] = false;
  r.inrule = false;
  r.firstpass = firstpass;
  r.mode = table != nullptr ? 2 : 0;
  r.layout = 0;
  r.side = r.orient = r.grain = -1;
  r.nextref = 1;
  r.namesentered = 0;
  r.types.clear();
  r.users.clear();
  r.table = table;
  r.uses = uses;
  r.sections = sections;
  r.current = nullptr;
  r.layerkeys.clear();
  r.sectionkind = 0;
  r.lastspecial = 0;
  r.push = 0;
  r.pop = -1;
  r.ring[0] = r.ring[1] = ringslot();
  r.profile.clear();
  r.path.clear();
  r.combos.clear();
  r.combonames.clear();
  r.combortnames.clear();
  r.pending = 1;
  // The first pass ended at the end of the file; without this readphysical would refuse to read
  // again.
  r.eof = false;
  if (table != nullptr) {
    std::snprintf(table->format, sizeof table->format, "DDES3");
    table->entrycount = 0;
    table->attrcount = 4;
    table->optioncount = 0;
    table->specialcount = 0;
    for (int i = 0; i < kTuneOptions; ++i) {
      table->optints[i] = 0;
      table->optreals[i] = 0;
    }
    initdoc(&table->doc);
    table->doc.loaded = 1;
  }
  if (firstpass) {
    uses->clear();
    sections->clear();
  }
}

bool openfile(const char* path, reader& r) {
  if (path == nullptr || path[0] == '\0') {
    setmsg("FFAOPN");
    return false;
  }
  r.file = std::fopen(qb::tosyspath(qb::resolvepath(path)).c_str(), "rb");
  if (r.file == nullptr) {
    setmsg("UFANEX");
    return false;
  }
  const char* l = getline(r, false);
  if (l == nullptr || std::strncmp(l, "DDES3.0", 7) != 0) {
    setmsg("DDSCER");
    return false;
  }
  l = getline(r, false);
  if (l == nullptr || (l[0] != 'I' && l[0] != 'M')) {
    setmsg("DDNOUN");
    return false;
  }
  r.scale = l[0] == 'I' ? 25.4f : 1.0f;
  l = getline(r, false);
  scanner sc(l != nullptr ? l : "");
  float size[4];
  if (l == nullptr || !sc.keyword("SIZE") || !sc.numbers(size, 4)) {
    setmsg("DDSCER");
    return false;
  }
  return true;
}

// Writes one rule type into the document's TYPES variables, replacing the entry of the same name
// if there is one and otherwise adding one at the end.
void writeruletype(zdoc_tag* doc, const ruletype& rec) {
  freeruletypes(doc);
  if (gettypesrecord(doc) == nullptr) deftypesrecord(doc);
  float ntype = 0;
  if (getrealvarbyname(doc, "TYPES.NTYPE", &ntype) != 1) {
    ntype = 0;
    // A missing count is normal for a new document. The message it leaves must go, since the
    // caller later judges success by msgok.
    clearmsg();
  }
  int k = 0;
  char path[96];
  char buffer[kVarTextSize + 1];
  const int n = ntype > 0 && ntype < 100000 ? static_cast<int>(ntype) : 0;
  for (int i = 1; i <= n && k == 0; ++i) {
    std::snprintf(path, sizeof path, "TYPES.TP%d.NAME$", i);
    buffer[0] = '\0';
    if (gettextvarbyname(doc, path, buffer, kVarTextSize) > 0 && rec.name == buffer) k = i;
    clearmsg();
  }
  if (k != 0) {
    std::snprintf(path, sizeof path, "TYPES.TP%d.", k);
    // The old entry is removed as a whole, so members that the new kind does not write cannot
    // linger.
    deletevarbyname(doc, path);
    clearmsg();
  } else {
    k = n + 1;
    setrealvarbyname(doc, "TYPES.NTYPE", static_cast<float>(k));
  }
  std::snprintf(path, sizeof path, "TYPES.TP%d.", k);
  definevarbyname(doc, path);
  auto real = [&](const char* member, float v) {
    std::snprintf(path, sizeof path, "TYPES.TP%d.%s", k, member);
    setrealvarbyname(doc, path, v);
  };
  auto text = [&](const char* member, const std::string& v) {
    std::snprintf(path, sizeof path, "TYPES.TP%d.%s", k, member);
    settextvarbyname(doc, path, v.c_str());
  };
  const int c = rec.code;
  real("TCODE", static_cast<float>(k + 40));
  text("NAME$", rec.name);
  text("HLP$", "");
  real("SLOT", rec.slot);
  real("BURNTP", (c == 109 || c == 110) && rec.kind != 7 ? 1 : 0);
  real("ROTARY", rec.rotary ? 1 : 0);
  real("SIDBEV", rec.bevel ? 1 : 0);
  // Only codes 101 to 106 and 109 to 111 have a shape to describe; the rest end with the common
  // members.
  if (c == 107 || c == 108 || c < 101 || c > 111) return;
  int gen = 0;
  switch (c) {
    case 101: gen = 1; break;
    case 102: gen = 2; break;
    case 103: gen = rec.glue ? 7 : 3; break;
    case 104: gen = 15; break;
    case 105: gen = 5; break;
    case 106: gen = 4; break;
    case 109:
    case 110: gen = 13; break;
    case 111: gen = 1; break;
    default: break;
  }
  real("GENTP", static_cast<float>(gen));
  if (c == 103) real("GAPTP", 0);
  if (c == 105 || c == 106) real("GAPTP", 2);
  real("RULHT", rec.height);
  if (c == 103 || c == 105 || c == 106) {
    real("CUT", rec.cut);
    real("GAP", rec.gap);
    real("LAND", rec.land);
    real("LANEND", rec.landend);
  }
  // The side of the pattern is carried by the sign of its width.
  if (c == 109 || c == 110) real("WIDTH", rec.widthsign ? -rec.width : rec.width);
  else if (rec.bevel) real("WIDTH", rec.width);
  if (c == 109) {
    if (rec.kind == 6) {
      real("SRULE", rec.value1);
      real("SLEN", rec.value2);
    } else if (rec.kind == 7) {
      real("SPERF", rec.value1);
      real("CUTLEN", rec.value2);
    } else if (rec.kind == 8) {
      real("EPERF", rec.value1);
      real("CUTLEN", rec.value2);
      real("OFFSET", rec.offset);
    } else {
      real("ZIPPER", rec.value1);
      real("RUN", rec.run);
      real("BASE", rec.base);
      // Here LAND is the extra base of the closing tooth. The LAND written further up is for codes
      // 103, 105 and 106, so the two never meet.
      real("LAND", rec.land2);
      real("BLEND", rec.blend);
      real("OFFSET", rec.offset);
    }
  } else if (c == 110) {
    if (rec.kind == 5) {
      real("ZIGZAG", rec.value1);
      real("BLEND", rec.blend);
    } else if (rec.kind == 9) {
      real("SCALOP", rec.value1);
      real("BLEND", rec.blend);
    } else {
      real("WAVE", rec.value1);
      real("NICKW", rec.nickw);
    }
  }
}

// Written in the order of their table positions, because the attributes refer to special rules by
// that position. A gap in the numbering ends the loop.
void writeruletypes(reader& r) {
  for (int pos = 1; pos <= r.namesentered; ++pos) {
    const ruletype* found = nullptr;
    for (const ruletype& t : r.types)
      if (t.tableindex == pos) found = &t;
    if (found == nullptr) break;
    writeruletype(&r.table->doc, *found);
  }
  r.table->specialcount = r.namesentered;
}

struct context {
  reader r;
  std::vector<ruleuse> uses;
  std::vector<std::unique_ptr<section>> sections;
};

// Check mode: one pass, counting (and listing) the bad lines.
int checkfile(const char* file, void* handle, int* nos, int* codes, char* texts, int size, int max) {
  // A message left from before would read as this file's failure.
  clearmsg();
  auto c = std::make_unique<context>();
  reader& r = c->r;
  initreader(r, nullptr, true, &c->uses, &c->sections);
  // Set after initreader, which would otherwise take a table as a request for table mode and clear
  // it. Here the table only serves typeknown as a list of further types.
  r.table = static_cast<zimporttune*>(handle);
  r.mode = 1;
  r.badnos = nos;
  r.badcodes = codes;
  r.badtexts = texts;
  r.textsize = size;
  r.maxbad = max;
  // An unreadable file also returns 0, so the caller has to look at the message to tell it from
  // one without bad lines.
  if (!openfile(file, r)) return 0;
  readsections(r);
  return r.badcount;
}

}  // namespace

// Turns the vector 0.4 h, 0.38 h by the text's angle. At height 10 and angle 0 it gives 4 and 3.8.
void ddes3textoffset(float h, float a, float* m, float* o) {
  const float c = std::cos(a), s = std::sin(a);
  *m = 0.4f * h * c - 0.38f * h * s;
  *o = 0.38f * h * c + 0.4f * h * s;
}

// Appends to out and used without clearing them, so one text can be gathered over several lines.
// The limit of 255 counts the characters as written in the file: \41 yields a single A but costs
// 3. A backslash at the end of the line asks for another line.
bool ddes3decodetext(const std::string& line, std::string* out, bool* continues, int* used) {
  bool fits = true;
  *continues = false;
  auto put = [&](const std::string& piece, int cost) {
    if (*used + cost > 255) {
      *used = 255;
      fits = false;
      return;
    }
    *used += cost;
    *out += piece;
  };
  auto hex = [](char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  };
  const size_t n = line.size();
  for (size_t i = 0; i < n; ++i) {
    const char ch = line[i];
    if (ch == '{' && line.compare(i, 3, "{D}") == 0) {
      put(" DIA", 3);
      i += 2;
    } else if (ch == '\\') {
      if (i + 1 == n) {
        put("{nl}", 1);
        *continues = true;
      } else if (line[i + 1] == '{' || line[i + 1] == '\\') {
        put(std::string(1, line[i + 1]), 2);
        ++i;
      } else if (i + 2 < n && hex(line[i + 1]) >= 0 && hex(line[i + 2]) >= 0) {
        put(std::string(1, static_cast<char>(hex(line[i + 1]) * 16 + hex(line[i + 2]))), 3);
        i += 2;
      } else {
        put("\\", 1);
      }
    } else {
      put(std::string(1, ch), 1);
    }
  }
  return fits;
}

// The stable sort keeps bridges at the same position in their file order.
void ddes3sortbridges(zddes3bridge* bridges, int count) {
  std::stable_sort(bridges, bridges + count,
                   [](const zddes3bridge& a, const zddes3bridge& b) { return a.position < b.position; });
}

int iddes3checkfile_impl(const char* file, void* handle) {
  return checkfile(file, handle, nullptr, nullptr, nullptr, 0, 0);
}

bool iddes3badlines_impl(const char* file, void* handle, int* nos, int* codes, char* texts, int size, int max) {
  checkfile(file, handle, nos, codes, texts, size, max);
  return true;
}

// The first pass runs without a table and learns the sections and the uses of rule types; the
// second starts again behind the header and fills the table. The line number and scale come from
// the header, so they are carried over the reset.
bool iddes3gettable_impl(const char* file, void* handle) {
  zimporttune* table = static_cast<zimporttune*>(handle);
  clearmsg();
  auto c = std::make_unique<context>();
  reader& r = c->r;
  initreader(r, nullptr, true, &c->uses, &c->sections);
  if (!openfile(file, r)) return false;
  const long position = std::ftell(r.file);
  const int lineno = r.lineno;
  const float scale = r.scale;
  readsections(r);
  // Roles must be settled between the passes, since the layer codes of the second depend on them.
  if (msgok() && !resolvesections(r)) setmsg("DDSCER");
  if (!msgok() || table == nullptr) return false;
  if (std::fseek(r.file, position, SEEK_SET) != 0) {
    setmsg("UIFEOF");
    return false;
  }
  initreader(r, table, false, &c->uses, &c->sections);
  r.lineno = lineno;
  r.scale = scale;
  readsections(r);
  const int n = std::clamp(table->entrycount, 0, kTuneEntries);
  // Done last: while rules are still being read, the mark tells assignlayercode that the place is
  // taken.
  for (int i = 0; i < n; ++i)
    if (std::strcmp(table->rules[i].layer, "??") == 0) copytext(table->rules[i].layer, kTuneNameSize, "0");
  writeruletypes(r);
  return msgok();
}

// Resets the import mode first, so an option chosen earlier is lost and has to be set again
// afterwards. Only the first section is read, and on failure the outputs keep their old values.
bool iddes3getattrs_impl(const char* file, int* layout, int* side, int* orient, int* grain) {
  ddes3mode = 2;
  clearmsg();
  auto c = std::make_unique<context>();
  reader& r = c->r;
  initreader(r, nullptr, true, &c->uses, &c->sections);
  if (!openfile(file, r)) return false;
  if (!readsection(r, true)) return false;
  if (layout != nullptr) *layout = r.layout;
  if (side != nullptr) *side = r.side;
  if (orient != nullptr) *orient = r.orient;
  if (grain != nullptr) *grain = r.grain;
  return true;
}

// Copies side, orientation, grain and layout into options 0 to 3. The values start at -1, and one
// that the file does not settle leaves its option as it was.
int iddes3fiximportflags_impl(const char* file, void* handle) {
  zimporttune* table = static_cast<zimporttune*>(handle);
  int v[4] = {-1, -1, -1, -1};
  iddes3getattrs_impl(file, &v[3], &v[0], &v[1], &v[2]);
  if (table == nullptr) return 0;
  for (int i = 0; i < 3; ++i)
    if (v[i] >= 0) {
      table->optints[i] = v[i];
      table->optreals[i] = v[i];
    }
  table->optioncount = 4;
  if (v[3] >= 0) {
    table->optints[3] = v[3];
    table->optreals[3] = v[3];
  }
  return 4;
}

void iddes3setimportopt_impl(int option) { ddes3mode = option == 0 ? 0 : option == 1 ? 1 : 2; }
