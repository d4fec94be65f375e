/*
 * Converts rule type definitions between blank-separated texts and the numbered TPn entries of a
 * document's TYPES record. idefnewltype_impl stores the words as members, igetruledata_impl writes
 * them out again in the same word order, and entrymatches compares a text with a stored entry, so
 * a change to a word position or member has to be made in all three. Kinds below 0 are recognised
 * by which member is present, not by GENTP. Parse failures travel through the shared message code,
 * which the helpers clear between words.
 */
#include "core/style/ruledefs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/model/itemextent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/rangesel.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"
#include "core/style/ruletypes.h"
#include "core/style/typevars.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"
#include "platform/base/cnum.h"
#include "platform/base/codepage.h"

namespace {

// Longest word parsevalueword accepts; a longer one gives "UITBUF".
constexpr int kMaxWord = 4095;
// Values count as equal when they differ by less than this, and shorter lengths or gaps are
// ignored in patterns.
constexpr float kTol = 0.005f;

// Appends a member's value as the texts carry it.
void appendvalue(std::string* text, float value) {
  // Together with the blank in the format this can leave several blanks in a row, which valueword
  // skips. 1.5 added to an empty text gives two blanks and "1.5000".
  if (!text->empty()) *text += ' ';
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " %7.4f", static_cast<double>(value));
  *text += buffer;
}

void appendthree(std::string* text, float a, float b, float c) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, " %f %f %f", static_cast<double>(a), static_cast<double>(b),
                static_cast<double>(c));
  *text += buffer;
}

// Reads the words of a text one after another, keeping the first failure
// aside so that every member is still written.
class zwords {
 public:
  // Only a reference is kept, so the string must outlive the reader; a temporary must not be
  // passed.
  explicit zwords(const std::string& text) : text_(text) {}
  // Word n as a value; a failing word counts 0 and its code is kept unless
  // optional (then the failure is dropped).
  float at(int n, bool optional = false, bool* present = nullptr) {
    const std::string word = valueword(text_, n);
    if (present != nullptr) *present = !word.empty();
    const float v = parsevalueword(word);
    // A code already pending before the call would be taken for a failure of this word, so the
    // message has to be clear when reading starts. It is cleared again here so that one bad word
    // does not spoil the next.
    if (!msgok()) {
      if (!optional && firsterror_[0] == '\0') std::memcpy(firsterror_, gwork->messagecode, 6);
      clearmsg();
      return 0.0f;
    }
    return v;
  }
  const char* firsterror() const { return firsterror_; }

 private:
  const std::string& text_;
  char firsterror_[7] = {};
};

struct zselector {
  const char* member;
  int kind;
};
// The search takes the first member found, so the order decides if an entry has several. Kind -11
// has no selector: it is recognised by a WNAME$ that is not empty, after this table has found
// nothing, because kind -13 stores WNAME$ too.
constexpr zselector kSelectors[] = {{"ZIPPER", -1}, {"WAVE", -2},   {"ZIGZAG", -3}, {"SRULE", -4},
                                    {"SPERF", -5},  {"EPERF", -6},  {"SCALOP", -7}, {"SIDBEV", -8},
                                    {"VNOTCH", -9}, {"HNOTCH", -10}, {"TEARTP", -12}, {"EDGEBD", -13},
                                    {"RECOMP", -14}};

// The text B members of a group.
std::vector<const char*> groupmembers(int k) {
  // The order is the word order of text B. Kinds -12 and -13 get an empty list here because their
  // COLOR is written and compared separately.
  switch (k) {
    case -1: return {"BLEND", "LAND", "RUN", "BASE", "OFFSET", "RUN2", "WIDTH2"};
    case -2: return {"NICKW", "PCUT"};
    case -3: return {"BLEND", "NICKW"};
    case -4: return {"SLEN"};
    case -5: return {"CUTLEN"};
    case -6: return {"CUTLEN", "OFFSET"};
    case -7: return {"BLEND"};
    case -9: case -10: case -14: return {"VANGLE", "VSIDE"};
    default: return {};
  }
}

const char* selectorof(int k) {
  for (const zselector& s : kSelectors)
    if (s.kind == k) return s.member;
  return nullptr;
}

bool near(float a, float b) { return std::fabs(a - b) < kTol; }

// Every line and Bezier of the document's own sections.
void collectrules(zitemtree* node, std::vector<const zitem*>* out) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr && (node->item->type == ITEM_LINE || node->item->type == ITEM_BEZIER))
      out->push_back(node->item);
    return;
  }
  // Included designs are not entered, so a code used only inside one does not count as used in
  // this document.
  if (node->kind == TREE_INCLUDE) return;
  collectrules(node->left, out);
  collectrules(node->right, out);
}

bool definerecord(zdoc_tag* doc, int i) {
  char sub[16];
  std::snprintf(sub, sizeof sub, "TP%d.", i);
  if (!definetypessubrecord(doc, sub)) return false;
  char tcode[40];
  std::snprintf(tcode, sizeof tcode, "TYPES.TP%d.TCODE", i);
  definevarbyname(doc, tcode);
  // idefnewltype_impl starts parsing words after this call, and zwords would take a code left over
  // from here for a bad first word.
  clearmsg();
  return true;
}

// The multi-segment pattern of entry i from the design named wname.
void segmentsfromdesign(zdoc_tag* doc, const ztypeentry& e, const std::string& wname) {
  zitem* items = loadtempdesign(wname.c_str(), kTempAllItems);
  clearmsg();
  if (items == nullptr) return;
  zsize_tag all;
  itemlistextent(items, &all);
  // The width is measured before anything is removed, so items that are dropped below still count
  // towards MPERF.
  const float w = all.xmax - all.xmin;
  float landl = 0.0f;
  e.setreal("LANDL", 0.0f);
  zitem** link = &items;
  while (*link != nullptr) {
    zitem* item = *link;
    const int code = item->type >= ITEM_LINE ? ashdr(item)->typecode : 0;
    const bool rule = code == 1 || code == 2 || code == 4 || code == 8 || code == 223 || code == 224;
    if (rule) {
      link = &item->next;
      continue;
    }
    zsize_tag ext;
    itemextent(doc, item, 1, &ext);
    const float left = ext.xmin - all.xmin;
    // The removed items mark where the land starts: the rightmost left edge strictly inside the
    // width wins. With a design from x 10 to 30 and a removed item starting at 24, left is 14, so
    // LANDL becomes 14.
    if (left > landl + kTol && left < w - kTol) landl = left;
    *link = item->next;
    item->next = nullptr;
    ideleteitem_impl(&item);
  }
  float ymin = 1e30f;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    zsize_tag ext;
    itemextent(doc, i, 1, &ext);
    ymin = std::fmin(ymin, ext.ymin);
  }
  // The pattern now starts at x 0, the left edge of the whole design, while y is taken from the
  // kept rules alone. The null test matters because ymin is still 1e30 when nothing was kept.
  if (items != nullptr) translateitems(items, -all.xmin, -ymin);
  deleteshortitems(&items, nullptr, kTol);
  for (zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag s{}, t{};
    itemendpts(i, &s, &t);
    // The segment loop relies on each rule running from left to right, with s as its left end.
    if (s.x > t.x) reverseitem(i);
  }
  auto key = [](const zitem* i) {
    zcoord_tag m{};
    igetmidpt_impl(i, &m);
    return m.x;
  };
  std::vector<zitem*> order;
  for (zitem* i = items; i != nullptr; i = i->next) order.push_back(i);
  // Sorts the pointers by the x of the midpoints; rules with equal midpoints keep their order. The
  // list itself is not relinked and still owns the items until it is deleted at the end.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t k = 0; k + 1 < order.size(); ++k) {
      if (key(order[k + 1]) < key(order[k])) {
        std::swap(order[k], order[k + 1]);
        swapped = true;
      }
    }
  }
  float p = 0.0f;
  int n = 0;
  auto segment = [&](float length, int type) {
    ++n;
    char member[16];
    std::snprintf(member, sizeof member, "LEN%d", n);
    e.setreal(member, length);
    std::snprintf(member, sizeof member, "TYP%d", n);
    e.setreal(member, static_cast<float>(type));
  };
  for (zitem* i : order) {
    zcoord_tag s{}, t{};
    itemendpts(i, &s, &t);
    // A gap before the rule becomes a segment of type 0. Rules of code 2 from 0 to 2 and of code 1
    // from 3 to 5 give LEN1 2 TYP1 2, LEN2 1 TYP2 0, LEN3 2 TYP3 1. A rule that ends at or before
    // p adds nothing.
    if (s.x > p + kTol) segment(s.x - p, 0);
    if (t.x > p + kTol) {
      segment(t.x - s.x, ashdr(i)->typecode);
      p = t.x;
    }
  }
  e.setreal("MPERF", w);
  if (landl > kTol) e.setreal("LANDL", landl);
  idelitemlist_impl(&items);
}

// Compares members in turn with the words from number first on. A member the entry lacks is a
// mismatch, but a missing or unreadable word counts as 0 and so matches a stored 0.
bool membersmatch(const ztypeentry& e, const char* const* members, int count, const std::string& text, int first) {
  for (int i = 0; i < count; ++i) {
    float v = 0.0f;
    if (!e.real(members[i], &v)) return false;
    const std::string word = valueword(text, first + i);
    const float want = parsevalueword(word);
    clearmsg();
    if (!near(v, want)) return false;
  }
  return true;
}

// Checks the common values, then the label, then the members of the kind, and leaves at the first
// difference. Name and help text are not compared, so a definition under another name can still
// match.
bool entrymatches(zdoc_tag* doc, int i, const zruletexts& def) {
  const ztypeentry e(doc, "TP", i);
  float rulht = 0, rcost = 0, rotary = 0;
  std::string label;
  if (!e.real("RULHT", &rulht) || !e.real("RCOST", &rcost) || !e.real("ROTARY", &rotary) ||
      !e.text("LABEL$", &label))
    return false;
  auto word = [&def](int n) {
    const float v = parsevalueword(valueword(def.common, n));
    clearmsg();
    return v;
  };
  float nomspa = 0, actspa = 0, cyldia = 0;
  // Word 4 tells whether the three spacing members exist. An entry that has them all needs 1 there
  // and equal words 5 to 7; otherwise the word must be 0 and the rest is ignored.
  if (e.real("NOMSPA", &nomspa) && e.real("ACTSPA", &actspa) && e.real("CYLDIA", &cyldia)) {
    if (!near(word(1), rulht) || !near(word(2), rcost) || !near(word(3), rotary) || !near(word(4), 1.0f) ||
        !near(word(5), nomspa) || !near(word(6), actspa) || !near(word(7), cyldia))
      return false;
  } else if (!near(word(1), rulht) || !near(word(2), rcost) || !near(word(3), rotary) || !near(word(4), 0.0f)) {
    return false;
  }
  // The given label only has to be the beginning of the stored one: "AB" matches a stored "ABC",
  // and an empty label matches any.
  if (label.compare(0, def.label.size(), def.label) != 0 || label.size() < def.label.size()) return false;
  const int k = def.kind;
  if (k >= 0) {
    static const char* const kB[] = {"BURNTP", "SLOT"};
    static const char* const kA[] = {"CUT", "GAP", "LAND", "GAPTP", "LANEND"};
    float gentp = 0;
    if (!e.real("GENTP", &gentp) || static_cast<int>(std::trunc(gentp)) != k) return false;
    return membersmatch(e, kB, 2, def.textb, 1) && membersmatch(e, kA, 5, def.texta, 1);
  }
  static const char* const kCommon[] = {"BURNTP", "WIDTH", "SLOT"};
  // Word 1 of text A belongs to the selector, so the common members are compared from word 2.
  if (!membersmatch(e, kCommon, 3, def.texta, 2)) return false;
  if (k == -8) return true;
  std::string wname;
  if (k == -11) return e.text("WNAME$", &wname) && qb::equalsicase(wname, def.wname);
  const char* selector = selectorof(k);
  if (selector == nullptr || !membersmatch(e, &selector, 1, def.texta, 1)) return false;
  if (k == -12 || k == -13) {
    static const char* const kColour[] = {"COLOR"};
    if (!membersmatch(e, kColour, 1, def.textb, 1)) return false;
    return k == -12 || (e.text("WNAME$", &wname) && qb::equalsicase(wname, def.wname));
  }
  const std::vector<const char*> members = groupmembers(k);
  // RUN2, WIDTH2 (zipper), PCUT (wave) and NICKW (zigzag) are not compared.
  const int compared = k == -1 ? 2 : k == -2 ? 1 : k == -3 ? 1 : static_cast<int>(members.size());
  for (int n = 0; n < compared && n < 2; ++n) {
    float v = 0.0f;
    const bool has = e.real(members[static_cast<size_t>(n)], &v);
    const bool vside = std::strcmp(members[static_cast<size_t>(n)], "VSIDE") == 0;
    // VSIDE may be absent and then counts as 0; any other missing member is a mismatch.
    if (!has && !vside) return false;
    const float want = parsevalueword(valueword(def.textb, n + 1));
    clearmsg();
    if (!near(has ? v : 0.0f, want)) return false;
  }
  return true;
}

bool protectedname(zdoc_tag* doc, const std::string& name) {
  if (doc->protectedtypes == nullptr || name.empty()) return false;
  // Names are compared by their first 199 characters, with case. The list separates its entries by
  // two backslashes in a row; a single one is part of a name.
  const std::string wanted = name.substr(0, 199);
  const char* p = doc->protectedtypes;
  for (;;) {
    const char* sep = std::strstr(p, "\\\\");
    const std::string entry(p, sep != nullptr ? static_cast<size_t>(sep - p) : std::strlen(p));
    if (entry.substr(0, 199) == wanted) return true;
    if (sep == nullptr) return false;
    p = sep + 2;
  }
}

}  // namespace

std::string valueword(const std::string& text, int n) {
  // Words count from 1 and only blanks separate them, in runs of any length. For " 1.5  2" word 2
  // is "2" and word 3 is empty, which parsevalueword reports as missing.
  size_t pos = 0;
  for (int i = 1;; ++i) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    const size_t start = pos;
    while (pos < text.size() && text[pos] != ' ') ++pos;
    if (i == n || start >= text.size()) return text.substr(start, pos - start);
  }
}

// Reads a decimal number, a fraction, or a whole part with a signed fraction. A failure returns 0
// and sets the message code: "UIDMIS" for an empty word, "UITBUF" for one too long, "UIDINV" for
// the rest. Success does not clear an older code, so callers that test msgok must start with a
// clear message.
float parsevalueword(const std::string& word) {
  if (word.empty()) {
    setmsg("UIDMIS");
    return 0.0f;
  }
  if (word.size() > static_cast<size_t>(kMaxWord)) {
    setmsg("UITBUF");
    return 0.0f;
  }
  for (const char c : word) {
    if (static_cast<unsigned char>(c) > 127) {
      setmsg("UIDINV");
      return 0.0f;
    }
  }
  auto real = [](const std::string& s, double* out) {
    if (s.empty()) return false;
    return qb::parsedouble(s, *out);
  };
  const size_t slash = word.find('/');
  if (slash == std::string::npos) {
    double v = 0.0;
    if (!real(word, &v)) {
      setmsg("UIDINV");
      return 0.0f;
    }
    return static_cast<float>(v);
  }
  // A sign after the first character separates the whole part.
  size_t sign = std::string::npos;
  // Starting at 1 leaves a leading sign to the number itself. "-3/4" has no separate whole part
  // and gives -0.75; "1+3/4" gives 1.75; "-1-1/2" splits at the second minus and gives -1 - 0.5 =
  // -1.5.
  for (size_t i = 1; i < slash; ++i) {
    if (word[i] == '+' || word[i] == '-') {
      sign = i;
      break;
    }
  }
  double whole = 0.0, numerator = 0.0, denominator = 0.0;
  const std::string numtext =
      sign == std::string::npos ? word.substr(0, slash) : word.substr(sign + 1, slash - sign - 1);
  if ((sign != std::string::npos && !real(word.substr(0, sign), &whole)) || !real(numtext, &numerator) ||
      !real(word.substr(slash + 1), &denominator)) {
    setmsg("UIDINV");
    return 0.0f;
  }
  // The denominator must be a positive number: "3/-4" is refused as "3/0" is.
  if (!(denominator > 1e-5)) {
    setmsg("UIDINV");
    return 0.0f;
  }
  const double fraction = numerator / denominator;
  if (sign == std::string::npos) return static_cast<float>(fraction);
  return static_cast<float>(word[sign] == '+' ? whole + fraction : whole - fraction);
}

// A negative code searches by name, on the first 131 characters; otherwise the name is ignored and
// the rounded TCODE decides. The first hit wins, and entry is 0 when there is none.
bool findtypeentry(zdoc_tag* doc, const char* name, int* entry, int code) {
  *entry = 0;
  const int n = typescount(doc);
  const std::string wanted = name != nullptr ? std::string(name).substr(0, 131) : std::string();
  for (int i = 1; i <= n; ++i) {
    const ztypeentry e(doc, "TP", i);
    if (code < 0) {
      std::string text;
      if (!e.text("NAME$", &text)) continue;
      if (text.substr(0, 131) != wanted) continue;
    } else {
      int16_t tcode = 0;
      if (!e.rounded("TCODE", &tcode) || tcode != code) continue;
    }
    *entry = i;
    return true;
  }
  return false;
}

// out is input as well: a name in it is looked up first and overrides entry, which serves only
// when the name is empty or unknown. The result tells whether the name was found, not whether data
// was read, so a call by number fills out and still returns false.
bool igetruledata_impl(zdoc_tag* doc, zview_tag*, int entry, zruletexts* out) {
  zruletexts result;
  bool byname = false;
  if (!out->name.empty()) {
    int found = 0;
    if (findtypeentry(doc, out->name.c_str(), &found, -1)) {
      entry = found;
      byname = true;
    }
  }
  if (doc == nullptr || entry < 1 || entry > typescount(doc)) {
    *out = zruletexts{};
    clearmsg();
    return false;
  }
  const ztypeentry e(doc, "TP", entry);
  e.text("NAME$", &result.name);
  e.text("HLP$", &result.help);
  for (const char* m : {"RULHT", "RCOST", "ROTARY"}) appendvalue(&result.common, e.realor0(m));
  // This flag lets a reader tell absent spacing members from stored zeros; idefnewltype_impl
  // stores the three only when it is set.
  appendvalue(&result.common, e.has("NOMSPA") ? 1.0f : 0.0f);
  for (const char* m : {"NOMSPA", "ACTSPA", "CYLDIA"}) appendvalue(&result.common, e.realor0(m));
  e.text("LABEL$", &result.label);
  result.kind = static_cast<int>(std::trunc(e.realor0("GENTP")));
  int k = 0;
  for (const zselector& s : kSelectors) {
    if (e.has(s.member)) {
      k = s.kind;
      break;
    }
  }
  std::string wname;
  if (k == 0 && e.text("WNAME$", &wname) && !wname.empty()) k = -11;
  const float burn = e.realor0("BURNTP"), width = e.realor0("WIDTH"), slot = e.realor0("SLOT");
  if (k < 0) {
    result.kind = k;
    if (k == -11) {
      appendvalue(&result.texta, e.realor0("LAND"));
    } else if (k == -12 || k == -13) {
      // These kinds write a plain 0 as word 1 in place of the selector's value, which keeps
      // BURNTP, WIDTH and SLOT at words 2 to 4.
      result.texta.assign(1, '0');
    } else {
      appendvalue(&result.texta, e.realor0(selectorof(k)));
    }
    appendthree(&result.texta, burn, width, slot);
    for (const char* m : groupmembers(k)) appendvalue(&result.textb, e.realor0(m));
    if (k == -12 || k == -13) {
      char text[32];
      std::snprintf(text, sizeof text, " %d", static_cast<int>(e.realor0("COLOR")));
      result.textb += text;
    }
    if (k == -13) e.text("WNAME$", &result.wname);
  } else if (e.has("TACKBR")) {
    // Here text A is not a list of values but the rule code, 40 plus the entry number, so entry 3
    // gives "43".
    result.texta = std::to_string(40 + entry);
  } else if (result.kind >= 0) {
    if (result.kind != 19 && e.has("CUT"))
      for (const char* m : {"CUT", "GAP", "LAND", "GAPTP", "LANEND", "LAND2"}) appendvalue(&result.texta, e.realor0(m));
    for (const char* m : {"BURNTP", "SLOT"}) appendvalue(&result.textb, e.realor0(m));
  }
  clearmsg();
  *out = result;
  return byname;
}

// Replaces the entry found by name (lookup below 0) or by code, or appends a new one, and returns
// 40 plus its number. 0 means that nothing could be defined.
int idefnewltype_impl(zdoc_tag* doc, const zruletexts& def, int lookup) {
  if (doc == nullptr) return 0;
  freeruletypes(doc);
  if (!varexists(doc, "TYPES.")) deftypesrecord(doc);
  // Tested again because creating the record may have failed.
  if (!varexists(doc, "TYPES.")) return 0;
  int n = typescount(doc);
  int entry = 0;
  if (findtypeentry(doc, def.name.c_str(), &entry, lookup < 0 ? -1 : lookup)) {
    char record[32];
    std::snprintf(record, sizeof record, "TYPES.TP%d.", entry);
    // The whole old record goes first. A selector left from the former kind would otherwise still
    // decide the kind in igetruledata_impl. The entry number is kept, so the code stays the same
    // for rules already drawn with it.
    deletevarbyname(doc, record);
  } else {
    entry = ++n;
    setrealvarbyname(doc, "TYPES.NTYPE", static_cast<float>(n));
  }
  if (!definerecord(doc, entry)) return 0;
  const ztypeentry e(doc, "TP", entry);
  e.setreal("TCODE", static_cast<float>(40 + entry));
  e.settext("NAME$", def.name.c_str());
  e.settext("HLP$", def.help.c_str());
  const int k = def.kind;
  // For kinds below 0 this value stands only when text A is empty; otherwise the switch below
  // works out the final one.
  e.setreal("GENTP", static_cast<float>(k == -8 ? 1 : k == -9 ? 2 : k == -10 ? 1 : k));
  char firsterror[7] = {};
  auto keep = [&firsterror](const char* code) {
    if (firsterror[0] == '\0' && code[0] != '\0') std::memcpy(firsterror, code, 6);
  };
  if (!def.common.empty()) {
    zwords w(def.common);
    e.setreal("RULHT", w.at(1));
    e.setreal("RCOST", w.at(2));
    e.setreal("ROTARY", w.at(3));
    // Without the flag the three members stay absent instead of being stored as 0, which is what
    // entrymatches and the flag in igetruledata_impl go by.
    if (std::fabs(w.at(4)) > kTol) {
      e.setreal("NOMSPA", w.at(5));
      e.setreal("ACTSPA", w.at(6));
      e.setreal("CYLDIA", w.at(7));
    }
    keep(w.firsterror());
  }
  e.settext("LABEL$", def.label.c_str());
  if (k >= 0) {
    if (!def.texta.empty()) {
      zwords a(def.texta);
      static const char* const kA[] = {"CUT", "GAP", "LAND", "GAPTP", "LANEND"};
      for (int i = 0; i < 5; ++i) e.setreal(kA[i], a.at(i + 1));
      // Word 6 may be missing: it then reads as 0 without an error, and LAND2 is not stored.
      const float land2 = a.at(6, true);
      if (land2 > 0.0f) e.setreal("LAND2", land2);
      keep(a.firsterror());
    }
    if (!def.textb.empty()) {
      zwords b(def.textb);
      e.setreal("BURNTP", b.at(1));
      e.setreal("SLOT", b.at(2));
      keep(b.firsterror());
    }
  } else if (!def.texta.empty()) {
    zwords a(def.texta);
    zwords b(def.textb);
    e.setreal("BURNTP", a.at(2));
    e.setreal("WIDTH", a.at(3));
    e.setreal("SLOT", a.at(4, true));
    int gentp = 13;
    switch (k) {
      case -1: {
        e.setreal("ZIPPER", a.at(1));
        static const char* const kB[] = {"BLEND", "LAND", "RUN", "BASE", "OFFSET"};
        for (int i = 0; i < 5; ++i) e.setreal(kB[i], b.at(i + 1));
        bool has6 = false, has7 = false;
        const float run2 = b.at(6, true, &has6), width2 = b.at(7, true, &has7);
        // The second run and width are stored only as a pair, when both words are there; one alone
        // is dropped.
        if (has6 && has7) {
          e.setreal("RUN2", run2);
          e.setreal("WIDTH2", width2);
        }
        break;
      }
      case -2:
        e.setreal("WAVE", a.at(1));
        e.setreal("NICKW", b.at(1));
        e.setreal("PCUT", b.at(2, true));
        break;
      case -3:
        e.setreal("ZIGZAG", a.at(1));
        e.setreal("BLEND", b.at(1));
        e.setreal("NICKW", b.at(2, true));
        break;
      case -4:
        e.setreal("SRULE", a.at(1));
        e.setreal("SLEN", b.at(1));
        break;
      case -5:
        e.setreal("SPERF", a.at(1));
        e.setreal("CUTLEN", b.at(1));
        break;
      case -6:
        e.setreal("EPERF", a.at(1));
        e.setreal("CUTLEN", b.at(1));
        e.setreal("OFFSET", b.at(2));
        break;
      case -7:
        e.setreal("SCALOP", a.at(1));
        e.setreal("BLEND", b.at(1));
        break;
      case -8:
        e.setreal("SIDBEV", a.at(1));
        gentp = 1;
        break;
      case -9:
      case -14: {
        e.setreal(k == -9 ? "VNOTCH" : "RECOMP", a.at(1));
        e.setreal("VANGLE", b.at(1));
        const float vside = b.at(2, true);
        e.setreal("VSIDE", vside);
        // The side value picks the type: a VSIDE of 0.25 gives 8, while 0 or a missing word gives
        // 2.
        gentp = vside > 0.0f ? 8 : 2;
        break;
      }
      case -10:
        e.setreal("HNOTCH", a.at(1));
        e.setreal("VANGLE", b.at(1));
        // Unlike for kinds -9 and -14, the side value is required here; a missing word is stored
        // as 0 and reported.
        e.setreal("VSIDE", b.at(2));
        gentp = 1;
        break;
      case -11:
        e.setreal("LAND", a.at(1));
        e.settext("WNAME$", def.wname.c_str());
        // This clears the message code, which loses no parse failure because a and b hold theirs
        // until keep is called below.
        if (!def.wname.empty()) segmentsfromdesign(doc, e, def.wname);
        gentp = 3;
        break;
      case -12:
        e.setreal("TEARTP", a.at(1));
        e.setreal("COLOR", b.at(1));
        gentp = 260;
        break;
      case -13:
        e.setreal("EDGEBD", a.at(1));
        e.setreal("COLOR", b.at(1));
        e.setreal("EDGEBD", 0.0f);
        e.settext("WNAME$", def.wname.c_str());
        gentp = 1;
        break;
      default:
        break;
    }
    e.setreal("GENTP", static_cast<float>(gentp));
    keep(a.firsterror());
    keep(b.firsterror());
  }
  // The first failure in the order common, text A, text B is reported. The entry is stored all the
  // same, with 0 for the failing words, and its code is returned, so callers have to check the
  // message as well as the result.
  if (firsterror[0] != '\0') setmsg(firsterror);
  return 40 + entry;
}

// The imports define the special rules their drawings name through the same
// path as the front end, replacing an entry of the same name; a definition
// that cannot be stored at all leaves a message code rather than a code 0
// the caller would take for a rule type.
int defruletype(zdoc_tag* doc, const char* name, const char* help, int gentype, const char* def1,
                const char* def2, const char* def3, const char* label, const char* font, int flag) {
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return 0;
  }
  zruletexts def;
  def.name = name != nullptr ? name : "";
  def.help = help != nullptr ? help : "";
  def.kind = gentype;
  def.texta = def1 != nullptr ? def1 : "";
  def.textb = def2 != nullptr ? def2 : "";
  def.common = def3 != nullptr ? def3 : "";
  def.label = label != nullptr ? label : "";
  def.wname = font != nullptr ? font : "";
  const int code = idefnewltype_impl(doc, def, flag);
  // A more exact code set on the way is left in place.
  if (code == 0 && msgok()) setmsg("UIVSET");
  return code;
}

bool ifindtcode_impl(zdoc_tag* doc, const char* name, int* code) {
  *code = 0;
  const int n = typescount(doc);
  for (int i = 1; i <= n; ++i) {
    std::string text;
    // The whole name is compared here, with case, while findtypeentry stops at 131 characters. A
    // null name is treated as an empty one, and the code comes from the entry's position, not from
    // TCODE.
    if (ztypeentry(doc, "TP", i).text("NAME$", &text) && text == (name != nullptr ? name : "")) {
      *code = 40 + i;
      return true;
    }
  }
  return false;
}

// Goes by the stored TCODE with its fraction cut off; the first entry with that code gives the
// name. An unknown code leaves the name empty.
void ifindltypename_impl(zdoc_tag* doc, zview_tag*, int code, std::string* name) {
  name->clear();
  const int n = typescount(doc);
  for (int i = 1; i <= n; ++i) {
    const ztypeentry e(doc, "TP", i);
    float tcode = 0.0f;
    if (!e.real("TCODE", &tcode) || static_cast<int>(std::trunc(tcode)) != code) continue;
    e.text("NAME$", name);
    return;
  }
}

// Gives the lowest special code that no line or Bezier of the document uses and that does not
// belong to a protected type. An unprotected entry may already have that code. When all are taken
// the result is one past the last, so callers must check the range.
int firstfreespecialcode(zdoc_tag* doc) {
  if (doc == nullptr) return kFirstSpecialCode;
  bool used[kLastSpecialCode + 1] = {};
  std::vector<const zitem*> rules;
  collectrules(doc->rootsection, &rules);
  for (const zitem* r : rules) {
    const int code = static_cast<const zitemhdr*>(r)->typecode;
    if (isspecialcode(code)) used[code] = true;
  }
  for (int c = kFirstSpecialCode; c <= kLastSpecialCode; ++c) {
    if (used[c]) continue;
    bool skip = false;
    // The walk ends at the first number without a TCODE, so it relies on entries being numbered
    // without holes.
    for (int i = 1;; ++i) {
      const ztypeentry e(doc, "TP", i);
      float tcode = 0.0f;
      if (!e.real("TCODE", &tcode)) break;
      if (static_cast<int>(std::trunc(tcode)) != c) continue;
      std::string name;
      if (e.text("NAME$", &name) && !name.empty() && protectedname(doc, name)) skip = true;
      break;
    }
    if (!skip) return c;
  }
  return kLastSpecialCode + 1;
}

// Decides which code a definition would get, without storing anything. The order matters: a fresh
// request bypasses all reuse, then an entry with equal values is preferred, then one that passes
// iisallruleselected_impl, and last the next new code.
int igettcodetobe_impl(zdoc_tag* doc, const zselitemref* selection, bool fresh, int entry, const zruletexts& def) {
  if (doc == nullptr || !varexists(doc, "TYPES.NTYPE")) return kFirstSpecialCode;
  const int n = typescount(doc);
  if (fresh) return firstfreespecialcode(doc);
  for (int i = 1; i <= n; ++i) {
    if (!entrymatches(doc, i, def)) continue;
    int16_t tcode = 0;
    ztypeentry(doc, "TP", i).rounded("TCODE", &tcode);
    return tcode;
  }
  clearmsg();
  // With an entry given only that one is considered for reuse; the others are tried, lowest number
  // first, only when there is a selection and no entry.
  if (entry > 0) {
    int16_t tcode = 0;
    if (ztypeentry(doc, "TP", entry).rounded("TCODE", &tcode) && iisallruleselected_impl(&doc->workenv, tcode, selection))
      return tcode;
  } else if (selection != nullptr) {
    for (int i = 1; i <= n; ++i) {
      int16_t tcode = 0;
      if (ztypeentry(doc, "TP", i).rounded("TCODE", &tcode) && iisallruleselected_impl(&doc->workenv, tcode, selection))
        return tcode;
    }
  }
  clearmsg();
  // This is the code idefnewltype_impl gives to an appended entry: with 3 types, 3 + 41 = 44,
  // which equals 40 + 4.
  return n + 41;
}

void isetprotectedtypenames_impl(zdoc_tag* doc, const char* names) {
  if (doc == nullptr) return;
  // The document owns its copy of the list, allocated with malloc to suit this free. The old list
  // is gone before names is read, so names must not point into it.
  std::free(doc->protectedtypes);
  doc->protectedtypes = nullptr;
  // A null list means no name is protected; protectedname tests for it, and it also remains when
  // the allocation fails.
  if (names == nullptr || names[0] == '\0') return;
  const size_t n = std::strlen(names);
  doc->protectedtypes = static_cast<char*>(std::malloc(n + 1));
  if (doc->protectedtypes != nullptr) std::memcpy(doc->protectedtypes, names, n + 1);
}
