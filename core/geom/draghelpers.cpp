/*
 * Solves the intersection and tangency problems behind a pointer drag with plain line and circle
 * geometry. Perpendicular feet and equidistant points reduce to two lines crossing in linesmeet,
 * and dragtangentradius builds on those and on a trial with tangentcircleonray. Points come back
 * as return values while trouble is noted aside in gdragshared, so a flag raised in a nested call
 * reaches the outer caller unless something in between resets it. The tolerance is read from the
 * same record and must be set beforehand.
 */
#include "core/geom/draghelpers.h"

#include <cmath>

#include "core/geom/points.h"
#include "korvid/dragshared.h"

namespace {

constexpr float kThreeHalfPi = 4.712389f;

// Looks one turn either way and no further, so angles must stay close to the range 0 to 2 pi.
bool near(float a, float t) {
  return std::fabs(a - t) < ANGTOL || std::fabs(a - (t + TWOPI_F)) < ANGTOL ||
         std::fabs(a - (t - TWOPI_F)) < ANGTOL;
}
bool nearvertical(float a) { return near(a, HALFPI_F) || near(a, kThreeHalfPi); }
bool nearhorizontal(float a) { return near(a, 0.0f) || near(a, PI_F); }

float ftan(float a) { return static_cast<float>(std::tan(static_cast<double>(a))); }
float fcos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float fsin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float len(float x, float y) { return static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y)); }
zcoord_tag mid(zcoord_tag a, zcoord_tag b) { return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f}; }

// The side rule of the tangent radius: +1 when k lies within 0.5 of the line
// through f at the angle or on its right, else -1.
float sideofangle(zcoord_tag f, float a, zcoord_tag k) {
  const float s = fsin(a) * (f.x - k.x) - fcos(a) * (f.y - k.y);
  return (std::fabs(s) < 0.5f || s < 0.0f) ? 1.0f : -1.0f;
}

}  // namespace

int idethand_impl(float a, float b, zcoord_tag p, zcoord_tag e) {
  const float s = (p.x - e.x) * b - (p.y - e.y) * a;
  return (std::fabs(s) < 0.5f || s < 0.0f) ? 1 : -1;
}

float vecangle(zcoord_tag from, zcoord_tag to) {
  const float dx = std::fabs(to.x - from.x);
  const float dy = std::fabs(to.y - from.y);
  // The axis tests come before the division: they keep dx = 0 out of it and return an exact 0
  // where a tiny negative dy would give almost 2 pi. Coincident points get pi/2 here.
  if (dx <= (dy + GEOMTOL) * 1e-6f) return to.y < from.y ? kThreeHalfPi : HALFPI_F;
  if (dy <= (dx + GEOMTOL) * 1e-6f) return to.x >= from.x ? 0.0f : PI_F;
  float t = static_cast<float>(std::atan(static_cast<double>(dy) / static_cast<double>(dx)));
  // Folds the first-quadrant angle outwards, x before y: from (0, 0) to (-1, -1), pi/4 becomes 3
  // pi/4 and then 5 pi/4.
  if (to.x < from.x) t = PI_F - t;
  if (to.y < from.y) t = TWOPI_F - t;
  return t;
}

zcoord_tag linesmeet(zcoord_tag p1, float a1, zcoord_tag p2, float a2) {
  if (near(a1, a2) || near(a1, a2 + PI_F)) {
    gdragshared.dragnosolution = 1;
    return p1;
  }
  if (nearvertical(a1)) return {p1.x, p2.y + ftan(a2) * (p1.x - p2.x)};
  if (nearvertical(a2)) return {p2.x, p1.y + ftan(a1) * (p2.x - p1.x)};
  const float t1 = ftan(a1), t2 = ftan(a2);
  // Angles just beyond the tolerance can still round to equal tangents, which would divide by zero
  // below.
  if (t2 == t1) {
    gdragshared.dragnosolution = 1;
    return p1;
  }
  const float x = (p1.y - p2.y - t1 * p1.x + t2 * p2.x) / (t2 - t1);
  return {x, t1 * x + p1.y - t1 * p1.x};
}

zcoord_tag iPtPtAng_impl(zcoord_tag r, zcoord_tag p, float angle) {
  if (nearhorizontal(angle)) return {r.x, p.y};
  if (nearvertical(angle)) return {p.x, r.y};
  return linesmeet(p, angle, r, angle <= kThreeHalfPi ? angle + HALFPI_F : angle - HALFPI_F);
}

zcoord_tag midangpoint(zcoord_tag p, float angle, zcoord_tag q) {
  // Crosses the line with the perpendicular bisector of p-q. When q lies square to the line at p
  // the two are parallel, and linesmeet flags that and returns p.
  return linesmeet(p, angle, mid(p, q), vecangle(p, q) + HALFPI_F);
}

zcoord_tag iPtAngLen_impl(zcoord_tag p, float angle, float length, zcoord_tag r) {
  const float c = fcos(angle), s = fsin(angle);
  const zcoord_tag plus{p.x + length * c, p.y + length * s};
  const zcoord_tag minus{p.x - length * c, p.y - length * s};
  return dragdist(plus, r) < dragdist(minus, r) ? plus : minus;
}

zcoord_tag footonline(zcoord_tag p, zcoord_tag q, zcoord_tag r, float* position, float* offset) {
  const float d = dragdist(p, q);
  zcoord_tag u{0.0f, 0.0f};
  if (d >= gdragshared.dragtol) u = {(q.x - p.x) / d, (q.y - p.y) / d};
  *position = (r.x - p.x) * u.x + (r.y - p.y) * u.y;
  *offset = u.x * (r.y - p.y) - u.y * (r.x - p.x);
  return {p.x + *position * u.x, p.y + *position * u.y};
}

float dragdist(zcoord_tag a, zcoord_tag b) { return len(b.x - a.x, b.y - a.y); }

zcoord_tag tangentcircleonray(zcoord_tag p, zcoord_tag q, float b, float a, zcoord_tag* centre) {
  const float tol = gdragshared.dragtol;
  // This exit leaves *centre unwritten.
  if (std::fabs(b) < tol) {
    gdragshared.dragzeroradius = 1;
    return q;
  }
  const zcoord_tag u{fcos(a), fsin(a)};
  const zcoord_tag n{-u.y, u.x};
  const float sigma = b > 0.0f ? -1.0f : 1.0f;
  const float ab = std::fabs(b);
  const float along = (q.x - p.x) * u.x + (q.y - p.y) * u.y;
  const float across = (q.x - p.x) * n.x + (q.y - p.y) * n.y;
  // h is the squared distance along the ray from the touch point to q, found by requiring q to lie
  // |b| from the centre. With p = (0, 0), a = 0, b = -5, q = (10, 2): across = 2, h = 20 - 4 = 16,
  // m = 10 - 4 = 6 and the centre is (6, 5).
  const float h = 2.0f * sigma * ab * across - across * across;
  float m;
  if (h <= -tol * tol) {
    gdragshared.dragnosolution = 1;
    m = 0.0f;
  } else {
    m = along;
    if (h >= tol * tol) m -= static_cast<float>(std::sqrt(static_cast<double>(h)));
    // A touch point within the tolerance of p is snapped to p; one further behind is flagged but
    // kept, so the circle still passes through q.
    if (m < tol) {
      if (m > -tol) m = 0.0f;
      else gdragshared.dragnosolution = 1;
    }
  }
  const zcoord_tag t{p.x + m * u.x, p.y + m * u.y};
  *centre = {t.x + sigma * ab * n.x, t.y + sigma * ab * n.y};
  return t;
}

zcoord_tag tangentfrompoint(zcoord_tag p, zcoord_tag q, float x) {
  const float tol = gdragshared.dragtol;
  const float f = dragdist(p, q);
  if (f < tol || std::fabs(x) > f + tol) {
    gdragshared.dragnosolution = 1;
    return p;
  }
  if (std::fabs(x) < tol) return q;
  const float g = std::fabs(x);
  const zcoord_tag u{(q.x - p.x) / f, (q.y - p.y) / f};
  const float k = g > f - tol ? 0.0f : static_cast<float>(std::sqrt(static_cast<double>(f) * f - static_cast<double>(g) * g));
  const float sign = x > 0.0f ? 1.0f : -1.0f;
  // From p = (0, 0) to q = (5, 0) with x = 3: k = 4, along = 1.8, across = 2.4, giving (3.2,
  // -2.4), so a positive x touches on the right.
  const float along = g * g / f, across = sign * k * g / f;
  return {q.x - along * u.x + across * u.y, q.y - along * u.y - across * u.x};
}

zcoord_tag pointathoffset(zcoord_tag p, float angle, float d) {
  if (nearvertical(angle)) return p;
  if (nearhorizontal(angle)) return {p.x + d, p.y};
  return {p.x + d, p.y + d * ftan(angle)};
}

zcoord_tag pointatvoffset(zcoord_tag p, float angle, float d) {
  if (nearhorizontal(angle)) return p;
  if (nearvertical(angle)) return {p.x, p.y + d};
  return {p.x + d * fcos(angle) / fsin(angle), p.y + d};
}

zcoord_tag circlepointathoffset(zcoord_tag c, float r, float d, float e) {
  if (std::fabs(d) >= std::fabs(r)) return {d > 0.0f ? c.x + r : c.x - r, c.y};
  const float root = static_cast<float>(std::sqrt(static_cast<double>(r) * r - static_cast<double>(d) * d));
  return {c.x + d, e < 0.0f ? c.y - root : c.y + root};
}

zcoord_tag circlepointatvoffset(zcoord_tag c, float r, float d, float e) {
  if (std::fabs(d) >= r) return {c.x, d > 0.0f ? c.y + r : c.y - r};
  const float root = static_cast<float>(std::sqrt(static_cast<double>(r) * r - static_cast<double>(d) * d));
  return {e < 0.0f ? c.x - root : c.x + root, c.y + d};
}

zcoord_tag dragarcend(zcoord_tag p, float b, zcoord_tag q) {
  // A cursor outside the circle gets the touch point of its tangent, and dragauxpoint keeps its
  // former value. Otherwise the end lies on the ray towards the cursor.
  if (std::fabs(b) < dragdist(p, q)) return tangentfrompoint(q, p, b);
  const float a = vecangle(p, q);
  const zcoord_tag w{fcos(a), fsin(a)};
  const float ab = std::fabs(b);
  const zcoord_tag plus{p.x + ab * w.x, p.y + ab * w.y};
  const zcoord_tag minus{p.x - ab * w.x, p.y - ab * w.y};
  const zcoord_tag result = dragdist(plus, q) < dragdist(minus, q) ? plus : minus;
  const float away = dragdist(result, q) * (b > 0.0f ? 1.0f : (b < 0.0f ? -1.0f : 0.0f));
  gdragshared.dragauxpoint = {result.x + away * w.y, result.y - away * w.x};
  return result;
}

void dragarcendangle(zcoord_tag p, float* radius, zcoord_tag q, float* angle) {
  *radius = -*radius;
  const zcoord_tag end = dragarcend(p, *radius, q);
  *angle = vecangle(p, end);
}

void dragtangentradius(zcoord_tag p, zcoord_tag q, float* angle, zcoord_tag r, float* radius) {
  const float a = *angle;
  const float tol = gdragshared.dragtol;
  const zcoord_tag f = iPtPtAng_impl(r, p, a);
  const float fp = dragdist(f, p);
  const zcoord_tag u = fp < tol ? zcoord_tag{0.0f, 0.0f} : zcoord_tag{(p.x - f.x) / fp, (p.y - f.y) / fp};
  const float e = (q.x - f.x) * u.x + (q.y - f.y) * u.y;
  const zcoord_tag g{f.x + e * u.x, f.y + e * u.y};
  // k is the centre of the circle that touches the line at f and passes through q: it lies on the
  // normal at f and on the bisector of f-q.
  const zcoord_tag k = linesmeet(f, a + HALFPI_F, mid(f, q), vecangle(f, q) + HALFPI_F);
  const float side = sideofangle(f, a, k);
  *radius = side * dragdist(q, k);
  const float pg = dragdist(p, g);
  const bool samedir = pg >= tol && (g.x - p.x) * (r.x - p.x) + (g.y - p.y) * (r.y - p.y) > 0.0f;
  // Both tests hold when q projects between f and p. The circle touching the line at g then has
  // q's distance as its diameter: p = (0, 0), a = 0, r = (10, 3), q = (4, 6) give -3.
  if (e > 0.0f && samedir) {
    *radius = side * dragdist(iPtPtAng_impl(q, p, a), q) / 2.0f;
    return;
  }
  // The flag is sticky, so an earlier 1 is put aside lest the trial below seem to have failed; it
  // is merged back at the end.
  const uint8_t before = gdragshared.dragnosolution;
  gdragshared.dragnosolution = 0;
  zcoord_tag centre;
  tangentcircleonray(p, q, *radius, a, &centre);
  if (gdragshared.dragnosolution != 0) {
    gdragshared.dragnosolution = 0;
    // The trial found no touch point ahead of p, so the arc is made to leave at p itself: m lies
    // on the normal there, equally far from p and q.
    const zcoord_tag m = midangpoint(p, a + HALFPI_F, q);
    float rad = dragdist(p, m);
    const float half = dragdist(q, iPtPtAng_impl(q, p, a)) / 2.0f;
    if (half > rad) rad = half;
    *radius = sideofangle(f, a, m) * rad;
  }
  gdragshared.dragnosolution = static_cast<uint8_t>(gdragshared.dragnosolution | before);
}
