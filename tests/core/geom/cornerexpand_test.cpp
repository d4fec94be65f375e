/*
 * Checks that expandcorner replaces a rounded corner by a tighter arc with a straight leg on
 * either side, and that it returns an empty list when there is nothing to draw. quarter() supplies
 * the standard corner in either direction, and pieces() copies the geometry out of the returned
 * list, which the test still has to free.
 */
#include "core/geom/cornerexpand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/geom/geomtypes.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// A quarter-circle corner of radius 10 about the origin, from (10,0) to
// (0,10), counter-clockwise; the corner point is (10,10).
zgeomline quarter(float sweepsign = 1.0f) {
  // A negative sign swaps the ends and the sweep, while the length stays positive at 10 * pi / 2.
  zgeomline g{};
  g.radius = 10;
  g.centrex = g.centrey = 0;
  if (sweepsign > 0) {
    g.startx = 10, g.starty = 0, g.endx = 0, g.endy = 10;
  } else {
    g.startx = 0, g.starty = 10, g.endx = 10, g.endy = 0;
  }
  g.sweep = sweepsign * 1.5707964f;
  g.length = 15.707964f;
  return g;
}

std::vector<zgeomline> pieces(zitem* list) {
  std::vector<zgeomline> out;
  for (zitem* p = list; p != nullptr; p = p->next) {
    EXPECT_EQ(p->type, ITEM_LINE);
    out.push_back(asline(p)->geom);
  }
  return out;
}

void near(float x, float y, float ex, float ey) {
  EXPECT_NEAR(x, ex, 1e-4f);
  EXPECT_NEAR(y, ey, 1e-4f);
}

TEST(CornerExpand, SmallerSizeDrawsLegsAndTighterArc) {
  for (float sense : {1.0f, -1.0f}) {
    const zgeomline g = quarter(sense);
    zitem* list = expandcorner(&g, 4.0f, 0);
    const auto p = pieces(list);
    ASSERT_EQ(p.size(), 3u) << sense;
    // Legs along the arc's tangents towards the corner point, the arc of
    // radius 4 tangent to both, a chain from the arc's start to its end.
    near(p[0].startx, p[0].starty, g.startx, g.starty);
    // A negative radius marks a straight line.
    EXPECT_LT(p[0].radius, 0.0f);
    // The corner point is 10 from either end of the arc. An arc of radius 4 uses up the last 4 of
    // that, which leaves legs of 10 - 4 = 6 and puts the centre at (6, 6).
    EXPECT_NEAR(p[0].length, 6.0f, 1e-4f);
    EXPECT_NEAR(p[1].radius, 4.0f, 1e-5f);
    near(p[1].centrex, p[1].centrey, 6, 6);
    EXPECT_FLOAT_EQ(p[1].sweep, g.sweep);
    EXPECT_NEAR(p[1].length, 4.0f * 1.5707964f, 1e-4f);
    near(p[1].startx, p[1].starty, p[0].endx, p[0].endy);
    near(p[2].startx, p[2].starty, p[1].endx, p[1].endy);
    near(p[2].endx, p[2].endy, g.endx, g.endy);
    EXPECT_LT(p[2].radius, 0.0f);
    if (sense > 0) {
      near(p[1].startx, p[1].starty, 10, 6);
      near(p[1].endx, p[1].endy, 6, 10);
    } else {
      near(p[1].startx, p[1].starty, 6, 10);
      near(p[1].endx, p[1].endy, 10, 6);
    }
    idelitemlist_impl(&list);
  }
}

TEST(CornerExpand, NothingToDraw) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  zgeomline straight{};
  straight.radius = -1, straight.endx = 10, straight.length = 10;
  zgeomline half = quarter();
  // The end tangents of a half turn are parallel and never meet.
  half.sweep = 3.1415927f;  // no corner point
  zgeomline bad = quarter();
  bad.centrex = nan;
  const zgeomline q = quarter();
  // Sizes must be above 0 and below the radius of 10, so 10 itself already gives nothing. NaN is
  // refused both as a size and as a centre coordinate.
  struct zcase {
    const zgeomline* g;
    float size;
  } cases[] = {{nullptr, 4}, {&straight, 4}, {&q, 0}, {&q, -2}, {&q, 10}, {&q, 12}, {&q, nan},
               {&half, 4}, {&bad, 4}};
  for (const auto& c : cases) {
    zitem* list = expandcorner(c.g, c.size, 0);
    EXPECT_EQ(list, nullptr) << c.size;
    idelitemlist_impl(&list);
  }
}

TEST(CornerExpand, SizeAlmostTheRadiusLeavesOutTheLegs) {
  // A tiny turn: the legs would be shorter than can be drawn.
  zgeomline g{};
  // The tangents meet 10 * tan(0.0005) = 0.005 from the ends, so at half the radius the legs would
  // be about 0.0025 long. The arc of radius 5 is then the sole piece.
  g.radius = 10, g.startx = 10, g.sweep = 0.001f;
  g.endx = 10 * std::cos(0.001f), g.endy = 10 * std::sin(0.001f);
  g.length = 0.01f;
  zitem* list = expandcorner(&g, 5.0f, 0);
  const auto p = pieces(list);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0].radius, 5.0f, 1e-5f);
  idelitemlist_impl(&list);
}

}  // namespace
