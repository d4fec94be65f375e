/*
 * Maps three points of each piece through the transform and lets arc3points rebuild the piece from
 * them, so a piece whose mapped points are collinear comes out straight. The pieces are made in
 * order of travel, each starting on the mapped end of the one before, and the last is linked to
 * whatever followed the item.
 */
#include "core/geom/arcpieces.h"

#include <cmath>

#include "core/geom/arcs.h"
#include "core/geom/transform.h"
#include "core/model/item.h"

void transformarcpieces(const ztransform_tag* t, int n, zitem** arc) {
  if (arc == nullptr || *arc == nullptr || (*arc)->type != ITEM_LINE || n < 1) return;
  zitem* const item = *arc;
  // Held by value, since the first pass overwrites the item's geometry while later passes still
  // read the source arc.
  const zgeomline g = asline(item)->geom;
  if (g.radius < 0.0f) return;
  const double r = std::hypot(static_cast<double>(g.startx) - g.centrex, static_cast<double>(g.starty) - g.centrey);
  const double start =
      r < 1e-6 ? 1.5707963267948966
               : std::atan2(static_cast<double>(g.starty) - g.centrey, static_cast<double>(g.startx) - g.centrex);
  // Signed like the sweep: -3 in two pieces gives steps of -1.5, with the first middle at start -
  // 0.75.
  const double step = static_cast<double>(g.sweep) / n;
  auto map = [&](double x, double y) {
    zcoord_tag p{};
    transpoint(static_cast<float>(x), static_cast<float>(y), t, &p);
    return p;
  };
  auto at = [&](double a) { return map(g.centrex + r * std::cos(a), g.centrey + r * std::sin(a)); };
  const bool closed = std::fabs(std::fabs(g.sweep) - 6.2831855f) < 1e-4f;
  // The last piece ends on the arc's own end point, so the chain meets its
  // neighbours exactly however the angles round.
  const zcoord_tag last = map(g.endx, g.endy);
  zitem* const after = item->next;
  item->next = nullptr;
  zitem* tail = item;
  zcoord_tag p0 = map(g.startx, g.starty);
  for (int k = 0; k < n; ++k) {
    const double a0 = start + step * k;
    const zcoord_tag pm = at(a0 + step / 2.0);
    const zcoord_tag p1 = k + 1 == n ? last : at(a0 + step);
    zitem* piece = item;
    if (k > 0) {
      piece = icopyitem_impl(item);
      piece->next = nullptr;
      tail->next = piece;
      tail = piece;
    }
    zgeomline& pg = asline(piece)->geom;
    arc3points(&p0, &pm, &p1, &pg);
    if (n == 1 && closed) {
      // One piece is the whole closed curve: its sweep runs the circle's way.
      pg.sweep = g.sweep >= 0.0f ? 6.2831855f : -6.2831855f;
      pg.length = std::fabs(pg.sweep) * pg.radius;
    }
    p0 = p1;
  }
  tail->next = after;
}
