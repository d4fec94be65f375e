/*
 * Works out distances, directions and construction points in float coordinates, with roots and
 * trigonometry taken in double. Angles are compared through AnglesEqual, and the line functions
 * use it to sort out vertical and horizontal directions before they divide or take a tangent.
 * Degenerate input yields a defined point or angle instead of an error, so callers that care must
 * check for it.
 */
#include "ui/common/util/planegeom.h"

#include <cmath>

namespace {

float fsqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }
float fsin(float v) { return static_cast<float>(std::sin(static_cast<double>(v))); }
float fcos(float v) { return static_cast<float>(std::cos(static_cast<double>(v))); }
float ftan(float v) { return static_cast<float>(std::tan(static_cast<double>(v))); }
float fatan(float v) { return static_cast<float>(std::atan(static_cast<double>(v))); }

// Angles one full turn off count too: minus half pi is vertical because it lies a turn from three
// halves pi.
bool vertical(float a) { return AnglesEqual(a, kHalfPi) || AnglesEqual(a, kThreeHalvesPi); }
bool horizontal(float a) { return AnglesEqual(a, 0.0f) || AnglesEqual(a, kPi); }

}  // namespace

float Distance2D(const CCoord& p, const CCoord& q) {
  const float dy = p.y - q.y, dx = p.x - q.x;
  return fsqrt(dy * dy + dx * dx);
}

float Distance2DInt(const qb::winpoint& p, const qb::winpoint& q) {
  return Distance2D(CCoord(static_cast<float>(p.x), static_cast<float>(p.y)),
                    CCoord(static_cast<float>(q.x), static_cast<float>(q.y)));
}

float DotProduct2D(const CCoord& u, const CCoord& v) { return u.y * v.y + u.x * v.x; }
bool NearlyEqual(float a, float b) { return std::fabs(a - b) < kPointTolerance; }
bool NearlyEqualFine(float a, float b) { return std::fabs(a - b) < kFineTolerance; }
bool PointsEqual(const CCoord& p, const CCoord& q) { return Distance2D(p, q) < kPointTolerance; }

CCoord UnitVector(const CCoord& p, const CCoord& q, float* length) {
  const float e = Distance2D(p, q);
  // Set before the early return, so the caller learns the distance even when the direction is (0,
  // 0). From (0, 0) to (3, 4) it is 5 and the direction (0.6, 0.8).
  if (length != nullptr) *length = e;
  if (e < kPointTolerance) return CCoord(0.0f, 0.0f);
  return CCoord((q.x - p.x) / e, (q.y - p.y) / e);
}

bool AnglesEqual(float a, float b) {
  const float d = std::fabs(a - b);
  // Bridges one full turn at most: 0 equals 2 pi, but not 4 pi. Reduce larger angles with
  // NormalizeAngle first.
  return d < kAngleTolerance || std::fabs(d - kFullTurn) < kAngleTolerance || std::fabs(d + kFullTurn) < kAngleTolerance;
}

float VectorAngle(const CCoord& p, const CCoord& q) {
  const float dx = std::fabs(q.x - p.x), dy = std::fabs(q.y - p.y);
  // Also catches equal points, and guarantees that dx is above zero at the division below.
  if (static_cast<double>(dx) <= (static_cast<double>(dy) + kPointTolerance) * static_cast<double>(kAxisRatio))
    return p.y > q.y ? kThreeHalvesPi : kHalfPi;
  if (static_cast<double>(dy) <= (static_cast<double>(dx) + kPointTolerance) * static_cast<double>(kAxisRatio))
    return p.x > q.x ? kPi : 0.0f;
  float t = fatan(dy / dx);
  // The arctangent of the absolute differences lies in the first quadrant and is mirrored from
  // there, x before y. Towards (-1, -1) from the origin, pi/4 becomes 3 pi/4 and then 5 pi/4; the
  // other order would give a negative angle.
  if (p.x > q.x) t = kPi - t;
  if (p.y > q.y) t = kFullTurn - t;
  return t;
}

// Gives 2 pi - a, the angle measured the other way round, not the opposite direction: pi/4 gives 7
// pi/4. Zero and a full turn both give 0.
float ReverseAngle(float a) {
  if (AnglesEqual(a, 0.0f)) return 0.0f;
  return a < kPi ? std::fabs(kFullTurn - a) : std::fabs(a - kFullTurn);
}

float NormalizeAngleSigned(float a) {
  // Drops whole turns but keeps the sign, so one correction is enough afterwards: 5.0 stays 5.0
  // here and ends as about -1.283.
  float r = a - std::trunc(a / kFullTurn) * kFullTurn;
  if (r <= -kPi) r += kFullTurn;
  else if (r > kPi) r -= kFullTurn;
  return r;
}

float NormalizeAngle(float a) {
  const float r = NormalizeAngleSigned(a);
  return r < 0.0f ? r + kFullTurn : r;
}

CCoord IntersectLinesByAngle(const CCoord& p, float a, const CCoord& q, float b, bool* parallel) {
  if (parallel != nullptr) *parallel = false;
  if (AnglesEqual(a, b) || AnglesEqual(a, b + kPi)) {
    if (parallel != nullptr) *parallel = true;
    return p;
  }
  // A vertical line has no usable slope, so its x is taken as given and only the other line is
  // evaluated.
  if (vertical(a)) return CCoord(p.x, q.y + (p.x - q.x) * ftan(b));
  if (vertical(b)) return CCoord(q.x, p.y + (q.x - p.x) * ftan(a));
  const float m = ftan(a), n = ftan(b);
  // Comes from setting both line equations equal. Through (0, 0) at 45 degrees and (4, 0) at 135
  // degrees, m is 1 and n is -1, which gives (2, 2).
  const float x = (p.y - q.y - p.x * m + q.x * n) / (n - m);
  return CCoord(x, m * x + (p.y - p.x * m));
}

CCoord RightAngleCorner(const CCoord& p1, const CCoord& p2, float angle) {
  if (horizontal(angle)) return CCoord(p1.x, p2.y);
  if (vertical(angle)) return CCoord(p2.x, p1.y);
  // The first leg is a quarter turn from the second, added or subtracted so that the angle stays
  // below a full turn. The lines cannot be parallel, so no flag is asked for.
  const float other = angle <= kThreeHalvesPi ? angle + kHalfPi : angle - kHalfPi;
  return IntersectLinesByAngle(p2, angle, p1, other, nullptr);
}

CCoord CirclePointAtDy(const CCoord& centre, float r, float dy, int side) {
  // A dy beyond the circle is clamped to its top or bottom point, which also keeps the root's
  // argument positive. With r 5 and dy 3 the point lies 4 to the side.
  if (std::fabs(dy) >= r) return CCoord(centre.x, dy > 0.0f ? centre.y + r : centre.y - r);
  const float w = fsqrt(r * r - dy * dy);
  return CCoord(side < 0 ? centre.x - w : centre.x + w, centre.y + dy);
}

CCoord CirclePointAtDx(const CCoord& centre, float r, float dx, int side) {
  if (std::fabs(dx) >= std::fabs(r)) return CCoord(dx > 0.0f ? centre.x + r : centre.x - r, centre.y);
  const float h = fsqrt(r * r - dx * dx);
  return CCoord(centre.x + dx, side < 0 ? centre.y - h : centre.y + h);
}

CCoord PointAlongNearer(const CCoord& p, float angle, float d, const CCoord& reference) {
  const float c = fcos(angle), s = fsin(angle);
  const CCoord plus(p.x + d * c, p.y + d * s);
  const CCoord minus(p.x - d * c, p.y - d * s);
  return Distance2D(plus, reference) < Distance2D(minus, reference) ? plus : minus;
}

CCoord LinePointAtDx(const CCoord& p, float angle, float d) {
  // A vertical line never reaches another x, so p comes back and d is ignored. LinePointAtDy does
  // the same for a horizontal line.
  if (vertical(angle)) return p;
  if (horizontal(angle)) return CCoord(p.x + d, p.y);
  return CCoord(p.x + d, p.y + fsin(angle) * d / fcos(angle));
}

CCoord LinePointAtDy(const CCoord& p, float angle, float d) {
  if (horizontal(angle)) return p;
  if (vertical(angle)) return CCoord(p.x, p.y + d);
  return CCoord(p.x + fcos(angle) * d / fsin(angle), p.y + d);
}
