/*
 * Checks the 3D vector and transform helpers against results worked out by hand. Vectors and
 * transforms go in by address, and the results come back through a last output argument.
 * Comparisons allow a small tolerance because the arithmetic is single precision.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/vec3d.h"

namespace {

constexpr float kPi = 3.1415927f;

void expectvec(const zvec3d& v, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

// rotpoint3d applies the 3 x 3 part alone, so the translation is added here to carry a position.
// Directions are tested with rotpoint3d directly.
zvec3d apply(const ztrans3d& t, zvec3d p) {
  zvec3d out{};
  rotpoint3d(&p, &t, &out);
  return {out.x + t.t.x, out.y + t.t.y, out.z + t.t.z};
}

TEST(Vec3d, AxisRotationIsTheTurnFromFlat) {
  const zvec3d z{0, 0, 1};
  ztrans3d t{};
  // The angle counts from pi: pi/2 takes +x to -y, while pi gives the identity, whose ones sit at
  // indices 0, 4 and 8.
  axisrotmatrix3d(&z, kPi / 2, &t);
  zvec3d out{};
  const zvec3d x{1, 0, 0};
  rotpoint3d(&x, &t, &out);
  expectvec(out, 0, -1, 0);
  axisrotmatrix3d(&z, kPi, &t);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(t.m[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-6f) << i;
}

TEST(Vec3d, LengthsAndUnitVectorsWithTheirFloors) {
  const zvec3d a{0, 0, 0}, b{1e-7f, 0, 0}, c{3, 4, 0};
  zvec3d u{};
  EXPECT_NEAR(unitvector3d(&a, &b, &u), 1e-7f, 1e-12f);
  expectvec(u, 1e-7f, 0, 0, 1e-12f);  // too short: the raw difference
  EXPECT_FLOAT_EQ(unitvector3d(&a, &c, &u), 5.0f);
  expectvec(u, 0.6f, 0.8f, 0);
  zvec3d v{0, 0, 0};
  EXPECT_EQ(normalise3d(&v), 0.0f);
  expectvec(v, 0, 0, 0);
  const zvec3d x{1, 0, 0}, y{0, 1, 0};
  EXPECT_FLOAT_EQ(unitcross3d(&x, &y, &u), 1.0f);
  expectvec(u, 0, 0, 1);
  EXPECT_FLOAT_EQ(dot3d(&x, &c), 3.0f);
}

TEST(Vec3d, FramesAndSegmentTransforms) {
  const zvec3d p{0, 0, 0}, q{5, 0, 0};
  zvec3d u{}, v{};
  frame3d(&p, &q, &u, &v);
  expectvec(u, 1, 0, 0);
  expectvec(v, 0, 0, -1);  // from the y axis: x lies along the segment

  // The first segment is 5 long and the second 6. The transform is rigid, so q1 lands 5 along from
  // p2, at y = 5, and not on q2.
  const zvec3d p1{1, 2, 3}, q1{1, 2, 8}, p2{-4, 0, 1}, q2{-4, 6, 1};
  ztrans3d t{};
  segtoseg3d(&p1, &q1, &p2, &q2, &t);
  const zvec3d a = apply(t, p1), b = apply(t, q1);
  expectvec(a, p2.x, p2.y, p2.z);
  expectvec(b, -4, 5, 1, 1e-4f);
  ztrans3d inv{}, back{};
  rigidinverse3d(&t, &inv);
  multmatrix3d(&t, &inv, &back);
  expectvec(apply(back, q1), q1.x, q1.y, q1.z, 1e-4f);

  // A 2D point and direction carried onto a 3D point and axis.
  ztrans3d f{};
  const zvec3d at{1, 1, 1}, axis{0, 0, 1}, perp{1, 0, 0};
  frametrans3d(2, 3, 1, 0, &at, &axis, &perp, &f);
  expectvec(apply(f, {2, 3, 0}), 1, 1, 1);
  zvec3d dir{};
  const zvec3d ex{1, 0, 0};
  rotpoint3d(&ex, &f, &dir);
  expectvec(dir, 0, 0, 1);
}

TEST(Vec3d, MaterialColours) {
  zmaterialcolours m{};
  m.percent = 50;
  setmaterialcolors(0xffffffu, &m);
  // With 50 percent, 255 gives 255 * 0.5 = 127.5, cut to 127. That byte then reads back as 127 /
  // 2.55 = 49.8 percent, not 50.
  EXPECT_EQ(m.diffuse, 0xffffffu);
  EXPECT_EQ(m.ambient, 0x4c4c4cu);  // 76 in each channel
  EXPECT_EQ(m.specular, 0x7f7f7fu);  // 127
  EXPECT_EQ(m.fourth, 0u);
  m.percent = 0;
  colourpercent(&m);
  EXPECT_NEAR(m.percent, 127 / 2.55f, 1e-4f);
  setambientcolor(0x0a1420u, &m);
  EXPECT_EQ(m.ambient, 0x030609u);
  EXPECT_EQ(m.specular, 0u);
}

}  // namespace
