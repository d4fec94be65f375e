/*
 * Computes the points, angles and radii that place lines and arcs while something is dragged. Most
 * constructions reduce to linesmeet, which intersects two lines given by point and angle in
 * radians. The functions share gcmddrag: its tolerance must be set before they are called, and
 * fallback is raised when no exact solution exists and a substitute point is returned. Nothing
 * here clears that flag for the caller, so it has to be reset before a construction whose outcome
 * matters.
 */
#include "core/geom/dragconstruct.h"

#include <cmath>

#include "core/geom/points.h"
#include "korvid/dragstate.h"

namespace {

constexpr float kThreeHalfPi = 4.712389f;

float tol() { return gcmddrag.tolerance; }
void nosolution() { gcmddrag.fallback = 1; }

// Compares modulo a full turn, folding the difference into -PI to PI, so that 6.283184 and 0 count
// as the same angle.
bool nearangle(float a, float t) {
  double d = std::fmod(static_cast<double>(a) - static_cast<double>(t), static_cast<double>(TWOPI_F));
  if (d > PI_F) d -= TWOPI_F;
  if (d < -PI_F) d += TWOPI_F;
  return std::fabs(d) < 1e-5;
}

bool vertical(float a) { return nearangle(a, HALFPI_F) || nearangle(a, kThreeHalfPi); }
bool horizontal(float a) { return nearangle(a, 0.0f) || nearangle(a, PI_F); }

float fcos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float fsin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float ftan(float a) { return static_cast<float>(std::tan(static_cast<double>(a))); }
float fsqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

float hypotf2(float x, float y) { return fsqrt(x * x + y * y); }

// Unit vector from p to q; none under the tolerance.
zcoord_tag unitfrom(zcoord_tag p, zcoord_tag q) {
  const float dx = q.x - p.x, dy = q.y - p.y;
  const float d = hypotf2(dx, dy);
  if (d < tol() || d <= 0.0f) return {0.0f, 0.0f};
  return {dx / d, dy / d};
}

zcoord_tag midpoint(zcoord_tag a, zcoord_tag b) { return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f}; }

// The side of the centre k as the arc of direction a sees it.
float sideofcentre(float a, zcoord_tag f, zcoord_tag k) {
  const float s = fsin(a) * (f.x - k.x) - fcos(a) * (f.y - k.y);
  return std::fabs(s) < 0.5f || s < 0.0f ? 1.0f : -1.0f;
}

}  // namespace

// With (a, b) as direction, the result is 1 when p lies to the left of e or within 0.5 across the
// direction, else -1.
int idethand_impl(float a, float b, zcoord_tag p, zcoord_tag e) {
  const float s = (p.x - e.x) * b - (p.y - e.y) * a;
  return std::fabs(s) < 0.5f || s < 0.0f ? 1 : -1;
}

// Angle from a to b, from 0 up to a full turn. The nearly vertical and horizontal cases are
// settled first, without dividing; coincident points give a quarter turn.
float vecangle(zcoord_tag a, zcoord_tag b) {
  const float dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y);
  if (dx <= (dy + 0.005f) * 1e-6f) return b.y < a.y ? kThreeHalfPi : HALFPI_F;
  if (dy <= (dx + 0.005f) * 1e-6f) return b.x >= a.x ? 0.0f : PI_F;
  float t = static_cast<float>(std::atan(static_cast<double>(dy) / static_cast<double>(dx)));
  // The first-quadrant angle is mirrored in two steps: for (-1, -1) it goes from 45 to 135 and
  // then to 225 degrees.
  if (b.x < a.x) t = PI_F - t;
  if (b.y < a.y) t = TWOPI_F - t;
  return t;
}

zcoord_tag linesmeet(zcoord_tag p1, float a1, zcoord_tag p2, float a2) {
  if (nearangle(a1, a2) || nearangle(a1, a2 + PI_F)) {
    nosolution();
    return p1;
  }
  // Tangents are useless close to vertical, so such a line supplies x directly and only the other
  // line's slope is used.
  if (vertical(a1)) return {p1.x, p2.y + ftan(a2) * (p1.x - p2.x)};
  if (vertical(a2)) return {p2.x, p1.y + ftan(a1) * (p2.x - p1.x)};
  const float t1 = ftan(a1), t2 = ftan(a2);
  // Lines through (0, 0) at 45 degrees and (4, 0) at 135 have slopes 1 and -1: x = -4 / -2 = 2,
  // and y = 2.
  const float x = (p1.y - p2.y - t1 * p1.x + t2 * p2.x) / (t2 - t1);
  return {x, t1 * x + p1.y - t1 * p1.x};
}

// Foot of the perpendicular from r on the line through p at the given angle.
zcoord_tag iPtPtAng_impl(zcoord_tag r, zcoord_tag p, float angle) {
  if (horizontal(angle)) return {r.x, p.y};
  if (vertical(angle)) return {p.x, r.y};
  return linesmeet(p, angle, r, angle <= kThreeHalfPi ? angle + HALFPI_F : angle - HALFPI_F);
}

// Point on the line through p at this angle that is equally far from p and q, found on their
// perpendicular bisector. For p = (0, 0), a vertical line and q = (2, 2) it is (0, 2).
zcoord_tag midangpoint(zcoord_tag p, float angle, zcoord_tag q) {
  return linesmeet(p, angle, midpoint(p, q), vecangle(p, q) + HALFPI_F);
}

// Of the two points at this distance along the line, takes the one nearer to r; the sign of length
// therefore matters only in a tie.
zcoord_tag iPtAngLen_impl(zcoord_tag p, float angle, float length, zcoord_tag r) {
  const float c = fcos(angle), s = fsin(angle);
  const zcoord_tag plus{p.x + length * c, p.y + length * s};
  const zcoord_tag minus{p.x - length * c, p.y - length * s};
  return dragdist(plus, r) < dragdist(minus, r) ? plus : minus;
}

// position is the signed distance from p, offset is positive to the left. From (0, 0) towards (10,
// 0), the point (3, 4) gives 3 and 4. If p and q coincide, both are 0 and p is returned.
zcoord_tag footonline(zcoord_tag p, zcoord_tag q, zcoord_tag r, float* position, float* offset) {
  const zcoord_tag u = unitfrom(p, q);
  const float dx = r.x - p.x, dy = r.y - p.y;
  *position = dx * u.x + dy * u.y;
  *offset = u.x * dy - u.y * dx;
  return {p.x + *position * u.x, p.y + *position * u.y};
}

float dragdist(zcoord_tag a, zcoord_tag b) { return hypotf2(b.x - a.x, b.y - a.y); }

// Finds the circle of radius |b| that touches the ray from p and passes through q, and returns the
// touching point. The centre lies right of the ray for positive b. For a zero radius centre is not
// written.
zcoord_tag tangentcircleonray(zcoord_tag p, zcoord_tag q, float b, float a, zcoord_tag* centre) {
  const float t = tol();
  if (std::fabs(b) < t) {
    gcmddrag.failure = 1;
    return q;
  }
  const zcoord_tag u{fcos(a), fsin(a)};
  const zcoord_tag n{-u.y, u.x};
  const float sigma = b > 0.0f ? -1.0f : 1.0f;
  const float dx = q.x - p.x, dy = q.y - p.y;
  const float along = dx * u.x + dy * u.y;
  const float across = dx * n.x + dy * n.y;
  // h is the square of the distance along the ray between q and the touching point. With b = -5
  // and q at 10 along and 2 across, h = 20 - 4 = 16, m = 10 - 4 = 6 and the centre is 5 above.
  const float h = 2.0f * sigma * std::fabs(b) * across - across * across;
  float m;
  if (h <= -t * t) {
    nosolution();
    m = 0.0f;
  } else {
    m = along;
    if (h >= t * t) m -= fsqrt(h);
    if (m < t) {
      if (m > -t)
        m = 0.0f;
      else
        nosolution();
    }
  }
  const zcoord_tag tp{p.x + m * u.x, p.y + m * u.y};
  *centre = {tp.x + sigma * std::fabs(b) * n.x, tp.y + sigma * std::fabs(b) * n.y};
  return tp;
}

// Touching point of a tangent from p to the circle of radius |x| around q; the sign of x picks the
// side. For p = (0, 0), q = (5, 0) and x = 3 it is (3.2, -2.4).
zcoord_tag tangentfrompoint(zcoord_tag p, zcoord_tag q, float x) {
  const float t = tol();
  const float f = dragdist(p, q);
  if (f < t || std::fabs(x) > f + t) {
    nosolution();
    return p;
  }
  if (std::fabs(x) < t) return q;
  const float g = std::fabs(x);
  const zcoord_tag u{(q.x - p.x) / f, (q.y - p.y) / f};
  // Within the tolerance p may lie just inside the circle; the root would then be of a negative
  // number.
  const float k = g > f - t ? 0.0f : fsqrt(f * f - g * g);
  const float sign = x < 0.0f ? -1.0f : 1.0f;
  const float w = g * g / f, h = sign * k * g / f;
  return {q.x - w * u.x + h * u.y, q.y - w * u.y - h * u.x};
}

zcoord_tag pointathoffset(zcoord_tag p, float angle, float d) {
  if (vertical(angle)) return p;
  if (horizontal(angle)) return {p.x + d, p.y};
  return {p.x + d, p.y + d * ftan(angle)};
}

zcoord_tag pointatvoffset(zcoord_tag p, float angle, float d) {
  if (horizontal(angle)) return p;
  if (vertical(angle)) return {p.x, p.y + d};
  return {p.x + d * fcos(angle) / fsin(angle), p.y + d};
}

// Point of the circle at horizontal offset d from the centre, upper or lower by the sign of e.
// Offsets beyond the radius are held at the outermost point. With r = 5, d = 3 and e = -1 it is
// (3, -4) from the centre.
zcoord_tag circlepointathoffset(zcoord_tag c, float r, float d, float e) {
  if (std::fabs(d) >= std::fabs(r)) return {d > 0.0f ? c.x + r : c.x - r, c.y};
  const float root = fsqrt(r * r - d * d);
  return {c.x + d, e < 0.0f ? c.y - root : c.y + root};
}

zcoord_tag circlepointatvoffset(zcoord_tag c, float r, float d, float e) {
  if (std::fabs(d) >= r) return {c.x, d > 0.0f ? c.y + r : c.y - r};
  const float root = fsqrt(r * r - d * d);
  return {e < 0.0f ? c.x - root : c.x + root, c.y + d};
}

zcoord_tag dragarcend(zcoord_tag p, float b, zcoord_tag q) {
  const float a = std::fabs(b);
  // With q outside the circle around p, the end is where a tangent from q touches it; auxpoint is
  // not written in that case.
  if (a < dragdist(p, q)) return tangentfrompoint(q, p, b);
  const float angle = vecangle(p, q);
  const zcoord_tag w{fcos(angle), fsin(angle)};
  const zcoord_tag plus{p.x + a * w.x, p.y + a * w.y};
  const zcoord_tag minus{p.x - a * w.x, p.y - a * w.y};
  const zcoord_tag result = dragdist(plus, q) < dragdist(minus, q) ? plus : minus;
  const float along = dragdist(result, q);
  const float sign = b < 0.0f ? -1.0f : 1.0f;
  // A point on the tangent at the result, as far from it as q is. For p = (0, 0), b = 5 and q =
  // (3, 0) the result is (5, 0) and this point (5, -2).
  gcmddrag.auxpoint = {result.x + along * sign * w.y, result.y - along * sign * w.x};
  return result;
}

void dragarcendangle(zcoord_tag p, float* radius, zcoord_tag q, float* angle) {
  *radius = -*radius;
  *angle = vecangle(p, dragarcend(p, *radius, q));
}

void dragtangentradius(zcoord_tag p, zcoord_tag q, float* angle, zcoord_tag r, float* radius) {
  const float a = *angle;
  const zcoord_tag f = iPtPtAng_impl(r, p, a);
  const zcoord_tag u = unitfrom(f, p);
  const float e = (q.x - f.x) * u.x + (q.y - f.y) * u.y;
  const zcoord_tag g{f.x + e * u.x, f.y + e * u.y};
  // Centre of the circle that touches the line at f and passes through q.
  const zcoord_tag k = linesmeet(f, a + HALFPI_F, midpoint(f, q), vecangle(f, q) + HALFPI_F);
  const float s = sideofcentre(a, f, k);
  *radius = s * dragdist(q, k);
  bool along = false;
  if (e > 0.0f && dragdist(p, g) >= tol()) {
    // True when the foot of q lies on the same side of p as r.
    const float dot = (g.x - p.x) * (r.x - p.x) + (g.y - p.y) * (r.y - p.y);
    along = dot > 0.0f;
  }
  if (along) {
    *radius = s * dragdist(iPtPtAng_impl(q, p, a), q) / 2.0f;
    return;
  }
  const uint8_t before = gcmddrag.fallback;
  // Cleared for a trial run, so that a flag set earlier is not taken for its outcome; the old
  // value is put back on both paths.
  gcmddrag.fallback = 0;
  zcoord_tag centre{};
  tangentcircleonray(p, q, *radius, a, &centre);
  if (gcmddrag.fallback == 0) {
    gcmddrag.fallback = before;
    return;
  }
  gcmddrag.fallback = before;
  // The trial found no solution, so the circle touching at p itself and passing through q is used,
  // with a radius not below half the distance of q from the line.
  const zcoord_tag m = midangpoint(p, a + HALFPI_F, q);
  float size = dragdist(p, m);
  const float half = dragdist(q, iPtPtAng_impl(q, p, a)) / 2.0f;
  if (half > size) size = half;
  *radius = sideofcentre(a, p, m) * size;
}
