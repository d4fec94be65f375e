// Rounded corners after a stretch: an arc tangent to its sides is set again
// into the corner the stretched sides make.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fold/arcrefit.h"
#include "core/geom/primitives.h"

namespace {

zgeomline line(float x0, float y0, float x1, float y1) {
  zgeomline g{};
  g.radius = -1.0f;
  g.startx = x0, g.starty = y0, g.endx = x1, g.endy = y1;
  calcgeomlength(&g);
  return g;
}

zgeomline arc(float x0, float y0, float x1, float y1, float cx, float cy, float sweep) {
  zgeomline g{};
  g.startx = x0, g.starty = y0, g.endx = x1, g.endy = y1;
  g.centrex = cx, g.centrey = cy;
  g.radius = std::hypot(x0 - cx, y0 - cy);
  g.sweep = sweep;
  calcgeomlength(&g);
  return g;
}

// A rectangle from (x0, 0) to (100, 50) whose lower right corner is rounded
// by 10; the right side taken to x = right, the arc dragged along with it.
std::vector<zgeomline> corner(float x0, float right, bool tangent = true) {
  return {line(x0, 0, 90, 0),
          arc(90, 0, right, 10, 90, 10, 1.5707964f),
          tangent ? line(right, 10, right, 50) : line(right, 10, right - 20, 50),
          line(right - (tangent ? 0 : 20), 50, x0, 50),
          line(x0, 50, x0, 0)};
}

TEST(ArcRefit, AnArcBetweenStretchedSidesKeepsItsRadiusOrGivesWay) {
  struct {
    const char* name;
    float x0, right;
    int refitted;
    float start, centre, radius;
  } cases[] = {
      {"the side pulled out", 0, 106, 1, 96, 96, 10},
      {"the side pushed in: the bottom keeps half its length", 80, 92, 1, 85, 85, 7},
  };
  for (const auto& c : cases) {
    const std::vector<zgeomline> before = corner(c.x0, 100);
    std::vector<zgeomline> after = corner(c.x0, c.right);
    ASSERT_EQ(refitbendarcs(before, after), c.refitted) << c.name;
    const zgeomline& a = after[1];
    EXPECT_NEAR(a.startx, c.start, 1e-4f) << c.name;
    EXPECT_NEAR(a.starty, 0.0f, 1e-4f) << c.name;
    EXPECT_NEAR(a.endx, c.right, 1e-4f) << c.name;
    EXPECT_NEAR(a.endy, c.radius, 1e-4f) << c.name;
    EXPECT_NEAR(a.centrex, c.centre, 1e-3f) << c.name;
    EXPECT_NEAR(a.radius, c.radius, 1e-3f) << c.name;
    EXPECT_GT(a.sweep, 0.0f) << c.name;
    // The sides end where the arc now starts and ends.
    EXPECT_NEAR(after[0].endx, c.start, 1e-4f) << c.name;
    EXPECT_NEAR(after[0].length, c.start - c.x0, 1e-3f) << c.name;
    EXPECT_NEAR(after[2].starty, c.radius, 1e-4f) << c.name;
  }
}

// The unit direction of travel of an arc at its start or end.
void arcdirection(const zgeomline& g, bool atend, float out[2]) {
  const float rx = (atend ? g.endx : g.startx) - g.centrex, ry = (atend ? g.endy : g.starty) - g.centrey;
  const float l = std::hypot(rx, ry), k = g.sweep < 0.0f ? -1.0f : 1.0f;
  out[0] = -ry / l * k;
  out[1] = rx / l * k;
}

// An arc tangent on one side only: after the side before it, it takes the
// corner that side makes with its own stretched end, keeping its tangent
// length; before the side after it (at an open chain's start), it keeps its
// start and reaches the corner of its own stretched start with that side.
TEST(ArcRefit, AnArcTangentOnOneSideTakesThatSidesCorner) {
  // Tangent to the bottom side; the right side leaves it at an angle. The
  // stretch left a true arc from (90, 0) to (106, 10), still tangent at its
  // start.
  {
    std::vector<zgeomline> before = corner(0, 100, false);
    std::vector<zgeomline> after = corner(0, 106, false);
    after[1] = arc(90, 0, 106, 10, 90, 17.8f, 1.1f);
    float u2[2];
    arcdirection(after[1], true, u2);
    // Where the bottom's line meets the line along the arc's end.
    const float cx = 106.0f - 10.0f * u2[0] / u2[1];
    ASSERT_EQ(refitbendarcs(before, after), 1);
    const zgeomline& a = after[1];
    EXPECT_NEAR(a.startx, cx - 10.0f, 1e-3f);  // the tangent length it had
    EXPECT_NEAR(a.starty, 0.0f, 1e-4f);
    EXPECT_NEAR(a.endx, cx + 10.0f * u2[0], 1e-3f);
    EXPECT_NEAR(a.endy, 10.0f * u2[1], 1e-3f);
    EXPECT_NEAR(a.centrex, a.startx, 1e-3f);   // tangent to the bottom
    EXPECT_NEAR((a.centrex - a.endx) * u2[0] + (a.centrey - a.endy) * u2[1], 0.0f, 1e-3f);
    EXPECT_NEAR(after[0].endx, a.startx, 1e-4f);
    EXPECT_NEAR(after[2].startx, a.endx, 1e-4f);
    EXPECT_NEAR(after[2].starty, a.endy, 1e-4f);
  }
  // An open chain starting with the arc, tangent to the right side, which
  // the stretch leaned over.
  {
    std::vector<zgeomline> before = corner(0, 100);
    std::vector<zgeomline> after = corner(0, 106);
    before.erase(before.begin());
    after.erase(after.begin());
    after[0] = arc(90, 0, 106, 10, 94.875f, 10, 1.6f);
    after[1] = line(106, 10, 110, 50);
    float u1[2];
    arcdirection(after[0], false, u1);
    const float v[2] = {4.0f / std::hypot(4.0f, 40.0f), 40.0f / std::hypot(4.0f, 40.0f)};
    ASSERT_EQ(refitbendarcs(before, after), 1);
    const zgeomline& a = after[0];
    EXPECT_NEAR(a.startx, 90.0f, 1e-4f);  // its start stays
    EXPECT_NEAR(a.starty, 0.0f, 1e-4f);
    // Both ends equally far from the corner, the end on the right side's
    // line and the arc tangent to it there.
    const float cross = (a.endx - 106.0f) * v[1] - (a.endy - 10.0f) * v[0];
    EXPECT_NEAR(cross, 0.0f, 1e-3f);
    EXPECT_NEAR((a.centrex - a.endx) * v[0] + (a.centrey - a.endy) * v[1], 0.0f, 1e-3f);
    EXPECT_NEAR((a.centrex - a.startx) * u1[0] + (a.centrey - a.starty) * u1[1], 0.0f, 1e-3f);
    EXPECT_NEAR(after[1].startx, a.endx, 1e-4f);
    EXPECT_NEAR(after[1].starty, a.endy, 1e-4f);
  }
}

TEST(ArcRefit, ArcsThatWouldCutASideAwayOrMeetNoSideAreLeft) {
  // Tangent to the side before only, which the corner would cut to less
  // than half of what it is.
  {
    const std::vector<zgeomline> before = corner(88, 100, false);
    std::vector<zgeomline> after = corner(88, 94, false);
    after[1] = arc(90, 0, 94, 10, 79.5f, 10, 0.761f);  // its end turned up: the corner at x = 94
    const zgeomline was = after[1];
    EXPECT_EQ(refitbendarcs(before, after), 0);
    EXPECT_FLOAT_EQ(after[1].startx, was.startx);
    EXPECT_FLOAT_EQ(after[1].endx, was.endx);
    EXPECT_FLOAT_EQ(after[0].endx, 90.0f);
  }
  // Tangent to neither side: the side after leaves at an angle and the
  // chain starts with the arc.
  {
    std::vector<zgeomline> before = corner(0, 100, false);
    std::vector<zgeomline> after = corner(0, 106, false);
    before.erase(before.begin());
    after.erase(after.begin());
    EXPECT_EQ(refitbendarcs(before, after), 0);
    EXPECT_FLOAT_EQ(after[0].startx, 90.0f);
  }
  // Pushed in so far that no tangent length is left.
  {
    const std::vector<zgeomline> before = corner(80, 100);
    std::vector<zgeomline> after = corner(80, 84);
    EXPECT_EQ(refitbendarcs(before, after), 0);
  }
}

}  // namespace
