// Point constructions of pointer drags, with the drag record's tolerance and
// result flags.
#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/dragconstruct.h"
#include "korvid/dragstate.h"

namespace {

constexpr float kPi = 3.1415927f;

class DragConstructTest : public ::testing::Test {
 protected:
  void SetUp() override { initcmddrag(); }
  void TearDown() override { initcmddrag(); }
};

TEST_F(DragConstructTest, HandSideCountsTheHalfUnitBandAsLeft) {
  struct Case {
    zcoord_tag p;
    int side;
  } cases[] = {{{5, -0.4f}, 1}, {{5, -0.6f}, -1}, {{5, 0.4f}, 1}, {{5, 3}, 1}, {{-5, -3}, -1}};
  for (const Case& c : cases) EXPECT_EQ(idethand_impl(1, 0, c.p, {0, 0}), c.side) << c.p.x << "," << c.p.y;
}

TEST_F(DragConstructTest, DirectionsSnapToTheAxes) {
  EXPECT_FLOAT_EQ(vecangle({0, 0}, {0, 0}), kPi / 2);
  EXPECT_FLOAT_EQ(vecangle({0, 0}, {-1, 0}), kPi);
  EXPECT_FLOAT_EQ(vecangle({0, 0}, {0, -1e-9f}), 4.712389f);
  EXPECT_NEAR(vecangle({0, 0}, {1, 1}), kPi / 4, 1e-6);
  EXPECT_NEAR(vecangle({0, 0}, {-1, -1}), 5 * kPi / 4, 1e-6);
}

TEST_F(DragConstructTest, ParallelLinesHaveNoMeetingPoint) {
  const zcoord_tag p = linesmeet({1, 2}, 0.0f, {5, 7}, kPi);
  EXPECT_EQ(gcmddrag.fallback, 1);
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.y, 2);
  gcmddrag.fallback = 0;
  const zcoord_tag q = linesmeet({0, 0}, kPi / 4, {10, 0}, 3 * kPi / 4);
  EXPECT_EQ(gcmddrag.fallback, 0);
  EXPECT_NEAR(q.x, 5, 1e-4);
  EXPECT_NEAR(q.y, 5, 1e-4);
}

TEST_F(DragConstructTest, FeetAreExactOnTheAxes) {
  // Just past a full turn still counts as horizontal.
  zcoord_tag f = iPtPtAng_impl({3.3f, 9.1f}, {1, 2}, 2 * kPi + 1e-6f);
  EXPECT_EQ(f.x, 3.3f);
  EXPECT_EQ(f.y, 2.0f);
  f = iPtPtAng_impl({3.3f, 9.1f}, {1, 2}, kPi / 2);
  EXPECT_EQ(f.x, 1.0f);
  EXPECT_EQ(f.y, 9.1f);
  f = iPtPtAng_impl({0, 10}, {0, 0}, kPi / 4);
  EXPECT_NEAR(f.x, 5, 1e-4);
  EXPECT_NEAR(f.y, 5, 1e-4);
}

TEST_F(DragConstructTest, TangentPointsAndRays) {
  // From a point on the circle (within the tolerance) the tangent point is
  // the circle's point towards it.
  zcoord_tag t = tangentfrompoint({10, 0}, {0, 0}, -10.0f);
  EXPECT_EQ(gcmddrag.fallback, 0);
  EXPECT_NEAR(t.x, 10, 1e-4);
  EXPECT_NEAR(t.y, 0, 1e-4);
  // Inside the circle: no tangent.
  t = tangentfrompoint({1, 0}, {0, 0}, 5);
  EXPECT_EQ(gcmddrag.fallback, 1);
  EXPECT_FLOAT_EQ(t.x, 1);
  gcmddrag.fallback = 0;
  // Outside: the two sides.
  const zcoord_tag a = tangentfrompoint({10, 0}, {0, 0}, 5), b = tangentfrompoint({10, 0}, {0, 0}, -5);
  EXPECT_NEAR(std::hypot(a.x, a.y), 5, 1e-4);
  EXPECT_NEAR(a.x, 2.5f, 1e-4);
  EXPECT_NEAR(a.y, -b.y, 1e-4);
  EXPECT_NE(a.y, b.y);
  // A ray along x into a circle of radius 5 that ends at (10, 5).
  zcoord_tag centre{};
  const zcoord_tag tp = tangentcircleonray({0, 0}, {10, 5}, -5, 0.0f, &centre);
  EXPECT_EQ(gcmddrag.fallback, 0);
  EXPECT_NEAR(tp.x, 5, 1e-4);
  EXPECT_NEAR(tp.y, 0, 1e-4);
  EXPECT_NEAR(centre.x, 5, 1e-4);
  EXPECT_NEAR(centre.y, 5, 1e-4);
  // A radius under the tolerance fails and gives the end.
  const zcoord_tag z = tangentcircleonray({0, 0}, {10, 5}, 0.5f, 0.0f, &centre);
  EXPECT_EQ(gcmddrag.failure, 1);
  EXPECT_FLOAT_EQ(z.x, 10);
}

TEST_F(DragConstructTest, NearerPointAndArcEnds) {
  zcoord_tag p = iPtAngLen_impl({0, 0}, 0.0f, 3, {-1, 0});
  EXPECT_NEAR(p.x, -3, 1e-5);
  // Equally far: the minus point.
  p = iPtAngLen_impl({0, 0}, 0.0f, 3, {0, 1});
  EXPECT_NEAR(p.x, -3, 1e-5);
  // A cursor inside the circle: the circle's point towards it, and the
  // auxiliary point beside it.
  const zcoord_tag e = dragarcend({0, 0}, 10, {3, 0});
  EXPECT_NEAR(e.x, 10, 1e-4);
  EXPECT_NEAR(e.y, 0, 1e-4);
  EXPECT_NEAR(gcmddrag.auxpoint.x, 10, 1e-4);
  EXPECT_NEAR(gcmddrag.auxpoint.y, -7, 1e-4);
  // Points of circles and lines at offsets.
  zcoord_tag c = circlepointathoffset({0, 0}, 5, 3, -1);
  EXPECT_NEAR(c.x, 3, 1e-5);
  EXPECT_NEAR(c.y, -4, 1e-5);
  c = circlepointatvoffset({0, 0}, 5, 9, 1);
  EXPECT_NEAR(c.y, 5, 1e-5);
  c = pointathoffset({1, 1}, kPi / 4, 2);
  EXPECT_NEAR(c.y, 3, 1e-5);
}

}  // namespace
