// Tangent solvers, the tangent constructions of the drawing tools (with the
// branch they keep during a drag) and the construction circles tangent to
// two elements.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "core/geom/concircles.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/tangentcons.h"
#include "core/geom/tangents.h"
#include "core/lang/message.h"
#include "core/model/work.h"

namespace {

zgeomline seg(float x0, float y0, float x1, float y1) {
  zgeomline g{};
  const zcoord_tag a{x0, y0}, b{x1, y1};
  makegeomline(&a, &b, &g);
  return g;
}

zgeomline circle(float cx, float cy, float r, bool ccw = true) {
  zgeomline g{};
  circlegeomline(&g, cx, cy, r);
  if (!ccw) g.sweep = -g.sweep;
  return g;
}

std::string code() { return std::string(gwork->messagecode, 6); }

TEST(TangentSolvers, ConcentricCirclesHaveNoTangentLine) {
  const ztanelem a = tancircleelem(circle(0, 0, 5)), b = tancircleelem(circle(0, 0, 8));
  zconline line{};
  for (int type : {1, -1, 2, -2}) EXPECT_FALSE(tanlinebetween(type, &a, &b, &line)) << type;
  zcoord_tag n{};
  EXPECT_FALSE(tangentnormal(5, {0, 0}, 8, {0.003f, 0}, 1, &n));
}

TEST(TangentSolvers, OuterTangentOfEqualCirclesIsParallelToTheCentreLine) {
  zcoord_tag n{};
  ASSERT_TRUE(tangentnormal(3, {0, 0}, 3, {10, 0}, 1, &n));
  EXPECT_NEAR(n.x, 0.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(n.y), 1.0f, 1e-6f);
  const ztanelem a = tancircleelem(circle(0, 0, 3)), b = tancircleelem(circle(10, 0, 3));
  zconline line{};
  ASSERT_TRUE(tanlinebetween(1, &a, &b, &line));
  // Touches both circles: 3 from each centre, running along x.
  EXPECT_NEAR(std::fabs(line.point.y), 3.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(line.vector.x), 1.0f, 1e-6f);
  // An inner tangent crosses between the centres.
  ASSERT_TRUE(tanlinebetween(2, &a, &b, &line));
  zgeomline g{};
  icongeomline_impl(&line, &g);
  zcoord_tag foot{};
  float pos = 0, sd = 0;
  iprojpoint_impl({0, 0}, &g, &foot, &pos, &sd);
  EXPECT_NEAR(std::fabs(sd), 3.0f, 1e-4f);
  iprojpoint_impl({10, 0}, &g, &foot, &pos, &sd);
  EXPECT_NEAR(std::fabs(sd), 3.0f, 1e-4f);
}

TEST(TangentSolvers, StraightElementsHaveNoTangentLine) {
  const ztanelem l = tanlineelem(seg(0, 0, 10, 0)), c = tancircleelem(circle(5, 5, 2));
  int type = 7;
  zconline line{};
  EXPECT_FALSE(tanlinetype({0, 0}, &l, {5, 7}, &c, &type));
  EXPECT_EQ(type, 7);
  EXPECT_FALSE(tanlinebetween(1, &c, &l, &line));
}

// Each type names its own common tangent, whichever way the circles run and
// whichever is larger: four types, four lines, each touching both circles.
TEST(TangentSolvers, EveryTangentTypeTouchesBothCirclesInAnySense) {
  auto distance = [](const zconline& l, zcoord_tag p) {
    zgeomline g{};
    icongeomline_impl(&l, &g);
    zcoord_tag foot{};
    float pos = 0, sd = 0;
    iprojpoint_impl(p, &g, &foot, &pos, &sd);
    return std::fabs(sd);
  };
  for (bool ccw1 : {true, false})
    for (bool ccw2 : {true, false})
      for (float r1 : {2.0f, 5.0f}) {
        const ztanelem a = tancircleelem(circle(0, 0, r1, ccw1)), b = tancircleelem(circle(12, 4, 3, ccw2));
        std::set<std::pair<long, long>> lines;
        for (int type : {1, -1, 2, -2}) {
          zconline l{};
          ASSERT_TRUE(tanlinebetween(type, &a, &b, &l)) << type;
          EXPECT_NEAR(distance(l, {0, 0}), r1, 1e-3f) << type << ccw1 << ccw2 << r1;
          EXPECT_NEAR(distance(l, {12, 4}), 3.0f, 1e-3f) << type << ccw1 << ccw2 << r1;
          lines.insert({std::lround(l.point.x * 100), std::lround(l.point.y * 100)});
        }
        EXPECT_EQ(lines.size(), 4u) << ccw1 << ccw2 << r1;
      }
}

// Likewise the eight tangent-arc types of a radius between two circles whose
// offset loci all meet: eight distinct centres, each at R + r or |R - r|.
TEST(TangentSolvers, EveryArcTypeGivesItsOwnCentre) {
  for (bool ccw1 : {true, false})
    for (bool ccw2 : {true, false}) {
      const ztanelem a = tancircleelem(circle(0, 0, 1, ccw1)), b = tancircleelem(circle(3, 0, 1, ccw2));
      std::set<std::pair<long, long>> centres;
      for (int type : {1, 2, 3, 4, -1, -2, -3, -4}) {
        zconline c{};
        ASSERT_EQ(tanarccentre(&a, type, &b, 5.0f, &c), 0) << type;
        for (const zcoord_tag k : {zcoord_tag{0, 0}, zcoord_tag{3, 0}}) {
          const float d = pointdistance(c.point, k);
          EXPECT_TRUE(std::fabs(d - 6.0f) < 1e-3f || std::fabs(d - 4.0f) < 1e-3f) << type << " " << d;
        }
        centres.insert({std::lround(c.point.x * 100), std::lround(c.point.y * 100)});
      }
      EXPECT_EQ(centres.size(), 8u) << ccw1 << ccw2;
    }
}

TEST(TangentSolvers, RadiusCircleBetweenParallelLines) {
  // y = 0 running right and y = 10 running left: both shift inwards.
  const ztanelem a = tanlineelem(seg(0, 0, 100, 0)), b = tanlineelem(seg(100, 10, 0, 10));
  zconline c{};
  EXPECT_EQ(tanarccentre(&a, 1, &b, 5.0f, &c), 2);   // the loci coincide
  EXPECT_EQ(tanarccentre(&a, 1, &b, 2.0f, &c), 1);   // 10 apart, radius 2: they never meet
  // Crossing lines: the centre lies the radius from both.
  const ztanelem v = tanlineelem(seg(0, 0, 0, 100));
  const ztanelem h = tanlineelem(seg(100, 0, 0, 0));
  ASSERT_EQ(tanarccentre(&h, 1, &v, 4.0f, &c), 0);
  EXPECT_EQ(c.kind, 1);
  EXPECT_NEAR(std::fabs(c.point.x), 4.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(c.point.y), 4.0f, 1e-4f);
  EXPECT_NEAR(c.vector.y, -4.0f, 1e-6f);
}

TEST(TangentSolvers, CirclesThroughAPointBetweenParallelLines) {
  const zgeomline a = seg(0, 0, 100, 0), b = seg(0, 10, 100, 10);
  zgeomline r[2];
  ASSERT_EQ(circlesthroughpointtolines(&a, &b, {50, 5}, r), 2);
  for (const zgeomline& g : r) EXPECT_NEAR(g.radius, 5.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(r[0].centrex - r[1].centrex), 10.0f, 1e-3f);
  // Outside the strip there is none.
  EXPECT_EQ(circlesthroughpointtolines(&a, &b, {50, 12}, r), 0);
}

TEST(TangentSolvers, CirclesThroughAPointTouchTheLineAndTheCircle) {
  const zgeomline line = seg(-100, 0, 100, 0);
  zgeomline r[4];
  const int n = circlesthroughpointtolinecircle(&line, {0, 10}, 2.0f, {6, 4}, r);
  ASSERT_GT(n, 0);
  for (int i = 0; i < n; ++i) {
    const zcoord_tag c{r[i].centrex, r[i].centrey};
    // Touches y = 0, passes the point, touches the circle of radius 2 at (0, 10).
    EXPECT_NEAR(std::fabs(c.y), r[i].radius, 1e-2f) << i;
    EXPECT_NEAR(pointdistance(c, {6, 4}), r[i].radius, 1e-2f) << i;
    const float d = pointdistance(c, {0, 10});
    EXPECT_TRUE(std::fabs(d - (r[i].radius + 2)) < 2e-2f || std::fabs(d - std::fabs(r[i].radius - 2)) < 2e-2f) << i;
  }
  EXPECT_EQ(circlesthroughpointtolinecircle(&line, {0, 10}, 2.0f, {6, 0}, r), 0);
}

TEST(TangentSolvers, CarrierIntersectionIgnoresTheEnds) {
  const zgeomline a = seg(0, 0, 1, 0), b = seg(5, 5, 5, 4);
  zcoord_tag p{}, q{};
  int16_t n = 0;
  intersectcarriers(&a, &b, &p, &q, &n);
  ASSERT_EQ(n, 1);
  EXPECT_NEAR(p.x, 5.0f, 1e-5f);
  EXPECT_NEAR(p.y, 0.0f, 1e-5f);
  const zgeomline c = seg(2, 0, 3, 0);
  intersectcarriers(&a, &c, &p, &q, &n);
  EXPECT_EQ(n, -1);
}

TEST(TangentConstructions, RadiusToALineThroughAPointAcross) {
  const zgeomline l = seg(0, 0, 10, 0);
  zcoord_tag c{99, 99};
  EXPECT_NEAR(iradius_to_geomline_impl(&l, {4, 0}, {4, 6}, &c), 3.0f, 1e-5f);
  EXPECT_NEAR(c.x, 4.0f, 1e-5f);
  EXPECT_NEAR(c.y, 3.0f, 1e-5f);
  // Q on the tangent through P, or a degenerate line: no circle, centre kept.
  c = {99, 99};
  EXPECT_EQ(iradius_to_geomline_impl(&l, {4, 0}, {8, 0.004f}, &c), 0.0f);
  const zgeomline dot = seg(1, 1, 1.003f, 1);
  EXPECT_EQ(iradius_to_geomline_impl(&dot, {1, 1}, {1, 5}, &c), 0.0f);
  EXPECT_EQ(c.x, 99.0f);
  // An arc: the normal points to its centre.
  const zgeomline ring = circle(0, 0, 10);
  EXPECT_NEAR(iradius_to_geomline_impl(&ring, {10, 0}, {4, 0}, &c), 3.0f, 1e-5f);
  EXPECT_NEAR(c.x, 7.0f, 1e-5f);
}

TEST(TangentConstructions, ParallelFilletThroughTheMiddleLine) {
  const zgeomline a = seg(0, 0, 100, 0), b = seg(0, 10, 100, 10);
  zcoord_tag c{};
  const float r = radiusthroughpoint(&a, {30, 0}, &b, {30, 10}, {50, 5}, &c, true);
  EXPECT_NEAR(r, 5.0f, 1e-5f);
  EXPECT_NEAR(c.y, 5.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(c.x - 50.0f), 5.0f, 1e-4f);
  // Q outside the strip: none.
  EXPECT_EQ(radiusthroughpoint(&a, {30, 0}, &b, {30, 10}, {50, 12}, &c, true), 0.0f);
}

TEST(TangentConstructions, CrossingFilletKeepsItsBranchUntilReset) {
  // Lines along the axes crossing at the origin; Q on the bisector.
  const zgeomline a = seg(0, 0, 100, 0), b = seg(0, 0, 0, 100);
  zcoord_tag near{}, far{};
  const float r1 = radiusthroughpoint(&a, {2, 0}, &b, {0, 2}, {10, 10}, &near, true);
  EXPECT_GT(r1, 0.0f);
  // Both candidates touch both axes and pass Q.
  EXPECT_NEAR(near.x, near.y, 1e-3f);
  EXPECT_NEAR(near.x, r1, 1e-3f);
  EXPECT_NEAR(pointdistance(near, {10, 10}), r1, 1e-3f);
  const int16_t branch = gtangentstate.filletbranch;
  ASSERT_NE(branch, 0);
  // Picks far out along the axes would choose the other branch on a first
  // call; during the drag the first call's branch stays.
  zcoord_tag moved{};
  const float r2 = radiusthroughpoint(&a, {80, 0}, &b, {0, 80}, {11, 11}, &moved, false);
  EXPECT_EQ(gtangentstate.filletbranch, branch);
  EXPECT_NEAR(moved.x / near.x, 1.1f, 1e-3f);
  EXPECT_NEAR(r2 / r1, 1.1f, 1e-3f);
  radiusthroughpoint(&a, {80, 0}, &b, {0, 80}, {10, 10}, &far, true);
  EXPECT_NE(gtangentstate.filletbranch, branch);
  EXPECT_GT(std::fabs(far.x - near.x), 1.0f);
}

TEST(TangentConstructions, LineAndArcFilletTouchesBoth) {
  const zgeomline line = seg(-50, 0, 50, 0);
  const zgeomline arc = circle(0, 20, 5);
  zcoord_tag c{};
  const float r = radiusthroughpoint(&line, {-5, 0}, &arc, {0, 15}, {0, 2}, &c, true);
  ASSERT_GT(r, 0.0f);
  EXPECT_NEAR(std::fabs(c.y), r, 1e-3f);
  EXPECT_NEAR(pointdistance(c, {0, 2}), r, 1e-3f);
  const float d = pointdistance(c, {0, 20});
  EXPECT_TRUE(std::fabs(d - (r + 5)) < 1e-2f || std::fabs(d - std::fabs(r - 5)) < 1e-2f);
}

TEST(TangentConstructions, TwoArcsThroughAPoint) {
  clearmsg();
  zcoord_tag c{1, 2};
  const zgeomline a = circle(0, 0, 5), b = circle(20, 0, 5);
  // Outside both circles and through (10,3): about (10,-2.25), radius 5.25.
  EXPECT_NEAR(radiusthroughpoint(&a, {5, 0}, &b, {15, 0}, {10, 3}, &c, true), 5.25f, 1e-3f);
  EXPECT_EQ(code()[0], ' ');
  EXPECT_NEAR(c.x, 10.0f, 1e-3f);
  EXPECT_NEAR(c.y, -2.25f, 1e-3f);
  clearmsg();
}

TEST(TangentConstructions, TwoArcsThroughAPointInsideOneOfThem) {
  clearmsg();
  zcoord_tag c{};
  const zgeomline big = circle(0, 0, 10), small = circle(3, 0, 1);
  // Through (0,5), a point inside the large circle: every fillet touches the
  // large circle from within.
  const float r = radiusthroughpoint(&big, {0, 10}, &small, {3, 1}, {0, 5}, &c, true);
  EXPECT_EQ(code()[0], ' ');
  ASSERT_GT(r, 0.005f);
  EXPECT_NEAR(std::hypot(c.x, c.y), 10.0f - r, 1e-2f);
  const float d2 = std::hypot(c.x - 3.0f, c.y);
  EXPECT_TRUE(std::fabs(d2 - (r + 1.0f)) < 1e-2f || std::fabs(d2 - std::fabs(r - 1.0f)) < 1e-2f) << d2;
  EXPECT_NEAR(std::hypot(c.x, c.y - 5.0f), r, 1e-2f);
  clearmsg();
}

// The contact points kept for the next move must be where the fillet really
// touches each circle, whether it touches from outside, lies within the
// arc's circle or encloses it.
TEST(TangentConstructions, TwoArcsKeepTheRealContactPoints) {
  struct zcase {
    zgeomline a, b;
    zcoord_tag pick1, pick2, q;
  };
  const zcase cases[] = {
      {circle(0, 0, 5), circle(20, 0, 5), {5, 0}, {15, 0}, {10, 3}},     // outside both
      {circle(0, 0, 10), circle(3, 0, 1), {0, 10}, {3, 1}, {0, 5}},      // within the large one
      {circle(0, 0, 10), circle(3, 0, 1), {-10, 0}, {2, 0}, {-6, 1}},    // within, far side
      {circle(0, 0, 1), circle(6, 0, 1), {0, -1}, {6, -1}, {3, 5}},      // enclosing both
      {circle(0, 0, 10, false), circle(3, 0, 1), {0, 10}, {3, 1}, {0, 5}},  // within, clockwise
  };
  for (const zcase& t : cases) {
    clearmsg();
    zcoord_tag c{};
    const float r = radiusthroughpoint(&t.a, t.pick1, &t.b, t.pick2, t.q, &c, true);
    ASSERT_GT(r, 0.005f) << t.q.x << "," << t.q.y;
    const zcoord_tag k1 = gtangentstate.frozen[0], k2 = gtangentstate.frozen[1];
    EXPECT_NEAR(pointdistance(k1, {t.a.centrex, t.a.centrey}), t.a.radius, 1e-2f);
    EXPECT_NEAR(pointdistance(k2, {t.b.centrex, t.b.centrey}), t.b.radius, 1e-2f);
    EXPECT_NEAR(pointdistance(k1, c), r, 1e-2f) << t.q.x << "," << t.q.y;
    EXPECT_NEAR(pointdistance(k2, c), r, 1e-2f) << t.q.x << "," << t.q.y;
    // The arc of the same radius made again from the contact code is the
    // fillet found, not its mirror across the centres' line.
    zcoord_tag again = c;
    EXPECT_NE(iarc_to_geomlines_impl(&t.a, &t.b, r, r, &again), 0);
    EXPECT_NEAR(pointdistance(again, c), 0.0f, 1e-2f) << t.q.x << "," << t.q.y;
  }
  clearmsg();
}

TEST(TangentConstructions, TangentPointsOnAnArc) {
  const zgeomline arc = circle(0, 0, 5);
  zcoord_tag t{};
  ASSERT_TRUE(itangent_point_impl(arc, {0, 5}, {10, 0}, &t));
  EXPECT_NEAR(pointdistance(t, {0, 0}), 5.0f, 1e-4f);
  // The tangent from (10, 0) is at right angles to the radius.
  EXPECT_NEAR(t.x * (10 - t.x) + t.y * (0 - t.y), 0.0f, 1e-3f);
  EXPECT_GT(t.y, 0.0f);   // on the pick's side
  // P inside: the tangent at the circle's point in P's direction.
  int type = 0;
  const zcoord_tag q = arcpointtangent(arc, {0, 2}, {3, 5}, &type);
  EXPECT_NEAR(q.x, 0.0f, 1e-4f);
  EXPECT_NEAR(q.y, 5.0f, 1e-4f);
  EXPECT_NE(type, 0);
  const zcoord_tag side = ipoint_at_angle_impl(&arc, 0.0f, {0, -9});
  EXPECT_NEAR(side.x, 0.0f, 1e-4f);
  EXPECT_NEAR(side.y, -5.0f, 1e-4f);
}

TEST(TangentConstructions, TrimOfParallelLinesIsNothing) {
  const zgeomline a = seg(0, 0, 10, 0), b = seg(0, 5, 10, 5);
  uint8_t side = 7, beyond = 7;
  EXPECT_EQ(igettrimtype_impl(&a, &b, 1, {1, 0}, {1, 5}, &side, &beyond), 0);
  EXPECT_EQ(side, 7);
  const zgeomline c = seg(5, -5, 5, 5);
  EXPECT_EQ(igettrimtype_impl(&a, &c, 1, {8, 0}, {5, 2}, &side, &beyond), 1);
  EXPECT_EQ(side, 1);
  EXPECT_EQ(beyond, 1);
  EXPECT_EQ(igettrimtype_impl(&a, &c, 0, {8, 0}, {5, 2}, &side, &beyond), 1);
  EXPECT_EQ(side, 0);
}

TEST(ConstructionCircles, ThroughAPointBetweenParallelLinesThePicksChoose) {
  const ztanelem a = tanlineelem(seg(0, 0, 100, 0)), b = tanlineelem(seg(0, 10, 100, 10));
  zgeomline out{};
  int type = 0, flag = 0;
  ASSERT_EQ(imakeconthrough_impl(&a, &b, {44, 0}, {44, 10}, {50, 5}, &out, &type, &flag), 1);
  EXPECT_NEAR(out.radius, 5.0f, 1e-4f);
  EXPECT_NEAR(out.centrex, 45.0f, 1e-3f);
  ASSERT_EQ(imakeconthrough_impl(&a, &b, {56, 0}, {56, 10}, {50, 5}, &out, &type, &flag), 1);
  EXPECT_NEAR(out.centrex, 55.0f, 1e-3f);
  // Parallel lines: a circle of a radius between them is not one centre, so
  // no type rebuilds it.
  EXPECT_EQ(type, 0);
}

TEST(ConstructionCircles, TheTypeFoundRebuildsTheCircle) {
  const ztanelem h = tanlineelem(seg(100, 0, 0, 0)), v = tanlineelem(seg(0, 0, 0, 100));
  zgeomline out{};
  int type = 0, flag = 0;
  ASSERT_EQ(imakeconthrough_impl(&h, &v, {3, 0}, {0, 3}, {2, 3}, &out, &type, &flag), 1);
  ASSERT_NE(type, 0);
  zconline again{};
  const float rho = out.sweep < 0 ? -out.radius : out.radius;
  ASSERT_EQ(tanarccentre(&h, type, &v, rho, &again), 0);
  EXPECT_LT(pointdistance(again.point, {out.centrex, out.centrey}), 0.01f);
  zconline bytype{};
  ASSERT_EQ(conthroughbytype(&h, &v, type, {2, 3}, out.sweep < 0 ? 1 : 0, &bytype), 1);
  EXPECT_LT(pointdistance(bytype.point, {out.centrex, out.centrey}), 0.01f);
}

TEST(ConstructionCircles, ANegativeRadiusRunsClockwise) {
  const ztanelem h = tanlineelem(seg(100, 0, 0, 0)), v = tanlineelem(seg(0, 0, 0, 100));
  zgeomline plus{}, minus{};
  ASSERT_EQ(imakeconradius_impl(&h, &v, 4.0f, 1, &plus), 1);
  EXPECT_GT(plus.sweep, 0.0f);
  EXPECT_NEAR(plus.radius, 4.0f, 1e-5f);
  ASSERT_EQ(imakeconradius_impl(&h, &v, -4.0f, 1, &minus), 1);
  EXPECT_LT(minus.sweep, 0.0f);
  EXPECT_NEAR(minus.radius, 4.0f, 1e-5f);
  // No circle of radius 2 between lines 10 apart.
  const ztanelem a = tanlineelem(seg(0, 0, 100, 0)), b = tanlineelem(seg(100, 10, 0, 10));
  EXPECT_EQ(imakeconradius_impl(&a, &b, 2.0f, 1, &plus), 0);
}

TEST(ConstructionCircles, AShortLineCountsAsItsStartPoint) {
  // A line of length 0.001 and a long line: the circle through Q touches the
  // long line and passes the short line's start.
  const ztanelem tiny = tanlineelem(seg(0, 10, 0.001f, 10));
  const ztanelem line = tanlineelem(seg(-100, 0, 100, 0));
  zgeomline out{};
  int type = 0, flag = 0;
  ASSERT_EQ(imakeconthrough_impl(&line, &tiny, {0, 0}, {0, 10}, {4, 4}, &out, &type, &flag), 1);
  const zcoord_tag c{out.centrex, out.centrey};
  EXPECT_NEAR(pointdistance(c, {0, 10}), out.radius, 1e-2f);
  EXPECT_NEAR(pointdistance(c, {4, 4}), out.radius, 1e-2f);
  EXPECT_NEAR(std::fabs(c.y), out.radius, 1e-2f);
}

}  // namespace
