// The listing functions that let a macro walk, entry by entry, the rule
// types, rubber types, hatch patterns and stripping components a design
// uses: counts and figures, names, and reference texts for legends.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/func/builtins.h"
#include "core/func/listings.h"
#include "core/func/valuestack.h"
#include "core/lang/linetypelegend.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/layout.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/model/propdefaults.h"
#include "core/style/hatchsection.h"
#include "korvid/context.h"

// Bounds both lists. The limit also matches the stripping codes, which run from 701 to 799. Once a
// list is full, further new entries are passed over without a message.
constexpr int kMaxListEntries = 99;

// Allocated with calloc and released with free, so no member may need a constructor or destructor.
// Entries at and beyond count may hold leftovers of a rejected candidate.
struct zhatchlist {
  zdoc_tag* doc;
  int count;
  zhatchprops props[kMaxListEntries];  // the settings each pattern's section carries
};

// codes and counts run in parallel: counts[k] belongs to codes[k]. Codes are distinct and stand in
// the order in which the search first met them.
struct zstripcomplist {
  zdoc_tag* doc;
  int count;
  int16_t codes[kMaxListEntries];
  int16_t counts[kMaxListEntries];
};

namespace {

constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};

// Cuts towards zero instead of rounding: 2.9 gives 2 and -0.5 gives 0.
int intat(int k) { return static_cast<int>(std::trunc(realat(k))); }

bool sameword(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
      return false;
  // The loop ends at the shorter text, so equality needs both to be at their NUL here: "AB" and
  // "ABC" differ.
  return *a == *b;
}

bool near(float a, float b) { return std::fabs(a - b) <= 0.005f; }

void pushstring(const char* text) { pushtext(text, static_cast<int>(std::strlen(text))); }

}  // namespace

bool hatchanglesequal(float a, float b) {
  // A negative angle gets one full turn before the comparison, so -90 becomes 270 and matches 270.
  if (a < 0.0f) a += 360.0f;
  if (b < 0.0f) b += 360.0f;
  return std::fabs(a - b) < 0.001f;
}

namespace {

bool sametext(const char* a, size_t na, const char* b, size_t nb) {
  // The lengths are bounded by the field sizes, because a completely filled field has no NUL to
  // stop at.
  const size_t la = strnlen(a, na), lb = strnlen(b, nb);
  if (la != lb) return false;
  for (size_t k = 0; k < la; ++k)
    if (std::toupper(static_cast<unsigned char>(a[k])) != std::toupper(static_cast<unsigned char>(b[k])))
      return false;
  return true;
}

// Taking the arrays by reference keeps their size in the type, so a field's bound cannot be passed
// wrongly and fields of different sizes do not compile.
template <size_t N>
bool samefield(const char (&a)[N], const char (&b)[N]) {
  return sametext(a, N, b, N);
}

}  // namespace

// Works from the switches down: a value is compared only when the switches, already found equal,
// make it count. hatchlist() passes display as false, so patterns that differ in layer or offset
// alone become one entry.
bool hatchequal(const zhatchprops* a, const zhatchprops* b, bool display) {
  if (a == nullptr || b == nullptr) return false;
  if (!samefield(a->name, b->name) || a->outl != b->outl || a->nohat != b->nohat || a->popt != b->popt)
    return false;
  // With nohat set no hatch lines count, so spacing, angle and crossing are left out of the
  // comparison. The pattern file and scale under popt 1 are compared either way.
  const bool lines = a->nohat == 0;
  if (lines && a->popt == 0 && !near(a->wid, b->wid)) return false;
  if (lines && !hatchanglesequal(a->angl, b->angl)) return false;
  if (a->popt == 1 && (!samefield(a->pfile, b->pfile) || !near(a->sca, b->sca))) return false;
  if (lines) {
    if (a->crh != b->crh) return false;
    // crh is equal in both records at this point, so testing one of them is enough.
    if (b->crh != 0 && !hatchanglesequal(a->angc, b->angc)) return false;
  }
  // A stroke is its colour, join, cap and width; rule lines are their type.
  if (a->htype != b->htype) return false;
  // htype is equal here too, so one branch serves both records: nonzero compares the stroke
  // values, zero the rule type fields.
  if (a->htype != 0) {
    if (std::memcmp(a->cmyk, b->cmyk, sizeof a->cmyk) != 0 || a->join != b->join || a->ecap != b->ecap ||
        !near(a->swid, b->swid))
      return false;
  } else if (!samefield(a->ltype, b->ltype) || a->poi != b->poi || a->stype != b->stype) {
    return false;
  }
  if (a->bkopt != b->bkopt) return false;
  if (a->bkopt == 1 && std::memcmp(a->fcmyk, b->fcmyk, sizeof a->fcmyk) != 0) return false;
  if (!display) return true;
  if (a->layu != b->layu) return false;
  if (a->layu != 0 && (!samefield(a->layn, b->layn) || a->layc != b->layc || a->layb != b->layb)) return false;
  if (a->offu != b->offu) return false;
  // Offsets must match exactly; the 0.005 tolerance used for widths and scales does not apply to
  // them.
  return a->offu == 0 || (a->off1 == b->off1 && a->off2 == b->off2);
}

zdoc_tag* hatchlistdoc(const zhatchlist* list) { return list->doc; }

int loadedhatchcount() {
  const zhatchlist* list = gwork != nullptr ? gwork->expr.hatches : nullptr;
  return list != nullptr ? list->count : 0;
}

const zhatchprops* loadedhatchprops(int n) {
  const zhatchlist* list = gwork != nullptr ? gwork->expr.hatches : nullptr;
  // n counts from 1. The returned pointer leads into the kept list and is dead once
  // drophatchlist() frees it, so callers must not hold it across a change of document.
  if (list == nullptr || n < 1 || n > list->count) return nullptr;
  return &list->props[n - 1];
}
zdoc_tag* stripcomplistdoc(const zstripcomplist* list) { return list->doc; }

void drophatchlist() {
  std::free(gwork->expr.hatches);
  // Clearing the pointer makes the next hatchlist() call build afresh and keeps a second drop
  // harmless.
  gwork->expr.hatches = nullptr;
}

void dropstripcomplist() {
  std::free(gwork->expr.stripcomps);
  gwork->expr.stripcomps = nullptr;
}

// Returns the kept list when it belongs to the current document, otherwise walks the section tree
// and builds one. The work record owns the result, so callers must not free it. Null means there
// is no document or root section, the allocation failed, or the search left a message.
zhatchlist* hatchlist() {
  zdoc_tag* doc = getcurdoc();
  if (gwork->expr.hatches != nullptr && gwork->expr.hatches->doc != doc) drophatchlist();
  if (gwork->expr.hatches != nullptr || doc == nullptr || doc->rootsection == nullptr)
    return gwork->expr.hatches;
  auto* list = static_cast<zhatchlist*>(std::calloc(1, sizeof(zhatchlist)));
  if (list == nullptr) return nullptr;
  list->doc = doc;
  zseldata filter;
  iinitseldata_impl(&filter);
  // The current view's filter decides which items the search meets. It is read when the list is
  // built; a later filter change does not by itself rebuild the list.
  if (const zview_tag* view = getcurview())
    icopyseldata_impl(&view->viewfilter, &filter);
  else
    parsetypeset(&filter, "0..10,12,14..98,100..", "");
  zenviron env;
  initenviron(doc, doc->rootsection, &env);
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.005f, &filter, 0, &kIdentity, 1, &s);
  idelseldata_impl(&filter);
  zitem* item = nullptr;
  while (s != nullptr && msgok()) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_SECTION && s != nullptr) {
      const zsectionitem* sec = assection(item);
      // The node is taken from the search's stack only while a descent is pending, since that is
      // when the top node belongs to the section just returned. Without a node the section cannot
      // be read as a hatch.
      zitemtree* node = s->descendpending ? s->nodes[s->top] : nullptr;
      // A section whose extent is still unset is not descended into.
      if (sec->extent.xmin >= UNSETEXTENT) {
        skipsearchnode(s);
      } else if (sec->typecode == kHatchSectionClass && node != nullptr && list->count < kMaxListEntries) {
        zhatchrec hatch;
        // The candidate is read straight into the first unused entry. It is kept by raising count
        // only when no earlier entry equals it; otherwise the next candidate overwrites it. The
        // count test above keeps this entry inside the array.
        zhatchprops* slot = &list->props[list->count];
        if (readhatchsection(doc, node, &hatch, slot) != 0) {
          bool known = false;
          for (int k = 0; k < list->count && !known; ++k) known = hatchequal(&list->props[k], slot, false);
          if (!known) ++list->count;
        }
      }
    }
    ideleteitem_impl(&item);
  }
  if (s != nullptr) endsearch(&s);
  // A partial list is freed and not stored, so a later call starts over instead of serving
  // incomplete figures.
  if (!msgok()) {
    std::free(list);
    return nullptr;
  }
  gwork->expr.hatches = list;
  return list;
}

// Kept and owned like the hatch list, but it counts occurrences: sections with codes 705, 712, 705
// give codes 705, 712 and counts 2, 1.
zstripcomplist* stripcomplist() {
  zdoc_tag* doc = getcurdoc();
  if (gwork->expr.stripcomps != nullptr && gwork->expr.stripcomps->doc != doc) dropstripcomplist();
  if (gwork->expr.stripcomps != nullptr || doc == nullptr || doc->rootsection == nullptr)
    return gwork->expr.stripcomps;
  zitemtree* start = doc->rootsection;
  // In document mode 3 the walk covers only the ":MSTRIP" section. When that is absent nothing is
  // stored, so the section is looked up again on the next call.
  if (doc->docmode == 3) {
    start = findsection(doc, doc->rootsection, ":MSTRIP");
    if (start == nullptr) return nullptr;
  }
  auto* list = static_cast<zstripcomplist*>(std::calloc(1, sizeof(zstripcomplist)));
  if (list == nullptr) return nullptr;
  list->doc = doc;
  zseldata filter;
  parsetypeset(&filter, "0..2,100..", "12,100..");
  zenviron env;
  initenviron(doc, start, &env);
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.005f, &filter, 0, &kIdentity, 1, &s);
  idelseldata_impl(&filter);
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_SECTION && s != nullptr) {
      const zsectionitem* sec = assection(item);
      if (sec->extent.xmin >= UNSETEXTENT) {
        skipsearchnode(s);
      } else if (sec->typecode > 700 && sec->typecode < 800) {
        int k = 0;
        while (k < list->count && list->codes[k] != sec->typecode) ++k;
        // k equal to count means the code was not met before.
        if (k < list->count) {
          ++list->counts[k];
        } else if (list->count < kMaxListEntries) {
          list->codes[list->count] = sec->typecode;
          list->counts[list->count] = 1;
          ++list->count;
        }
      }
    }
    ideleteitem_impl(&item);
  }
  // A message left by the walk is dropped, and what was counted is kept as the list.
  clearmsg();
  gwork->expr.stripcomps = list;
  return list;
}

bool stripcompname(zdoc_tag* doc, int code, char* text, int capacity) {
  // Emptied first, so a false return on a bad code or a null document leaves an empty text. Code
  // 705 reads "STCOM.C5.W$".
  text[0] = '\0';
  if (code <= 700) return false;
  char name[40];
  std::snprintf(name, sizeof name, "STCOM.C%d.W$", code - 700);
  return doc != nullptr && gettextvarbyname(doc, name, text, capacity) != 0;
}

namespace {

// The rubber type of the n-th rubber-type section ("RT<t>") of the current
// document's "RUBBER" section; 0 when there are fewer.
int rubbertypeat(int n) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zitemtree* rubber = findsection(doc, doc->rootsection, "RUBBER");
  if (rubber == nullptr) return 0;
  int count = 0;
  int last = 0;
  forsectionentries(rubber, [&](zitemtree* node) {
    if (node->header == nullptr) return true;
    const char* name = node->header->name;
    if (name[0] != 'R' || name[1] != 'T') return true;
    char digits[9];
    // The digits are copied out and terminated here, so strtol does not depend on a NUL in the
    // section name.
    std::memcpy(digits, name + 2, 8);
    digits[8] = '\0';
    last = static_cast<int>(std::strtol(digits, nullptr, 10));
    if (last > 0) ++count;
    // Stops the walk at the n-th section with a positive number, so last still holds that
    // section's type. With RT5, RT0, RT12 and n = 2, RT0 is not counted and the result is 12.
    return count < n;
  });
  return count == n ? last : 0;
}

void linetypefunction(int index) {
  if (!needreals(2)) return;
  const int mode = intat(0);
  const int i = intat(1);
  int code = 0, matters = 0, pointage = 0;
  char name[kLegendNameSize + 16];
  zdoc_tag* source = nullptr;
  float cost = 0, height = 0;
  const bool found = legendentry(i, mode, &code, &matters, name, &source, &pointage, &cost, &height) != 0;
  switch (index) {
    case FUNC_LTLENGTH:
    case FUNC_LTCOST: {
      // Two reals go in and one comes out: one is popped and the other's place takes the result.
      // The text-valued cases below pop both before pushing their text.
      popcmdvalue();
      float v = 0;
      if (!legendlength(index == FUNC_LTLENGTH ? 1 : 2, i, mode, &v)) return setmsg("UIDVAL");
      realat(0) = v;
      return;
    }
    case FUNC_LTHEIGHT: {
      popcmdvalue();
      if (!found || source == nullptr) return setmsg("UIDVAL");
      realat(0) = height / unitscale();
      return;
    }
    case FUNC_LTNAME: {
      popcmdvalue();
      popcmdvalue();
      if (!legendname(i, mode, name)) return;
      pushstring(name);
      return;
    }
    default: {  // LTLINE
      popcmdvalue();
      popcmdvalue();
      char text[kDocFileNameSize + 64];
      // An entry that has a source document is written with mode 3 and that document's file name;
      // any other keeps the given mode and ends in its point size. Mode 1, entry 4, code 2,
      // pointage 30 gives "#LTLINE 1 4 2 30".
      if (found && source != nullptr)
        std::snprintf(text, sizeof text, "#LTLINE %d %d %d %s", 3, i, code, source->docfilename);
      else
        std::snprintf(text, sizeof text, "#LTLINE %d %d %d %d", mode, i, code, pointage);
      pushstring(text);
      if (!found) setmsg("UIDVAL");
      return;
    }
  }
}

void rubberfunction(int index) {
  float fn = 0;
  if (!popreal(&fn)) return;
  const int t = rubbertypeat(static_cast<int>(std::trunc(fn)));
  zdoc_tag* doc = getcurdoc();
  char name[40];
  if (index == FUNC_RTLINE) {
    char text[32];
    std::snprintf(text, sizeof text, "#RTLINE %d", t);
    // The text is pushed before the type is checked, so the result is on the stack even when
    // UIDVAL is set. The name branch below pushes nothing on failure.
    pushstring(text);
    std::snprintf(name, sizeof name, "RUBT.R%d.COLOR", t);
    if (t <= 0 || doc == nullptr || !varexists(doc, name)) setmsg("UIDVAL");
    return;
  }
  std::snprintf(name, sizeof name, "RUBT.R%d.NAME$", t);
  char text[kTextArgSize];
  if (t <= 0 || doc == nullptr || gettextvarbyname(doc, name, text, kTextArgSize - 1) == 0)
    return setmsg("UIDVAL");
  pushstring(text);
}

void hatchfunction(int index) {
  float fn = 0;
  if (!popreal(&fn)) return;
  const int n = static_cast<int>(std::trunc(fn));
  const zhatchlist* list = hatchlist();
  // Returns before the range check so that the code of a failed build is not replaced by UIDVAL.
  if (!msgok()) return;
  if (list == nullptr || n < 1 || n > list->count) return setmsg("UIDVAL");
  if (index == FUNC_HTNAME) {
    const char* name = list->props[n - 1].name;
    return pushtext(name, static_cast<int>(strnlen(name, sizeof list->props[n - 1].name)));
  }
  char text[32];
  std::snprintf(text, sizeof text, "#HTLINE %d", n);
  pushstring(text);
}

void stripcompfunction(int index) {
  if (index == FUNC_SCNCOUNT) {
    char name[kTextArgSize];
    if (!poptextstr(false, name)) return;
    zdoc_tag* doc = getcurdoc();
    const zstripcomplist* list = stripcomplist();
    float count = 0;
    char text[kTextArgSize];
    for (int n = 1; n <= kMaxListEntries && doc != nullptr; ++n) {
      // Names are tried from code 701 upwards and the first missing one ends the search, so
      // component names must be numbered without gaps to be found.
      if (!stripcompname(doc, 700 + n, text, kTextArgSize - 1)) break;
      if (!sameword(text, name)) continue;
      for (int k = 0; list != nullptr && k < list->count; ++k)
        if (list->codes[k] == 700 + n) count = list->counts[k];
      // The first matching name settles the answer. A name that is unknown, or known but not used
      // in the design, gives 0 and no error.
      break;
    }
    pushreal(count);
    return;
  }
  if (!needreals(1)) return;
  const int n = intat(0);
  // SCNAME takes its number whether or not a name comes of it.
  if (index != FUNC_SCCOUNT) popcmdvalue();
  const zstripcomplist* list = stripcomplist();
  if (list == nullptr || n < 1 || n > list->count) return setmsg("UIDVAL");
  if (index == FUNC_SCCOUNT) {
    // SCCOUNT did not pop its argument, so the count overwrites it in place.
    realat(0) = list->counts[n - 1];
    return;
  }
  char text[kTextArgSize];
  if (!stripcompname(getcurdoc(), list->codes[n - 1], text, kTextArgSize - 1)) return setmsg("UIDVAL");
  pushstring(text);
}

}  // namespace

void listingfunction(int index) {
  switch (index) {
    case FUNC_LTCOST:
    case FUNC_LTHEIGHT:
    case FUNC_LTLENGTH:
    case FUNC_LTLINE:
    case FUNC_LTNAME: return linetypefunction(index);
    case FUNC_RTLINE:
    case FUNC_RTNAME: return rubberfunction(index);
    case FUNC_HTLINE:
    case FUNC_HTNAME: return hatchfunction(index);
    // Every index without a case above is taken as a stripping function, so a new listing function
    // needs its own case here.
    default: return stripcompfunction(index);
  }
}
