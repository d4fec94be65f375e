// The exported tangent constructions and trims as the drawing tools call
// them: argument forms of the exports over the core's constructions.
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/item.h"
#include "core/model/plothints.h"
#include "core/model/selitems.h"
#include "core/geom/primitives.h"
#include "iface/constructions.h"
#include "iface/geometry.h"
#include "iface/plothints.h"

namespace {

zgeomline straight(float x0, float y0, float x1, float y1) {
  zgeomline g{};
  g.startx = x0;
  g.starty = y0;
  g.endx = x1;
  g.endy = y1;
  g.radius = -1.0f;
  g.length = std::hypot(x1 - x0, y1 - y0);
  return g;
}

zgeomline circle(float cx, float cy, float r) {
  zgeomline g{};
  g.centrex = cx;
  g.centrey = cy;
  g.radius = r;
  g.startx = g.endx = cx + r;
  g.starty = g.endy = cy;
  g.sweep = 6.2831855f;
  return g;
}

TEST(ConstructionExports, CarrierCrossingsAndTrims) {
  // The carriers cross beyond both lines' ends.
  zcoord_tag p1{}, p2{};
  EXPECT_EQ(iintersectlines(straight(0, 0, 1, 0), straight(5, 2, 5, 3), &p1, &p2, nullptr, nullptr), 1);
  EXPECT_NEAR(p1.x, 5.0f, 1e-5f);
  EXPECT_NEAR(p1.y, 0.0f, 1e-5f);
  EXPECT_EQ(iintersectlines(straight(0, 0, 1, 0), straight(0, 1, 1, 1), &p1, &p2, nullptr, nullptr), 0);
  // The trim's two flags come back as bytes; parallel lines do not trim.
  const zgeomline a = straight(0, 0, 10, 0), b = straight(5, -5, 5, 5), c = straight(0, 3, 10, 3);
  char side = 9, beyond = 9;
  EXPECT_EQ(igettrimtype(&a, &b, 1, {8, 0}, {5, 2}, &side, &beyond), 1);
  EXPECT_EQ(beyond, 1);
  EXPECT_EQ(igettrimtype(&a, &c, 1, {8, 0}, {5, 3}, &side, &beyond), 0);
}

TEST(ConstructionExports, TangentPointsAndCircles) {
  const zgeomline ring = circle(0, 0, 5);
  zcoord_tag t{};
  // From (10, 0) the tangents touch at x = 2.5; the pick chooses the side.
  ASSERT_TRUE(itangent_point(ring, 3, 4, 10, 0, &t));
  EXPECT_NEAR(t.x, 2.5f, 1e-3f);
  EXPECT_GT(t.y, 0.0f);
  ASSERT_TRUE(itangent_point(ring, 3, -4, 10, 0, &t));
  EXPECT_LT(t.y, 0.0f);
  // Inside the circle there is no tangent from the point.
  EXPECT_FALSE(itangent_point(ring, 3, 4, 1, 0, &t));
  // The tangent runs along x at the top or the bottom, by the pick.
  const zcoord_tag top = ipoint_at_angle(&ring, 0.0f, 0, 9);
  EXPECT_NEAR(top.y, 5.0f, 1e-4f);
  const zcoord_tag bottom = ipoint_at_angle(&ring, 0.0f, 0, -9);
  EXPECT_NEAR(bottom.y, -5.0f, 1e-4f);
  // A circle of radius 2 through (9, 0) touching the ring from outside.
  zcoord_tag centre{};
  EXPECT_NE(iarc_to_geomline(&ring, {9, 0}, 2.0f, &centre), 0);
  EXPECT_NEAR(std::hypot(centre.x, centre.y), 7.0f, 1e-3f);
  EXPECT_NEAR(std::hypot(centre.x - 9, centre.y), 2.0f, 1e-3f);
}

TEST(ConstructionExports, LineTypeThroughTwoElementsFollowsThePicks) {
  const ztanelem left = tancircleelem(circle(0, 0, 1));
  const ztanelem right = tancircleelem(circle(10, 0, 1));
  struct Case {
    zcoord_tag pick1, pick2;
    float y1, y2;  // where the line built from the type touches each circle
  } cases[] = {
      {{0, 1}, {10, 1}, 1, 1},
      {{0, -1}, {10, -1}, -1, -1},
      {{0, 1}, {10, -1}, 1, -1},
      {{0, -1}, {10, 1}, -1, 1},
  };
  for (const Case& c : cases) {
    int16_t type = 0;
    ASSERT_EQ(iconlinetype2(&left, &right, c.pick1, c.pick2, &type), 1);
    zconline line{};
    ASSERT_TRUE(tanlinebetween(type, &left, &right, &line)) << type;
    // The line's distance from each centre is the radius, on the picked side.
    for (int k = 0; k < 2; ++k) {
      const float cx = k == 0 ? 0.0f : 10.0f;
      const float t = (cx - line.point.x) * line.vector.x + (0.0f - line.point.y) * line.vector.y;
      const zcoord_tag foot{line.point.x + t * line.vector.x, line.point.y + t * line.vector.y};
      EXPECT_NEAR(std::hypot(foot.x - cx, foot.y), 1.0f, 1e-3f) << type;
      EXPECT_GT(foot.y * (k == 0 ? c.y1 : c.y2), 0.0f) << type;
    }
  }
  // A straight element has no line type.
  const ztanelem edge = tanlineelem(straight(0, 5, 10, 5));
  int16_t type = 7;
  EXPECT_EQ(iconlinetype2(&edge, &right, {5, 5}, {10, 1}, &type), 0);
  EXPECT_EQ(type, 0);
}

TEST(ConstructionExports, RedrawHintsOfAList) {
  zplothints hints;
  iinitplothints(&hints);
  zitem* line = newlinexy(0, 0, 10, 0);
  icalchints(nullptr, nullptr, &hints, line);
  ASSERT_NE(hints.extents, nullptr);
  EXPECT_EQ(hints.extents->next, nullptr);
  EXPECT_NEAR(hints.extents->box.xmax, 10.005f, 1e-4f);
  EXPECT_EQ(hints.redrawall, 0);
  ideleteitem_impl(&line);
  iclearplothints(&hints);
}

}  // namespace
