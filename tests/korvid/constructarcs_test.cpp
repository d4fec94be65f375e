// Arcs built from picked points and values, and snapping to round values.
#include <gtest/gtest.h>

#include <cmath>

#include "korvid/constructarcs.h"
#include "korvid/dragstate.h"

namespace {

constexpr float kPi = 3.1415927f;

class ConstructArcsTest : public ::testing::Test {
 protected:
  void SetUp() override { initcmddrag(); }
  void TearDown() override { initcmddrag(); }
};

TEST_F(ConstructArcsTest, ArcThroughThreePoints) {
  float radius = 123.0f;
  int failed = 0x7700, flag = 0x1205;
  zcoord_tag c = iarc3pts_impl(0, 0, 10, 0, 0, 10, &radius, &failed, &flag);
  EXPECT_NEAR(c.x, 5, 1e-5);
  EXPECT_NEAR(c.y, 5, 1e-5);
  EXPECT_NEAR(radius, -7.0710678f, 1e-5);  // counter-clockwise
  // Only the low bytes travel, written back with the upper bytes cleared.
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(flag, 5);
  // Clockwise through the same points: positive.
  iarc3pts_impl(0, 0, 0, 10, 10, 0, &radius, &failed, &flag);
  EXPECT_NEAR(radius, 7.0710678f, 1e-5);

  radius = 123.0f;
  c = iarc3pts_impl(0, 0, 10, 0, 20, 0, &radius, &failed, &flag);
  EXPECT_EQ(c.x, 0.0f);
  EXPECT_EQ(c.y, 0.0f);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(radius, 123.0f);
  EXPECT_EQ(gcmddrag.failure, 1);
  // With the initial tolerance 1.0 points closer than 1 coincide.
  failed = 0;
  iarc3pts_impl(0, 0, 0.5f, 0.5f, 0.9f, 0.2f, &radius, &failed, &flag);
  EXPECT_EQ(failed, 1);
}

TEST_F(ConstructArcsTest, SnappedLengthsWithinTheCaptureDistance) {
  gcmddrag.lengthincrement = 10.0f;
  gcmddrag.capture = 10;
  struct Case {
    float length, snapped;
  } cases[] = {{23, 20}, {26, 30}, {25, 20}, {-23, -20}, {-26, -30}, {0, 0}};
  for (const Case& c : cases) {
    float out = 0.0f;
    const zcoord_tag p = iSnapLen_impl({1, 1}, {1 + c.length, 1}, &out);
    EXPECT_FLOAT_EQ(out, std::fabs(c.snapped)) << c.length;
    EXPECT_NEAR(p.x, 1 + c.snapped, 1e-4) << c.length;
    EXPECT_FLOAT_EQ(snaplength(c.length), c.snapped) << c.length;
  }
  // Outside the capture distance the length stays.
  gcmddrag.capture = 2;
  EXPECT_FLOAT_EQ(snaplength(26.5f), 26.5f);
  EXPECT_FLOAT_EQ(snaplength(28.5f), 30.0f);
  // No increment: no snapping at all.
  gcmddrag.lengthincrement = 0.0f;
  float out = 0.0f;
  const zcoord_tag p = iSnapLen_impl({0, 0}, {3, 4}, &out);
  EXPECT_FLOAT_EQ(out, 5);
  EXPECT_FLOAT_EQ(p.x, 3);
}

TEST_F(ConstructArcsTest, ArcsAtAFinishDistance) {
  float radius = 9.0f;
  zcoord_tag f = iarcatfinx_impl({2, 3}, 0.5f, 0.5f, 10, &radius);
  EXPECT_EQ(radius, 0.0f);
  EXPECT_EQ(f.x, 2.0f);
  EXPECT_EQ(f.y, 3.0f);
  // A quarter turn from east to north over a run of 10: counter-clockwise,
  // radius 10, finishing 10 up.
  f = iarcatfinx_impl({0, 0}, 0.0f, kPi / 2, 10, &radius);
  EXPECT_NEAR(radius, -10.0f, 1e-4);
  EXPECT_NEAR(f.x, 10.0f, 1e-5);
  EXPECT_NEAR(f.y, 10.0f, 1e-4);
}

TEST_F(ConstructArcsTest, RadiusAndOffsetWithoutSolutionClearsTheFoundByte) {
  float centre[2] = {0, 0};
  int found = 0x301;
  // |dx + r sin t| is 12 against a radius of 5: beyond 5 + 1.
  zcoord_tag f = iarcradfinx_impl({0, 0}, 5, kPi / 2, 7, centre, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(gcmddrag.fallback, 1);
  EXPECT_TRUE(std::isfinite(f.x) && std::isfinite(f.y));
  // A solution keeps the byte as the caller set it.
  gcmddrag.fallback = 0;
  found = 0x301;
  f = iarcradfinx_impl({0, 0}, 5, 0.0f, 3, centre, &found);
  EXPECT_EQ(found, 1);
  EXPECT_FLOAT_EQ(centre[0], 3);
  EXPECT_NEAR(std::hypot(centre[0], centre[1]), 5, 1e-4);
  EXPECT_FLOAT_EQ(f.x, 3);
}

TEST_F(ConstructArcsTest, ChordCentreOfAShortRadiusIsTheMidpoint) {
  // The radius reaches half the chord at most: no root of a negative.
  const zcoord_tag c = iarcradpts_impl({0, 0}, {10, 0}, 3);
  EXPECT_FLOAT_EQ(c.x, 5);
  EXPECT_FLOAT_EQ(c.y, 0);
  EXPECT_EQ(gcmddrag.fallback, 1);
  gcmddrag.fallback = 0;
  // r > 0 puts the centre to the right of the way from P1 to P2.
  const zcoord_tag right = iarcradpts_impl({0, 0}, {10, 0}, 13), left = iarcradpts_impl({0, 0}, {10, 0}, -13);
  EXPECT_NEAR(right.y, -12, 1e-4);
  EXPECT_NEAR(left.y, 12, 1e-4);
  EXPECT_EQ(gcmddrag.fallback, 0);
}

TEST_F(ConstructArcsTest, SnappedRadiusThroughTwoPoints) {
  gcmddrag.lengthincrement = 10.0f;
  gcmddrag.capture = 10;
  float radius = 3.0f;  // shorter than half the chord: the point itself
  zcoord_tag p = iSnapRad_impl({0, 0}, {20, 0}, {10, 4}, &radius);
  EXPECT_FLOAT_EQ(p.x, 10);
  EXPECT_FLOAT_EQ(p.y, 4);
  radius = 9.8f;  // snaps to 10, half the chord: the midpoint
  p = iSnapRad_impl({0, 0}, {20, 0}, {10, 4}, &radius);
  EXPECT_FLOAT_EQ(p.x, 10);
  EXPECT_FLOAT_EQ(p.y, 0);
  EXPECT_FLOAT_EQ(std::fabs(radius), 10);
}

TEST_F(ConstructArcsTest, AngleSnapsOnlyWithinTheCapture) {
  gcmddrag.capture = 10;
  zcoord_tag foot{};
  uint8_t snapped = 9;
  // 3 degrees off the 0 direction at distance 100: the foot is 5.2 away.
  float a = snapangle({0, 0}, {100 * std::cos(0.0523599f), 100 * std::sin(0.0523599f)}, kHoldNone, &foot, &snapped);
  EXPECT_EQ(snapped, 1);
  EXPECT_NEAR(a, 0.0f, 1e-6);
  EXPECT_NEAR(foot.y, 0.0f, 1e-4);
  // 7 degrees off at distance 100: 12 away, not snapped.
  const zcoord_tag far{100 * std::cos(0.122173f), 100 * std::sin(0.122173f)};
  a = snapangle({0, 0}, far, kHoldNone, &foot, &snapped);
  EXPECT_EQ(snapped, 0);
  EXPECT_NEAR(a, 0.122173f, 1e-5);
  EXPECT_FLOAT_EQ(foot.x, far.x);
  // The free angle snap of DN AT always takes the nearest multiple.
  a = snapangle({0, 0}, far, kHoldAngleSnap, &foot, &snapped);
  EXPECT_NEAR(a, 0.0f, 1e-6);
  EXPECT_EQ(snapped, 0);
  // An increment of 0 never snaps.
  gcmddrag.angleincrement[0] = 0;
  a = snapangle({0, 0}, far, kHoldAngleSnap, &foot, &snapped);
  EXPECT_NEAR(a, 0.122173f, 1e-5);
}

}  // namespace
