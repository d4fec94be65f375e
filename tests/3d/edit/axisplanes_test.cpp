// The coordinate-plane handles at a selection's centre: a square of 54
// pixels seen face on, the squares seen edge on, the pick tolerance around
// a square and the axes turned with the view.
#include "3d/edit/axisplanes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/camera3d.h"

namespace {

// A parallel view along +y from (0, -100, 0) onto a 540 pixel window with
// 5.4 pixels a unit: the origin falls on pixel (270, 270), z runs up.
z3dcamera frontcamera() {
  z3dcamera c{};
  c.words[0] = c.words[1] = 540;
  c.distance = 100;
  c.viewangle = 2.0f * std::atan(0.5f);
  c.eye[1] = -100;
  for (int k = 0; k < 3; ++k) c.view.m[4 * k] = 1;
  c.view.m[10] = 100;
  c.perspective = 0;
  return c;
}

TEST(AxisPlanes, TheSquareFacingTheViewIsPickedWithinItsPixels) {
  z3dcamera c = frontcamera();
  const float centre[3] = {0, 0, 0};
  struct {
    float x, y, tolerance;
    int hit;
  } cases[] = {
      {297, 243, 0, 1},   // the middle of the z-x square
      {323, 217, 0, 1},   // just inside its far corner: 54 pixels a side
      {326, 243, 5, 1},   // 2 pixels right of it, within the tolerance
      {326, 243, 1, 0},   // the same point with a tight tolerance
      {330, 243, 5, 0},   // 6 pixels off
      {297, 300, 5, 0},   // below every square
      {-1, 243, 50, 0},   // no window point
  };
  for (const auto& t : cases) {
    float a1[3] = {9, 9, 9}, a2[3] = {9, 9, 9};
    EXPECT_EQ(pickaxisplane(&c, centre, t.x, t.y, t.tolerance, a1, a2), t.hit) << t.x << " " << t.y;
    if (t.hit == 1) {
      EXPECT_FLOAT_EQ(a1[2], 1) << t.x << " " << t.y;
      EXPECT_FLOAT_EQ(a2[0], 1) << t.x << " " << t.y;
    } else {
      EXPECT_FLOAT_EQ(a1[0], 9);
    }
  }
}

TEST(AxisPlanes, ASquareSeenEdgeOnIsPickedOnlyNearItsLine) {
  z3dcamera c = frontcamera();
  const float centre[3] = {0, 0, 0};
  float a1[3], a2[3];
  // The y-z square is a vertical line at x = 270; left of it no other
  // square lies.
  ASSERT_EQ(pickaxisplane(&c, centre, 268, 240, 3, a1, a2), 1);
  // The depth axis turns back towards the eye.
  EXPECT_FLOAT_EQ(a1[1], -1);
  EXPECT_FLOAT_EQ(a2[2], 1);
  EXPECT_EQ(pickaxisplane(&c, centre, 260, 240, 3, a1, a2), 0);
}

TEST(AxisPlanes, AxesTurnWithTheDirectionFromTheEye) {
  z3dcamera c = frontcamera();
  // Right of the eye the x axis turns back towards it: the z-x square
  // spans pixels 270 .. 324 instead of reaching right of the centre at 324.
  const float centre[3] = {10, 0, 0};
  float a1[3], a2[3];
  ASSERT_EQ(pickaxisplane(&c, centre, 297, 243, 0, a1, a2), 1);
  EXPECT_FLOAT_EQ(a1[2], 1);
  EXPECT_FLOAT_EQ(a2[0], -1);
  EXPECT_EQ(pickaxisplane(&c, centre, 350, 243, 0, a1, a2), 0);
}

TEST(AxisPlanes, ACameraWithoutExtentPicksNothing) {
  z3dcamera c = frontcamera();
  c.distance = 0;
  const float centre[3] = {0, 0, 0};
  float a1[3], a2[3];
  EXPECT_EQ(pickaxisplane(&c, centre, 270, 270, 5, a1, a2), 0);
  c = frontcamera();
  EXPECT_EQ(pickaxisplane(&c, centre, 270, std::nanf(""), 5, a1, a2), 0);
}

}  // namespace
