/*
 * Finds where lines and arcs cross or lie along each other and returns markers for those places as
 * a new item list. One entry point gathers the items from an environment search and hands them to
 * the other, which works on a list it only reads. There the items are sorted by the left edge of
 * their boxes and tried in pairs, first for a shared stretch and then for crossings. Crossing
 * points already marked are remembered for the whole run, so several items through one point give
 * a single cross.
 */
#include "core/mfg/overlapmarkers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/chainutils.h"
#include "core/mfg/geomchecks.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "korvid/context.h"

namespace {

using laserpath::isline;

constexpr float kPointTol = 0.005f;

// Borrows the item from the caller's list; only the box is its own.
struct zentry {
  const zitem* item;
  zsize_tag box;
};

// True when p lies on the item and more than the margin from both ends: with length 10 and margin
// 0.5 the position must be between 0.5 and 9.5, both excluded.
bool insideitem(const zitem* item, zcoord_tag p, float margin) {
  float pos = 0, d = 0;
  zcoord_tag foot{};
  if (!projectonitem(item, p, &pos, &d, &foot) || !(d < kPointTol + margin)) return false;
  return pos > margin && pos < itemlength(item) - margin;
}

void addcross(zcoord_tag p, const zitem* along, std::vector<zcoord_tag>* seen, zitem** out) {
  for (const zcoord_tag& q : *seen)
    if (std::fabs(q.x - p.x) < kPointTol && std::fabs(q.y - p.y) < kPointTol) return;
  seen->push_back(p);
  // Along the first item's direction at the point, and across it.
  zcoord_tag t{1, 0};
  const zgeomline& g = asline(along)->geom;
  // A negative radius means a straight line; a degenerate item keeps the direction (1, 0).
  if (g.radius < 0) {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float l = std::hypot(dx, dy);
    if (l > 0) t = {dx / l, dy / l};
  } else {
    const float dx = p.x - g.centrex, dy = p.y - g.centrey;
    const float l = std::hypot(dx, dy);
    // The tangent is the radius turned by a right angle: centre (0, 0) and p (3, 0) give (0, 1),
    // so the cross runs from (3, -0.5) to (3, 0.5) and from (3.5, 0) to (2.5, 0).
    if (l > 0) t = {-dy / l, dx / l};
  }
  appendlineitem(1, {p.x - 0.5f * t.x, p.y - 0.5f * t.y}, {p.x + 0.5f * t.x, p.y + 0.5f * t.y}, out);
  appendlineitem(1, {p.x + 0.5f * t.y, p.y - 0.5f * t.x}, {p.x - 0.5f * t.y, p.y + 0.5f * t.x}, out);
}

}  // namespace

zitem* overlapmarkersoflist(const zitem* list, float tolerance, int flags) {
  if ((flags & (kMarkCrossings | kMarkOverlaps)) == 0) flags = kMarkCrossings | kMarkOverlaps;
  if (!(tolerance > 0)) tolerance = kPointTol;
  std::vector<zentry> items;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (!isline(i) || !(itemlength(i) > kPointTol)) continue;
    zentry e{i, {}};
    iitemextent_impl(i, &e.box);
    items.push_back(e);
  }
  // A sweep over the boxes in x keeps the pairs tried to those that can meet.
  std::sort(items.begin(), items.end(), [](const zentry& a, const zentry& b) { return a.box.xmin < b.box.xmin; });
  zitem* out = nullptr;
  std::vector<zcoord_tag> seen;
  for (size_t i = 0; i < items.size(); ++i) {
    // Later boxes start no further left, so the first one beyond reach ends the inner loop. This
    // relies on the sort above.
    for (size_t j = i + 1; j < items.size() && items[j].box.xmin <= items[i].box.xmax + tolerance; ++j) {
      if (!boxesoverlap(&items[i].box, &items[j].box, tolerance)) continue;
      const zitem* a = items[i].item;
      const zitem* b = items[j].item;
      // The shorter lying along the longer: a stretch clearly longer than
      // the tolerance, so that two items merely continuing each other at a
      // shared end do not count.
      const bool ashort = itemlength(a) <= itemlength(b);
      const zitem* longer = ashort ? b : a;
      const zitem* shorter = ashort ? a : b;
      float separation = 0;
      zitem* piece = overlapitems(longer, shorter, tolerance, &separation);
      clearmsg();
      if (piece != nullptr) {
        piece->next = nullptr;
        // At tolerance 0.005 a stretch must be longer than 0.02 to count.
        if (itemlength(piece) > 2 * tolerance + 0.01f) {
          if ((flags & kMarkOverlaps) != 0) {
            static_cast<zitemhdr*>(piece)->typecode = 1;
            iappitemlist_impl(piece, &out);
            // The result list holds the piece now, so the free below must not reach it.
            piece = nullptr;
          }
          idelitemlist_impl(&piece);
          // A pair sharing a stretch is not tested for crossings, even when overlaps are not asked
          // for.
          continue;
        }
        idelitemlist_impl(&piece);
      }
      if ((flags & kMarkCrossings) == 0) continue;
      int16_t count = 0;
      intentry e[kMaxIntEntries];
      intitems(a, b, kPointTol, &count, e);
      clearmsg();
      for (int k = 0; k < count && k < kMaxIntEntries; ++k) {
        const zcoord_tag p{e[k].x, e[k].y};
        // Away from the ends of both: a joint or a T is no crossing.
        if (insideitem(a, p, tolerance) && insideitem(b, p, tolerance)) addcross(p, a, &seen, &out);
      }
    }
  }
  return out;
}

zitem* overlapmarkers(const zenviron* env, const zseldata* filter, float tolerance, int flags) {
  if (env == nullptr || env->node == nullptr) return nullptr;
  zsearch* state = nullptr;
  startsearch(env, filter, nullptr, 0, &identitytrans, nullptr, 0, &state);
  clearmsg();
  zitem* items = nullptr;
  while (state != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&state, &item);
    if (item == nullptr) break;
    item->next = nullptr;
    if (!isline(item)) {
      ideleteitem_impl(&item);
      continue;
    }
    iappitemlist_impl(item, &items);
  }
  // Still set only when the loop stopped on a null item.
  if (state != nullptr) endsearch(&state);
  clearmsg();
  zitem* out = overlapmarkersoflist(items, tolerance, flags);
  idelitemlist_impl(&items);
  return out;
}
