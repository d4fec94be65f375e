/*
 * Finds tangent lines, arcs and circles in the plane, for the most part in two stages: picks are
 * reduced to a signed type number, then a solver turns that number into geometry. tanlinetype
 * feeds tanlinebetween, which works through tangentnormal; tanarctype feeds tanarccentre, which
 * intersects two offset loci. Finder and solver share one numbering, so a change to a type table
 * on one side must be matched on the other. A negative radius marks a straight line and a negative
 * sweep a clockwise circle. Intersections go through the intstage record, which intersectcarriers
 * fills and reads back.
 */
#include "core/geom/tangents.h"

#include <cmath>
#include <cstdlib>

#include "core/geom/intersect.h"
#include "core/geom/points.h"

namespace {

zcoord_tag startof(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag endof(const zgeomline& g) { return {g.endx, g.endy}; }
zcoord_tag centreof(const zgeomline& g) { return {g.centrex, g.centrey}; }
zcoord_tag sub(zcoord_tag a, zcoord_tag b) { return {a.x - b.x, a.y - b.y}; }
zcoord_tag add(zcoord_tag a, zcoord_tag b) { return {a.x + b.x, a.y + b.y}; }
zcoord_tag scaled(zcoord_tag a, float s) { return {a.x * s, a.y * s}; }
float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }
float cross(zcoord_tag a, zcoord_tag b) { return a.x * b.y - a.y * b.x; }

bool isline(const ztanelem* e) { return e->kind == TANELEM_LINE; }
bool iscircle(const ztanelem* e) { return e->kind == TANELEM_CIRCLE; }
bool ispoint(const ztanelem* e) { return e->kind == TANELEM_POINT; }
bool clockwise(const ztanelem* e) { return iscircle(e) && e->geom.sweep < 0.0f; }
// The kind must be tested first: a point element stores its y coordinate in geom.radius, so
// reading that field directly would give a bogus radius.
float elemradius(const ztanelem* e) { return iscircle(e) ? e->geom.radius : 0.0f; }

// +1 when p lies left of the directed line a to b (strictly), else -1.
int sideof(zcoord_tag a, zcoord_tag b, zcoord_tag p) {
  // A point exactly on the line gives -1, and so does any p when a equals b, since 0 > 0 is false.
  return (p.y - a.y) * (b.x - a.x) > (p.x - a.x) * (b.y - a.y) ? 1 : -1;
}

// A full circle about c of radius |r| (0 under 0.005), running
// counter-clockwise unless ccw is false.
zgeomline fullcircle(zcoord_tag c, float r, bool ccw) {
  // An inward offset may pass through zero: radius 2 moved in by 5 gives -3, and the centres then
  // lie on a circle of radius 3.
  float rr = std::fabs(r);
  if (rr < GEOMTOL) rr = 0.0f;
  zgeomline g{};
  g.radius = rr;
  g.centrex = c.x;
  g.centrey = c.y;
  // Start and end coincide, so the sweep alone tells a full turn from an empty arc.
  g.startx = g.endx = c.x + rr;
  g.starty = g.endy = c.y;
  g.sweep = ccw ? TWOPI_F : -TWOPI_F;
  g.length = rr * TWOPI_F;
  return g;
}

// The straight line moved by d along its left unit normal.
zgeomline shiftedline(const zgeomline& g, float d) {
  // A chord under the tolerance has direction (0, 0), so such a line comes back unmoved. The copy
  // keeps the negative radius that marks it as straight.
  const zcoord_tag u = geomlinedir(&g);
  const zcoord_tag n{-u.y, u.x};
  zgeomline out = g;
  out.startx += d * n.x;
  out.starty += d * n.y;
  out.endx += d * n.x;
  out.endy += d * n.y;
  return out;
}

// The arc from a through the half turn to b about c, turned round when the
// through point does not project onto it.
zgeomline halfcirclearc(zcoord_tag a, zcoord_tag b, zcoord_tag c, zcoord_tag through) {
  zgeomline g{};
  g.startx = a.x;
  g.starty = a.y;
  g.endx = b.x;
  g.endy = b.y;
  g.centrex = c.x;
  g.centrey = c.y;
  g.sweep = PI_F;
  fixarccentre(&g);
  zcoord_tag nearest;
  float pos = 0.0f, sd = 0.0f;
  iprojpoint_impl(through, &g, &nearest, &pos, &sd);
  // A foot before the start or past the end means the through point belongs to the other half of
  // the circle. Centre and sweep are set again before the second fixarccentre call, because that
  // call works on the record in place.
  if (pos < 0.0f || pos > g.length) {
    g.centrex = c.x;
    g.centrey = c.y;
    g.sweep = -PI_F;
    fixarccentre(&g);
  }
  return g;
}

// How far the foot of p lies outside the straight line's ends.
float overshoot(const zgeomline& g, zcoord_tag p) {
  zcoord_tag nearest;
  float pos = 0.0f, sd = 0.0f;
  iprojpoint_impl(p, &g, &nearest, &pos, &sd);
  if (pos < 0.0f) return -pos;
  if (pos > g.length) return pos - g.length;
  return 0.0f;
}

zcoord_tag footon(const zgeomline& g, zcoord_tag p) {
  zcoord_tag nearest;
  float pos = 0.0f, sd = 0.0f;
  iprojpoint_impl(p, &g, &nearest, &pos, &sd);
  return nearest;
}

// Type mapping of a clockwise second circle for the arc types.
int growshrink(int t) { return (t == 1 || t == 3 || t == -4 || t == -2) ? t + 1 : t - 1; }

}  // namespace

ztanelem tanpointelem(zcoord_tag p) {
  ztanelem e{};
  e.kind = TANELEM_POINT;
  e.geom.length = p.x;
  e.geom.radius = p.y;
  return e;
}

ztanelem tanlineelem(const zgeomline& g) { return ztanelem{TANELEM_LINE, g}; }

ztanelem tancircleelem(const zgeomline& g) { return ztanelem{TANELEM_CIRCLE, g}; }

zcoord_tag tanelemcentre(const ztanelem& e) {
  switch (e.kind) {
    case TANELEM_POINT: return {e.geom.length, e.geom.radius};
    case TANELEM_CIRCLE: return centreof(e.geom);
    default: return startof(e.geom);
  }
}

// Callers compare both components with 0.0f exactly to detect a line without direction, so the
// degenerate result has to stay an exact zero.
zcoord_tag geomlinedir(const zgeomline* line) {
  const float d = pointdistance(startof(*line), endof(*line));
  if (d < GEOMTOL) return {0.0f, 0.0f};
  return {(line->endx - line->startx) / d, (line->endy - line->starty) / d};
}

zcoord_tag unitvector(float x, float y) {
  const float l = realsqrt(x * x + y * y);
  if (l <= GEOMTOL) return {0.0f, 0.0f};
  return {x / l, y / l};
}

void intersectcarriers(const zgeomline* line1, const zgeomline* line2, zcoord_tag* point1,
                       zcoord_tag* point2, int16_t* count) {
  // Inputs and results share this one record, so nothing else that uses intstage may run between
  // filling it and copying the points out.
  zintstage& s = intstage;
  s.linea = *line1;
  s.lineb = *line2;
  s.tol = GEOMTOL;
  s.unbounda = 0;
  s.unboundb = 0;
  intstaged();
  *point1 = s.pta1;
  *point2 = s.pta2;
  *count = s.count;
}

int conelemside(const zgeomline* g, zcoord_tag p) {
  // The result means left of the direction of travel for both shapes: the inside of a
  // counter-clockwise circle is on its left, that of a clockwise one on its right. Points on the
  // boundary count as inside a circle, but as -1 on a straight line.
  if (g->radius < 0.0f) return sideof(startof(*g), endof(*g), p);
  int side = pointdistance(p, centreof(*g)) <= g->radius ? 1 : -1;
  if (g->sweep < 0.0f) side = -side;
  return side;
}

bool tanlinetype(zcoord_tag pick1, const ztanelem* e1, zcoord_tag pick2, const ztanelem* e2,
                 int* type) {
  if (isline(e1) || isline(e2)) return false;
  const zcoord_tag c1 = tanelemcentre(*e1), c2 = tanelemcentre(*e2);
  int t = 1;
  // Sides are taken against the line from centre 1 to centre 2. With two counter-clockwise
  // circles, both picks on the left give -1, an outer tangent; pick 1 left and pick 2 right give
  // -2, a crossing one.
  if (iscircle(e1) && static_cast<float>(sideof(c1, c2, pick1)) * e1->geom.sweep > 0.0f) t = -1;
  if (iscircle(e2)) {
    const float s2 = static_cast<float>(sideof(c1, c2, pick2));
    if (iscircle(e1)) {
      if (s2 * e2->geom.sweep * static_cast<float>(t) > 0.0f) t *= 2;
    } else if (s2 * e2->geom.sweep > 0.0f) {
      t = -1;
    }
  }
  *type = t;
  return true;
}

bool tangentnormal(float r1, zcoord_tag c1, float r2, zcoord_tag c2, int type, zcoord_tag* normal) {
  const float d = pointdistance(c1, c2);
  if (d < GEOMTOL) return false;
  const zcoord_tag u{(c2.x - c1.x) / d, (c2.y - c1.y) / d};
  const int e = std::abs(type);
  // Crossing tangents use the sum of the radii, outer ones the difference. The difference needs r1
  // <= r2, which tanlinebetween ensures by exchanging the elements.
  const float f = (e == 2 || e == 3) ? r1 + r2 : r2 - r1;
  // No such tangent exists when one circle lies inside the other, or when the circles overlap and
  // a crossing tangent is asked for.
  if (f > d + GEOMTOL) return false;
  float a, b;
  // Equal radii make the outer tangent parallel to the centre line, so the normal is purely
  // perpendicular; when f reaches d the circles touch and it lies along the centre line.
  if (f < GEOMTOL) {
    a = 0.0f;
    b = 1.0f;
  } else if (f > d - GEOMTOL) {
    a = f;
    b = 0.0f;
  } else {
    // (a, b) has length f and makes an angle with the centre line whose cosine is f / d. For r1 =
    // 1, r2 = 3, d = 4 and type 1, f = 2, a = 1 and b = 1.732; with the centres along x the normal
    // is (-0.5, -0.866), giving contacts c1 + n and c2 + 3n.
    a = f * f / d;
    const float h = f * f - a * a;
    b = h > 0.0f ? realsqrt(h) : 0.0f;
  }
  if (type == 1 || type == 2 || type == -4 || type == -3) b = -b;
  if (e == 2 || e == 3) a = -a;
  const zcoord_tag w{u.y, -u.x};
  const float l = realsqrt(a * a + b * b);
  if (l <= 0.0f) return false;
  normal->x = -(a * u.x + b * w.x) / l;
  normal->y = -(a * u.y + b * w.y) / l;
  return true;
}

bool tanlinebetween(int type, const ztanelem* e1, const ztanelem* e2, zconline* result) {
  if (isline(e1) || isline(e2)) return false;
  const float r1 = elemradius(e1), r2 = elemradius(e2);
  const zcoord_tag c1 = tanelemcentre(*e1), c2 = tanelemcentre(*e2);
  int t = type;
  // Rewrites the type as if the circles ran counter-clockwise, which tangentnormal assumes. A
  // clockwise first circle turns 1 into -2 and 2 into -1; a clockwise second one swaps 1 and 2 and
  // keeps the sign.
  if (clockwise(e1)) t = t > 0 ? t - 3 : t + 3;
  if (clockwise(e2)) {
    if (iscircle(e1)) t = t > 0 ? -t + 3 : -t - 3;
    else t = -t;
  }
  zcoord_tag n{};
  if (r1 <= r2) {
    if (!tangentnormal(r1, c1, r2, c2, t, &n)) return false;
  } else {
    // The larger circle is first, so the problem is solved from the other end. Type 1 becomes -1
    // and type 2 becomes -3, because the centre line now runs the opposite way.
    int h = -t;
    if (std::abs(h) == 2 || std::abs(type) == 3) h = h > 0 ? t + 5 : t - 5;
    if (!tangentnormal(r2, c2, r1, c1, h, &n)) return false;
    // On a crossing tangent the contact radii of the two circles point in opposite directions, so
    // the normal found at element 2 is reversed for element 1.
    if (std::abs(h) == 2 || std::abs(h) == 3) n = scaled(n, -1.0f);
  }
  zconline out{};
  out.kind = 0;
  out.point = add(c1, scaled(n, r1));
  // The normal turned left is the counter-clockwise direction of travel at the contact; the next
  // step reverses it so that the line follows a clockwise circle.
  out.vector = {-n.y, n.x};
  if (clockwise(e1) || (ispoint(e1) && clockwise(e2))) out.vector = scaled(out.vector, -1.0f);
  *result = out;
  return true;
}

int tanarctype(zcoord_tag pick1, const ztanelem* e1, zcoord_tag pick2, const ztanelem* e2,
               float radius) {
  // Two points.
  if (ispoint(e1) && ispoint(e2)) {
    const zcoord_tag p1 = tanelemcentre(*e1), p2 = tanelemcentre(*e2);
    const zcoord_tag d = sub(p2, p1);
    // The picks vote by signed area, so the one farther from the chord wins. For points (0, 0) and
    // (4, 0), picks (1, 3) and (3, -1) give 12 - 4 = 8, hence type 1, a centre left of the chord.
    return cross(d, sub(pick2, p2)) + cross(d, sub(pick1, p1)) > 0.0f ? 1 : -1;
  }
  // A point and a line or circle.
  if (ispoint(e1) || ispoint(e2)) {
    const bool pointfirst = ispoint(e1);
    const ztanelem* x = pointfirst ? e2 : e1;
    const zcoord_tag p0 = tanelemcentre(pointfirst ? *e1 : *e2);
    const zcoord_tag a = pointfirst ? pick2 : pick1;   // the pick given with X
    const zcoord_tag b = pointfirst ? pick1 : pick2;   // the pick given with the point
    const zgeomline& g = x->geom;
    const zcoord_tag s = startof(g), en = endof(g), c = centreof(g);
    auto farness = [&](zcoord_tag p) {
      if (isline(x)) return std::fabs(cross(sub(en, s), sub(p, s)));
      return std::fabs(pointdistance(p, c) - g.radius);
    };
    bool onx;
    // The cross product is distance times length, so the tolerance is scaled by the length too.
    if (isline(x)) onx = std::fabs(cross(sub(en, s), sub(p0, s))) < GEOMTOL * g.length;
    else onx = std::fabs(pointdistance(p0, c) - g.radius) <= GEOMTOL;
    // A point lying on X has no side of its own, so the pick farthest from X stands in for it.
    zcoord_tag q = p0;
    if (onx) {
      float best = farness(p0);
      if (farness(a) > best) {
        best = farness(a);
        q = a;
      }
      if (farness(b) > best) q = b;
    }
    int t;
    if (isline(x)) {
      // Magnitude 1 is left of the line and 4 is right. tanarccentre offsets a line the same way
      // for these two whether it is element 1 or 2, so the order of the elements affects just the
      // sign.
      t = sideof(s, en, q) > 0 ? 1 : 4;
      if (dot(sub(a, p0), sub(en, s)) < 0.0f) {
        if (t == 4) t = -4;
      } else if (t == 1) {
        t = -1;
      }
    } else {
      t = 1;
      const float k = pointdistance(q, c) > g.radius ? 1.0f : -1.0f;
      if (k * g.sweep > 0.0f) t = 4;
      if (cross(sub(a, p0), sub(c, p0)) * k < 0.0f) t = -t;
    }
    if (pointfirst) t = -t;
    return t;
  }
  // Lines and circles.
  int t = conelemside(&e1->geom, pick2) <= 0 ? 3 : 1;
  if (clockwise(e1)) t = 4 - t;
  if (conelemside(&e2->geom, pick1) < 0) t += 1;
  if (clockwise(e2)) {
    static const int swapped[5] = {0, 2, 1, 4, 3};
    if (t >= 1 && t <= 4) t = swapped[t];
  }
  // Two offset lines meet in at most one point, so tanarccentre never consults the sign here.
  if (isline(e1) && isline(e2)) return t;

  zcoord_tag refa, refb, r;
  if (iscircle(e1) && iscircle(e2)) {
    const zcoord_tag c1 = centreof(e1->geom), c2 = centreof(e2->geom);
    const float r1 = std::fabs(e1->geom.radius), r2 = std::fabs(e2->geom.radius);
    const float d = pointdistance(c1, c2);
    refa = c2;
    refb = c1;
    r = std::fabs(cross(sub(refb, refa), sub(pick1, refa))) > std::fabs(cross(sub(refb, refa), sub(pick2, refa)))
            ? pick1
            : pick2;
    const int s1 = sideof(c1, c2, pick1), s2 = sideof(c1, c2, pick2);
    if (s1 != s2) {
      // Separate circles picked on opposite sides of the centre line get an arc touching one
      // internally and the other externally. With pick 1 on the left and farthest out, t becomes
      // 3, then 5 - 3 = 2, as the reference line runs from centre 2 to centre 1.
      if (t == 4 && d > r1 + r2 - GEOMTOL) {
        t = s1 > 0 ? 3 : 2;
        if (sideof(refa, refb, r) < 0) t = 5 - t;
      }
    } else if (2.0f * radius > r1 + r2 + d - GEOMTOL && d < pointdistance(pick1, pick2)) {
      // The diameter spans both circles, so an arc can enclose them: for radii 1 and 2 at distance
      // 5 the span is 8, reached at radius 4. The table swaps inside and outside for both circles
      // and flips the sign.
      static const int mapped[5] = {0, -4, -3, -2, -1};
      if (t >= 1 && t <= 4) t = mapped[t];
    }
  } else {
    const bool linefirst = isline(e1);
    const ztanelem* line = linefirst ? e1 : e2;
    const ztanelem* circle = linefirst ? e2 : e1;
    const zcoord_tag u = geomlinedir(&line->geom);
    const zcoord_tag c = centreof(circle->geom);
    // The reference line runs through the circle's centre at right angles to the line; its sense
    // matches the direction tanarccentre builds for the same order of elements.
    const zcoord_tag n = linefirst ? zcoord_tag{-u.y, u.x} : zcoord_tag{u.y, -u.x};
    refa = c;
    refb = add(c, n);
    r = linefirst ? pick2 : pick1;
    const float along = std::fabs(dot(sub(c, endof(line->geom)), u));
    if (along > std::fabs(circle->geom.radius) - GEOMTOL && sideof(refa, refb, pick1) != sideof(refa, refb, pick2)) {
      // Either form flips just the circle's half of the type: 1 becomes 3 when the circle is
      // element 1, and 2 when it is element 2.
      if (!linefirst) t = ((t + 1) % 4) + 1;
      else t = (t % 2 != 0) ? t + 1 : t - 1;
    }
  }
  // Final signs.
  if (std::abs(t) == 1 || std::abs(t) == 4) t = -t;
  if (sideof(refa, refb, r) < 0) t = -t;
  // Puts back the clockwise meaning removed above. It has to follow the sign rules, which test
  // magnitudes 1 and 4 in their counter-clockwise sense.
  if (clockwise(e1)) {
    static const int swapmag[5] = {0, 3, 4, 1, 2};
    const int m = std::abs(t);
    if (m >= 1 && m <= 4) t = t > 0 ? swapmag[m] : -swapmag[m];
  }
  if (clockwise(e2)) t = growshrink(t);
  return t;
}

int tanarccentre(const ztanelem* e1, int type, const ztanelem* e2, float r, zconline* result) {
  const int m = std::abs(type);
  // A centre at distance r from an element lies on that element's offset: a parallel line, a grown
  // or shrunk circle, or a circle of radius r round a point. The answer is where the two loci
  // meet.
  zgeomline l1, l2;
  switch (e1->kind) {
    case TANELEM_LINE: l1 = shiftedline(e1->geom, m <= 2 ? r : -r); break;
    case TANELEM_CIRCLE: {
      const float big = e1->geom.radius;
      // With a counter-clockwise circle of radius 10 and r = 3, types 1 and 2 give 7 (internal
      // contact), 3 and 4 give 13 (external).
      const float rr = (static_cast<float>(m) - 2.5f) * e1->geom.sweep >= 0.0f ? big + r : big - r;
      l1 = fullcircle(centreof(e1->geom), rr, e1->geom.sweep > 0.0f);
      break;
    }
    default: l1 = fullcircle(tanelemcentre(*e1), r, true); break;
  }
  switch (e2->kind) {
    case TANELEM_LINE: l2 = shiftedline(e2->geom, (m == 2 || m == 4) ? -r : r); break;
    case TANELEM_CIRCLE: {
      const float rp = (m == 2 || m == 4) ? -r : r;
      const float big = e2->geom.radius;
      const float rr = e2->geom.sweep > 0.0f ? big - rp : big + rp;
      l2 = fullcircle(centreof(e2->geom), rr, e2->geom.sweep > 0.0f);
      break;
    }
    default: l2 = fullcircle(tanelemcentre(*e2), r, true); break;
  }
  zcoord_tag p1{}, p2{};
  int16_t count = 0;
  intersectcarriers(&l1, &l2, &p1, &p2, &count);
  if (count < 0) return 2;
  if (count == 0) return 1;
  zcoord_tag chosen = p1;
  if (count == 2) {
    const zcoord_tag ref = isline(e1) ? tanelemcentre(*e2) : tanelemcentre(*e1);
    zcoord_tag dir;
    if (isline(e2)) {
      dir = {e2->geom.endy - e2->geom.starty, -(e2->geom.endx - e2->geom.startx)};
    } else if (isline(e1)) {
      dir = {-(e1->geom.endy - e1->geom.starty), e1->geom.endx - e1->geom.startx};
    } else {
      dir = sub(tanelemcentre(*e2), tanelemcentre(*e1));
    }
    // Each condition that holds reverses the side the sign refers to, so two of them cancel and
    // just the parity counts.
    int flips = 0;
    if (iscircle(e1) && (static_cast<float>(m) - 2.5f) * e1->geom.sweep < 0.0f && r <= e1->geom.radius) ++flips;
    if (isline(e1) && m > 2) ++flips;
    if (iscircle(e2) && (0.5f - static_cast<float>(m % 2)) * e2->geom.sweep < 0.0f && r <= e2->geom.radius) ++flips;
    if (isline(e2) && m % 2 == 0) ++flips;
    if (flips % 2 != 0) dir = scaled(dir, -1.0f);
    // Positive when p1 lies left of dir seen from ref. For points (0, 0) and (6, 0) with r = 5 the
    // centres are (3, 4) and (3, -4); the upper one tests positive and is the answer for type 1.
    const float test = (p1.y - ref.y) * dir.x - (p1.x - ref.x) * dir.y;
    if (test * static_cast<float>(type) < 0.0f) chosen = p2;
  }
  zconline out{};
  out.kind = 1;
  out.point = chosen;
  out.vector = {0.0f, -r};
  *result = out;
  return 0;
}

int circlesthroughpointtolines(const zgeomline* line1, const zgeomline* line2, zcoord_tag point,
                               zgeomline results[2]) {
  zcoord_tag x{}, x2{};
  int16_t count = 0;
  intersectcarriers(line1, line2, &x, &x2, &count);
  const zcoord_tag u1 = geomlinedir(line1);
  const zcoord_tag u2 = geomlinedir(line2);
  if (u1.x == 0.0f && u1.y == 0.0f) return 0;
  if (u2.x == 0.0f && u2.y == 0.0f) return 0;
  zcoord_tag centres[2];
  // Parallel lines: the centres lie midway between them. For lines y = 0 and y = 4 and point (5,
  // 1), rad is 2, q is -1 and h is 1.732, so the centres are (6.732, 2) and (3.268, 2). A point
  // outside the strip has no solution, and coinciding lines end at the rad test.
  if (count <= 0) {
    const zcoord_tag s1 = startof(*line1), s2 = startof(*line2);
    const float rad = std::fabs(cross(u1, sub(s2, s1))) / 2.0f;
    if (rad < GEOMTOL) return 0;
    const zcoord_tag mid{(s1.x + s2.x) / 2.0f, (s1.y + s2.y) / 2.0f};
    const float q = cross(u1, sub(point, mid));
    if (q * q > rad * rad) return 0;
    const zcoord_tag foot = add(mid, scaled(u1, dot(sub(point, mid), u1)));
    const float h = realsqrt(rad * rad - q * q);
    centres[0] = add(foot, scaled(u1, h));
    centres[1] = add(foot, scaled(u1, -h));
  } else {
    const zcoord_tag b = unitvector(u1.x + u2.x, u1.y + u2.y);
    const zcoord_tag bp{-b.y, b.x};
    const zcoord_tag d = sub(point, x);
    // Negative when the point lies in the wedge between u1 and u2 or in the one opposite, which b
    // bisects; otherwise bp does. Near zero the point is on one of the lines and both bisectors
    // stay candidates.
    const float product = cross(u1, d) * cross(u2, d);
    zcoord_tag bis[2];
    int nbis = 0;
    if (std::fabs(product) < GEOMTOL) {
      bis[nbis++] = b;
      bis[nbis++] = bp;
    } else {
      bis[nbis++] = product < 0.0f ? b : bp;
    }
    int found = 0;
    for (int root = 0; root < 2; ++root) {
      float best = 1e30f;
      bool have = false;
      zcoord_tag bestc{};
      for (int k = 0; k < nbis; ++k) {
        const zcoord_tag bv = bis[k];
        if (bv.x == 0.0f && bv.y == 0.0f) continue;
        const float c = dot(u1, bv);
        const float c2 = c * c;
        // c2 is a divisor below; it vanishes when the bisector is perpendicular to the lines'
        // directions.
        if (2.0f * c2 < 1e-6f) continue;
        const float e = dot(d, bv);
        const float v = d.x * bv.y - d.y * bv.x;
        float disc = e * e - c2 * (e * e + v * v);
        if (disc < 0.0f) disc = 0.0f;
        const float sq = realsqrt(disc);
        const float s = (root == 0 ? e + sq : e - sq) / c2;
        const zcoord_tag centre = add(x, scaled(bv, s));
        // Between two bisectors, the centre whose contacts stay nearest to the actual segments
        // wins; a tie keeps the first.
        const float over = overshoot(*line1, centre) + overshoot(*line2, centre);
        if (!have || over < best) {
          best = over;
          bestc = centre;
          have = true;
        }
      }
      if (!have) return 0;
      centres[found++] = bestc;
    }
  }
  for (int i = 0; i < 2; ++i) {
    const zcoord_tag t1 = footon(*line1, centres[i]);
    const zcoord_tag t2 = footon(*line2, centres[i]);
    results[i] = halfcirclearc(t1, t2, centres[i], point);
  }
  return 2;
}

int circlesthroughpointtolinecircle(const zgeomline* line, zcoord_tag centre, float radius,
                                    zcoord_tag point, zgeomline results[4]) {
  const zcoord_tag u = geomlinedir(line);
  if (u.x == 0.0f && u.y == 0.0f) return 0;
  const zcoord_tag s = startof(*line);
  zcoord_tag n{-u.y, u.x};
  const float cpos = dot(sub(centre, s), u);
  float h = dot(sub(centre, s), n);
  float e = dot(sub(point, s), n);
  // In the local frame the origin is the foot of the circle's centre, with the centre at (0, h)
  // and the point at (a, e). Flipping n keeps h non-negative, and world() uses the same n, so
  // results map back correctly.
  if (h < 0.0f) {
    h = -h;
    e = -e;
    n = scaled(n, -1.0f);
  }
  // A point on the line is refused, because rho divides by e.
  if (std::fabs(e) < 1e-8f) return 0;
  const float a = dot(sub(point, s), u) - cpos;
  const zcoord_tag foot = add(s, scaled(u, cpos));
  auto world = [&](float fx, float fy) { return add(foot, add(scaled(u, fx), scaled(n, fy))); };
  const float r = std::fabs(radius);
  int count = 0;
  for (int pass = 0; pass < 2; ++pass) {
    // The sign of rs selects centre distance rho + r or rho - r. With radius 0 both passes solve
    // the same equation, so a circle can be reported twice.
    const float rs = pass == 0 ? r : -r;
    const float qa = e - (h + rs);
    const float qb = 2.0f * a * (h + rs);
    const float qc = e * (h * h - rs * rs) - (h + rs) * (a * a + e * e);
    if (std::fabs(qa) < 1e-6f) continue;
    const float disc = qb * qb - 4.0f * qa * qc;
    if (disc < 0.0f) continue;
    const float sq = realsqrt(disc);
    for (int root = 0; root < 2; ++root) {
      const float xr = (root == 0 ? -qb + sq : -qb - sq) / (2.0f * qa);
      // rho is the signed height of a centre above contact xr for a circle through the point. With
      // h = 5, r = 1, a = 0 and e = 2, the first pass gives xr = -2.449 and 2.449 and rho = 2.5,
      // and the centre distance is 3.5 = 2.5 + 1.
      const float rho = ((a - xr) * (a - xr) / e + e) / 2.0f;
      const zcoord_tag cc = world(xr, rho);
      const zcoord_tag touch = world(xr, 0.0f);
      zcoord_tag contact = centre;
      if (r >= GEOMTOL) {
        // The line of centres cuts the given circle twice; the contact is the cut whose distance
        // from the new centre matches its radius, whether the contact is internal or external.
        const zcoord_tag w = unitvector(cc.x - centre.x, cc.y - centre.y);
        const zcoord_tag out1 = add(centre, scaled(w, r));
        const zcoord_tag out2 = add(centre, scaled(w, -r));
        const float d1 = std::fabs(pointdistance(out1, cc) - std::fabs(rho));
        const float d2 = std::fabs(pointdistance(out2, cc) - std::fabs(rho));
        contact = d2 < d1 ? out2 : out1;
      }
      results[count++] = halfcirclearc(touch, contact, cc, point);
    }
  }
  return count;
}

bool tangentsreverse(zcoord_tag point, const zgeomline* line1, const zgeomline* line2) {
  auto tangent = [&](const zgeomline* g) {
    if (g->radius < 0.0f) return geomlinedir(g);
    const zcoord_tag rv = unitvector(point.x - g->centrex, point.y - g->centrey);
    zcoord_tag t{-rv.y, rv.x};
    if (g->sweep < 0.0f) t = scaled(t, -1.0f);
    return t;
  };
  // Perpendicular tangents, or a direction that degenerates to (0, 0), give a product of zero and
  // count as not reversed.
  return dot(tangent(line1), tangent(line2)) < 0.0f;
}
