// Points, rectangles and transforms in a design's world units (x to the
// right, y upwards, single precision), as tools, views and plotting carry
// them; they convert to and from the core's records.
#pragma once

#include <string>

#include "core/geom/geomtypes.h"
#include "platform/base/winmsg.h"

struct CTransform2D;

struct CCoord {
  float x = 0.0f, y = 0.0f;

  CCoord() = default;
  CCoord(float ax, float ay) : x(ax), y(ay) {}
  explicit CCoord(const zcoord_tag& c) : x(c.x), y(c.y) {}
  zcoord_tag ToCore() const { return zcoord_tag{x, y}; }

  CCoord& operator+=(const CCoord& o) { x += o.x; y += o.y; return *this; }
  CCoord& operator-=(const CCoord& o) { x -= o.x; y -= o.y; return *this; }
  CCoord& operator*=(float s) { x *= s; y *= s; return *this; }
  CCoord& operator/=(float s) { x /= s; y /= s; return *this; }
  friend CCoord operator+(CCoord a, const CCoord& b) { return a += b; }
  friend CCoord operator-(CCoord a, const CCoord& b) { return a -= b; }
  friend CCoord operator*(CCoord a, float s) { return a *= s; }
  friend CCoord operator*(float s, CCoord a) { return a *= s; }

  CCoord Offset(float dx, float dy) const { return CCoord(x + dx, y + dy); }
  float Length() const;
  // The direction to other in radians, [0, 2 pi).
  float AngleTo(const CCoord& other) const;
  // Each coordinate plus 0.5, truncated toward zero.
  qb::winpoint ToPoint() const;
  void Untransform(const CTransform2D& t);
  std::string ToString() const;
};

// Fields lie left, right, top, bottom; the four-value constructor takes
// left, top, right, bottom. Nothing normalises a rectangle.
struct CFRect {
  float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;

  CFRect() = default;
  CFRect(float l, float t, float r, float b) : left(l), right(r), top(t), bottom(b) {}
  explicit CFRect(const zsize_tag& e) : left(e.xmin), right(e.xmax), top(e.ymax), bottom(e.ymin) {}
  zsize_tag ToExtent() const { return zsize_tag{left, right, bottom, top}; }

  float Width() const { return right - left; }
  float Height() const { return top - bottom; }
  float AbsWidth() const;
  float AbsHeight() const;
  CCoord Size() const { return CCoord(AbsWidth(), AbsHeight()); }
  bool IsTiny() const { return AbsWidth() < 0.005f && AbsHeight() < 0.005f; }
  CCoord Center() const { return CCoord((left + right) / 2, (top + bottom) / 2); }
  CCoord TopLeft() const { return CCoord(left, top); }
  CCoord BottomLeft() const { return CCoord(left, bottom); }
  CCoord BottomRight() const { return CCoord(right, bottom); }
  CCoord TopCenter() const { return CCoord((left + right) / 2, top); }
  CCoord BottomCenter() const { return CCoord((left + right) / 2, bottom); }
  CCoord LeftCenter() const { return CCoord(left, (top + bottom) / 2); }
  CCoord RightCenter() const { return CCoord(right, (top + bottom) / 2); }
  // Scales in place and answers the scaled rectangle.
  CFRect ScaleBy(float s);
};

// Laid out as the core's transform record: (m11 x + m12 y + tx,
// m21 x + m22 y + ty).
struct CTransform2D {
  float tx = 0.0f, ty = 0.0f;
  float m11 = 1.0f, m12 = 0.0f, m21 = 0.0f, m22 = 1.0f;

  static CTransform2D FromCore(const ztransform_tag& t);
  ztransform_tag ToCore() const { return ztransform_tag{tx, ty, m11, m12, m21, m22}; }

  void Set(float a11, float a12, float a21, float a22);
  void SetIdentity() { Set(1, 0, 0, 1); }
  CCoord Apply(const CCoord& p) const;
  void Translate(const CCoord& d) { tx += d.x; ty += d.y; }
  void Scale(float s);
  // The rotation acts first, then the transform as it was.
  void Rotate(float angle);
  // b acts first, then this.
  CTransform2D Compose(const CTransform2D& b) const;
  float ScaleFactor() const;
};

static_assert(sizeof(CTransform2D) == sizeof(ztransform_tag));
