#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/intersect.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"

namespace {

zgeomline seg(float x1, float y1, float x2, float y2) {
  zgeomline g{};
  zcoord_tag p{x1, y1}, q{x2, y2};
  makegeomline(&p, &q, &g);
  g.sweep = 0.0f;
  return g;
}

// Counter-clockwise full circle starting on the right.
zgeomline circle(float cx, float cy, float r) {
  zgeomline g{};
  circlegeomline(&g, cx, cy, r);
  return g;
}

// Arc about the centre from angle a0 through the signed sweep.
zgeomline arc(float cx, float cy, float r, float a0, float sweep) {
  zgeomline g{};
  g.centrex = cx;
  g.centrey = cy;
  g.radius = r;
  g.startx = cx + r * std::cos(a0);
  g.starty = cy + r * std::sin(a0);
  g.endx = cx + r * std::cos(a0 + sweep);
  g.endy = cy + r * std::sin(a0 + sweep);
  g.sweep = sweep;
  g.length = std::fabs(sweep) * r;
  return g;
}

int16_t countof(const zgeomline& a, const zgeomline& b, zcoord_tag* p1 = nullptr) {
  int16_t n;
  zcoord_tag q1, q2;
  iintersect_impl(&a, &b, &n, &q1, &q2);
  if (p1) *p1 = q1;
  return n;
}

TEST(Intersect, PerpendicularLinesNearOneEnd) {
  // B is vertical at x = 10.004 / 10.006; A runs from 0 to 10.
  struct {
    float bx;
    int16_t count;
  } cases[] = {{5.0f, 1}, {10.004f, 1}, {10.006f, 0}, {-0.004f, 1}, {-0.006f, 0}};
  zgeomline a = seg(0, 0, 10, 0);
  for (auto& c : cases) {
    zgeomline b = seg(c.bx, -5, c.bx, 5);
    zcoord_tag p;
    EXPECT_EQ(countof(a, b, &p), c.count) << c.bx;
    if (c.count == 1) {
      EXPECT_NEAR(p.x, c.bx, 1e-5) << c.bx;
    }
  }
}

TEST(Intersect, TouchRuleAppliesToSkewCrossings) {
  // A ends 0.002 from B (not crossing it); at its shallow angle the crossing
  // lies 0.0058 beyond A's end, outside its slack, so only the touch rule
  // accepts it. At 0.003 the end is too far from B.
  float s = std::sin(0.35f), c = std::cos(0.35f);
  zgeomline b = seg(-5, 0, 5, 0);
  zgeomline a = seg(1 + 5 / s * c, 5.002f, 1, 0.002f);
  zcoord_tag p;
  EXPECT_EQ(countof(a, b, &p), 1);
  EXPECT_FLOAT_EQ(p.x, 1.0f);
  EXPECT_FLOAT_EQ(p.y, 0.002f);
  a = seg(1 + 5 / s * c, 5.003f, 1, 0.003f);
  EXPECT_EQ(countof(a, b), 0);
}

TEST(Intersect, ParallelAndCollinearLines) {
  EXPECT_EQ(countof(seg(0, 0, 10, 0), seg(5, 0, 15, 0)), -1);
  EXPECT_EQ(countof(seg(0, 0, 10, 0), seg(5, 0.01f, 15, 0.01f)), 0);
  EXPECT_EQ(countof(seg(0, 0, 10, 0), seg(0, 0, 0.004f, 0)), 0);  // too short
}

TEST(Intersect, LineWithCircle) {
  struct {
    float y;
    int16_t count;
  } cases[] = {
      {0.0f, 2},        // through the centre
      {5.0f, 1},        // tangent
      {4.9999996f, 1},  // half chord about 0.002: still a tangency
      {4.99f, 2},
      {5.004f, 1},      // within the tolerance outside
      {5.006f, 0},
  };
  zgeomline c = circle(0, 0, 5);
  for (auto& k : cases) {
    intstage.linea = seg(-10, k.y, 10, k.y);
    intstage.lineb = c;
    intstage.tol = 0.005f;
    intstaged();
    EXPECT_EQ(intstage.count, k.count) << k.y;
  }
  // Positions: along the line from its start, along the arc from its start
  // (the rightmost point, counter-clockwise).
  intstage.linea = seg(-10, 0, 10, 0);
  intstage.lineb = c;
  intstaged();
  ASSERT_EQ(intstage.count, 2);
  EXPECT_NEAR(intstage.posa1, 5.0f, 1e-5);
  EXPECT_NEAR(intstage.posa2, 15.0f, 1e-5);
  EXPECT_NEAR(intstage.pta1.x, -5.0f, 1e-5);
  EXPECT_NEAR(intstage.posb1, 5.0f * 3.1415927f, 1e-4);
  EXPECT_NEAR(intstage.posb2, 0.0f, 1e-5);
}

TEST(Intersect, ArcWithLineSwapsRoles) {
  intstage.linea = circle(0, 0, 5);
  intstage.lineb = seg(-10, 3, 10, 3);
  intstage.tol = 0.005f;
  intstaged();
  ASSERT_EQ(intstage.count, 2);
  EXPECT_NEAR(intstage.ptb1.x, -4.0f, 1e-5);
  EXPECT_NEAR(intstage.posb1, 6.0f, 1e-5);
  EXPECT_NEAR(intstage.pta1.x, -4.0f, 1e-4);
  EXPECT_NEAR(intstage.pta1.y, 3.0f, 1e-4);
}

TEST(Intersect, ArcWithArc) {
  struct {
    zgeomline b;
    int16_t count;
    float x, y;  // first point when count is 1
  } cases[] = {
      {circle(0, 0, 5), -1, 0, 0},       // equal concentric
      {circle(0, 0, 3), -1, 0, 0},       // concentric, different
      {circle(10, 0, 5), 1, 5, 0},       // externally tangent
      {circle(10.004f, 0, 5), 1, 5.002f, 0},  // apart within the tolerance
      {circle(10.006f, 0, 5), 0, 0, 0},
      {circle(2, 0, 3), 1, 5, 0},        // internally tangent, B inside A
      {circle(1, 0, 3), 0, 0, 0},        // B wholly inside A
      {circle(6, 0, 5), 2, 0, 0},
  };
  zgeomline a = circle(0, 0, 5);
  for (auto& k : cases) {
    intstage.linea = a;
    intstage.lineb = k.b;
    intstage.tol = 0.005f;
    intstaged();
    EXPECT_EQ(intstage.count, k.count) << k.b.centrex << " " << k.b.radius;
    if (k.count == 1) {
      EXPECT_NEAR(intstage.pta1.x, k.x, 1e-3);
      EXPECT_NEAR(intstage.pta1.y, k.y, 1e-3);
    }
  }
  // Internally tangent with A inside B: the point lies on A's far side.
  intstage.linea = circle(0, 0, 3);
  intstage.lineb = circle(-2, 0, 5);
  intstaged();
  ASSERT_EQ(intstage.count, 1);
  EXPECT_NEAR(intstage.pta1.x, 3.0f, 1e-4);
  // Two crossings: x = 3, y = +-4; the first on the right of the centre line.
  intstage.linea = circle(0, 0, 5);
  intstage.lineb = circle(6, 0, 5);
  intstaged();
  EXPECT_NEAR(intstage.pta1.x, 3.0f, 1e-4);
  EXPECT_NEAR(intstage.pta1.y, -4.0f, 1e-4);
  EXPECT_NEAR(intstage.pta2.y, 4.0f, 1e-4);
}

TEST(Intersect, FilterDropsPointsOffArcs) {
  // Upper half circle against a horizontal line below the centre: the circle
  // meets the line, the half circle does not.
  zgeomline upper = arc(0, 0, 5, 0.0f, 3.1415927f);
  EXPECT_EQ(countof(seg(-10, -3, 10, -3), upper), 0);
  EXPECT_EQ(countof(seg(-10, 3, 10, 3), upper), 2);
  // Only one crossing within the line's extent.
  EXPECT_EQ(countof(seg(0, 3, 10, 3), upper), 1);
}

TEST(Intersect, WithinUsesPlainWindow) {
  zgeomline a = seg(0, 0, 10, 0);
  zgeomline b = seg(10.5f, -5, 10.5f, 5);
  int16_t n;
  zcoord_tag p1, p2;
  intwithin(&a, &b, 1.0f, &n, &p1, &p2);
  EXPECT_EQ(n, 1);
  intwithin(&a, &b, 0.4f, &n, &p1, &p2);
  EXPECT_EQ(n, 0);
}

TEST(Intersect, OrTouchAcceptsEndOfA) {
  // A stops 0.004 short of B: beyond the window of 0.001 but A's end lies
  // within 0.005 of B.
  intstage.linea = seg(0, 0, 9.996f, 0);
  intstage.lineb = seg(10, -5, 10, 5);
  intstage.unbounda = intstage.unboundb = 0;
  intstage.tol = 0.001f;
  EXPECT_EQ(intortouch(), 1);
  EXPECT_FLOAT_EQ(intstage.pta1.x, 9.996f);
  EXPECT_FLOAT_EQ(intstage.posa1, intstage.linea.length);
  intstage.linea = seg(0, 0, 9.99f, 0);
  intstage.tol = 0.001f;
  EXPECT_EQ(intortouch(), 0);
  intstage.unbounda = 1;
  EXPECT_EQ(intortouch(), 1);
  intstage.linea = seg(0, 0, 0.001f, 0);
  EXPECT_EQ(intortouch(), -1);
  // The crossing lies 0.0008 past A's end (inside A's window) but 0.0012
  // before the start of a slanted B; A's end itself lies on B within B's
  // window, so it is the touch point.
  const float d = 0.70710678f;
  const float bx = 10.0008f - 0.0012f * d, by = 0.0012f * d;
  intstage.linea = seg(0, 0, 10, 0);
  intstage.lineb = seg(bx, by, bx - 5 * d, by + 5 * d);
  intstage.unbounda = intstage.unboundb = 0;
  intstage.tol = 0.001f;
  EXPECT_EQ(intortouch(), 1);
  EXPECT_FLOAT_EQ(intstage.pta1.x, 10.0f);
  EXPECT_FLOAT_EQ(intstage.posa1, 10.0f);
}

TEST(Intersect, PointByMode) {
  // Lines meeting beyond the end of A, within B.
  zgeomline a = seg(0, 0, 5, 0);
  zgeomline b = seg(8, -5, 8, 5);
  zcoord_tag p{};
  clearmsg();
  intpointbymode(&a, &b, 0, 0, 0, &p);
  EXPECT_TRUE(msgis("UILCON"));
  clearmsg();
  intpointbymode(&a, &b, 0, 0, 2, &p);
  EXPECT_TRUE(msgok());
  EXPECT_FLOAT_EQ(p.x, 8.0f);
  intpointbymode(&a, &b, 1, 0, 0, &p);
  EXPECT_TRUE(msgok());
  // Two crossings of a circle: the low bit of the mode picks by position on A.
  zgeomline c = circle(0, 0, 5);
  zgeomline l = seg(-10, 0, 10, 0);
  intpointbymode(&l, &c, 0, 0, 0, &p);
  EXPECT_NEAR(p.x, -5.0f, 1e-5);
  intpointbymode(&l, &c, 0, 0, 1, &p);
  EXPECT_NEAR(p.x, 5.0f, 1e-5);
  // By sense: the two senses give the two points.
  zcoord_tag q{};
  intpointbymode(&l, &c, 0, 0, 4, &p);
  intpointbymode(&l, &c, 0, 0, 5, &q);
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(std::fabs(p.x - q.x), 10.0f, 1e-4);
  zgeomline far = seg(-10, 7, 10, 7);
  intpointbysense(&far, &c, 1, &p);
  EXPECT_TRUE(msgis("UILCON"));
  clearmsg();
}

TEST(Intersect, NearestApproach) {
  zcoord_tag p{};
  zgeomline c = circle(0, 0, 5);
  zgeomline above = seg(-10, 7, 10, 7);
  zgeomline below = seg(10, -7, -10, -7);
  nearestapproach(&c, &above, &p);
  EXPECT_NEAR(p.y, 5.0f, 1e-5);
  nearestapproach(&below, &c, &p);
  EXPECT_NEAR(p.y, -5.0f, 1e-5);
  zgeomline c2 = circle(20, 0, 5);
  nearestapproach(&c, &c2, &p);
  EXPECT_NEAR(p.x, 5.0f, 1e-5);
  clearmsg();
  nearestapproach(&above, &below, &p);
  EXPECT_TRUE(msgis("UILCON"));
  clearmsg();
}

TEST(Intersect, ExtendLineToBox) {
  zgeomline g = seg(2, 1, 4, 1);
  zsize_tag box{0, 10, 0, 5};
  extendlinetobox(&box, &g);
  EXPECT_FLOAT_EQ(g.startx, 0.0f);
  EXPECT_FLOAT_EQ(g.endx, 10.0f);
  EXPECT_FLOAT_EQ(g.length, 10.0f);
}

}  // namespace
