/*
 * Finds centres, radii and finish points of arcs in float geometry and snaps dragged lengths and
 * directions to multiples of an increment. The exported functions and the drag's own copies share
 * the solvers in the unnamed namespace; the increments, the capture distance and the tolerance
 * come from the global gcmddrag. The three-point, given-radius and chord constructions also mark a
 * missing solution there, in failure or fallback. That mark outlives the call: iarc3pts_impl
 * refuses to work while fallback is set, and then clears it.
 */
#include "korvid/constructarcs.h"

#include <cmath>

#include "core/geom/dragconstruct.h"
#include "core/geom/points.h"
#include "korvid/dragstate.h"

namespace {

float fsin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float fcos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float fsqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

zcoord_tag midpoint(zcoord_tag a, zcoord_tag b) { return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f}; }

// The three-point arc: false for degenerate points.
bool arcthree(zcoord_tag p1, zcoord_tag p2, zcoord_tag p3, zcoord_tag* centre, float* radius) {
  // The centre is the middle of p1 and p2 moved by m along the normal (a.y, -a.x), with m chosen
  // so that p3 is as far away as p1. For (0,0), (1,1), (2,0): a = (1,1), b = (2,0), h = -2 and m =
  // 0.5, giving the centre (1,0) and, as h is negative, the radius +1.
  const float tau = gcmddrag.tolerance;
  const zcoord_tag a{p2.x - p1.x, p2.y - p1.y}, b{p3.x - p1.x, p3.y - p1.y};
  const float h = a.x * b.y - a.y * b.x;
  float m;
  if (std::fabs(b.x) < tau) {
    if (std::fabs(a.x) < tau) return false;
    m = -((b.y - a.y) / 2.0f) / a.x;
  } else if (std::fabs(b.y) < tau) {
    if (std::fabs(a.y) < tau) return false;
    m = -((a.x - b.x) / 2.0f) / a.y;
  } else {
    const float sx = a.x + b.x, sy = a.y + b.y;
    // h is twice the triangle's signed area; measuring it against the length of a + b makes the
    // limit for nearly collinear points grow with their size.
    if (std::fabs(h) < tau * fsqrt(sx * sx + sy * sy)) return false;
    m = (((a.x - b.x) / 2.0f) * b.x - ((b.y - a.y) / 2.0f) * b.y) / h;
  }
  *centre = {p1.x + a.x / 2.0f + m * a.y, p1.y + a.y / 2.0f - m * a.x};
  const float r = dragdist(*centre, p1);
  // Overflow counts as degenerate too. The centre has been written by now, but the radius has not.
  if (!std::isfinite(centre->x) || !std::isfinite(centre->y) || !std::isfinite(r)) return false;
  *radius = h > 0.0f ? -r : r;
  return true;
}

// The finish of an arc of given radius at an offset: the centre into
// centre; false when none exists. xaxis: the offset is in x.
bool arcradfin(zcoord_tag p, float r, float theta, float d, bool xaxis, bool dragcopy, zcoord_tag* centre,
               zcoord_tag* finish) {
  const float tau = gcmddrag.tolerance;
  const float s = fsin(theta), c = fcos(theta);
  bool ok = true;
  float e;
  // The tangent at the finish fixes one coordinate of the centre; the other follows from its
  // distance |r| to p. For p = (0,0), r = 5, theta = 0, d = 3 in x and a small tolerance: ck = 3,
  // e = 4, centre (3,-4), finish (3,1).
  float ck = xaxis ? p.x + d + r * s : p.y + d - r * c;
  const float g = std::fabs(ck - (xaxis ? p.x : p.y));
  // The centre's line passes p at more than the radius, so no centre fits. Both results are still
  // filled in; in y, only the drag copy keeps the finish at p.x, while the exported one keeps the
  // centre there.
  if (g > tau + std::fabs(r)) {
    gcmddrag.fallback = 1;
    ok = false;
    // Without a solution the finish stays on the start's line.
    e = xaxis ? r * c : (dragcopy ? r * s : 0.0f);
  } else if (std::fabs(g - std::fabs(r)) <= tau) {
    e = 0.0f;
  } else {
    const float off = ck - (xaxis ? p.x : p.y);
    e = fsqrt(r * r - off * off);
    // Of the two possible centres, the signs of r and d pick one.
    if (r * d < 0.0f) e = -e;
  }
  if (xaxis) {
    *centre = {ck, p.y - e};
    *finish = {p.x + d, p.y - e + r * c};
  } else {
    *centre = {p.x + e, ck};
    *finish = {p.x + e - r * s, p.y + d};
  }
  return ok;
}

zcoord_tag arcatfin(zcoord_tag p, float a, float b, float c, float* radius, bool xaxis) {
  const float ma = mirrorangle(a), mb = mirrorangle(b);
  const float m = (ma + mb) / 2.0f;
  // The chord runs along (cos m, -sin m) and h is half the turn, so the radius is the chord
  // divided by 2 sin h. With m = 0, h = 90 degrees and c = 10 in x, the radius is 5.
  const float h = angleabout((mb - ma) / 2.0f);
  const float cm = fcos(m), sm = fsin(m), sh = fsin(h);
  const float lead = xaxis ? cm : sm;
  // Both are divisors below: a chord square to the measured axis never covers c, and without a
  // turn there is no arc.
  if (std::fabs(lead) < 1e-5f || std::fabs(sh) < 1e-5f) {
    *radius = 0.0f;
    return p;
  }
  if (xaxis) {
    *radius = c / cm / 2.0f / sh;
    return {p.x + c, p.y - c * sm / cm};
  }
  *radius = -c / sm / 2.0f / sh;
  return {p.x - c * cm / sm, p.y + c};
}

}  // namespace

zcoord_tag iarc3pts_impl(float x1, float y1, float x2, float y2, float x3, float y3, float* radius,
                         int* failed, int* flag) {
  // Only the low bytes count. Success hands both back as they came, so the caller must clear the
  // failed byte beforehand.
  uint8_t failedbyte = static_cast<uint8_t>(*failed & 0xFF);
  uint8_t flagbyte = static_cast<uint8_t>(*flag & 0xFF);
  zcoord_tag centre{0.0f, 0.0f};
  float r = 0.0f;
  const bool ok = gcmddrag.fallback == 0 && arcthree({x1, y1}, {x2, y2}, {x3, y3}, &centre, &r);
  if (ok) {
    *radius = r;
  } else {
    gcmddrag.failure = 1;
    gcmddrag.fallback = 0;
    failedbyte = 1;
    flagbyte = 0;
    centre = {0.0f, 0.0f};
  }
  *failed = failedbyte;
  *flag = flagbyte;
  return centre;
}

zcoord_tag iarcatfinx_impl(zcoord_tag p, float a, float b, float c, float* radius) {
  return arcatfin(p, a, b, c, radius, true);
}

zcoord_tag iarcatfiny_impl(zcoord_tag p, float a, float b, float c, float* radius) {
  return arcatfin(p, a, b, c, radius, false);
}

zcoord_tag iarcendcenx_impl(zcoord_tag p1, zcoord_tag p2, float x) {
  // Centres equally far from p1 and p2 lie on the perpendicular bisector of the chord, which is
  // met here with the vertical line.
  return linesmeet(midpoint(p1, p2), vecangle(p1, p2) + HALFPI_F, {p1.x + x, p1.y}, HALFPI_F);
}

zcoord_tag iarcendceny_impl(zcoord_tag p1, zcoord_tag p2, float y) {
  return linesmeet(midpoint(p1, p2), vecangle(p1, p2) + HALFPI_F, {p1.x, p1.y + y}, 0.0f);
}

zcoord_tag iarcradfinx_impl(zcoord_tag p, float r, float theta, float dx, float centre[2], int* found) {
  // The byte is only ever cleared, so the caller sets it before the call.
  uint8_t foundbyte = static_cast<uint8_t>(*found & 0xFF);
  zcoord_tag c{}, f{};
  if (!arcradfin(p, r, theta, dx, true, false, &c, &f)) foundbyte = 0;
  centre[0] = c.x;
  centre[1] = c.y;
  *found = foundbyte;
  return f;
}

zcoord_tag iarcradfiny_impl(zcoord_tag p, float r, float theta, float dy, float centre[2], int* found) {
  uint8_t foundbyte = static_cast<uint8_t>(*found & 0xFF);
  zcoord_tag c{}, f{};
  if (!arcradfin(p, r, theta, dy, false, false, &c, &f)) foundbyte = 0;
  centre[0] = c.x;
  centre[1] = c.y;
  *found = foundbyte;
  return f;
}

zcoord_tag chordcentre(zcoord_tag p, zcoord_tag q, float r) {
  const float c = dragdist(p, q) / 2.0f;
  const zcoord_tag m = midpoint(p, q);
  const float rest = r * r - c * c;
  // A radius shorter than half the chord reaches no arc: the midpoint is
  // the nearest centre there is.
  if (!(rest >= 0.0f)) {
    gcmddrag.fallback = 1;
    return m;
  }
  const float along = vecangle(p, q) + (r < 0.0f ? HALFPI_F : -HALFPI_F);
  const float d = fsqrt(rest);
  return {m.x + d * fcos(along), m.y + d * fsin(along)};
}

zcoord_tag iarcradpts_impl(zcoord_tag p1, zcoord_tag p2, float r) { return chordcentre(p1, p2, r); }

float snaplength(float x) {
  const float s = gcmddrag.lengthincrement;
  if (std::fabs(s) < 0.005f || !std::isfinite(x)) return x;
  // For an increment of 10 and a capture distance of 3, 28 lies between 20 and 30 and becomes 30;
  // 25 is 5 away from either and stays.
  const double q = static_cast<double>(x) / s;
  if (std::fabs(q) > 1e9) return x;
  const double t = std::trunc(q);
  const double n = x >= 0.0f ? t + 1.0 : t - 1.0;
  const float ts = static_cast<float>(t * s), ns = static_cast<float>(n * s);
  const float best = std::fabs(ns - x) < std::fabs(ts - x) ? ns : ts;
  return std::fabs(best - x) < static_cast<float>(gcmddrag.capture) ? best : x;
}

zcoord_tag snappedpoint(zcoord_tag p, zcoord_tag q) {
  float length = 0.0f;
  return iSnapLen_impl(p, q, &length);
}

zcoord_tag iSnapLen_impl(zcoord_tag p1, zcoord_tag p2, float* length) {
  *length = dragdist(p1, p2);
  // Returning p2 itself spares it the rounding of a trip through angle and distance.
  if (std::fabs(gcmddrag.lengthincrement) < 0.005f) return p2;
  *length = snaplength(*length);
  return iPtAngLen_impl(p1, vecangle(p1, p2), *length, p2);
}

zcoord_tag iSnapRad_impl(zcoord_tag p1, zcoord_tag p2, zcoord_tag x, float* radius) {
  const float d = dragdist(p1, p2);
  zcoord_tag u{0.0f, 0.0f};
  if (d > 0.0f) u = {(p1.x - p2.x) / d, (p1.y - p2.y) / d};
  const float k = static_cast<float>(idethand_impl(u.x, u.y, x, p1));
  const float h = d / 2.0f;
  float r = snaplength(*radius);
  const zcoord_tag m = midpoint(p1, p2);
  zcoord_tag out;
  // A snapped radius too short to span the chord is dropped for the original one. Past both tests
  // |r| exceeds h, which keeps the root below real.
  if (h - 0.5f > std::fabs(r)) {
    r = *radius;
    out = x;
  } else if (std::fabs(std::fabs(r) - h) <= 0.5f) {
    out = m;
  } else {
    const float along = fsqrt(r * r - h * h);
    const float mx = dragdist(m, x);
    out = mx > 0.0f ? zcoord_tag{m.x + along * (x.x - m.x) / mx, m.y + along * (x.y - m.y) / mx} : m;
  }
  *radius = std::fabs(r) * k;
  return out;
}

float snapangle(zcoord_tag s, zcoord_tag cursor, int hold, zcoord_tag* point, uint8_t* snapped) {
  *snapped = 0;
  const float direction = vecangle(s, cursor);
  *point = cursor;
  const int32_t degrees = gcmddrag.angleincrement[gcmddrag.window == 2 ? 1 : 0];
  if (degrees == 0) return direction;
  const float inc = static_cast<float>(degrees) * 0.01745329f;
  // With an increment of 15 degrees, a direction of 40 lies between 30 and 45 and goes to 45; a
  // tie takes the lower.
  const float t = std::trunc(direction / inc);
  const float lo = t * inc, hi = (t + 1.0f) * inc;
  const float angle = direction - lo <= hi - direction ? lo : hi;
  const zcoord_tag foot = iPtPtAng_impl(cursor, s, angle);
  // The hold moves the point at any distance, yet leaves *snapped at 0.
  if (hold == kHoldAngleSnap) {
    *point = foot;
    return angleinturn(angle);
  }
  if (dragdist(foot, cursor) < static_cast<float>(gcmddrag.capture)) {
    *snapped = 1;
    *point = foot;
    return angleinturn(angle);
  }
  return direction;
}

zcoord_tag snaprise(zcoord_tag s, zcoord_tag cursor) {
  if (std::fabs(gcmddrag.lengthincrement) < 0.005f) return cursor;
  return {cursor.x, s.y + snaplength(cursor.y - s.y)};
}

zcoord_tag snaprun(zcoord_tag s, zcoord_tag cursor) {
  if (std::fabs(gcmddrag.lengthincrement) < 0.005f) return cursor;
  return {s.x + snaplength(cursor.x - s.x), cursor.y};
}

zcoord_tag dragarc3pts(zcoord_tag p1, zcoord_tag p2, zcoord_tag p3, float* radius) {
  zcoord_tag centre{0.0f, 0.0f};
  // Unlike iarc3pts_impl, this neither looks at fallback nor clears it.
  if (!arcthree(p1, p2, p3, &centre, radius)) {
    gcmddrag.failure = 1;
    return {0.0f, 0.0f};
  }
  return centre;
}

zcoord_tag dragarcradfinx(zcoord_tag p, float r, float theta, float dx) {
  zcoord_tag f{};
  // The result is ignored: a miss shows only in fallback, and the free point is overwritten even
  // then.
  arcradfin(p, r, theta, dx, true, true, &gcmddrag.free, &f);
  return f;
}

zcoord_tag dragarcradfiny(zcoord_tag p, float r, float theta, float dy) {
  zcoord_tag f{};
  arcradfin(p, r, theta, dy, false, true, &gcmddrag.free, &f);
  return f;
}
