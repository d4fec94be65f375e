// 3D placements shared by the fold model, its camera and the workspace
// records of the 3D scene.
#pragma once

#include <cstring>

#include "core/geom/vec3d.h"

// A 3D placement: the 3x3 rotation column by column (the images of the x, y
// and z axes), then the translation.
struct zmatrix3d {
  float m[12];
};
constexpr zmatrix3d kIdentity3d = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};

// A placement holds the kernel's rigid transform exactly (the axis images
// are the matrix rows of p M + t), so the kernel's operations serve it
// through a copy.
static_assert(sizeof(zmatrix3d) == sizeof(ztrans3d));
inline ztrans3d astrans3d(const zmatrix3d& m) {
  ztrans3d t;
  std::memcpy(&t, &m, sizeof t);
  return t;
}
inline zmatrix3d asmatrix3d(const ztrans3d& t) {
  zmatrix3d m;
  std::memcpy(&m, &t, sizeof m);
  return m;
}
// A then B: points go through a first.
inline zmatrix3d multmatrix3d(const zmatrix3d& a, const zmatrix3d& b) {
  const ztrans3d ta = astrans3d(a), tb = astrans3d(b);
  ztrans3d r;
  multmatrix3d(&ta, &tb, &r);
  return asmatrix3d(r);
}
// The inverse of a rigid placement.
inline zmatrix3d rigidinverse3d(const zmatrix3d& m) {
  const ztrans3d t = astrans3d(m);
  ztrans3d r;
  rigidinverse3d(&t, &r);
  return asmatrix3d(r);
}
