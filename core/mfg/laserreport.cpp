/*
 * Keeps a report's codes and chain handles in its byte block, and the item chains in tables shared
 * by the reports of the process. Filing finds the code's entry, may add an outline from
 * markeroutline, then joins the chain to the entry's own or stores it under a new handle. A report
 * must be initialised before the first filing, since its count and handles are read straight from
 * the bytes. The fills of a view take a separate path: marker items are cut from a caller's list,
 * split into connected runs and linked to the view under the code.
 */
#include "core/mfg/laserreport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/chainhelpers.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"

namespace {

// Byte offsets: the four extent floats take 4 to 19, the count 20 to 23, then entry k has its code
// at 24 + 8k and its handle at 28 + 8k. With 23 entries that ends at 208.
constexpr int kExtentAt = 4;
constexpr int kCountAt = 20;
constexpr int kEntriesAt = 24;
static_assert(kEntriesAt + kLaserCodes * 8 == sizeof(zlaserprocesserrors), "report layout");

// Chains filed in reports, by handle (index + 1); free slots are reused.
std::vector<zitem*>& chains() {
  static std::vector<zitem*> table;
  return table;
}
// The last item of each filed chain, so that a code filed many times grows
// its chain without walking it again.
std::vector<zitem*>& tails() {
  // Has to stay the same length as chains(), because both are indexed by handle - 1.
  static std::vector<zitem*> table;
  return table;
}
std::vector<uint32_t>& freeslots() {
  static std::vector<uint32_t> slots;
  return slots;
}

// A known later item of the chain given as from shortens the walk; null comes back when there is
// neither.
zitem* chainend(zitem* chain, zitem* from = nullptr) {
  zitem* last = from != nullptr ? from : chain;
  if (last == nullptr) return nullptr;
  while (last->next != nullptr) last = last->next;
  return last;
}

// The first chain goes to index 0 and gets handle 1, so 0 can mean no chain. A null chain gets a
// handle as well, and its slot waits for the first real chain.
uint32_t newhandle(zitem* chain) {
  if (!freeslots().empty()) {
    const uint32_t h = freeslots().back();
    freeslots().pop_back();
    chains()[h - 1] = chain;
    tails()[h - 1] = chainend(chain);
    return h;
  }
  chains().push_back(chain);
  tails().push_back(chainend(chain));
  return static_cast<uint32_t>(chains().size());
}

// Copied rather than read through a cast pointer, as the bytes promise neither the alignment nor
// the type of an int32_t.
int32_t getint(const zlaserprocesserrors* r, int at) {
  int32_t v;
  std::memcpy(&v, r->bytes + at, 4);
  return v;
}
void setint(zlaserprocesserrors* r, int at, int32_t v) { std::memcpy(r->bytes + at, &v, 4); }

// The pointer is good until newhandle next grows the table, which may move its elements.
zitem** chainslot(const zlaserprocesserrors* r, int entry) {
  const uint32_t h = static_cast<uint32_t>(getint(r, kEntriesAt + 8 * entry + 4));
  if (h == 0 || h > chains().size()) return nullptr;
  return &chains()[h - 1];
}

// Width plus height. The cleared extent gives about -4e11, which the caller's lower bound turns
// away.
float extentsize(const zsize_tag& e) { return (e.xmax - e.xmin) + (e.ymax - e.ymin); }

void setmarkercodes(zitem* list, int16_t rule) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE) {
      zlineitem* l = asline(i);
      l->typecode = rule;
      l->pointage = 0;
      l->bridgeset = 0;  // the output index
    } else if (i->type == ITEM_BEZIER) {
      zbezieritem* b = asbezier(i);
      b->typecode = rule;
      b->pointage = 0;
      b->flag = 0;
    }
  }
}

// The point at the fraction of a line or arc.
zcoord_tag pointat(const zitem* item, float f) {
  // A negative radius marks a straight line, interpolated between its ends. An arc turns from its
  // start angle by the fraction of its signed sweep: half of a quarter turn from 0 is 45 degrees.
  const zgeomline& g = asline(item)->geom;
  if (g.radius < 0) return {g.startx + f * (g.endx - g.startx), g.starty + f * (g.endy - g.starty)};
  const float a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + f * g.sweep;
  return {g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)};
}

// Connected runs of a list (consumed): a run ends where the next item does
// not start within 0.005 of the end before it.
std::vector<zitem*> connectedruns(zitem* list) {
  std::vector<zitem*> runs;
  zitem* tail = nullptr;
  while (list != nullptr) {
    zitem* i = list;
    list = i->next;
    i->next = nullptr;
    bool joins = false;
    if (tail != nullptr) {
      zcoord_tag e, s;
      itemendpt(tail, &e);
      itemstartpt(i, &s);
      // Tested for x and y separately, and only against the item just before, so list order
      // decides what counts as connected.
      joins = std::fabs(e.x - s.x) <= 0.005f && std::fabs(e.y - s.y) <= 0.005f;
    }
    if (joins) {
      tail->next = i;
    } else {
      runs.push_back(i);
    }
    tail = i;
  }
  return runs;
}

// Consumes the run: outlinechain puts the outline in its place, of which the line items are handed
// on and the others freed.
zitem* outlinekeepinglines(zitem* run, float d) {
  outlinechain(&run, d);
  zitem* kept = nullptr;
  zitem* tail = nullptr;
  while (run != nullptr) {
    zitem* i = run;
    run = i->next;
    i->next = nullptr;
    if (i->type == ITEM_LINE)
      appenditemtail(i, &kept, &tail);
    else
      ideleteitem_impl(&i);
  }
  return kept;
}

}  // namespace

void initlaserprocesserrors(zlaserprocesserrors* report) {
  if (report == nullptr) return;
  // Frees no chains, so a report already in use must go through freelaserprocesserrors or its
  // handles are lost.
  std::memset(report->bytes, 0, sizeof(report->bytes));
  // Minimum above maximum, so the first extent merged in sets both ends.
  const zsize_tag empty{1e11f, -1e11f, 1e11f, -1e11f};
  std::memcpy(report->bytes + kExtentAt, &empty, sizeof(empty));
}

void freelaserprocesserrors(zlaserprocesserrors* report) {
  if (report == nullptr) return;
  const int n = laserreportcount(report);
  for (int k = 0; k < n && k < kLaserCodes; ++k) {
    const uint32_t h = static_cast<uint32_t>(getint(report, kEntriesAt + 8 * k + 4));
    if (h == 0 || h > chains().size()) continue;
    idelitemlist_impl(&chains()[h - 1]);
    // The tail pointed into the chain just freed; a later filing under the reused handle must not
    // start from it.
    tails()[h - 1] = nullptr;
    freeslots().push_back(h);
  }
  // Zeroes the count and handles too, so releasing the report twice gives no handle back twice.
  initlaserprocesserrors(report);
}

zsize_tag* laserreportextent(zlaserprocesserrors* report) {
  return reinterpret_cast<zsize_tag*>(report->bytes + kExtentAt);
}

int laserreportcount(const zlaserprocesserrors* report) { return report == nullptr ? 0 : getint(report, kCountAt); }

// The entry is not checked here; callers keep it from 0 to the count less one.
int laserreportcode(const zlaserprocesserrors* report, int entry) {
  return getint(report, kEntriesAt + 8 * entry);
}

zitem* laserreportchain(const zlaserprocesserrors* report, int entry) {
  zitem** slot = chainslot(report, entry);
  return slot == nullptr ? nullptr : *slot;
}

zitem* markeroutline(const zitem* chain, float d) {
  zitem* marker = nullptr;
  // Works on a copy, so the caller's chain keeps its codes and pointage.
  for (zitem* run : connectedruns(icopyitemlist_impl(chain, nullptr))) {
    setmarkercodes(run, 0);
    for (zitem* i = run; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE) asline(i)->pointage = 0;
    zcoord_tag s, e;
    chainends(run, &s, &e);
    const float l = listlength(run);
    // A run without length has no direction to offset, so a square with its corner at the start
    // stands in; the modulo joins the fourth corner back to the first.
    if (l < 0.005f) {
      const zcoord_tag c[4] = {s, {s.x, s.y + 0.1f}, {s.x + 0.1f, s.y + 0.1f}, {s.x + 0.1f, s.y}};
      for (int k = 0; k < 4; ++k) appenditem(&marker, newlineitem(&c[k], &c[(k + 1) % 4]));
      idelitemlist_impl(&run);
      continue;
    }
    const float se = std::hypot(e.x - s.x, e.y - s.y);
    // With d = 0.1 the ends must lie less than 0.2 apart and closer than 40 percent of the length:
    // a run of length 1 with a gap of 0.15 is halved, one with a gap of 0.3 is not.
    if (se < 0.4f * l && se < 2 * d) {
      // A nearly closed run: outlined in two halves so that each outline
      // stays a band round its half.
      float along = 0;
      zitem* at = run;
      // Finds the item holding the middle of the run. For lengths 3, 4, 3 the half is 5, so it
      // stops at the second with along = 3, and f becomes (5 - 3) / 4 = 0.5. The last item is
      // taken if rounding keeps the sum below the half.
      for (; at != nullptr; at = at->next) {
        const float il = itemlength(at);
        if (along + il >= l / 2 || at->next == nullptr) break;
        along += il;
      }
      zitem* before = nullptr;
      zitem* after = nullptr;
      if (at != nullptr && at->type == ITEM_LINE) {
        const float il = itemlength(at);
        const float f = il > 0 ? std::clamp((l / 2 - along) / il, 0.0f, 1.0f) : 0.0f;
        zcoord_tag p = pointat(at, f);
        splitchainatitem(run, &p, f, at, &before, &after);
      }
      // The halves replace the run only when both exist; otherwise what there is of them is freed
      // and the run is outlined whole.
      if (before != nullptr && after != nullptr) {
        idelitemlist_impl(&run);
        run = before;
        iappitemlist_impl(outlinekeepinglines(after, d), &marker);
      } else {
        idelitemlist_impl(&before);
        idelitemlist_impl(&after);
      }
    }
    iappitemlist_impl(outlinekeepinglines(run, d), &marker);
  }
  // The code by which iSetLaserErrorFills_impl later picks the marker out of a list.
  setmarkercodes(marker, 101);
  return marker;
}

int addlaserprocesserror(int code, zitem* chain, zlaserprocesserrors* report) {
  if (report == nullptr) return 0;
  const int count = laserreportcount(report);
  int entry = -1;
  for (int k = 0; k < count && k < kLaserCodes; ++k)
    if (laserreportcode(report, k) == code) entry = k;
  if (entry < 0 && count >= kLaserCodes) {
    // The report holds only what it files: an unfiled chain is released
    // here rather than left to a caller that has handed it over.
    idelitemlist_impl(&chain);
    return 0;
  }
  if (chain != nullptr && (code < 38 || code > 40)) {
    zsize_tag e;
    itemlistextent(chain, &e);
    float ref = extentsize(*laserreportextent(report));
    // Written as a negated comparison so that an extent never set, or one that is not a number,
    // also falls back to 100.
    if (!(ref >= 0.1f)) ref = 100;
    zcoord_tag s, t;
    chainends(chain, &s, &t);
    // The length test keeps a mere point, whose ends coincide, from counting as closed.
    const bool closed = std::fabs(s.x - t.x) <= 0.005f && std::fabs(s.y - t.y) <= 0.005f && listlength(chain) >= 0.005f;
    // A closed chain goes without a marker from a fifth of the reference size on. At the fallback
    // of 100 the limit is 20: a 12 by 10 outline (22) is left alone, an 8 by 10 one (18) gets a
    // marker.
    if (!(closed && extentsize(e) >= 0.2f * ref)) {
      zitem* marker = markeroutline(chain, 0.1f);
      if (marker != nullptr)
        iappitemlist_impl(marker, &chain);
      else
        setmarkercodes(chain, 100);
    }
  }
  if (entry >= 0) {
    const uint32_t h = static_cast<uint32_t>(getint(report, kEntriesAt + 8 * entry + 4));
    if (h != 0 && h <= chains().size()) {
      // A reference, so the assignment below updates the table. The tail has to move to the end of
      // the added chain, marker included, or the next filing would start its walk further back.
      zitem*& tail = tails()[h - 1];
      if (chain != nullptr) {
        if (chains()[h - 1] == nullptr)
          chains()[h - 1] = chain;
        else
          chainend(chains()[h - 1], tail)->next = chain;
        tail = chainend(chain);
      }
    } else {
      // An entry whose handle names no slot is given a new one instead of losing the chain.
      setint(report, kEntriesAt + 8 * entry + 4, static_cast<int32_t>(newhandle(chain)));
    }
    return 0;
  }
  setint(report, kEntriesAt + 8 * count, code);
  setint(report, kEntriesAt + 8 * count + 4, static_cast<int32_t>(newhandle(chain)));
  setint(report, kCountAt, count + 1);
  return count + 1;
}

int addlaserprocesserrorinlayout(zdoc_tag* layout, zdoc_tag* design, int code, zitem* chain,
                                 zlaserprocesserrors* report) {
  // A chain from the layout itself already has the right coordinates. If no one-up shows the
  // design, the chain is filed unmoved.
  if (layout != nullptr && layout != design && layout->rootsection != nullptr) {
    zitemtree* l1 = findsection(layout, layout->rootsection, "L1");
    bool moved = false;
    if (l1 != nullptr)
      foreachsectionentry(l1, [&](zitemtree* n) {
        if (moved || n->kind != TREE_INCLUDE || n->header == nullptr || n->header->placement == nullptr) return;
        if (n->header->placement->document != design) return;
        for (zitem* i = chain; i != nullptr; i = i->next) itranspitem_impl(&n->header->placement->transform, i);
        moved = true;
      });
  }
  return addlaserprocesserror(code, chain, report);
}

bool iSetLaserErrorFills_impl(zview_tag* view, int code, zitem** list) {
  if (view == nullptr || list == nullptr) return false;
  bool added = false;
  for (int16_t rule : {101, 102}) {
    for (zitem* run : connectedruns(extractitemsbyrule(rule, list))) {
      zholesec* fill = nullptr;
      newloop(&fill);
      fill->items = run;
      // The loop's depth carries the error code here; iClearLaserErrorFills_impl compares it to
      // find the fill.
      fill->depth = code;
      zholesec** tail = &view->laserfills;
      while (*tail != nullptr) tail = &(*tail)->next;
      *tail = fill;
      added = true;
    }
  }
  return added;
}

int iClearLaserErrorFills_impl(zview_tag* view, int code, zplothints* hints) {
  if (view == nullptr) return 0;
  const ztransform_tag& t = view->disptrans1;
  // The root of the determinant is the view's scale. At 10 device units per unit, det is 100 and
  // the margin 0.116 + 0.005 = 0.121; a degenerate transform falls back to 1.16 + 0.005.
  const float det = std::fabs(t.m11 * t.m22 - t.m12 * t.m21);
  const float margin = (det > 0 ? 1.16f / std::sqrt(det) : 1.16f) + 0.005f;
  int removed = 0;
  // Holding the link rather than the fill lets the first fill be unlinked like the others.
  for (zholesec** link = &view->laserfills; *link != nullptr;) {
    zholesec* fill = *link;
    if (fill->depth != code) {
      link = &fill->next;
      continue;
    }
    *link = fill->next;
    if (hints != nullptr && !hints->redrawall && fill->items != nullptr) {
      zsize_tag e;
      itemlistextent(fill->items, &e);
      // An extent still inverted means nothing was measured, so there is no area to redraw.
      if (e.xmin <= e.xmax) {
        e.xmin -= margin;
        e.xmax += margin;
        e.ymin -= margin;
        e.ymax += margin;
        iaddplothintsextent_impl(hints, &e);
      }
    }
    idelitemlist_impl(&fill->items);
    // Cleared before freeloop so that the fills still linked to the view are out of its reach.
    fill->next = nullptr;
    freeloop(&fill);
    removed = 1;
  }
  return removed;
}

void freelaserfills(zview_tag* view) {
  if (view == nullptr) return;
  while (view->laserfills != nullptr) {
    zholesec* fill = view->laserfills;
    view->laserfills = fill->next;
    idelitemlist_impl(&fill->items);
    fill->next = nullptr;
    freeloop(&fill);
  }
}
