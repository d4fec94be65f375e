/*
 * Does the plane arithmetic behind points, rectangles and transforms. Points are treated as
 * columns, so in a product the right-hand transform acts first. Compose uses Apply for the offset,
 * Rotate builds on Set and Compose, and Untransform undoes Apply.
 */
#include "app/worldtypes.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalfPi = 4.712389f;
constexpr float kTwoPi = 6.2831855f;
}  // namespace

float CCoord::Length() const { return std::sqrt(x * x + y * y); }

float CCoord::AngleTo(const CCoord& other) const {
  const float dx = std::fabs(other.x - x);
  const float dy = std::fabs(other.y - y);
  // The tolerance grows with dy, and the 0.005 keeps it above zero when dy is 0. Vertical
  // directions leave here before the division by dx; coincident points give pi/2.
  const double tol = 1e-6 * (static_cast<double>(dy) + 0.005);
  if (dx <= tol) return y > other.y ? kThreeHalfPi : kHalfPi;
  if (dy <= tol) return x > other.x ? kPi : 0.0f;
  // The first-quadrant angle is mirrored per axis: from (0,0) to (-1,-1), pi/4 becomes 3 pi/4,
  // then 5 pi/4.
  float a = std::atan(dy / dx);
  if (x > other.x) a = kPi - a;
  if (y > other.y) a = kTwoPi - a;
  return a;
}

qb::winpoint CCoord::ToPoint() const {
  return qb::winpoint{static_cast<int32_t>(x + 0.5f), static_cast<int32_t>(y + 0.5f)};
}

// Needs a non-zero determinant. Both differences are taken before x is overwritten.
void CCoord::Untransform(const CTransform2D& t) {
  const float dx = x - t.tx, dy = y - t.ty;
  const float det = t.m11 * t.m22 - t.m12 * t.m21;
  x = (t.m22 * dx - t.m12 * dy) / det;
  y = (t.m11 * dy - t.m21 * dx) / det;
}

std::string CCoord::ToString() const {
  char text[96];
  std::snprintf(text, sizeof text, "(%f,%f)", static_cast<double>(x), static_cast<double>(y));
  return text;
}

float CFRect::AbsWidth() const { return std::fabs(Width()); }
float CFRect::AbsHeight() const { return std::fabs(Height()); }

CFRect CFRect::ScaleBy(float s) {
  left *= s;
  right *= s;
  top *= s;
  bottom *= s;
  return *this;
}

CTransform2D CTransform2D::FromCore(const ztransform_tag& t) {
  CTransform2D r;
  r.tx = t.tx;
  r.ty = t.ty;
  r.m11 = t.m11;
  r.m12 = t.m12;
  r.m21 = t.m21;
  r.m22 = t.m22;
  return r;
}

void CTransform2D::Set(float a11, float a12, float a21, float a22) {
  tx = ty = 0.0f;
  m11 = a11;
  m12 = a12;
  m21 = a21;
  m22 = a22;
}

CCoord CTransform2D::Apply(const CCoord& p) const {
  return CCoord(m11 * p.x + m12 * p.y + tx, m21 * p.x + m22 * p.y + ty);
}

void CTransform2D::Scale(float s) {
  m11 *= s;
  m12 *= s;
  m21 *= s;
  m22 *= s;
}

void CTransform2D::Rotate(float angle) {
  CTransform2D r;
  const float c = std::cos(angle), s = std::sin(angle);
  r.Set(c, -s, s, c);
  *this = Compose(r);
}

CTransform2D CTransform2D::Compose(const CTransform2D& b) const {
  CTransform2D c;
  c.m11 = m11 * b.m11 + m12 * b.m21;
  c.m12 = m11 * b.m12 + m12 * b.m22;
  c.m21 = m21 * b.m11 + m22 * b.m21;
  c.m22 = m21 * b.m12 + m22 * b.m22;
  // The offset of b passes through this transform: scale 2 with offset (1,0) turns (3,0) into
  // (7,0).
  const CCoord t = Apply(CCoord(b.tx, b.ty));
  c.tx = t.x;
  c.ty = t.y;
  return c;
}

// The root of the area factor; fabs lets mirrored transforms through.
float CTransform2D::ScaleFactor() const { return std::sqrt(std::fabs(m11 * m22 - m21 * m12)); }
