#include "core/fold/arcruns.h"

#include <cmath>

#include "core/geom/arcs.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kMeet = 0.005f;

bool isarc(const zitem* i) {
  if (i == nullptr || i->type != ITEM_LINE) return false;
  const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
  return g.radius > 0.0f && g.sweep != 0.0f;
}

// The direction of travel of an arc at its start (at 0) or end (at 1).
float tangentangle(const zgeomline& g, int at) {
  const float x = at == 0 ? g.startx : g.endx, y = at == 0 ? g.starty : g.endy;
  const float rx = x - g.centrex, ry = y - g.centrey;
  return g.sweep > 0.0f ? std::atan2(rx, -ry) : std::atan2(-rx, ry);
}

bool joins(const zlineitem* a, const zlineitem* b, float tol, float limit) {
  const zgeomline& p = a->geom;
  const zgeomline& q = b->geom;
  if (a->typecode != b->typecode) return false;
  if (p.radius > limit || q.radius > limit) return false;
  if ((p.sweep > 0.0f) != (q.sweep > 0.0f)) return false;
  if (std::hypot(q.startx - p.endx, q.starty - p.endy) > kMeet) return false;
  if (std::fabs(p.radius - q.radius) > kMeet + 0.01f * std::fmin(p.radius, q.radius)) return false;
  if (std::fabs(p.sweep + q.sweep) >= 2.0f * kPi - 0.01f) return false;
  float d = tangentangle(q, 0) - tangentangle(p, 1);
  while (d > kPi) d -= 2.0f * kPi;
  while (d < -kPi) d += 2.0f * kPi;
  return std::fabs(d) <= tol;
}

}  // namespace

void mergearcruns(zitem* list, float tol, float limit) {
  if (!(tol >= 0.0f) || !(limit > 0.0f)) return;
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!isarc(i)) continue;
    auto* a = static_cast<zlineitem*>(i);
    while (isarc(a->next) && joins(a, static_cast<zlineitem*>(a->next), tol, limit)) {
      auto* b = static_cast<zlineitem*>(a->next);
      const zcoord_tag s{a->geom.startx, a->geom.starty}, m{a->geom.endx, a->geom.endy},
          e{b->geom.endx, b->geom.endy};
      const float sweep = a->geom.sweep + b->geom.sweep;
      zgeomline g = a->geom;
      arc3points(&s, &m, &e, &g);
      // Three points nearly in a line give no trustworthy circle.
      if (!(g.radius > 0.0f) || !std::isfinite(g.radius) || std::fabs(g.sweep - sweep) > 0.05f) break;
      a->geom = g;
      a->next = b->next;
      b->next = nullptr;
      zitem* gone = b;
      idelitemlist_impl(&gone);
    }
  }
}
