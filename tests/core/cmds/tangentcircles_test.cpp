// The circle through a point tangent to two circles, and the segment along
// an item the command names.
#include <gtest/gtest.h>

#include <cmath>

#include "core/cmds/tangentcircles.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "tests/core/model/designfixture.h"

namespace {

TEST(TangentCircles, ThroughAPointTangentToTwoCircles) {
  // Outside both unit circles at (0,0) and (10,0), through (5,3): the centre
  // is (5,-1.125), the radius 4.125.
  zcirclecandidate c{};
  circlepointtwocircles({0, 0}, {10, 0}, 1, 1, {5, 3}, &c);
  ASSERT_TRUE(msgok());
  EXPECT_NEAR(c.centre.x, 5.0f, 1e-4f);
  EXPECT_NEAR(c.centre.y, -1.125f, 1e-4f);
  EXPECT_NEAR(c.radius, 4.125f, 1e-4f);
  EXPECT_NEAR(std::hypot(c.contact1.x, c.contact1.y), 1.0f, 1e-4f);
  EXPECT_NEAR(std::hypot(c.contact1.x - c.centre.x, c.contact1.y - c.centre.y), 4.125f, 1e-3f);
  zgeomline arc{};
  ASSERT_EQ(circlepointtwocirclesdirect({0, 0}, {10, 0}, 1, 1, {5, 3}, &arc), 1);
  EXPECT_NEAR(arc.radius, 4.125f, 1e-3f);
  EXPECT_NEAR(arc.startx, c.contact1.x, 1e-4f);
  EXPECT_NEAR(arc.endx, c.contact2.x, 1e-4f);
  // The arc runs over the top, through the point.
  zcoord_tag mid{};
  ipointonline_impl(&arc, arc.length / 2.0f, &mid);
  EXPECT_NEAR(mid.x, 5.0f, 1e-3f);
  EXPECT_NEAR(mid.y, 3.0f, 1e-3f);
  // Inside contact with the second: it lies within the new circle.
  circlepointtwocircles({0, 0}, {10, 0}, 1, -1, {5, 3}, &c);
  ASSERT_TRUE(msgok());
  EXPECT_NEAR(std::hypot(c.centre.x, c.centre.y), c.radius + 1.0f, 1e-3f);
  EXPECT_NEAR(std::hypot(c.centre.x - 10.0f, c.centre.y), c.radius - 1.0f, 1e-3f);
  EXPECT_NEAR(std::hypot(c.centre.x - 5.0f, c.centre.y - 3.0f), c.radius, 1e-3f);
  // The point on the line of the centres: no circle.
  circlepointtwocircles({0, 0}, {10, 0}, 1, 1, {5, 0}, &c);
  EXPECT_TRUE(msgis("UILCON"));
  clearmsg();
  EXPECT_EQ(circlepointtwocirclesdirect({0, 0}, {10, 0}, 1, 1, {5, 0}, &arc), 0);
  EXPECT_TRUE(msgok());
}

TEST(TangentCircles, InsideContactWithACircleThatHoldsThePoint) {
  // Through (0,5), inside the circle of radius 10 about the origin and
  // outside the unit circle about (3,0): the found circle lies within the
  // large one, so its centre is 10 - R from the origin.
  const zcoord_tag big{0, 0}, small{3, 0}, q{0, 5};
  zcirclecandidate c{};
  circlepointtwocircles(big, small, -10, 1, q, &c);
  ASSERT_TRUE(msgok()) << gwork->messagecode;
  ASSERT_GT(c.radius, 0.005f);
  EXPECT_NEAR(std::hypot(c.centre.x, c.centre.y), 10.0f - c.radius, 1e-3f);
  EXPECT_NEAR(std::hypot(c.centre.x - 3.0f, c.centre.y), c.radius + 1.0f, 1e-3f);
  EXPECT_NEAR(std::hypot(c.centre.x - q.x, c.centre.y - q.y), c.radius, 1e-3f);
  // Each contact lies on both circles.
  EXPECT_NEAR(std::hypot(c.contact1.x, c.contact1.y), 10.0f, 1e-3f);
  EXPECT_NEAR(std::hypot(c.contact1.x - c.centre.x, c.contact1.y - c.centre.y), c.radius, 1e-3f);
  EXPECT_NEAR(std::hypot(c.contact2.x - 3.0f, c.contact2.y), 1.0f, 1e-3f);
  EXPECT_NEAR(std::hypot(c.contact2.x - c.centre.x, c.contact2.y - c.centre.y), c.radius, 1e-3f);
  zgeomline arc{};
  ASSERT_EQ(circlepointtwocirclesdirect(big, small, -10, 1, q, &arc), 1);
  EXPECT_NEAR(arc.startx, c.contact1.x, 1e-3f);
  EXPECT_NEAR(arc.starty, c.contact1.y, 1e-3f);
  EXPECT_NEAR(arc.endx, c.contact2.x, 1e-3f);
  EXPECT_NEAR(arc.endy, c.contact2.y, 1e-3f);
}

class NamedSegment : public DesignTest {
 protected:
  zitem* named(zcoord_tag from, zcoord_tag to, int direction) {
    clearcmdstate();
    pushcmdvalue(1.0f);  // item 100
    pushcmdtext(":", 1);
    return namedsegment(from, to, 1, 1, direction);
  }
};

TEST_F(NamedSegment, AlongTheNamedLineOrArc) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  zitem* s = named({2, 0}, {7, 0}, 0);
  ASSERT_NE(s, nullptr) << code();
  EXPECT_FLOAT_EQ(asline(s)->geom.startx, 2.0f);
  EXPECT_FLOAT_EQ(asline(s)->geom.endx, 7.0f);
  EXPECT_LT(asline(s)->geom.radius, 0.0f);
  ideleteitem_impl(&s);
  // A point off the line.
  EXPECT_EQ(named({2, 1}, {7, 0}, 0), nullptr);
  EXPECT_EQ(code(), "UIRERR");
  clearmsg();
  clearcmdstate();
}

TEST_F(NamedSegment, AnArcInItsOwnSenseOrAgainstIt) {
  const zcoord_tag centre{0, 0};
  zlineitem* circle = newcircle(&centre, 20.0f, 1);
  circle->itemnum = 100;
  additemnode(&doc, circle, doc.rootsection, nullptr);
  const float sense = circle->geom.sweep;
  zitem* s = named({10, 0}, {0, 10}, 0);
  ASSERT_NE(s, nullptr) << code();
  EXPECT_NEAR(asline(s)->geom.radius, 10.0f, 1e-4f);
  EXPECT_EQ(asline(s)->geom.sweep > 0.0f, sense > 0.0f);
  const float own = std::fabs(asline(s)->geom.sweep);
  ideleteitem_impl(&s);
  s = named({10, 0}, {0, 10}, 1);
  ASSERT_NE(s, nullptr) << code();
  EXPECT_EQ(asline(s)->geom.sweep > 0.0f, sense < 0.0f);
  EXPECT_NEAR(own + std::fabs(asline(s)->geom.sweep), 2.0f * 3.14159265f, 1e-3f);
  ideleteitem_impl(&s);
  clearcmdstate();
  EXPECT_TRUE(msgok());
}

}  // namespace
