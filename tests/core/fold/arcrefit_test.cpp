// Rounded corners after a stretch: an arc tangent to both of its sides is
// set again into the corner the stretched sides make.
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

TEST(ArcRefit, ArcsNotTangentOnBothSidesOrAtAnOpenEndAreLeft) {
  // The right side leaves the arc at an angle.
  {
    const std::vector<zgeomline> before = corner(0, 100, false);
    std::vector<zgeomline> after = corner(0, 106, false);
    const zgeomline was = after[1];
    EXPECT_EQ(refitbendarcs(before, after), 0);
    EXPECT_FLOAT_EQ(after[1].startx, was.startx);
    EXPECT_FLOAT_EQ(after[1].endx, was.endx);
  }
  // An open chain starting with the arc has no side before it.
  {
    std::vector<zgeomline> before = corner(0, 100);
    std::vector<zgeomline> after = corner(0, 106);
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
