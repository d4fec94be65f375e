#include "core/geom/arcpieces.h"

#include <cmath>

#include "core/geom/arcs.h"
#include "core/geom/transform.h"
#include "core/model/item.h"

void transformarcpieces(const ztransform_tag* t, int n, zitem** arc) {
  if (arc == nullptr || *arc == nullptr || (*arc)->type != ITEM_LINE || n < 1) return;
  const zgeomline g = asline(*arc)->geom;
  if (g.radius < 0.0f) return;
  const double start = std::atan2(static_cast<double>(g.starty) - g.centrey, static_cast<double>(g.startx) - g.centrex);
  const double step = static_cast<double>(g.sweep) / n;
  auto at = [&](double a) {
    zcoord_tag p{};
    transpoint(static_cast<float>(g.centrex + g.radius * std::cos(a)),
               static_cast<float>(g.centrey + g.radius * std::sin(a)), t, &p);
    return p;
  };
  const bool closed = std::fabs(std::fabs(g.sweep) - 6.2831855f) < 1e-4f;
  const zcoord_tag first = at(start);
  zitem* head = nullptr;
  zitem** tail = &head;
  for (int k = 0; k < n; ++k) {
    const double a0 = start + step * k;
    const zcoord_tag p0 = k == 0 ? first : at(a0), pm = at(a0 + step / 2.0);
    const zcoord_tag p1 = k + 1 == n && closed ? first : at(a0 + step);
    zitem* piece = icopyitem_impl(*arc);
    piece->next = nullptr;
    zgeomline& pg = asline(piece)->geom;
    arc3points(&p0, &pm, &p1, &pg);
    if (n == 1 && closed) {
      // One piece is the whole closed curve: its sweep runs the circle's way.
      pg.sweep = g.sweep >= 0.0f ? 6.2831855f : -6.2831855f;
      pg.length = std::fabs(pg.sweep) * pg.radius;
    }
    *tail = piece;
    tail = &piece->next;
  }
  ideleteitem_impl(arc);
  *arc = head;
}
