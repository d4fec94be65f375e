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

constexpr int kMaxListEntries = 99;

struct zhatchlist {
  zdoc_tag* doc;
  int count;
  zhatchrec hatches[kMaxListEntries];
  zhatchprops props[kMaxListEntries];  // what each entry's section carries, for the report samples
};

struct zstripcomplist {
  zdoc_tag* doc;
  int count;
  int16_t codes[kMaxListEntries];
  int16_t counts[kMaxListEntries];
};

namespace {

constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};

int intat(int k) { return static_cast<int>(std::trunc(realat(k))); }

bool sameword(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

bool near(float a, float b) { return std::fabs(a - b) <= 0.005f; }

bool samebox(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax;
}

void pushstring(const char* text) { pushtext(text, static_cast<int>(std::strlen(text))); }

}  // namespace

bool hatchanglesequal(float a, float b) {
  if (a < 0.0f) a += 360.0f;
  if (b < 0.0f) b += 360.0f;
  return std::fabs(a - b) < 0.001f;
}

bool hatchequal(const zhatchrec* a, const zhatchrec* b, bool display) {
  if (a == nullptr || b == nullptr) return false;
  if (!sameword(a->pattern, b->pattern) || a->flags2 != b->flags2 ||
      a->zerospacing != b->zerospacing || a->mode != b->mode)
    return false;
  if (a->zerospacing == 0 && a->mode == 0 && !near(a->spacing, b->spacing)) return false;
  if (a->zerospacing == 0 && !hatchanglesequal(a->angle, b->angle)) return false;
  if (a->mode == 1 && (!sameword(a->modetext, b->modetext) || !near(a->modereal, b->modereal)))
    return false;
  if (a->zerospacing == 0) {
    if (a->cross != b->cross) return false;
    if (b->cross != 0 && !hatchanglesequal(a->angle2, b->angle2)) return false;
  }
  if (a->source != b->source) return false;
  if (a->source != 0) {
    if (!samebox(a->sourcebox, b->sourcebox) || a->sourcewords[0] != b->sourcewords[0] ||
        a->sourcewords[1] != b->sourcewords[1] || !near(a->sourcereal, b->sourcereal))
      return false;
  } else if (!sameword(a->typetext, b->typetext) || a->typevalues[0] != b->typevalues[0] ||
             a->typevalues[1] != b->typevalues[1]) {
    return false;
  }
  if (a->clipmode != b->clipmode || (a->clipmode == 1 && !samebox(a->clipbox, b->clipbox))) return false;
  if (!display) return true;
  if (a->display1 != b->display1) return false;
  if (a->display1 != 0 && (!sameword(a->displaytext, b->displaytext) ||
                           a->displayvalues[0] != b->displayvalues[0] ||
                           a->displayvalues[1] != b->displayvalues[1]))
    return false;
  if (a->display2 != b->display2) return false;
  return a->display2 == 0 ||
         (a->displayreals[0] == b->displayreals[0] && a->displayreals[1] == b->displayreals[1]);
}

zdoc_tag* hatchlistdoc(const zhatchlist* list) { return list->doc; }

int loadedhatchcount() {
  const zhatchlist* list = gwork != nullptr ? gwork->expr.hatches : nullptr;
  return list != nullptr ? list->count : 0;
}

const zhatchprops* loadedhatchprops(int n) {
  const zhatchlist* list = gwork != nullptr ? gwork->expr.hatches : nullptr;
  if (list == nullptr || n < 1 || n > list->count) return nullptr;
  return &list->props[n - 1];
}
zdoc_tag* stripcomplistdoc(const zstripcomplist* list) { return list->doc; }

void drophatchlist() {
  std::free(gwork->expr.hatches);
  gwork->expr.hatches = nullptr;
}

void dropstripcomplist() {
  std::free(gwork->expr.stripcomps);
  gwork->expr.stripcomps = nullptr;
}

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
      zitemtree* node = s->descendpending ? s->nodes[s->top] : nullptr;
      if (sec->extent.xmin >= UNSETEXTENT) {
        skipsearchnode(s);
      } else if (sec->typecode == kHatchSectionClass && node != nullptr && list->count < kMaxListEntries) {
        zhatchrec* slot = &list->hatches[list->count];
        if (readhatchsection(doc, node, slot, &list->props[list->count]) != 0) {
          bool known = false;
          for (int k = 0; k < list->count && !known; ++k) known = hatchequal(&list->hatches[k], slot, false);
          if (!known) ++list->count;
        }
      }
    }
    ideleteitem_impl(&item);
  }
  if (s != nullptr) endsearch(&s);
  if (!msgok()) {
    std::free(list);
    return nullptr;
  }
  gwork->expr.hatches = list;
  return list;
}

zstripcomplist* stripcomplist() {
  zdoc_tag* doc = getcurdoc();
  if (gwork->expr.stripcomps != nullptr && gwork->expr.stripcomps->doc != doc) dropstripcomplist();
  if (gwork->expr.stripcomps != nullptr || doc == nullptr || doc->rootsection == nullptr)
    return gwork->expr.stripcomps;
  zitemtree* start = doc->rootsection;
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
  clearmsg();
  gwork->expr.stripcomps = list;
  return list;
}

bool stripcompname(zdoc_tag* doc, int code, char* text, int capacity) {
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
    std::memcpy(digits, name + 2, 8);
    digits[8] = '\0';
    last = static_cast<int>(std::strtol(digits, nullptr, 10));
    if (last > 0) ++count;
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
  if (!msgok()) return;
  if (list == nullptr || n < 1 || n > list->count) return setmsg("UIDVAL");
  if (index == FUNC_HTNAME) return pushstring(list->hatches[n - 1].pattern);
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
      if (!stripcompname(doc, 700 + n, text, kTextArgSize - 1)) break;
      if (!sameword(text, name)) continue;
      for (int k = 0; list != nullptr && k < list->count; ++k)
        if (list->codes[k] == 700 + n) count = list->counts[k];
      break;
    }
    pushreal(count);
    return;
  }
  if (!needreals(1)) return;
  const int n = intat(0);
  const zstripcomplist* list = stripcomplist();
  if (list == nullptr || n < 1 || n > list->count) return setmsg("UIDVAL");
  if (index == FUNC_SCCOUNT) {
    realat(0) = list->counts[n - 1];
    return;
  }
  char text[kTextArgSize];
  if (!stripcompname(getcurdoc(), list->codes[n - 1], text, kTextArgSize - 1)) return setmsg("UIDVAL");
  popcmdvalue();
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
    default: return stripcompfunction(index);
  }
}
