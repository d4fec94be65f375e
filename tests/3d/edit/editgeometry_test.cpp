// Geometry services of the 3D editing tools.
#include <gtest/gtest.h>

#include <cmath>

#include "3d/edit/editgeometry.h"
#include "core/geom/geomtypes.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

TEST(EditGeometry, GutterFactorsStayPositive) {
  float fx, fy;
  // The gutter is taken off both sides: 1 - 2 * 5 / 100 = 0.9 and 1 - 2 * 5 / 50 = 0.8.
  guttershrinkfactors(5, 100, 50, &fx, &fy);
  EXPECT_FLOAT_EQ(fx, 0.9f);
  EXPECT_FLOAT_EQ(fy, 0.8f);
  // 1 - 2 * 60 / 100 would be -0.2, so the factor stops at 0.1; a zero size gives 1 rather than a
  // division by zero.
  guttershrinkfactors(60, 100, 0, &fx, &fy);
  EXPECT_FLOAT_EQ(fx, 0.1f);
  EXPECT_FLOAT_EQ(fy, 1.0f);
}

TEST(EditGeometry, BoxesStepsAndPalletCases) {
  const float a[6] = {0, 0, 0, 10, 10, 10}, b[6] = {10, 0, 0, 20, 10, 10}, c[6] = {5, 5, 5, 6, 6, 6};
  EXPECT_FALSE(boxesoverlap(a, b));  // touching is no overlap
  EXPECT_TRUE(boxesoverlap(a, c));
  EXPECT_TRUE(boxesnear(a, b, 0.1f));
  float v = 23.0f;
  EXPECT_TRUE(roundtostep(10, &v));
  EXPECT_EQ(v, 20.0f);
  // -25 lies midway between two steps, and the tie goes away from zero.
  v = -25.0f;
  EXPECT_TRUE(roundtostep(10, &v));
  EXPECT_EQ(v, -30.0f);
  v = 0.0f;
  EXPECT_FALSE(roundtostep(10, &v));
  v = 7.0f;
  EXPECT_FALSE(roundtostep(0, &v));
  EXPECT_EQ(v, 7.0f);
  // Three different sizes, so any two axes swapped by a code show up in the result.
  const float size[3] = {1, 2, 3};
  struct {
    int code;
    float x, y, z;
  } cases[] = {{13, 1, 2, 3}, {1, 1, 2, 3}, {2, 2, 1, 3}, {5, 1, 3, 2}, {6, 3, 1, 2}, {9, 3, 2, 1}, {24, 2, 3, 1}};
  for (const auto& k : cases) {
    float out[3];
    palletcasesize(k.code, size, out);
    EXPECT_EQ(out[0], k.x) << k.code;
    EXPECT_EQ(out[1], k.y) << k.code;
    EXPECT_EQ(out[2], k.z) << k.code;
  }
  ztransform_tag t;
  const float centre[2] = {10, 0};
  rotation2d(3.14159265f, centre, &t);
  // A half turn keeps its centre (10, 0) in place and takes (20, 0) to x = 0.
  EXPECT_NEAR(t.tx + t.m11 * 10 + t.m12 * 0, 10, 1e-4);
  EXPECT_NEAR(t.tx + t.m11 * 20, 0, 1e-4);
}

}  // namespace
