/*
 * Measures points against lines, arcs and Bezier curves, and does the plane geometry that goes
 * with it. The clamped projection of a point onto one item, projpointitem, carries the list
 * searches: they call it item by item, keep the first least distance and, where a position along
 * the list is wanted, add up the lengths of the items already passed. The line intersection serves
 * the touching circle twice, first for two corners and then for the centre. Nothing is kept
 * between calls; where a function can fail, its return value or *found tells whether the outputs
 * were written.
 */
#include "core/geom/projections.h"

#include <algorithm>
#include <cmath>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/model/extent.h"
#include "core/model/item.h"

namespace {

constexpr float kBezierTol = 0.02f;

bool projectable(const zitem* item) {
  return item != nullptr && (item->type == ITEM_LINE || item->type == ITEM_BEZIER);
}

// The length that positions along a list add for the item.
float lengthalong(const zitem* item) {
  // Lengths come from the same sources as in projpointitem, so a position inside an item and the
  // running sum before it add up in one measure.
  if (item->type == ITEM_LINE) return asline(item)->geom.length;
  if (item->type == ITEM_BEZIER) return itemlength(item);
  return 0.0f;
}

zcoord_tag unit(const zgeomline& g) {
  zcoord_tag u{};
  float d = 0.0f;
  unitvecdist({g.startx, g.starty}, {g.endx, g.endy}, &u, &d);
  return u;
}

}  // namespace

bool projpointitem(zcoord_tag p, const zitem* item, zcoord_tag* nearest, float* position,
                   float* distance) {
  if (!projectable(item)) return false;
  zcoord_tag on{};
  float pos = 0.0f;
  float dist = 0.0f;
  float len = 0.0f;
  zcoord_tag start{}, end{};
  itemstartpt(item, &start);
  itemendpt(item, &end);
  if (item->type == ITEM_LINE) {
    iprojpoint_impl(p, &asline(item)->geom, &on, &pos, &dist);
    len = asline(item)->geom.length;
  } else {
    float t = 0.0f;
    // The result is a squared distance, hence the root below. The position is t times the curve's
    // length, so t = 0 and t = 1 fall on the clamps that follow.
    const float d2 = projpointbezier(&p, kBezierTol, item, &t, &on);
    dist = realsqrt(d2);
    len = itemlength(item);
    pos = t * len;
  }
  // The position, not the distance, decides the clamping. For a line from (0,0) to (10,0) and the
  // point (13,4), pos is 13 and len is 10, so the end (10,0) is returned with position 10 and
  // distance 5.
  if (pos <= 0.0f) {
    on = start;
    pos = 0.0f;
    dist = pointdistance(p, start);
  } else if (pos >= len) {
    on = end;
    pos = len;
    dist = pointdistance(p, end);
  } else {
    // A line's projection gives a signed distance; the list searches look for the least one, so a
    // negative value would wrongly win.
    dist = std::fabs(dist);
  }
  *nearest = on;
  *position = pos;
  *distance = dist;
  return true;
}

bool projpointitemdist(const zitem* item, zcoord_tag p, zcoord_tag* nearest, float* position,
                       float* distance) {
  if (!projectable(item)) return false;
  if (item->type == ITEM_LINE) {
    iprojpoint_impl(p, &asline(item)->geom, nearest, position, distance);
    return true;
  }
  float t = 0.0f;
  zcoord_tag on{};
  const float d2 = projpointbezier(&p, kBezierTol, item, &t, &on);
  *nearest = on;
  if (d2 >= 1e20f) {
    *distance = 1e10f;
    *position = 0.0f;
  } else {
    *distance = realsqrt(d2);
    *position = t * itemlength(item);
  }
  return true;
}

float idistfromlines_impl(zcoord_tag p, const zitem* list) {
  float best = 1e11f;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zcoord_tag on{};
    float pos = 0.0f, dist = 0.0f;
    if (projpointitem(p, i, &on, &pos, &dist) && dist < best) best = dist;
  }
  return best;
}

float iperplinedist_impl(zcoord_tag p, const zitem* item) {
  zcoord_tag on{};
  float pos = 0.0f, dist = 0.0f;
  if (!projpointitem(p, item, &on, &pos, &dist)) return 1e11f;
  return std::fabs(dist);
}

const zitem* nearestlinepos(const zitem* list, zcoord_tag p, zcoord_tag* nearest, float* position) {
  const zitem* best = nullptr;
  // An item at 1e10 or farther is not taken, so null can come back even when the list holds
  // suitable items; nearestitem has no such bound.
  float bestdist = 1e10f;
  float before = 0.0f;
  zcoord_tag bestpoint{};
  float bestpos = 0.0f;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    // A skipped item does not advance the running length either. With lengths 10 (type code 0), 20
    // and 5, a hit 3 into the last item gives 20 + 3 = 23, where nearestitem would give 33.
    if (!projectable(i) || static_cast<const zitemhdr*>(i)->typecode == 0) continue;
    zcoord_tag on{};
    float pos = 0.0f, dist = 0.0f;
    projpointitem(p, i, &on, &pos, &dist);
    if (dist < bestdist) {
      best = i;
      bestdist = dist;
      bestpoint = on;
      bestpos = before + pos;
    }
    before += lengthalong(i);
  }
  if (best != nullptr) {
    *nearest = bestpoint;
    *position = bestpos;
  }
  return best;
}

zitem* nearestitem(zitem* list, zcoord_tag p, zcoord_tag* nearest, float* position) {
  zitem* best = nullptr;
  float bestdist = 0.0f;
  float before = 0.0f;
  zcoord_tag bestpoint{};
  float bestpos = 0.0f;
  for (zitem* i = list; i != nullptr; i = i->next) {
    zcoord_tag on{};
    float pos = 0.0f, dist = 0.0f;
    if (!projpointitem(p, i, &on, &pos, &dist)) continue;
    // The first projectable item is taken at whatever distance; after that the strict comparison
    // keeps the earlier of two equals.
    if (best == nullptr || dist < bestdist) {
      best = i;
      bestdist = dist;
      bestpoint = on;
      bestpos = before + pos;
    }
    // Added after the comparison, so that a hit on this item counts only the lengths of the items
    // preceding it.
    before += lengthalong(i);
  }
  if (best != nullptr) {
    if (nearest != nullptr) *nearest = bestpoint;
    if (position != nullptr) *position = bestpos;
  }
  return best;
}

zitem* nearestchainitem(zitem* list, zcoord_tag p, float* fraction, zcoord_tag* nearest) {
  zitem* best = nullptr;
  float bestdist = 0.0f;
  zcoord_tag bestpoint{};
  float bestfraction = 0.0f;
  for (zitem* i = list; i != nullptr; i = i->next) {
    zcoord_tag on{};
    float pos = 0.0f, dist = 0.0f;
    if (!projpointitem(p, i, &on, &pos, &dist)) continue;
    if (best == nullptr || dist < bestdist) {
      const float len = lengthalong(i);
      best = i;
      bestdist = dist;
      bestpoint = on;
      // The fraction is relative to this item alone, not to the list; an item without length gives
      // 0 instead of a division by zero.
      bestfraction = len > 0.0f ? pos / len : 0.0f;
    }
  }
  if (best != nullptr) {
    *fraction = bestfraction;
    *nearest = bestpoint;
  }
  return best;
}

float iscale3pts_impl(zcoord_tag p, zcoord_tag q, zcoord_tag r) {
  const float a = pointdistance(p, q);
  if (a < GEOMTOL) return 0.0f;
  const zcoord_tag u{(q.x - p.x) / a, (q.y - p.y) / a};
  // The dot product is the length of PR along PQ, and dividing by a makes it a fraction. P (0,0),
  // Q (10,0), R (5,3) gives 5 / 10 = 0.5. It is not clamped: R (20,0) gives 2.
  return ((r.x - p.x) * u.x + (r.y - p.y) * u.y) / a;
}

void lineintersect4pts(zcoord_tag p1, zcoord_tag p2, zcoord_tag q1, zcoord_tag q2, bool* found,
                       zcoord_tag* out) {
  *found = false;
  const float lp = pointdistance(p1, p2);
  const float lq = pointdistance(q1, q2);
  if (lp < GEOMTOL || lq < GEOMTOL) return;
  const zcoord_tag up{(p2.x - p1.x) / lp, (p2.y - p1.y) / lp};
  const zcoord_tag uq{(q2.x - q1.x) / lq, (q2.y - q1.y) / lq};
  // The cross product of two unit vectors is the sine of the angle between the lines, so the
  // parallel test does not depend on how long the segments are.
  const float c = uq.y * up.x - uq.x * up.y;
  if (std::fabs(c) < ANGTOL) return;
  // Distance from P1 along up, negative when the meeting point lies before P1. For P (0,0) to
  // (10,0) and Q (4,-3) to (4,3), c is 1 and t is 4, which gives (4,0).
  const float t = ((q1.x - p1.x) * uq.y - (q1.y - p1.y) * uq.x) / c;
  out->x = p1.x + t * up.x;
  out->y = p1.y + t * up.y;
  *found = true;
}

bool pointinbox(zcoord_tag p, const zsize_tag* e, float margin) {
  return p.x > e->xmin - margin && p.x < e->xmax + margin && p.y > e->ymin - margin &&
         p.y < e->ymax + margin;
}

namespace {

// The range of one axis (0 x, 1 y) of a line item.
void axisrange(const zitem* item, int axis, float margin, float* lo, float* hi) {
  const zgeomline& g = asline(item)->geom;
  const float a = axis == 0 ? g.startx : g.starty;
  const float b = axis == 0 ? g.endx : g.endy;
  const float c = axis == 0 ? g.centrex : g.centrey;
  const float sweep = std::fabs(g.sweep);
  // Past a quarter turn the ends say little about how far an arc reaches, so the range of its
  // whole circle is used.
  if (g.radius > 0.0f && sweep > HALFPI_F) {
    *lo = c - (g.radius + margin);
    *hi = c + (g.radius + margin);
    return;
  }
  float pad = margin;
  // A quarter arc bulges at most its length times 0.1187052 times its sweep
  // beyond its chord.
  if (g.radius > 0.0f && sweep >= ANGTOL) pad = g.length * 0.1187052f * sweep + margin;
  *lo = std::min(a, b) - pad;
  *hi = std::max(a, b) + pad;
}

}  // namespace

void itemxrange(const zitem* item, float margin, float* lo, float* hi) { axisrange(item, 0, margin, lo, hi); }

void itemyrange(const zitem* item, float margin, float* lo, float* hi) { axisrange(item, 1, margin, lo, hi); }

bool itemoverlapsbox(const zitem* item, float margin, const zsize_tag* e) {
  float lo = 0.0f, hi = 0.0f;
  itemxrange(item, margin, &lo, &hi);
  // Extents that merely touch do not overlap. The y range is worked out only when the x ranges
  // meet.
  if (!(e->xmax > lo && hi > e->xmin)) return false;
  itemyrange(item, margin, &lo, &hi);
  return e->ymax > lo && hi > e->ymin;
}

float fitrotatedextent(const zsize_tag* outer, const zsize_tag* inner, float angle, float margin) {
  ztransform_tag t;
  rottransf(angle, &t);
  zsize_tag turned;
  itransextent_impl(&t, inner, &turned);
  // A flat or empty inner extent has no height or width to divide by; the floor of GEOMTOL keeps
  // both quotients finite.
  const float h = std::max(turned.ymax - turned.ymin, GEOMTOL);
  const float w = std::max(turned.xmax - turned.xmin, GEOMTOL);
  const float byheight = (outer->ymax - outer->ymin - 2.0f * margin) / h;
  const float bywidth = (outer->xmax - outer->xmin - 2.0f * margin) / w;
  // The tighter direction decides. An outer extent of 100 by 60 with margin 5 and a turned inner
  // one of 40 by 20 gives 50 / 20 = 2.5 and 90 / 40 = 2.25, so 2.25. Margins that use up the outer
  // extent give zero or a negative scale.
  return std::min(byheight, bywidth);
}

int itouch3lines_impl(const zgeomline* a, const zgeomline* b, const zgeomline* c, int flags,
                      zcoord_tag* centre, float* radius) {
  const zgeomline* lines[3] = {a, b, c};
  zcoord_tag dirs[3];
  for (int i = 0; i < 3; ++i) {
    const zgeomline& g = *lines[i];
    if (pointdistance({g.startx, g.starty}, {g.endx, g.endy}) < GEOMTOL) return 0;
    dirs[i] = unit(g);
  }
  // Flags of 5, binary 101, give {1, 0, 1}. Only differences between lines count further down, so
  // 0 and 7 yield the same circle.
  const int flag[3] = {(flags >> 2) & 1, (flags >> 1) & 1, flags & 1};
  const float c12 = std::fabs(icross_prod_impl(dirs[0], dirs[1]));
  const float c23 = std::fabs(icross_prod_impl(dirs[1], dirs[2]));
  const float c31 = std::fabs(icross_prod_impl(dirs[2], dirs[0]));
  // The most nearly parallel pair is left unintersected.
  int order[3];
  if (c12 > c31 && c23 > c31) {
    order[0] = 0, order[1] = 1, order[2] = 2;
  } else if (c12 <= c31 && c23 > c12) {
    order[0] = 1, order[1] = 2, order[2] = 0;
  } else {
    order[0] = 2, order[1] = 0, order[2] = 1;
  }
  zcoord_tag corner[2];
  zcoord_tag bisector[2];
  for (int k = 0; k < 2; ++k) {
    const int e = order[k], l = order[k + 1];
    const zgeomline& ge = *lines[e];
    const zgeomline& gl = *lines[l];
    bool found = false;
    lineintersect4pts({ge.startx, ge.starty}, {ge.endx, ge.endy}, {gl.startx, gl.starty},
                      {gl.endx, gl.endy}, &found, &corner[k]);
    if (!found) return 0;
    zcoord_tag earlier = dirs[e];
    // The difference of two unit directions runs along a bisector of their angle, and reversing
    // one selects the other bisector. Directions (1,0) and (0,1) give (-1,1) normalised with equal
    // flags and (1,1) normalised with different ones.
    if (flag[e] != flag[l]) earlier = {-earlier.x, -earlier.y};
    float d = 0.0f;
    unitvecdist(earlier, dirs[l], &bisector[k], &d);
  }
  bool found = false;
  zcoord_tag at{};
  lineintersect4pts(corner[0], {corner[0].x + bisector[0].x, corner[0].y + bisector[0].y}, corner[1],
                    {corner[1].x + bisector[1].x, corner[1].y + bisector[1].y}, &found, &at);
  if (!found) return 0;
  zcoord_tag on{};
  float pos = 0.0f, sd = 0.0f;
  zgeomline first = *lines[order[0]];
  // Only the ends of each line count here, so the copy is made straight, with its chord as length,
  // before the centre's distance to it is taken as the radius.
  first.radius = -1.0f;
  first.length = pointdistance({first.startx, first.starty}, {first.endx, first.endy});
  iprojpoint_impl(at, &first, &on, &pos, &sd);
  *centre = at;
  *radius = std::fabs(sd);
  return 1;
}

int igetarrowradcen_impl(const zitem* arrow, float* radius, zcoord_tag* centre) {
  if (arrow == nullptr || arrow->type != ITEM_ARROW) return 0;
  zgeomline g{};
  // Radius and centre are derived from the arrow's ends and sweep at each call.
  curvetogeomline(static_cast<const zarrowitem*>(arrow), &g);
  *radius = g.radius;
  *centre = {g.centrex, g.centrey};
  return 1;
}
