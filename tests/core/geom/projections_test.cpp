#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/geom/rays.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "tests/core/geom/chainitems.h"

namespace {

using namespace chaintest;

constexpr float kPi = 3.1415927f;

class ProjectionsTest : public ::testing::Test {
 protected:
  void SetUp() override { clearmsg(); }
  void TearDown() override { clearmsg(); }
};

TEST_F(ProjectionsTest, ProjectionIsClampedToTheItemsEnds) {
  Chain c;
  zitem* l = c.line(0, 0, 10, 0);
  struct Case {
    zcoord_tag p;
    zcoord_tag on;
    float pos, dist;
  } cases[] = {
      {{15, 3}, {10, 0}, 10.0f, 5.830952f},  // beyond the end: the end and the straight distance
      {{-3, -4}, {0, 0}, 0.0f, 5.0f},        // before the start
      {{4, -2}, {4, 0}, 4.0f, 2.0f},         // inside: the foot, unsigned
  };
  for (const Case& k : cases) {
    zcoord_tag on{};
    float pos = -1, dist = -1;
    ASSERT_TRUE(projpointitem(k.p, l, &on, &pos, &dist));
    EXPECT_NEAR(on.x, k.on.x, 1e-5f);
    EXPECT_NEAR(on.y, k.on.y, 1e-5f);
    EXPECT_NEAR(pos, k.pos, 1e-5f);
    EXPECT_NEAR(dist, k.dist, 1e-5f);
    EXPECT_NEAR(idistfromlines_impl(k.p, c.head), k.dist, 1e-5f);
    EXPECT_NEAR(iperplinedist_impl(k.p, l), k.dist, 1e-5f);
  }
  // An arc is clamped the same way: a point past its end gets the end.
  zitem* a = c.add(arc(0, 0, 5, 0, kPi / 2));
  zcoord_tag on{};
  float pos = 0, dist = 0;
  ASSERT_TRUE(projpointitem({-1, 6}, a, &on, &pos, &dist));
  EXPECT_NEAR(on.x, 0.0f, 1e-5f);
  EXPECT_NEAR(on.y, 5.0f, 1e-5f);
  EXPECT_NEAR(pos, asline(a)->geom.length, 1e-4f);
}

// Texts and section markers in a list have no geometry: they used to be
// read as lines or curves and gave distances from unrelated fields.
TEST_F(ProjectionsTest, OnlyLinesAndCurvesAreMeasured) {
  Chain c;
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  c.add(text);
  zitem* marker = nullptr;
  allocitem(&marker, ITEM_SECEND);
  c.add(marker);
  EXPECT_EQ(idistfromlines_impl({0, 0}, c.head), 1e11f);
  zcoord_tag on{};
  float pos = 0;
  EXPECT_EQ(nearestlinepos(c.head, {0, 0}, &on, &pos), nullptr);
  EXPECT_EQ(nearestitem(c.head, {0, 0}, &on, &pos), nullptr);
  EXPECT_FALSE(projpointitem({0, 0}, text, &on, &pos, &pos));
  EXPECT_EQ(freedistance(c.head, nullptr, 7.0f, {0, 0}, {1, 0}), 7.0f);

  // A curve is measured along its own shape: the top of this symmetric arch
  // lies at 0.75 of its control height.
  zitem* curve = c.add(bezier({0, 0}, {0, 4}, {10, 4}, {10, 0}));
  EXPECT_NEAR(idistfromlines_impl({5, 10}, c.head), 7.0f, 0.02f);
  EXPECT_EQ(nearestitem(c.head, {5, 10}, &on, &pos), curve);
  EXPECT_NEAR(on.y, 3.0f, 0.02f);
  EXPECT_NEAR(pos, itemlength(curve) * 0.5f, 0.05f);
  EXPECT_NEAR(freedistance(c.head, nullptr, 20.0f, {5, 10}, {0, -1}), 7.0f, 0.02f);
}

TEST_F(ProjectionsTest, PositionsAlongAListCountTheItemsBefore) {
  Chain c;
  c.line(0, 0, 10, 0, 0);  // rule type code 0: left out by nearestlinepos
  c.line(10, 0, 10, 5, 3);
  c.line(10, 5, 20, 5, 3);
  zcoord_tag on{};
  float pos = 0;
  ASSERT_EQ(nearestitem(c.head, {15, 6}, &on, &pos), c.items()[2]);
  EXPECT_NEAR(pos, 20.0f, 1e-4f);
  ASSERT_EQ(nearestlinepos(c.head, {15, 6}, &on, &pos), c.items()[2]);
  EXPECT_NEAR(pos, 10.0f, 1e-4f);
  // The coded-0 line is not a candidate even where it is nearest.
  EXPECT_EQ(nearestlinepos(c.head, {2, -1}, &on, &pos), c.items()[1]);
  float fraction = 0;
  ASSERT_EQ(nearestchainitem(c.head, {12, 5.5f}, &fraction, &on), c.items()[2]);
  EXPECT_NEAR(fraction, 0.2f, 1e-5f);
  EXPECT_EQ(nearestitem(nullptr, {0, 0}, &on, &pos), nullptr);
}

TEST_F(ProjectionsTest, ScaleOfThreePointsAndLinesThroughPoints) {
  EXPECT_EQ(iscale3pts_impl({1, 1}, {1, 1}, {5, 5}), 0.0f);
  EXPECT_NEAR(iscale3pts_impl({0, 0}, {10, 0}, {15, 3}), 1.5f, 1e-6f);
  EXPECT_NEAR(iscale3pts_impl({0, 0}, {10, 0}, {-5, 3}), -0.5f, 1e-6f);
  bool found = true;
  zcoord_tag p{7, 7};
  lineintersect4pts({0, 0}, {10, 0}, {0, 1}, {10, 1}, &found, &p);
  EXPECT_FALSE(found);
  EXPECT_EQ(p.x, 7.0f) << "left unwritten";
  lineintersect4pts({0, 0}, {10, 0}, {3, -1}, {3, 4}, &found, &p);
  EXPECT_TRUE(found);
  EXPECT_NEAR(p.x, 3.0f, 1e-5f);
  EXPECT_NEAR(p.y, 0.0f, 1e-5f);
}

TEST_F(ProjectionsTest, CircleTouchingThreeLines) {
  Chain c;
  c.path({{0, 0}, {4, 0}, {0, 3}, {0, 0}});
  const std::vector<zitem*> v = c.items();
  zcoord_tag centre{};
  float r = 0;
  ASSERT_EQ(itouch3lines_impl(&asline(v[0])->geom, &asline(v[1])->geom, &asline(v[2])->geom, 0, &centre, &r), 1);
  EXPECT_NEAR(centre.x, 1.0f, 1e-5f);
  EXPECT_NEAR(centre.y, 1.0f, 1e-5f);
  EXPECT_NEAR(r, 1.0f, 1e-5f);
  // Three parallel lines touch no circle.
  Chain p;
  p.line(0, 0, 1, 0);
  p.line(0, 1, 1, 1);
  p.line(0, 2, 1, 2);
  const std::vector<zitem*> w = p.items();
  centre = {9, 9};
  EXPECT_EQ(itouch3lines_impl(&asline(w[0])->geom, &asline(w[1])->geom, &asline(w[2])->geom, 0, &centre, &r), 0);
  EXPECT_EQ(centre.x, 9.0f);
}

TEST_F(ProjectionsTest, BoxTestsAreConservative) {
  Chain c;
  zitem* half = c.add(arc(0, 0, 5, 0, kPi));
  float lo = 0, hi = 0;
  itemyrange(half, 0.1f, &lo, &hi);
  EXPECT_FLOAT_EQ(lo, -5.1f);  // beyond a quarter turn: the whole circle
  EXPECT_FLOAT_EQ(hi, 5.1f);
  zitem* quarter = c.add(arc(0, 0, 5, 0, kPi / 2));
  itemxrange(quarter, 0.0f, &lo, &hi);
  EXPECT_LE(lo, 0.0f);
  EXPECT_GE(hi, 5.0f);
  const zsize_tag nearbulge{3, 4, 3, 4};
  const zsize_tag above{0, 1, 0.5f, 1};
  EXPECT_TRUE(itemoverlapsbox(quarter, 0.0f, &nearbulge));
  EXPECT_FALSE(itemoverlapsbox(c.line(0, 0, 1, 0), 0.0f, &above));
  const zsize_tag box{0, 10, 0, 10};
  EXPECT_TRUE(pointinbox({10.05f, 5}, &box, 0.1f));
  EXPECT_FALSE(pointinbox({10.0f, 5}, &box, 0.0f)) << "the edge is outside";
  // A 4 x 1 box turned upright fits a 10 x 10 box less 1 at scale 8/4.
  const zsize_tag inner{0, 4, 0, 1};
  EXPECT_NEAR(fitrotatedextent(&box, &inner, kPi / 2, 1.0f), 2.0f, 1e-4f);
  EXPECT_NEAR(fitrotatedextent(&box, &inner, 0.0f, 1.0f), 2.0f, 1e-4f);
}

TEST_F(ProjectionsTest, ArrowShaftRadiusAndCentre) {
  zitem* arrow = nullptr;
  allocitem(&arrow, ITEM_ARROW);
  zarrowitem* a = static_cast<zarrowitem*>(arrow);
  a->start = {0, 0};
  a->end = {2, 0};
  a->sweep = kPi;
  float r = 0;
  zcoord_tag c{};
  EXPECT_EQ(igetarrowradcen_impl(arrow, &r, &c), 1);
  EXPECT_NEAR(r, 1.0f, 1e-5f);
  EXPECT_NEAR(c.x, 1.0f, 1e-5f);
  EXPECT_NEAR(c.y, 0.0f, 1e-5f);
  ideleteitem_impl(&arrow);
  Chain l;
  EXPECT_EQ(igetarrowradcen_impl(l.line(0, 0, 1, 1), &r, &c), 0);
}

TEST_F(ProjectionsTest, RaysTakeTheHitInFrontFirst) {
  Chain c;
  zitem* circle = c.add(arc(0, 0, 5, 0, 2 * kPi));
  zcoord_tag hit{};
  // From the circle inwards: the hit at the origin is passed for the far side.
  rayhititem({5, 0}, &asline(circle)->geom, kPi, false, false, &hit);
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(hit.x, -5.0f, 1e-3f);
  // A line behind the ray is still found once hits behind count.
  zitem* behind = c.line(-3, -5, -3, 5);
  rayhititem({0, 0}, &asline(behind)->geom, 0.0f, false, false, &hit);
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(hit.x, -3.0f, 1e-4f);
  EXPECT_EQ(iisitemintersect_impl({0, 0}, {1, 0}, behind, {-3, 0}, 0.5f, &hit), 1);
  EXPECT_EQ(iisitemintersect_impl({0, 0}, {1, 0}, behind, {9, 0}, 0.5f, &hit), 2);
  // A parallel line is never met; the code is cleared.
  zitem* parallel = c.line(0, 1, 10, 1);
  EXPECT_EQ(iisitemintersect_impl({0, 0}, {1, 0}, parallel, {0, 0}, 100.0f, &hit), 0);
  EXPECT_TRUE(msgok());
  rayhititem({0, 0}, &asline(parallel)->geom, 0.0f, false, false, &hit);
  EXPECT_EQ(code(), "UILCON");
  clearmsg();
  // A degenerate item is hit where its start projects onto the ray.
  zitem* dot = c.line(4, 1, 4, 1);
  rayhititem({0, 0}, &asline(dot)->geom, 0.0f, false, true, &hit);
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(hit.x, 4.0f, 1e-5f);
  EXPECT_NEAR(hit.y, 0.0f, 1e-5f);
}

TEST_F(ProjectionsTest, FreeDistanceLooksBothWaysWithoutAnExcludedItem) {
  Chain c;
  zitem* left = c.line(-2, -5, -2, 5);
  c.line(6, -5, 6, 5);
  EXPECT_NEAR(freedistance(c.head, nullptr, 50.0f, {0, 0}, {1, 0}), 2.0f, 1e-5f);
  EXPECT_NEAR(freedistance(c.head, left, 50.0f, {0, 0}, {1, 0}), 6.0f, 1e-5f);
  EXPECT_EQ(freedistance(c.head, left, 4.0f, {0, 0}, {1, 0}), 4.0f);
}

TEST_F(ProjectionsTest, LabelGoesInsideTheLoop) {
  Chain c;
  c.path({{0, 0}, {40, 0}, {40, 10}, {0, 10}, {0, 0}});
  zitem* chain = c.head;
  c.head = nullptr;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, chain, 0, &tree);
  ASSERT_NE(tree, nullptr);
  zcoord_tag at{-1, -1};
  const float angle = placelabelinloop(tree, &at, 2.0f);
  EXPECT_TRUE(msgok());
  EXPECT_GT(at.x, 0.0f);
  EXPECT_LT(at.x, 40.0f);
  EXPECT_GT(at.y, 0.0f);
  EXPECT_LT(at.y, 10.0f);
  EXPECT_NEAR(std::fmod(angle, kPi), 0.0f, 1e-4f) << "along the long sides";
  ideletetree_impl(&tree);
}

}  // namespace
