/*
 * Takes lists of items and groups apart and puts them together again: chains are cut at corners,
 * ordered along a reference line, merged into arcs and trimmed under bridges. Most steps relink
 * the nodes they are given instead of copying them, so a caller must go on with the head it gets
 * back. orderalong turns items first and leaves the ordering to sortalongline, which measures with
 * positionalong. sortgroups reads positions that must already have been stored through sortpos.
 * bridgepieces makes the pieces that trimatbridges takes as its cutters.
 */
#include "core/fold/extralines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/overlaps.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/rulegeom.h"
#include "core/style/ruletypes.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kTwoPi = 6.2831853f;
// Marks the overlap test leaves on the rule codes of what it touched.
constexpr int kOverlapMark = 30000;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
const zgeomline& geomof(const zitem* i) { return static_cast<const zlineitem*>(i)->geom; }

// Each axis is tested by itself, so two points up to about 0.007 apart on the diagonal still count
// as one.
bool near2(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }

// Anything but a line or arc answers with the direction of its chord from start to end, whatever d
// is.
zcoord_tag dirat(const zitem* i, float d) {
  if (!isline(i)) {
    zcoord_tag s = itemstartpoint(i), e{};
    itemendpt(i, &e);
    zcoord_tag u{};
    float l = 0;
    unitvecdist(s, e, &u, &l);
    return u;
  }
  return tangentat(geomof(i), d);
}

// Takes the overlap test's offset off again, so 30206 reads 206 once more; codes below 30000 stay
// as they are.
void clearmarks(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE || i->type == ITEM_BEZIER) {
      int16_t& c = static_cast<zitemhdr*>(i)->typecode;
      if (c >= kOverlapMark) c = static_cast<int16_t>(c - kOverlapMark);
    }
}

std::vector<zitem*> itemsof(zitem* list) {
  std::vector<zitem*> v;
  for (zitem* i = list; i != nullptr; i = i->next) v.push_back(i);
  return v;
}

// Every next pointer is rewritten and the last one ends the list, so the vector must hold all the
// items or the left-out ones are lost.
zitem* relink(const std::vector<zitem*>& v) {
  for (size_t k = 0; k < v.size(); ++k) v[k]->next = k + 1 < v.size() ? v[k + 1] : nullptr;
  return v.empty() ? nullptr : v[0];
}

}  // namespace

int extraclass(const zitem* item) {
  if (item == nullptr) return 0;
  if (item->type == ITEM_LINE) return static_cast<const zlineitem*>(item)->pointage;
  if (item->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(item)->pointage;
  return 0;
}

void setextraclass(zitem* item, int value) {
  if (item == nullptr) return;
  if (item->type == ITEM_LINE) static_cast<zlineitem*>(item)->pointage = static_cast<int16_t>(value);
  if (item->type == ITEM_BEZIER) static_cast<zbezieritem*>(item)->pointage = static_cast<int16_t>(value);
}

// Items other than lines and arcs have no such byte and are passed over.
void setextramark(zitem* item, int value) {
  if (isline(item)) static_cast<zlineitem*>(item)->bridgeset = static_cast<uint8_t>(value);
}

float& sortpos(zitemgroup* group) { return group->userreals[0]; }

void setgroupextent(zitemgroup* group) {
  zsize_tag e;
  clearextent(&e);
  itemlistextent(group->items, &e);
  expandextent(&e, kTol, &group->extent);
}

void resetextraitems(zitem* list, int code) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    static_cast<zitemhdr*>(i)->typecode = static_cast<int16_t>(code);
    setextraclass(i, 0);
    setextramark(i, 0);
  }
}

float chainlengthof(const zitem* items) { return listlength(items); }

// A distance falling inside an item that is no line or arc cannot be placed on it: the remainder
// drops to zero or below, and the start of the next line, or the last end, is returned. A negative
// d gives the start of a leading line, an empty list the origin.
zcoord_tag pointalonglist(const zitem* items, float d) {
  zcoord_tag p{};
  const zitem* last = nullptr;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    last = i;
    const float l = itemlength(i);
    if (d <= l && isline(i)) return pointat(geomof(i), std::max(d, 0.0f));
    d -= l;
  }
  if (last != nullptr) itemendpt(last, &p);
  return p;
}

zitemgroup* cornerchains(zdoc_tag* doc, zitem* items, float angle) {
  if (items == nullptr) return nullptr;
  zitem* list = items;
  zitemgroup* chains = groupitemchains(doc, &list, 0, 0.0f, 0.0f);
  if (chains == nullptr && list != nullptr) {
    // The rule types could not be read: every item stands alone.
    clearmsg();
    zitemgroup** tail = &chains;
    while (list != nullptr) {
      zitem* i = list;
      list = i->next;
      i->next = nullptr;
      zitemgroup* g = allocitemgroup();
      g->items = i;
      *tail = g;
      tail = &g->next;
    }
  }
  // A joint is kept while its dot product is at least this. At 65.1 degrees the limit is about
  // 0.42, so a 45 degree turn (0.71) holds and a right angle (0) breaks; at 10 degrees the limit
  // is about 0.985 and both break.
  const float limit = std::cos(angle);
  zitemgroup* out = nullptr;
  zitemgroup** tail = &out;
  while (chains != nullptr) {
    zitemgroup* g = chains;
    chains = g->next;
    g->next = nullptr;
    zitem* a = g->items;
    while (a != nullptr) {
      zitem* b = a->next;
      // The joint from the last item back to the first of a closed chain is not tested, so a loop
      // with one sharp corner there stays whole.
      if (b != nullptr && dotprod(dirat(a, itemlength(a)), dirat(b, 0.0f)) < limit) {
        a->next = nullptr;
        zitemgroup* rest = allocitemgroup();
        rest->items = b;
        setgroupextent(g);
        *tail = g;
        tail = &g->next;
        // The walk goes on in the split-off rest, so one chain can break several times and its
        // parts come out in order.
        g = rest;
      }
      a = b;
    }
    setgroupextent(g);
    *tail = g;
    tail = &g->next;
  }
  return out;
}

void sortgroups(zitemgroup** groups) {
  std::vector<zitemgroup*> v;
  for (zitemgroup* g = *groups; g != nullptr; g = g->next) v.push_back(g);
  // A position that is not a number sorts as 0, keeping the order sound.
  auto key = [](zitemgroup* g) { return std::isfinite(sortpos(g)) ? sortpos(g) : 0.0f; };
  std::stable_sort(v.begin(), v.end(), [&](zitemgroup* a, zitemgroup* b) { return key(a) < key(b); });
  for (size_t k = 0; k < v.size(); ++k) v[k]->next = k + 1 < v.size() ? v[k + 1] : nullptr;
  *groups = v.empty() ? nullptr : v[0];
}

// The nearest point is held to the item's ends but the position is not: 3 beyond the end of a
// chain of two lines of 10, the point is the last end and the position 23. Before the start the
// position is negative. An empty chain gives back the point itself and position 0.
float nearestonchain(const zitem* items, zcoord_tag point, zcoord_tag* nearest, float* position) {
  float best = 1e10f, before = 0.0f;
  zcoord_tag bestpt = point;
  float bestpos = 0.0f;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    const float l = itemlength(i);
    zcoord_tag on{};
    float pos = 0.0f, sd = 0.0f;
    if (isline(i)) {
      iprojpoint_impl(point, &geomof(i), &on, &pos, &sd);
      // A full circle measures from its start going round.
      if (pos < 0.0f && geomof(i).radius > 0.0f && isfullcircle(i)) pos += l;
    } else if (!projpointitemdist(i, point, &on, &pos, &sd)) {
      // The length still counts, or the positions on all later items would be too small.
      before += l;
      continue;
    }
    if (pos < 0.0f) itemstartpt(i, &on);
    else if (pos > l) itemendpt(i, &on);
    const float d = pointdistance(point, on);
    // On a tie, as at a shared joint, the earlier item wins.
    if (d < best) {
      best = d;
      bestpt = on;
      bestpos = pos + before;
    }
    before += l;
  }
  if (nearest != nullptr) *nearest = bestpt;
  if (position != nullptr) *position = bestpos;
  return best;
}

float positionalong(const zgeomline& g, zcoord_tag p) {
  // A negative radius marks a straight line; the position is the projection on its direction and
  // may lie before the start or past the end.
  if (g.radius < 0.0f) {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float l = std::sqrt(dx * dx + dy * dy);
    if (l < kTol) return 0.0f;
    return ((p.x - g.startx) * dx + (p.y - g.starty) * dy) / l;
  }
  const float rx = p.x - g.centrex, ry = p.y - g.centrey;
  const float rp = std::sqrt(rx * rx + ry * ry);
  if (rp < kTol) return 0.0f;
  const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  const float a1 = std::atan2(ry, rx);
  float turn = g.sweep >= 0.0f ? a1 - a0 : a0 - a1;
  // A turn that is not a number would pass through both loops unchanged and come out as the
  // position.
  if (!std::isfinite(turn)) return 0.0f;
  while (turn > kTwoPi * 0.5f) turn -= kTwoPi;
  while (turn < -kTwoPi * 0.5f) turn += kTwoPi;
  // The point is measured onward in the sweep's direction; only one within 0.005 behind the start
  // keeps its small negative turn and is not sent round the whole circle.
  if (turn < -kTol / rp) turn += kTwoPi;
  float pos = g.radius * turn;
  const float round = kTwoPi * g.radius;
  // A point off the arc counts from the nearer end. With radius 10 and length 15.7, a point 10
  // degrees before the start first gets 61.1; that is 45.4 past the end but 1.7 short of the
  // start, so it becomes -1.7.
  if (pos > g.length && pos - g.length > round - pos) pos -= round;
  return pos;
}

void sortalongline(const zgeomline& g, zitem** items) {
  std::vector<zitem*> v = itemsof(*items);
  if (v.size() < 2) return;
  std::vector<std::pair<float, zitem*>> keyed;
  for (zitem* i : v) {
    const float pos = positionalong(g, itemstartpoint(i));
    // Comparisons with a value that is not a number would break the ordering the sort relies on.
    keyed.push_back({std::isfinite(pos) ? pos : 0.0f, i});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t k = 0; k < v.size(); ++k) v[k] = keyed[k].second;
  *items = relink(v);
}

// Turning must come before sorting, since the sort goes by start points: a piece running from 60
// to 40 is placed at 40 after the turn, at 60 without it. Beziers are sorted but not turned.
void orderalong(const zgeomline& g, zitem** items) {
  for (zitem* i = *items; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const zgeomline& h = geomof(i);
    const zcoord_tag m = pointat(h, h.length * 0.5f);
    zcoord_tag on{};
    float pos = 0, sd = 0;
    iprojpoint_impl(m, &g, &on, &pos, &sd);
    if (dotprod(tangentat(h, h.length * 0.5f), tangentat(g, std::clamp(pos, 0.0f, g.length))) < 0.0f)
      reverseitem(i);
  }
  if (*items != nullptr && (*items)->next != nullptr) sortalongline(g, items);
}

// The first item of each pair survives and takes the arc, so the list's head stays valid; the
// second is freed.
void mergeintoarcs(zitem* items) {
  zitem* a = items;
  while (a != nullptr && a->next != nullptr) {
    zitem* b = a->next;
    if (!isline(a) || !isline(b)) {
      a = b;
      continue;
    }
    zgeomline& ga = static_cast<zlineitem*>(a)->geom;
    const zgeomline& gb = geomof(b);
    const zcoord_tag ae{ga.endx, ga.endy}, bs{gb.startx, gb.starty};
    // A pair must touch, share a rule code and bend by less than about 14 degrees at the joint.
    const bool qualify = near2(ae, bs) && ashdr(a)->typecode == ashdr(b)->typecode &&
                         dotprod(tangentat(ga, ga.length), tangentat(gb, 0.0f)) > 0.97f;
    if (!qualify) {
      a = b;
      continue;
    }
    const float d = (ga.length + gb.length) * 0.5f;
    // The arc's third point is halfway along the two together: with lengths 6 and 10 it lies at 8,
    // which is 2 into the second item.
    const zcoord_tag p = d <= ga.length ? pointat(ga, d) : pointat(gb, d - ga.length);
    const zgeomline arc = arcthrough(zcoord_tag{ga.startx, ga.starty}, p, zcoord_tag{gb.endx, gb.endy});
    // The allowed deviation grows with the shorter item: for lengths 10 and 6 it is 0.305.
    const float tol = std::min(ga.length, gb.length) * 0.05f + kTol;
    auto off = [&](zcoord_tag q) {
      zcoord_tag on{};
      float pos = 0, sd = 0;
      iprojpoint_impl(q, &arc, &on, &pos, &sd);
      return std::fabs(sd);
    };
    // Read before b is unlinked and freed, because the walk continues from here.
    const zitem* after = b->next;
    if (off(pointat(ga, ga.length * 0.5f)) < tol && off(ae) < tol && off(pointat(gb, gb.length * 0.5f)) < tol) {
      ga = arc;
      a->next = b->next;
      b->next = nullptr;
      idelitemlist_impl(&b);
    }
    // A merged arc is not tried again against its new successor.
    a = const_cast<zitem*>(after);
  }
}

// After an item is taken out the link stays put, so neighbours of class 6 are caught too.
zitem* takeclass6items(zitem** items) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (zitem** link = items; *link != nullptr;) {
    zitem* i = *link;
    if (extraclass(i) == 6) {
      *link = i->next;
      i->next = nullptr;
      appenditemtail(i, &out, &tail);
    } else {
      link = &i->next;
    }
  }
  return out;
}

zitem* bridgepieces(const zitemgroup* groups) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (const zitemgroup* g = groups; g != nullptr; g = g->next) {
    for (const zitem* i = g->items; i != nullptr; i = i->next) {
      if (!isline(i) || static_cast<const zlineitem*>(i)->bridge == nullptr) continue;
      const zlineitem* l = static_cast<const zlineitem*>(i);
      zbridgedata rec{};
      copybridgedata(l->bridgekind, l->bridge, &rec);
      const float length = l->geom.length;
      // The count indexes fixed arrays of centres and widths, so it is held to their size.
      const int n = std::clamp<int>(rec.count, 0, kMaxBridges);
      for (int k = 0; k < n; ++k) {
        const float w = rec.varying != 0 ? rec.widths[k] : rec.width;
        // A piece reaches 0.15 past the bridge on both sides: width 2 at centre 10 covers 8.85 to
        // 11.15. At centre 0.5 it is cut off at the line's start and covers 0 to 1.65.
        const float h = (w + 0.3f) * 0.5f;
        const float from = std::max(rec.centres[k] - h, 0.0f), to = std::min(rec.centres[k] + h, length);
        if (!(to > from)) continue;
        zitem* piece = icopyitem_impl(i);
        clearlistbridges(piece);
        // Both points come from the source line, not from the piece, whose geometry changes as
        // soon as its first end is moved.
        const zcoord_tag a = pointat(l->geom, from), b = pointat(l->geom, to);
        setitemend(1, &b, piece);
        setitemend(2, &a, piece);
        resetextraitems(piece, 206);
        appenditemtail(piece, &out, &tail);
      }
    }
  }
  return out;
}

void trimatbridges(zitem* pieces, zitem** items) {
  if (pieces == nullptr || *items == nullptr) return;
  zitemtree* a = nullptr;
  zitemtree* b = nullptr;
  treeadditems(nullptr, *items, 0, &a);
  *items = nullptr;
  zitem* t = nullptr;
  // The second tree is deleted at the end along with what it holds, so it gets copies and the
  // caller keeps the pieces.
  zitem* copy = icopyitemlist_impl(pieces, &t);
  treeadditems(nullptr, copy, 0, &b);
  if (a != nullptr && b != nullptr) checkoverlapdefault(a, b, kTol);
  clearmsg();
  gettreeitems(a, items);
  releasetree(&a);
  ideletetree_impl(&b);
  // Without this the items that were touched would keep rule codes raised by 30000, and later
  // lookups by code would miss.
  clearmarks(*items);
  clearmarks(pieces);
}

void retypelongperfs(zdoc_tag* doc, zitemgroup* groups) {
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    // The first item's code speaks for the whole chain; cornerchains groups by rule type, so its
    // chains fit this.
    const int code = isline(g->items) || g->items->type == ITEM_BEZIER ? ashdr(g->items)->typecode : 0;
    const zruletype* r = code > 0 ? findruletype(doc, code) : nullptr;
    clearmsg();
    // The test on the pattern length also keeps zero out of the division below.
    if (r == nullptr || r->kind != RKIND_PLAIN || !(r->patternlen > 0.0f)) continue;
    // The started repeat counts: with a pattern of 10, a chain of 740 gives 75 and is retyped, one
    // of 739 gives 74 and is left.
    const double repeats = std::floor(static_cast<double>(listlength(g->items)) / r->patternlen) + 1.0;
    if (!(repeats >= 75.0)) continue;
    for (zitem* i = g->items; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE || i->type == ITEM_BEZIER) static_cast<zitemhdr*>(i)->typecode = r->gentype;
  }
}
