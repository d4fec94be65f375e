#include "core/geom/joins.h"

#include <cmath>

#include "core/geom/curves.h"
#include "core/geom/itemintersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/item.h"

namespace {

constexpr float kThreeQuarterTurn = 4.712389f;
constexpr float kMostReach = 5.0f;

bool joinable(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

// |sweep| of an arc item; 0 for straight lines and Beziers.
float arcsweep(const zitem* i) {
  if (i->type != ITEM_LINE) return 0.0f;
  const zgeomline& g = asline(i)->geom;
  return g.radius > 0.0f ? std::fabs(g.sweep) : 0.0f;
}

bool isarc(const zitem* i) { return arcsweep(i) > ANGTOL; }

// How far the curve may run beyond its end (up) or before its start (down)
// before it leaves the reach g of the end point: a bisection of six steps.
float reachbisect(const zcurveseg& seg, zcoord_tag from, float gap, float lo, float hi, bool up) {
  for (int step = 0; step < 6; ++step) {
    const float mid = (lo + hi) * 0.5f;
    zcoord_tag p{};
    curvepoint(&seg, mid, &p);
    const bool far = pointdistance(p, from) > gap;
    if (up == far) hi = mid;
    else lo = mid;
  }
  return (lo + hi) * 0.5f;
}

// The arc's reach beyond an end: up to half a turn more, never into itself.
float arcreach(float s) { return s > PI_F ? (s * 0.5f + PI_F) / s : std::fmin(kThreeQuarterTurn / s, kMostReach); }

// The reach at the far end of an item: none for a Bezier, 4 for a line, and
// for an arc at most half a turn without closing it.
float farreach(const zitem* i) {
  if (i->type == ITEM_BEZIER) return 0.0f;
  if (!isarc(i)) return 4.0f;
  const float s = arcsweep(i);
  const float x = std::fmin(TWOPI_F - s - 1e-5f, PI_F);
  return 4.0f * s > x ? x / s : 4.0f;
}

zitem* curvecopy(const zitem* item, float t0, float t1) {
  zcurveseg seg;
  itemgeom(item, &seg);
  zitem* copy = icopyitem_impl(item);
  curvetoitem(&seg, copy, t0, t1);
  return copy;
}

void replacecontents(zitem* into, zitem* from) {
  if (into->type == ITEM_LINE) {
    zitem* keep = into->next;
    setitembridges(nullptr, into);
    *asline(into) = *asline(from);
    asline(from)->bridge = nullptr;
    into->next = keep;
  } else {
    for (int k = 0; k < 4; ++k) asbezier(into)->p[k] = asbezier(from)->p[k];
  }
  ideleteitem_impl(&from);
}

}  // namespace

void joinatintersect(const zitem* first, const zitem* second, zitem** newfirst, zitem** newsecond) {
  *newfirst = nullptr;
  *newsecond = nullptr;
  if (!joinable(first) || !joinable(second)) return;
  zcoord_tag s1{}, e1{}, s2{}, e2{};
  itemstartpt(first, &s1);
  itemendpt(first, &e1);
  itemstartpt(second, &s2);
  itemendpt(second, &e2);
  const float gap = 5.0f * pointdistance(e1, s2);
  const float w1 = realsqrt(pointdistance(s1, e1));
  const float w2 = realsqrt(pointdistance(s2, e2));
  zcurveseg seg1, seg2;
  itemgeom(first, &seg1);
  itemgeom(second, &seg2);
  const float u = isarc(first) ? arcreach(arcsweep(first)) : reachbisect(seg1, e1, gap, 1.0f, 5.0f, true);
  const float c = isarc(second) ? 1.0f - arcreach(arcsweep(second)) : reachbisect(seg2, s2, gap, -4.0f, 0.0f, false);
  const float back1 = farreach(first);
  const float on2 = farreach(second) + 1.0f;
  zitem* copy1 = curvecopy(first, -back1, u);
  zitem* copy2 = curvecopy(second, c, on2);
  intentry entries[kMaxIntEntries];
  int16_t count = 0;
  intitemsdef(copy1, copy2, &count, entries);
  if (count <= 0) {
    ideleteitem_impl(&copy1);
    ideleteitem_impl(&copy2);
    return;
  }
  int best = 0;
  float bestcost = 0.0f;
  // The cost weighs how far each crossing lies from the joint along each
  // item, in the items' own parameters (the copies run from -back1 to u and
  // from c to on2).
  for (int k = 0; k < count; ++k) {
    const float a = -back1 + entries[k].t1 * (u + back1) - 1.0f;
    const float b = c + entries[k].t2 * (on2 - c);
    const float cost = a * a * w1 + b * b * w2;
    if (k == 0 || cost < bestcost) {
      best = k;
      bestcost = cost;
    }
  }
  const intentry& e = entries[best];
  const zcoord_tag at{e.x, e.y};
  zcurveseg cut1, cut2;
  itemgeom(copy1, &cut1);
  itemgeom(copy2, &cut2);
  curvetoitem(&cut1, copy1, 0.0f, e.t1);
  curvetoitem(&cut2, copy2, e.t2, 1.0f);
  setcurveends(s1, at, copy1);
  setcurveends(at, e2, copy2);
  *newfirst = copy1;
  *newsecond = copy2;
}

void mergeintersect(zitem* first, zitem* second) {
  zitem* a = nullptr;
  zitem* b = nullptr;
  joinatintersect(first, second, &a, &b);
  if (a != nullptr) {
    replacecontents(first, a);
    replacecontents(second, b);
    return;
  }
  if (first == nullptr || second == nullptr || first->type != ITEM_LINE || second->type != ITEM_LINE) {
    setmsg("UILCON");
    return;
  }
  zgeomline& g1 = asline(first)->geom;
  zgeomline& g2 = asline(second)->geom;
  auto offline = [](zcoord_tag p, const zgeomline& g) {
    zcoord_tag on{};
    float pos = 0.0f, sd = 0.0f;
    iprojpoint_impl(p, &g, &on, &pos, &sd);
    return std::fabs(sd);
  };
  const zcoord_tag s1{g1.startx, g1.starty}, e1{g1.endx, g1.endy};
  const zcoord_tag s2{g2.startx, g2.starty}, e2{g2.endx, g2.endy};
  if (offline(s1, g2) < GEOMTOL && offline(e1, g2) < GEOMTOL && offline(s2, g1) < GEOMTOL &&
      offline(e2, g1) < GEOMTOL) {
    setgeomlineend(1, &e2, &g1);
    g2.startx = g2.endx;
    g2.starty = g2.endy;
    g2.radius = -1.0f;
    g2.length = 0.0f;
    return;
  }
  setmsg("UILCON");
}

bool itrymergeintersect_impl(const zitem* first, const zitem* second) {
  if (first == nullptr || second == nullptr) return false;
  zitem* a = icopyitem_impl(first);
  zitem* b = icopyitem_impl(second);
  clearmsg();
  mergeintersect(a, b);
  const bool joined = msgok();
  clearmsg();
  ideleteitem_impl(&a);
  ideleteitem_impl(&b);
  return joined;
}
