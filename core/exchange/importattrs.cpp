// The foreign attributes of an import: their records from the design's
// attribute variables, matching against the tuning entries, and the rule
// types and pointages the matches give the lines of the attribute sections.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "core/exchange/importtuning.h"
#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "platform/base/codepage.h"

namespace {

// Turns the attribute texts an import left in the design's variables into records, finds for each
// record the first tuning entry that accepts it, and gives the lines and Bezier curves of the
// attribute sections that entry's rule type and pointage. iapplyimporttune1_impl runs the steps in
// order: load the list, match it, walk the section tree. A section's class code links the tree to
// the records. Matching also copies special rule types into the design and renumbers their entries
// in the tuning, and the walk relies on those numbers.
const char* const kNoColour = "'' -1.0 '' '' '' '' -1.0 -1.0 -1.0 -1.0";

// Where the attributes stand in a record's text, counted in bytes. An attribute ends where the
// next one starts and the last runs to the end of the text: for DDES3. they are columns 1 to 10,
// 11 to 20, 21 to 40, and 41 onwards.
struct columns {
  const char* prefix;
  int starts[4];  // 1-based first columns; 0 none
};

const columns kColumns[] = {
    {"EPSF.", {1, 41, 0, 0}},  {"DXF.", {1, 34, 67, 0}},  {"ODA.", {1, 34, 67, 0}},
    {"DDES.", {1, 11, 0, 0}},  {"HPGL.", {1, 5, 0, 0}},   {"CFF2.", {1, 11, 21, 0}},
    {"ELC.", {1, 11, 21, 0}},  {"DDES3.", {1, 11, 21, 41}},
};

// Control characters are cut at the end but not at the front. The cast keeps bytes of 128 and up,
// negative in a signed char, from passing as control characters.
std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && (s[b - 1] == ' ' || static_cast<unsigned char>(s[b - 1]) < 32)) --b;
  return s.substr(a, b - a);
}

void put(char* field, const std::string& text) {
  const size_t n = qb::wholechars(text.data(), text.size(), kImpAttrSize - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// Reads a variable such as DXF.NATTR. A missing, negative or non-finite count gives 0 and the
// message is cleared, so a design without records is no error.
int recordcount(zdoc_tag* doc, const char* prefix) {
  char name[64];
  std::snprintf(name, sizeof name, "%sNATTR", prefix);
  float n = 0.0f;
  if (getrealvarbyname(doc, name, &n) != 1 || !std::isfinite(n) || n < 0.0f) {
    clearmsg();
    return 0;
  }
  // Beyond this nothing the importer writes can number a section.
  return n > 9998.0f ? 9998 : static_cast<int>(n);
}

// Record 3 of DXF. is the variable DXF.L3$. One that cannot be read gives an empty text, and its
// record keeps its place in the numbering.
std::string vartext(zdoc_tag* doc, const char* prefix, int i) {
  char name[64];
  std::snprintf(name, sizeof name, "%sL%d$", prefix, i);
  char buf[kVarTextSize + 1] = {};
  if (gettextvarbyname(doc, name, buf, kVarTextSize) != 1) {
    clearmsg();
    return std::string();
  }
  return buf;
}

// Whether a pattern accepts a short number or equal text.
bool acceptsplain(const char* pattern, const char* attr) {
  if (std::strcmp(pattern, "*") == 0) return true;
  if (qb::equalsicase(pattern, attr)) return true;
  // Number ranges apply to attributes of one to four digits; others can match only through the
  // star or as equal text.
  const size_t len = std::strlen(attr);
  if (len < 1 || len > 4) return false;
  for (size_t k = 0; k < len; ++k)
    if (!std::isdigit(static_cast<unsigned char>(attr[k]))) return false;
  const long v = std::atol(attr);
  // False for an empty stretch or a character that is no digit, with out left unset. The value
  // stops growing at 100000000, so a long row of digits cannot overflow a 32-bit long.
  auto bound = [](const char* from, const char* to, long* out) {
    if (from == to) return false;
    long value = 0;
    for (const char* p = from; p < to; ++p) {
      if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
      if (value < 100000000L) value = value * 10 + (*p - '0');
    }
    *out = value;
    return true;
  };
  long lo = 0, hi = 0;
  const char* end = pattern + std::strlen(pattern);
  const char* dots = std::strstr(pattern, "..");
  // One number is the range of that number alone: "7" takes "007".
  if (dots == nullptr) return bound(pattern, end, &lo) && v == lo;
  // Either end may be open: "3..7" takes 5, "3.." takes 3 and up, "..7" takes up to 7. An end that
  // holds text but no number, as in "a..7", rejects the attribute.
  const bool haslo = bound(pattern, dots, &lo);
  if (!haslo && dots != pattern) return false;
  const bool hashi = bound(dots + 2, end, &hi);
  if (!hashi && dots + 2 != end) return false;
  if (haslo && v < lo) return false;
  if (hashi && v > hi) return false;
  return true;
}

// Widths match within 0.005, so "0.25" takes 0.254 but not 0.256. The pattern -1 takes any width
// above 0.005, and other negative patterns look at the colour instead: the record must carry
// exactly the text of kNoColour.
bool acceptspdfwidth(const char* pattern, const zimpattr& r) {
  if (std::strcmp(pattern, "*") == 0) return true;
  const double e = std::strtod(pattern, nullptr), v = std::strtod(r.attrs[1], nullptr);
  if (!std::isfinite(e) || !std::isfinite(v)) return false;
  if (e < 0.0) {
    if (std::fabs(e + 1.0) < 0.005) return v > 0.005;
    return std::strcmp(r.attrs[2], kNoColour) == 0;
  }
  return std::fabs(v - e) < 0.005;
}

// All of the first nattr patterns must accept, four at most. For PDF the second is a width and the
// third a colour, which is compared in the reduced form of pdfcolourkey.
bool entryaccepts(const zimptunerule& e, const zimpattr& r, int nattr, bool pdf) {
  for (int a = 0; a < nattr && a < 4; ++a) {
    const char* p = e.patterns[a];
    bool ok;
    if (pdf && a == 1) ok = acceptspdfwidth(p, r);
    else if (pdf && a == 2) ok = std::strcmp(p, "*") == 0 || qb::equalsicase(p, pdfcolourkey(r.attrs[2]));
    else ok = acceptsplain(p, r.attrs[a]);
    if (!ok) return false;
  }
  return true;
}

// The attribute section of a class code and the record it names (1-based).
int attributerecord(int classcode, bool wide) {
  // Class code 905, or 2005 in the wide numbering, names record 5. 0 means the section is no
  // attribute section.
  if (wide) return classcode >= 2001 && classcode <= 11998 ? classcode - 2000 : 0;
  return classcode >= 901 && classcode <= 999 ? classcode - 900 : 0;
}

// Walks the section tree and hands the record and entry of the nearest attribute section down to
// the items below it. The documents in seen have been entered already, so one placed several times
// is rewritten once, under the first placement met, and placements that lead back to each other
// end.
struct applier {
  const zimporttune* tune;
  const zimpattrlist* list;
  bool wide;
  bool pdf;
  bool textoption;
  std::set<zdoc_tag*> seen;

  void rewrite(zitem* item, const zimpattr* record, const zimptunerule* entry, bool textmode) {
    int16_t* rule = &ashdr(item)->typecode;
    int16_t* pointage = item->type == ITEM_LINE ? &asline(item)->pointage
                                               : &static_cast<zbezieritem*>(static_cast<zitemhdr*>(item))->pointage;
    if (entry != nullptr) {
      // Here -1 means leave the item's value alone. Special types are numbered from 41: matching
      // has set ruletype to the number t of the copied type, whose TCODE is t + 40.
      if (entry->ruletype != -1) *rule = static_cast<int16_t>(entry->ruletype + (entry->special != 0 ? 40 : 0));
      if (entry->pointage != -1) *pointage = entry->pointage;
      return;
    }
    // No entry applies: the rule type depends on the text option and on whether the record has a
    // colour, and the pointage becomes 0.
    if (textmode && textoption) {
      *rule = 0;
    } else {
      const bool nocolour = record != nullptr && std::strcmp(record->attrs[2], kNoColour) == 0;
      *rule = nocolour ? 31 : 14;
    }
    *pointage = 0;
  }

  void walk(zitemtree* node, const zimpattr* record, const zimptunerule* entry, bool inattr, bool textmode) {
    if (node == nullptr) return;
    foreachsectionentry(node, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF) {
        zitem* item = n->item;
        if (inattr && item != nullptr && (item->type == ITEM_LINE || item->type == ITEM_BEZIER))
          rewrite(item, record, entry, textmode);
        return;
      }
      zsechead* h = n->header;
      if (h == nullptr) return;
      if (h->placement != nullptr) {
        zdoc_tag* d = h->placement->document;
        if (d != nullptr && seen.insert(d).second) walk(d->rootsection, record, entry, inattr, textmode);
        return;
      }
      const int i = attributerecord(h->classcode, wide);
      // An ordinary section passes on what it was given, so its lines still belong to the
      // attribute section around it.
      if (i == 0) {
        walk(n, record, entry, inattr, textmode);
        return;
      }
      // An attribute section whose name starts with IMAG is left unchanged, with everything below
      // it.
      if (std::strncmp(h->name, "IMAG", 4) == 0) return;
      const zimpattr* r = list != nullptr && i <= list->count ? &list->records[i - 1] : nullptr;
      const zimptunerule* e = nullptr;
      if (r != nullptr && r->matched >= 0 && r->matched < tune->entrycount) e = &tune->rules[r->matched];
      bool text = false;
      if (pdf && std::strncmp(h->name, "TXT", 3) == 0) {
        // A PDF text section ignores its matched entry, so its lines get the fallback rule type in
        // rewrite.
        e = nullptr;
        text = true;
      }
      // A record the list does not hold leaves its lines as they are.
      if (r == nullptr) {
        // Clearing inattr protects the lines directly below; an attribute section further down can
        // still set it again.
        walk(n, record, entry, false, false);
        return;
      }
      walk(n, r, e, true, text);
    });
  }
};

}  // namespace

// Frees the records but not the list itself. The reset pointer makes a second call harmless.
void freeimpattrs(zimpattrlist* list) {
  if (list == nullptr) return;
  delete[] list->records;
  list->records = nullptr;
  list->count = 0;
}

// The texts are matched like any others: the pattern "*" or "any" accepts the first and third
// attribute.
void setdefaultimportattr(zimpattr* record, int kind) {
  std::memset(record, 0, sizeof *record);
  put(record->attrs[0], "any");
  put(record->attrs[1], kind == 1 ? "[DIM]" : "[TEXT]");
  put(record->attrs[2], "any");
  record->matched = -1;
  record->assigned = -1;
}

// Counts the stored records alone, without the two default records loadimportattrs adds for DXF
// and ODA.
int iGetNumImportRec_impl(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  const char* prefix = iGetImportRecVar_impl(doc->fileformat);
  if (prefix[0] == '\0') return 0;
  return recordcount(doc, prefix);
}

// Whatever the list held is freed first, so its records pointer must be null or come from an
// earlier load.
void loadimportattrs(zdoc_tag* doc, const char* prefix, zimpattrlist* list) {
  if (list == nullptr) return;
  freeimpattrs(list);
  if (doc == nullptr || prefix == nullptr) return;
  const int n = recordcount(doc, prefix);
  // Two slots more than the count, for the default records at the end. The brackets zero the
  // records, so attributes that are not filled read as empty texts.
  list->records = new zimpattr[static_cast<size_t>(n) + 2]();
  for (int k = 0; k < n + 2; ++k) {
    list->records[k].matched = -1;
    list->records[k].assigned = -1;
  }
  list->count = n;
  if (std::strcmp(prefix, "PDF.") == 0) {
    for (int i = 1; i <= n; ++i) {
      const std::string text = vartext(doc, prefix, i);
      splitimportattr(13, text, &list->records[i - 1]);
    }
    return;
  }
  const columns* cols = nullptr;
  for (const columns& c : kColumns)
    if (std::strcmp(c.prefix, prefix) == 0) cols = &c;
  for (int i = 1; i <= n; ++i) {
    const std::string text = vartext(doc, prefix, i);
    zimpattr& r = list->records[i - 1];
    // A prefix without a column table puts the whole text into the first attribute.
    if (cols == nullptr) {
      put(r.attrs[0], trimmed(text));
      continue;
    }
    for (int a = 0; a < 4 && cols->starts[a] > 0; ++a) {
      const size_t from = static_cast<size_t>(cols->starts[a] - 1);
      // Testing a == 3 first keeps the look at the next start inside the four columns.
      const bool last = a == 3 || cols->starts[a + 1] == 0;
      if (from >= text.size()) continue;
      const size_t len = last ? std::string::npos : static_cast<size_t>(cols->starts[a + 1] - cols->starts[a]);
      put(r.attrs[a], trimmed(text.substr(from, len)));
    }
  }
  // The default records follow the stored ones: with 5 stored, [DIM] becomes record 6 and [TEXT]
  // record 7, the numbers the walk takes from the class codes.
  if (std::strcmp(prefix, "DXF.") == 0 || std::strcmp(prefix, "ODA.") == 0) {
    setdefaultimportattr(&list->records[n], 1);
    setdefaultimportattr(&list->records[n + 1], 2);
    list->count = n + 2;
  }
}

// Reduces a colour text to four names and four shares. A named colour keeps its name and tint, so
// a name Red with tint 50 gives "Red '' '' '' 50.0 0.0 0.0 0.0"; with the name '' the four inks
// and their shares are used. One decimal makes 50 and 50.0 the same key.
std::string pdfcolourkey(const char* text) {
  char name[301] = {}, tint[301] = {}, inks[4][301] = {};
  float shares[4] = {};
  std::sscanf(text != nullptr ? text : "", "%300s %300s %300s %300s %300s %300s %f %f %f %f", name, tint, inks[0],
              inks[1], inks[2], inks[3], &shares[0], &shares[1], &shares[2], &shares[3]);
  char buf[1600];
  if (std::strcmp(name, "''") != 0) {
    std::snprintf(buf, sizeof buf, "%s '' '' '' %.1f 0.0 0.0 0.0", name, std::strtod(tint, nullptr));
  } else {
    std::snprintf(buf, sizeof buf, "%s %s %s %s %.1f %.1f %.1f %.1f", inks[0], inks[1], inks[2], inks[3],
                  static_cast<double>(shares[0]), static_cast<double>(shares[1]), static_cast<double>(shares[2]),
                  static_cast<double>(shares[3]));
  }
  return buf;
}

// The first entry that accepts wins, so the order of the tuning entries matters. The entry may be
// changed here: copied and ntypes must carry over from record to record of one import.
bool imatchoneimportattr_impl(zdoc_tag* doc, zimporttune* tune, int entries, int nattr, char* copied, int* ntypes,
                              zimpattr* record) {
  if (tune == nullptr || record == nullptr) return false;
  if (entries > tune->entrycount) entries = tune->entrycount;
  // copied has kTuneEntries places, so no entry beyond that may be tried.
  if (entries > kTuneEntries) entries = kTuneEntries;
  const bool pdf = std::strcmp(tune->format, "PDF") == 0;
  for (int i = 0; i < entries; ++i) {
    zimptunerule& e = tune->rules[i];
    if (!entryaccepts(e, *record, nattr, pdf)) continue;
    record->matched = i;
    if (e.special == 0) {
      record->assigned = -1;
      return true;
    }
    // The first use of a special entry copies its rule type into the design. With ruletype 2 and
    // no types so far, TYPES.TP3. becomes TYPES.TP1., ruletype becomes 1 and TCODE 41. The source
    // name must be built before ruletype is overwritten, and copied[i] stops a second renumbering.
    if (copied != nullptr && ntypes != nullptr && copied[i] == 0 && doc != nullptr) {
      copied[i] = 1;
      const int t = ++*ntypes;
      char from[40], to[40];
      std::snprintf(from, sizeof from, "TYPES.TP%d.", e.ruletype + 1);
      std::snprintf(to, sizeof to, "TYPES.TP%d.", t);
      icopyirecvar2doc_impl(&tune->doc, doc, from, to);
      clearmsg();
      e.ruletype = static_cast<int16_t>(t);
      std::snprintf(to, sizeof to, "TYPES.TP%d.TCODE", t);
      setrealvarbyname(doc, to, static_cast<float>(t + 40));
      clearmsg();
    }
    record->assigned = ntypes != nullptr ? *ntypes : -1;
    return true;
  }
  record->matched = -1;
  return false;
}

// Starts the design's types afresh: NTYPE is 0 at first and ends as the number of special types
// copied. Without a tuning or a list it stays 0.
void matchallimportattrs(zdoc_tag* doc, zimporttune* tune, zimpattrlist* list) {
  if (doc == nullptr) return;
  definevarbyname(doc, "TYPES.");
  setrealvarbyname(doc, "TYPES.NTYPE", 0.0f);
  clearmsg();
  char copied[kTuneEntries] = {};
  int ntypes = 0;
  if (tune != nullptr && list != nullptr)
    for (int k = 0; k < list->count; ++k)
      imatchoneimportattr_impl(doc, tune, tune->entrycount, tune->attrcount, copied, &ntypes, &list->records[k]);
  setrealvarbyname(doc, "TYPES.NTYPE", static_cast<float>(ntypes));
  clearmsg();
}

int iapplyimporttune1_impl(zdoc_tag* doc, int format, const char* prefix, zimporttune* tune, zimpattrlist* list) {
  if (doc == nullptr || tune == nullptr || list == nullptr) return 0;
  const bool pdf = format == 13;
  applier a;
  a.tune = tune;
  a.list = list;
  a.pdf = pdf;
  a.wide = format == 13 || format == 4 || format == 14;
  a.textoption = pdf && tune->optioncount >= 5 && tune->optints[4] != 0 && tune->optints[5] == 0;
  loadimportattrs(doc, prefix, list);
  matchallimportattrs(doc, tune, list);
  // The design counts as seen before the walk, so a placement that leads back to it is not
  // entered.
  a.seen.insert(doc);
  a.walk(doc->rootsection, nullptr, nullptr, false, false);
  float n = 0.0f;
  if (doc->docchainnext != nullptr && getrealvarbyname(doc, "TYPES.NTYPE", &n) == 1) {
    const int count = static_cast<int>(n);
    // The chained documents get the same types under the same numbers, so a rule type code of 41
    // names the same type in each of them.
    for (zdoc_tag* d = doc->docchainnext; d != nullptr; d = d->docchainnext) {
      definevarbyname(d, "TYPES.");
      for (int t = 1; t <= count; ++t) {
        char name[40];
        std::snprintf(name, sizeof name, "TYPES.TP%d.", t);
        icopyirecvar2doc_impl(doc, d, name, name);
      }
      setrealvarbyname(d, "TYPES.NTYPE", static_cast<float>(count));
      clearmsg();
    }
  }
  clearmsg();
  return 0;
}
