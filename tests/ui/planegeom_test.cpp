// The tools' plane geometry: where a tolerance or an axis snap decides.
#include "ui/common/util/planegeom.h"

#include <gtest/gtest.h>

namespace {

TEST(PlaneGeometry, AnglesAndTheirTurns) {
  // Zero and a full turn count as the same direction in either order, while a difference of 0.0001
  // is already too much.
  EXPECT_TRUE(AnglesEqual(0.0f, kFullTurn));
  EXPECT_TRUE(AnglesEqual(kFullTurn, 0.0f));
  EXPECT_FALSE(AnglesEqual(0.0f, 0.0001f));
  struct Case {
    CCoord to;
    float angle;
  };
  // Angles run from zero up to a full turn, so straight down is three halves of pi and not a
  // negative angle. Two equal points have no direction and give half pi.
  const Case cases[] = {{{0, -1}, kThreeHalvesPi}, {{-1, 0}, kPi},  {{1, -1}, 7.0f * kPi / 4.0f},
                        {{0, 0}, kHalfPi},         {{1, 1}, kPi / 4.0f}, {{1, 0.0000001f}, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(VectorAngle({0, 0}, c.to), c.angle, 1e-6f) << c.to.x << "," << c.to.y;
  EXPECT_FLOAT_EQ(NormalizeAngleSigned(kPi), kPi);
  // The signed range includes pi but not -pi, so a half turn has one form.
  EXPECT_FLOAT_EQ(NormalizeAngleSigned(-kPi), kPi);
  EXPECT_NEAR(NormalizeAngle(-kHalfPi), kThreeHalvesPi, 1e-6f);
  EXPECT_NEAR(NormalizeAngle(3.0f * kFullTurn + 1.0f), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(ReverseAngle(0.0f), 0.0f);
  EXPECT_NEAR(ReverseAngle(kHalfPi), kThreeHalvesPi, 1e-6f);
}

TEST(PlaneGeometry, ConstructionPoints) {
  bool parallel = false;
  const CCoord p(1, 2);
  // Angles 0 and pi describe parallel lines. The flag is set and the first line's point comes back
  // in place of a crossing.
  const CCoord same = IntersectLinesByAngle(p, 0.0f, {5, 5}, kPi, &parallel);
  EXPECT_TRUE(parallel);
  EXPECT_FLOAT_EQ(same.x, 1.0f);
  const CCoord cross = IntersectLinesByAngle({0, 0}, kPi / 4.0f, {4, 0}, kHalfPi, &parallel);
  EXPECT_FALSE(parallel);
  EXPECT_NEAR(cross.x, 4.0f, 1e-5f);
  EXPECT_NEAR(cross.y, 4.0f, 1e-5f);
  float length = 0;
  const CCoord none = UnitVector({0, 0}, {0.004f, 0}, &length);
  // A length of 0.004 is too short for a direction: the vector is zero, but the length is still
  // reported.
  EXPECT_FLOAT_EQ(none.x, 0.0f);
  EXPECT_FLOAT_EQ(length, 0.004f);
  const CCoord corner = RightAngleCorner({0, 0}, {3, 4}, 0.0f);
  EXPECT_FLOAT_EQ(corner.x, 0.0f);
  EXPECT_FLOAT_EQ(corner.y, 4.0f);
  const CCoord top = CirclePointAtDy({0, 0}, 2.0f, 3.0f, 1);
  // A height of 3 is beyond the radius of 2 and is held to the top of the circle.
  EXPECT_FLOAT_EQ(top.y, 2.0f);
  const CCoord left = CirclePointAtDy({0, 0}, 5.0f, 3.0f, -1);
  // With radius 5 and height 3 the offset is 4, and the sign -1 picks the left side.
  EXPECT_FLOAT_EQ(left.x, -4.0f);
  // On a tie the minus point wins.
  const CCoord tie = PointAlongNearer({0, 0}, 0.0f, 1.0f, {0, 5});
  EXPECT_FLOAT_EQ(tie.x, -1.0f);
  const CCoord slope = LinePointAtDx({0, 0}, kPi / 4.0f, 2.0f);
  EXPECT_NEAR(slope.y, 2.0f, 1e-5f);
  const CCoord up = LinePointAtDy({1, 1}, kHalfPi, 2.0f);
  EXPECT_FLOAT_EQ(up.x, 1.0f);
  // The distance counts from the line's point: 1 plus 2 gives 3.
  EXPECT_FLOAT_EQ(up.y, 3.0f);
}

}  // namespace
