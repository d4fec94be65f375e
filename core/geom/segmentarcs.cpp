/*
 * Replaces arcs and Beziers in an item list by short straight lines. segmentcount picks the number
 * of pieces, segmentarcs walks the list through a pointer to the current link and splices the new
 * lines in where the old item stood, and segmentcopy does this on a copy, with other settings when
 * the result is too long.
 */
#include "core/geom/segmentarcs.h"

#include <cmath>

#include "core/fold/segmentcounts.h"
#include "core/geom/curves.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

// A positive tolerance leaves the count to icalcnsegments_impl, held to 1..100000. Otherwise the
// count comes from the item's shape, where density and the sign of the tolerance matter for arcs
// but not for Beziers.
int segmentcount(const zitem* item, float tolerance, float density) {
  if (tolerance > 0.0f) {
    const int n = icalcnsegments_impl(tolerance, item);
    return n < 1 ? 1 : (n > 100000 ? 100000 : n);
  }
  if (item->type == ITEM_BEZIER) {
    const zcoord_tag* p = static_cast<const zbezieritem*>(item)->p;
    const float dx = p[3].x - p[0].x, dy = p[3].y - p[0].y;
    const float chord = std::hypot(dx, dy);
    float d1 = 0.0f, d2 = 0.0f;
    if (chord > 1.0f) {
      const float ux = dx / chord, uy = dy / chord;
      d1 = (p[1].x - p[0].x) * uy - (p[1].y - p[0].y) * ux;
      d2 = (p[2].x - p[0].x) * uy - (p[2].y - p[0].y) * ux;
    } else {
      // So short a chord gives no dependable direction to measure offsets from, so the lengths of
      // the control arms stand in.
      d1 = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y);
      d2 = std::hypot(p[3].x - p[2].x, p[3].y - p[2].y);
    }
    // The count is the root of this sum, rounded down, plus one: a chord of 100 with both control
    // points 25 off it gives a sum of 100 and 11 segments.
    const double sum = std::fabs(d1) + 0.5 * chord + std::fabs(d2);
    if (!std::isfinite(sum)) return 1;
    return static_cast<int>(1.0 - std::trunc(-0.5 * std::sqrt(4.0 * sum)));
  }
  const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
  const float r = g.radius;
  if (!(r > 0.1f) || !std::isfinite(r) || !std::isfinite(g.sweep)) return 1;
  float h = 1.3f;
  // The factor falls evenly from 4 at radius 75 to 1.3 at 200, so the count does not jump at
  // either bound.
  if (tolerance < 0.0f) h = r < 75.0f ? 4.0f : (r > 200.0f ? 1.3f : (200.0f - r) * 0.0216f + 1.3f);
  float s = std::sqrt(r);
  if (s > 10.0f) s = 0.4f * s + 6.0f;
  const float factor = 2.0f * density * density + 0.5f;
  const float sh = s * h;
  // A quarter turn of radius 100 at tolerance 0 and density 0.5 has factor 1 and sh 13, so n is 15
  // * 1.571 = 23.6 and the arc gets 24 segments.
  const double n = static_cast<double>(factor) * (static_cast<double>(sh) + 2.0) * std::fabs(g.sweep);
  // A runaway count (huge sweep) is held to what a list can carry.
  if (!(n < 100000.0)) return 100000;
  return 1 + static_cast<int>(n);
}

void segmentarcs(zitem** list, float tolerance, float density) {
  if (list == nullptr) return;
  zitem** link = list;
  while (*link != nullptr) {
    zitem* item = *link;
    if (item->type != ITEM_LINE && item->type != ITEM_BEZIER) {
      link = &item->next;
      continue;
    }
    const int n = segmentcount(item, tolerance, density);
    // A straight line that needs one piece keeps its record; an arc is rebuilt even then, as its
    // chord.
    if (item->type == ITEM_LINE && !(static_cast<zlineitem*>(item)->geom.radius > 0.0f) && n <= 1) {
      link = &item->next;
      continue;
    }
    zcurveseg seg{};
    itemgeom(item, &seg);
    zcoord_tag start{}, end{};
    int16_t pointage = 0;
    if (item->type == ITEM_BEZIER) {
      const auto* b = static_cast<const zbezieritem*>(item);
      start = b->p[0];
      end = b->p[3];
      pointage = b->pointage;
    } else {
      const auto* l = static_cast<const zlineitem*>(item);
      start = {l->geom.startx, l->geom.starty};
      end = {l->geom.endx, l->geom.endy};
      pointage = l->pointage;
    }
    const int16_t code = static_cast<zitemhdr*>(item)->typecode;
    zitem* after = item->next;
    zcoord_tag prev = start;
    for (int i = 1; i <= n; ++i) {
      // The last piece ends on the item's stored end rather than on a computed point, so the chain
      // stays joined to what follows.
      zcoord_tag p = end;
      if (i < n) curvepoint(&seg, static_cast<float>(i) / static_cast<float>(n), &p);
      zlineitem* l = newlineitem(&prev, &p);
      l->typecode = code;
      l->pointage = pointage;
      *link = l;
      link = &l->next;
      prev = p;
    }
    *link = after;
    item->next = nullptr;
    ideleteitem_impl(&item);
  }
}

namespace {

int countitems(const zitem* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

zitem* segmentedcopy(const zitem* list, float tolerance, float density) {
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(list, &tail);
  segmentarcs(&copy, tolerance, density);
  return copy;
}

}  // namespace

zitem* segmentcopy(const zitem* list, float tolerance, float density) {
  if (list == nullptr) return nullptr;
  zitem* c = segmentedcopy(list, tolerance, density);
  if (countitems(c) <= kSegmentCopyLimit) return c;
  idelitemlist_impl(&c);
  // Both retries start again from the given list, not from the previous copy, and the last one is
  // returned even when it is above the limit.
  c = segmentedcopy(list, 0.3f, 0.5f);
  if (countitems(c) <= kSegmentCopyLimit) return c;
  idelitemlist_impl(&c);
  return segmentedcopy(list, 0.8f, 0.5f);
}
