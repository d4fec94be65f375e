/*
 * Merges the colours, fonts and rule types of one document into another and rebuilds the tables
 * derived from the TYPES variables. Callers collect the arriving items, then mergearrivals takes
 * colours, fonts and rule types in that order, each stage running only while no message code is
 * set. Fonts and rule types are matched against the destination's entries, missing ones are added,
 * and the arriving items are given the destination's codes. The variables are changed first and
 * the tables in memory released and rebuilt after them. Names are then made unique and the views
 * redrawn.
 */
#include "core/style/typetables.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/style/doccolours.h"
#include "core/style/fonts.h"
#include "core/style/ruleappend.h"
#include "core/style/ruletypes.h"
#include "core/style/typevars.h"
#include "korvid/echo.h"

namespace {

// Marks a map slot without a replacement; an item whose code leads here keeps that code.
constexpr int16_t kKeep = 32767;
// Sizes match when they differ by less than this: 0.004 apart is the same type, 0.006 apart is
// another.
constexpr float kTol = 0.005f;

std::string entryname(zdoc_tag* doc, int i) {
  std::string name;
  ztypeentry(doc, "TP", i).text("NAME$", &name);
  return name;
}

bool entryexists(zdoc_tag* doc, int i) {
  char record[32];
  std::snprintf(record, sizeof record, "TYPES.TP%d.", i);
  return varexists(doc, record);
}

// These items hold a font number in typecode, where an ITEM_LINE holds a rule type code, so each
// merge must filter by item type before it touches that field.
bool isfontitem(const zitem* i) {
  return i->type == ITEM_TEXT || (i->type >= ITEM_DIM1 && i->type <= ITEM_DIM4);
}

// The values of a rule type entry that decide whether two are the same.
struct ztypekeys {
  int16_t generic = 0;
  int16_t code = 0;
  std::string name;
  float cut = 0, land = 0, gap = 0, width = 0;
  // Only one-sided and sheet-width types are told apart by their width; the
  // others keep whatever "WIDTH" means to them when copied.
  bool widthkey = false;
};

ztypekeys readtypekeys(zdoc_tag* doc, int i) {
  const ztypeentry e(doc, "TP", i);
  ztypekeys k;
  e.rounded("GENTP", &k.generic);
  e.rounded("TCODE", &k.code);
  e.text("NAME$", &k.name);
  k.widthkey = k.generic == 1 || k.generic == 12 || k.generic == 13 || k.generic >= 90;
  if (k.widthkey) {
    e.real("WIDTH", &k.width);
  } else {
    // A rule without a land is still a rule; without its cut or gap its
    // pattern is unknown, so neither is taken for comparison.
    const bool cut = e.real("CUT", &k.cut);
    e.real("LAND", &k.land);
    const bool gap = cut && e.real("GAP", &k.gap);
    // Half a pattern counts as none: a cut of 2 without a gap is compared as 0 and 0, while the
    // land stays as read.
    if (!gap) k.cut = k.gap = 0;
  }
  clearmsg();
  return k;
}

// Names must be equal exactly. Generic types 1 and 13 then compare the width with its sign, so 2
// and -2 are different types; generic type 5 compares the land besides cut and gap.
bool sametype(const ztypekeys& a, const ztypekeys& b) {
  if (a.generic != b.generic || a.name != b.name) return false;
  if (a.generic == 1 || a.generic == 13) return std::fabs(a.width - b.width) < kTol;
  if (std::fabs(a.cut - b.cut) >= kTol || std::fabs(a.gap - b.gap) >= kTol) return false;
  return a.generic != 5 || std::fabs(a.land - b.land) < kTol;
}

// The views of a document are drawn again by the view layer when shown.
void redrawviews(zdoc_tag* doc) {
  const int state = getguirunning();
  if (state != 0 && state != 3) return;
  zenviron env{};
  env.document = doc;
  redrawdocviews(&env, 0);
}

// The old rule type table is freed before the new one is loaded. The getfont call serves to
// rebuild the font table, not to fetch a font.
void reloadtables(zdoc_tag* doc) {
  freeruletypes(doc);
  loadruletypes(doc);
  getfont(doc, kRebuildFontNumber);
}

// Fonts: map source numbers to destination numbers, adding the fonts that
// arriving texts and dimensions use.
void mergefonts(zdoc_tag* source, zdoc_tag* dest, const zarrivals& arrivals) {
  releasefonttable(dest);
  getfont(dest, kRebuildFontNumber);
  auto highest = [dest](int* count) {
    // Starting at 40 makes 41 the first number given out when no font has a higher one.
    int m = 40;
    *count = 0;
    for (const zdocfont* e = dest->fonttable; e != nullptr; e = e->next) {
      ++*count;
      if (e->number > m) m = e->number;
    }
    return m;
  };
  int count = 0;
  int m = highest(&count);
  // Packing the numbers makes room below 80: five fonts of which the highest is 90 become 41 to
  // 45, and the next font added gets 46. The highest number and the count must then be read again.
  if (m > 78) {
    renumberfonts(dest);
    m = highest(&count);
  }
  std::vector<int16_t> map(273, kKeep);
  releasefonttable(source);
  getfont(source, kRebuildFontNumber);
  std::vector<zdocfont> added;
  for (const zdocfont* s = source->fonttable; s != nullptr; s = s->next) {
    // The map has 273 slots, so a higher number ends the scan before it can index past them. Fonts
    // after it in the list are not mapped either.
    if (s->number > 271) break;
    if (s->number < 1) continue;
    const zdocfont* same = nullptr;
    for (const zdocfont* d = dest->fonttable; d != nullptr; d = d->next)
      if (std::strcmp(d->name, s->name) == 0 && std::strcmp(d->face, s->face) == 0) same = d;
    // Fonts planned for adding are searched too, so two source fonts of equal name and face share
    // one new number. The pointer into the vector is used before the next push_back, which could
    // move the elements.
    for (const zdocfont& a : added)
      if (same == nullptr && std::strcmp(a.name, s->name) == 0 && std::strcmp(a.face, s->face) == 0) same = &a;
    if (same != nullptr) {
      map[static_cast<size_t>(s->number)] = same->number;
      continue;
    }
    bool used = false;
    for (const zitem* i : arrivals.items)
      if (isfontitem(i) && static_cast<const zitemhdr*>(i)->typecode == s->number) used = true;
    if (!used) {
      map[static_cast<size_t>(s->number)] = kFirstFontNumber;
      continue;
    }
    zdocfont entry = *s;
    entry.number = static_cast<int16_t>(++m);
    // The copy must not share the source's loaded font or its list link, so it starts as a font
    // not yet tried.
    entry.font = nullptr;
    entry.loadstate = FONT_NOTTRIED;
    entry.next = nullptr;
    added.push_back(entry);
    map[static_cast<size_t>(s->number)] = entry.number;
  }
  // New entries follow the existing ones: with a count of 3 the first goes to entry 4. Writing
  // stops at the first message code.
  for (size_t k = 0; k < added.size() && msgok(); ++k)
    writefontentry(dest, count + 1 + static_cast<int>(k), &added[k]);
  clearmsg();
  if (!added.empty()) {
    releasefonttable(dest);
    getfont(dest, kRebuildFontNumber);
  }
  for (zitem* i : arrivals.items) {
    if (!isfontitem(i)) continue;
    int16_t& code = ashdr(i)->typecode;
    // The added 1000 marks a code as mapped and lifts it out of the tested range 1 to 79, so an
    // item met twice is not mapped again. Font 42 mapped to 45 becomes 1045 here and 45 in the
    // next pass.
    if (code >= 1 && code <= 79 && map[static_cast<size_t>(code)] != kKeep) code = static_cast<int16_t>(map[static_cast<size_t>(code)] + 1000);
  }
  for (zitem* i : arrivals.items) {
    if (!isfontitem(i)) continue;
    int16_t& code = ashdr(i)->typecode;
    if (code >= 1000) code = static_cast<int16_t>(code - 1000);
  }
}

void mergecolours(zdoc_tag* source, zdoc_tag* dest, const zarrivals& arrivals) {
  std::vector<zcolourentry> entries;
  // The destination's colours come first in the list and the source's are appended from start, so
  // start divides the two.
  const int start = readcolourentries(dest, 0, &entries);
  const int end = readcolourentries(source, start, &entries);
  entries.resize(static_cast<size_t>(end));
  std::vector<int16_t> map;
  mergecolourentries(dest, &entries, start, &arrivals, &map);
  const int n = static_cast<int>(map.size());
  for (int16_t* code : arrivals.sectioncodes) {
    // Sections hold a colour's index plus 1001. Code 1003 reads slot 2; if that slot holds 5 the
    // code becomes 3006, out of reach of a second mapping, and the next loop brings it to 1006.
    const int i = *code - 1001;
    if (i >= 0 && i < n && map[static_cast<size_t>(i)] >= 0) *code = static_cast<int16_t>(map[static_cast<size_t>(i)] + 3001);
  }
  for (int16_t* code : arrivals.sectioncodes)
    if (*code >= 3001 && *code < 3001 + static_cast<int>(entries.size())) *code = static_cast<int16_t>(*code - 2000);
  clearmsg();
}

// With all, every type dest lacks is copied, used by the arrivals or not.
// Only flip mode 2 turns the arriving widths. NEGate would turn them for a
// merge without a source design, and such a merge brings nothing in, so a
// merge from a design keeps that design's sides whatever the command says.
void mergetypes(zdoc_tag* source, zdoc_tag* dest, int flip, const zarrivals& arrivals, bool all) {
  const bool negate = flip == 2;
  int n = 0;
  int c = 40;
  // Entry numbers must run on from 1, because this scan and the source's both end at the first
  // missing record. Afterwards n is the last entry and c the highest code, at least 40.
  for (int i = 1; entryexists(dest, i); ++i) {
    n = i;
    const ztypekeys k = readtypekeys(dest, i);
    if (k.code > c) c = k.code;
  }
  std::vector<ztypekeys> existing;
  for (int i = 1; i <= n; ++i) existing.push_back(readtypekeys(dest, i));
  struct zcopy {
    int from;
    int code;
    bool widthkey;
    float width;
  };
  std::vector<zcopy> copies;
  std::vector<int16_t> map(100, kKeep);
  int sourcecount = 0;
  for (int i = 1; entryexists(source, i); ++i) {
    ++sourcecount;
    ztypekeys k = readtypekeys(source, i);
    // Kept because k.code takes the new code before the map slot of the old one is filled.
    const int16_t sourcecode = k.code;
    // Turned before the comparison, so a source width of 3 looks for -3 in the destination and is
    // copied as -3 when none is found.
    if (negate && (k.generic == 1 || k.generic == 13)) k.width = -k.width;
    const bool mapped = k.code >= 0 && k.code <= 99;
    int found = -1;
    for (const ztypekeys& d : existing) {
      if (sametype(d, k)) {
        found = d.code;
        break;
      }
    }
    if (found >= 0) {
      if (mapped) map[static_cast<size_t>(k.code)] = static_cast<int16_t>(found);
      continue;
    }
    bool used = false;
    for (const zitem* item : arrivals.items)
      if (item->type == ITEM_LINE && ashdr(const_cast<zitem*>(item))->typecode == k.code) used = true;
    if (!used && !all) continue;
    // Codes of 100 and above are built-in rule types of other meaning.
    if (c + 1 > 99) {
      // Up to here the types have only been read and planned, so stopping leaves the destination's
      // type entries as they were. With 57 as the highest code, 42 more fit, 58 to 99.
      setmsg("UITFUL");
      return;
    }
    ++c;
    copies.push_back(zcopy{i, c, k.widthkey, k.width});
    k.code = static_cast<int16_t>(c);
    // The planned copy joins the comparison list, so a later source entry equal to it is mapped to
    // the same code instead of being copied again.
    existing.push_back(k);
    if (mapped) map[static_cast<size_t>(sourcecode)] = static_cast<int16_t>(c);
  }
  for (const zcopy& copy : copies) {
    ++n;
    char from[32], to[32];
    std::snprintf(from, sizeof from, "TYPES.TP%d.", copy.from);
    std::snprintf(to, sizeof to, "TP%d.", n);
    definetypessubrecord(dest, to);
    std::snprintf(to, sizeof to, "TYPES.TP%d.", n);
    icopyirecvar2doc_impl(source, dest, from, to);
    const ztypeentry e(dest, "TP", n);
    // Set after the record copy so that the destination's code replaces the source's, and likewise
    // the width, which may have been turned.
    e.setreal("TCODE", static_cast<float>(copy.code));
    if (copy.widthkey) e.setreal("WIDTH", copy.width);
  }
  clearmsg();
  if (sourcecount > 0) {
    for (zitem* item : arrivals.items) {
      if (item->type != ITEM_LINE) continue;
      int16_t& code = ashdr(item)->typecode;
      // The map has slots for 0 to 99 only, so this lookup depends on isspecialcode accepting no
      // other codes.
      if (isspecialcode(code) && map[static_cast<size_t>(code)] != kKeep) code = map[static_cast<size_t>(code)];
    }
    setrealvarbyname(dest, "TYPES.NTYPE", static_cast<float>(n));
  }
}

void mergearrivals(zdoc_tag* source, zdoc_tag* dest, int flip, const zarrivals& arrivals, bool all = false) {
  if (!msgok() || dest == nullptr || source == nullptr) return;
  if (!varexists(dest, "TYPES.")) deftypesrecord(dest);
  mergecolours(source, dest, arrivals);
  if (msgok()) mergefonts(source, dest, arrivals);
  if (msgok()) mergetypes(source, dest, flip, arrivals, all);
  // A failed merge ends before the reload, renaming and redraw, and its message code stays for the
  // caller.
  if (!msgok()) return;
  reloadtables(dest);
  clearmsg();
  uniqueruletypenames(dest);
  redrawviews(dest);
}

// The section tree's leaves, for renumbering a document's own items.
void collectleaves(zitemtree* node, std::vector<zitem*>* out) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr) out->push_back(node->item);
    return;
  }
  // Items under an include belong to the document placed there, whose fonts have their own
  // numbers.
  if (node->kind == TREE_INCLUDE) return;
  collectleaves(node->left, out);
  collectleaves(node->right, out);
}

}  // namespace

void refreshtypetables(zdoc_tag* doc) {
  if (!msgok() || doc == nullptr) return;
  reloadtables(doc);
  clearmsg();
  uniqueruletypenames(doc);
  redrawviews(doc);
}

// The comparison is exact, and an entry without a name reads as empty, so an empty name counts as
// used when such an entry exists.
bool ruletypenameused(zdoc_tag* doc, const char* name) {
  const int n = typescount(doc);
  for (int i = 1; i <= n; ++i)
    if (entryname(doc, i) == name) return true;
  return false;
}

void uniqueruletypenames(zdoc_tag* doc) {
  if (doc == nullptr) return;
  const int n = typescount(doc);
  for (int a = n; a >= 1; --a) {
    const std::string name = entryname(doc, a);
    if (name.empty()) continue;
    // Three entries named A end as "Copy2 of A", "Copy1 of A" and A: entry 3 keeps the name, entry
    // 2 takes count 1, and entry 1 finds that count used and takes 2.
    int counter = 1;
    // The nearest earlier repeat takes the first count.
    for (int b = a - 1; b >= 1; --b) {
      // Names are read from the document each time, so entries renamed in an earlier round no
      // longer match.
      if (entryname(doc, b) != name) continue;
      std::string fresh;
      for (;; ++counter) {
        char text[64];
        std::snprintf(text, sizeof text, "Copy%d of ", counter);
        fresh = text + name;
        if (!ruletypenameused(doc, fresh.c_str())) break;
      }
      ztypeentry(doc, "TP", b).settext("NAME$", fresh.c_str());
    }
  }
  clearmsg();
}

void flipruletypesides(zdoc_tag* doc) {
  if (!msgok() || doc == nullptr) return;
  float count = 0.0f;
  if (getrealvarbyname(doc, "TYPES.NTYPE", &count) != 1) return;
  const int n = trunctotypes(count);
  bool changed = false;
  for (int i = 1; i <= n; ++i) {
    const ztypeentry e(doc, "TP", i);
    int16_t generic = 0;
    if (!e.rounded("GENTP", &generic)) continue;
    if (generic != 13 && !e.has("SIDBEV") && !e.has("HNOTCH")) continue;
    float width = 0.0f;
    if (!e.real("WIDTH", &width)) continue;
    const std::string path = e.path("WIDTH");
    // The old width must be saved before it is overwritten, or undo would have only the turned
    // value.
    saveundovarbytext(doc, path.c_str(), static_cast<int>(path.size()));
    clearmsg();
    setrealvarbyname(doc, path.c_str(), -width);
    changed = true;
  }
  if (changed) refreshtypetables(doc);
}

void mergeruletypes(zdoc_tag* source, int flip, const zenviron* dest) {
  if (!msgok() || dest == nullptr) return;
  zarrivals arrivals;
  collectarrivals(dest->node, &arrivals);
  mergearrivals(source, dest->document, flip, arrivals);
}

void appendruletypes(zdoc_tag* doc, zdoc_tag* source) {
  if (!msgok() || doc == nullptr || source == nullptr) return;
  // The merge reads source entries from number 1 on, so without that entry it would add nothing;
  // the caller gets a message instead.
  if (!entryexists(source, 1)) {
    setmsg("UIVUND");
    return;
  }
  // No item arrives: the document's own items keep their codes.
  mergearrivals(source, doc, 0, zarrivals{}, true);
}

void mergepastedtypes(zdoc_tag* source, zdoc_tag* dest, int flip, zitem** list) {
  if (!msgok() || source == dest || list == nullptr || *list == nullptr) return;
  zarrivals arrivals;
  collectarrivals(*list, &arrivals);
  mergearrivals(source, dest, flip, arrivals);
}

void mergetypesfromfile(const char* file, const zenviron* dest) {
  if (!msgok() || dest == nullptr) return;
  zdoc_tag* source = readwsvarrecords(file);
  if (source == nullptr) return;
  mergeruletypes(source, 0, dest);
  char code[6];
  // The code is carried over the release of the source, so that the caller sees the merge's result
  // whatever freedoc does to it. The document read from the file is owned here and ends with this
  // call.
  std::memcpy(code, gwork->messagecode, sizeof code);
  freedoc(source);
  delete source;
  std::memcpy(gwork->messagecode, code, sizeof code);
}

void renumberfonts(zdoc_tag* doc) {
  if (doc == nullptr) return;
  releasefonttable(doc);
  getfont(doc, kRebuildFontNumber);
  // One slot for each non-negative int16 value, so any such font number can be an index without a
  // range check.
  std::vector<int16_t> map(32768, kKeep);
  int index = 0;
  for (zdocfont* e = doc->fonttable; e != nullptr; e = e->next, ++index) {
    const int16_t number = static_cast<int16_t>(kFirstFontNumber + index);
    if (e->number >= 0) map[static_cast<size_t>(e->number)] = number;
    // Fonts 45 and 60 become 41 and 42. The entry is found by its place in the table, so the table
    // is rebuilt beforehand to agree with the variables.
    ztypeentry(doc, "F", index + 1).setreal("TCODE", static_cast<float>(number));
  }
  std::vector<zitem*> items;
  collectleaves(doc->rootsection, &items);
  for (zitem* i : items) {
    if (!isfontitem(i)) continue;
    int16_t& code = ashdr(i)->typecode;
    if (code >= 0 && map[static_cast<size_t>(code)] != kKeep) code = map[static_cast<size_t>(code)];
  }
  // The table still holds the old numbers; rebuilding it takes up those just written to the
  // entries.
  releasefonttable(doc);
  getfont(doc, kRebuildFontNumber);
  clearmsg();
}
