// Solvers of straight-then-arc (SC) and arc-then-straight (CS) elements, and
// every exported construction fed degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "iface/drags.h"
#include "korvid/dragstate.h"

namespace {

constexpr float kPi = 3.1415927f;

class DragSolversTest : public ::testing::Test {
 protected:
  void SetUp() override { initcmddrag(); }
  void TearDown() override { initcmddrag(); }
};

TEST_F(DragSolversTest, TwoDirections) {
  zcoord_tag a{0, 0}, b{10, 4}, centre{7, 7}, junction{};
  float radius = 0.0f;
  uint8_t failure = 0;
  // The same direction at both ends: no element.
  iSCCalcDragAngs(&a, &b, 0.3f, 0.3f, &radius, &centre, &junction, &failure);
  EXPECT_EQ(failure, 1);
  EXPECT_EQ(junction.x, b.x);
  EXPECT_EQ(junction.y, b.y);
  EXPECT_EQ(gcmddrag.failure, 0) << "both flags are cleared";
  // Opposite directions with B ahead to one side: a half circle whose centre
  // lies midway between the junction and B.
  iSCCalcDragAngs(&a, &b, 0.0f, kPi, &radius, &centre, &junction, &failure);
  EXPECT_EQ(failure, 0);
  EXPECT_NEAR(junction.x, 10, 1e-4);
  EXPECT_NEAR(junction.y, 0, 1e-4);
  EXPECT_NEAR(centre.x, 10, 1e-4);
  EXPECT_NEAR(centre.y, 2, 1e-4);
  EXPECT_NEAR(radius, -2, 1e-4);
  // East then north: the straight part runs to x = 6, the arc of radius 4
  // turns up into B = (10, 4). (Directions count as parallel within the
  // square of the tolerance: with the initial 1.0 every pair would.)
  gcmddrag.tolerance = 0.005f;
  iSCCalcDragAngs(&a, &b, 0.0f, kPi / 2, &radius, &centre, &junction, &failure);
  EXPECT_EQ(failure, 0);
  EXPECT_NEAR(junction.x, 6, 1e-4);
  EXPECT_NEAR(junction.y, 0, 1e-4);
  EXPECT_NEAR(centre.x, 6, 1e-4);
  EXPECT_NEAR(centre.y, 4, 1e-4);
  EXPECT_NEAR(std::fabs(radius), 4, 1e-4);
  // The CS element solved backwards from its straight end.
  zcoord_tag a2{10, 4}, b2{0, 0};
  iCSCalcDragAngs(&a2, &b2, -kPi / 2, kPi, &radius, &centre, &junction, &failure);
  EXPECT_EQ(failure, 0);
  EXPECT_NEAR(junction.x, 6, 1e-4);
  EXPECT_NEAR(junction.y, 0, 1e-4);
}

TEST_F(DragSolversTest, PointsWithinTheInitialToleranceCoincide) {
  ASSERT_FLOAT_EQ(gcmddrag.tolerance, 1.0f);
  zcoord_tag a{0, 0}, b{10, 0}, centre{}, junction{};
  float angle = 0.0f, sign = 0.0f;
  uint8_t failure = 0;
  // P within 1 of the line A-B: the side cannot be told.
  zcoord_tag p{5, 0.9f};
  iSCCalcDragEangConRad(&a, &b, &p, 0.0f, 3, &angle, &centre, &junction, &failure, &sign);
  EXPECT_EQ(failure, 1);
  EXPECT_EQ(junction.x, 10);
  EXPECT_EQ(junction.y, 0);
  iSCCalcDragSangConRad(&a, &b, &p, 0.0f, 3, &angle, &centre, &junction, &failure, &sign);
  EXPECT_EQ(failure, 1);
  EXPECT_EQ(junction.x, 10);
  // Beyond 1 the side is known.
  p = {5, 1.5f};
  iSCCalcDragEangConRad(&a, &b, &p, kPi / 2, 3, &angle, &centre, &junction, &failure, &sign);
  EXPECT_EQ(failure, 0);
  EXPECT_EQ(sign, -1.0f);
  // With a finer tolerance a small offset counts.
  gcmddrag.tolerance = 0.005f;
  p = {5, 0.9f};
  iSCCalcDragSangConRad(&a, &b, &p, 0.0f, 3, &angle, &centre, &junction, &failure, &sign);
  EXPECT_EQ(failure, 0);
}

TEST_F(DragSolversTest, RadiusThroughAPointHasAFiniteCentreForAShortRadius) {
  // The arc from A to B through P cannot reach: the centre stays on the
  // chord's bisector instead of taking a root of a negative.
  zcoord_tag a{0, 0}, b{20, 0}, p{20, 1}, centre{};
  float angle = 0.0f, start = 0.0f, radius = 0.0f;
  iSCCalcDragRad(&a, &b, &p, &angle, &start, &radius, &centre);
  EXPECT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.y));
  EXPECT_TRUE(std::isfinite(angle));
  EXPECT_NEAR(std::fabs(radius), 1, 1e-5);
}

TEST_F(DragSolversTest, ACentreTooCloseToTheStraightPartToTellItsSideCountsAsRight) {
  // Straight part east from P1; the pointer's foot F lies at (10, 0). With
  // P2 back towards P1 the element is open: the radius is half the rise of
  // P2, signed by the side of the bisector centre on the normal at F. That
  // centre is 0.325 above the line for the first P2: within 0.5, so right.
  gcmddrag.tolerance = 0.005f;
  struct zcase {
    zcoord_tag p2;
    float radius;
  };
  const zcase cases[] = {{{9.7f, 0.2f}, 0.1f}, {{9.0f, 2.0f}, -1.0f}, {{9.0f, -2.0f}, 1.0f}};
  for (const zcase& c : cases) {
    zcoord_tag p0{10, 5}, p1{0, 0}, p2 = c.p2, centre{}, junction{}, q{};
    float angle = 0.0f, radius = 0.0f;
    uint8_t failure = 9;
    iSCCalcDragRadConSang(&p0, &p1, &p2, 0.0f, &angle, &radius, &centre, &junction, &q, &failure);
    EXPECT_EQ(failure, 0) << c.p2.y;
    EXPECT_NEAR(radius, c.radius, 1e-5) << c.p2.y;
    EXPECT_NEAR(junction.x, c.p2.x, 1e-5) << c.p2.y;
    EXPECT_NEAR(junction.y, 0.0f, 1e-5) << c.p2.y;
  }
}

// Every export with degenerate input gives finite outputs.
struct zbadinput {
  const char* name;
  zcoord_tag a, b, p;
  float anga, angb, radius;
};

bool finite(zcoord_tag p) { return std::isfinite(p.x) && std::isfinite(p.y); }

TEST_F(DragSolversTest, DegenerateInputNeverGivesNaNOrInfinity) {
  const zbadinput cases[] = {
      {"coincident", {0, 0}, {0, 0}, {0, 0}, 0.0f, 0.0f, 0.0f},
      {"zero radius", {0, 0}, {10, 0}, {5, 5}, 0.0f, kPi / 2, 0.0f},
      {"huge radius", {0, 0}, {10, 0}, {5, 5}, 0.0f, kPi / 2, 1e6f},
      {"very huge radius", {0, 0}, {10, 0}, {5, 5}, 0.3f, 2.0f, 1e15f},
      {"parallel", {0, 0}, {10, 10}, {3, 7}, kPi / 4, kPi / 4, 5.0f},
      {"opposite", {0, 0}, {10, 0}, {5, -3}, 0.0f, kPi, 5.0f},
      {"vertical", {0, 0}, {0, 10}, {1, 5}, kPi / 2, 3 * kPi / 2, 2.0f},
      {"tiny apart", {3, 3}, {3.0001f, 3}, {3, 3.0001f}, 1.0f, 1.0f, 1e-4f},
      {"far away", {1e6f, 1e6f}, {-1e6f, 1e6f}, {0, -1e6f}, 0.1f, 2.9f, 1e3f},
  };
  for (const float tolerance : {1.0f, 0.005f}) {
    for (const zbadinput& c : cases) {
      gcmddrag.tolerance = tolerance;
      const std::string at = std::string(c.name) + " tolerance " + std::to_string(tolerance);
      std::vector<zcoord_tag> points;
      std::vector<float> values;
      auto check = [&](const char* what) {
        for (const zcoord_tag& q : points) EXPECT_TRUE(finite(q)) << what << " " << at;
        for (float v : values) EXPECT_TRUE(std::isfinite(v)) << what << " " << at;
        points.clear();
        values.clear();
      };
      zcoord_tag a = c.a, b = c.b, p = c.p;
      zcoord_tag centre{}, junction{}, q{}, foot{}, anglepoint{};
      float radius = 0.0f, angle = 0.0f, sign = 0.0f, start = 0.0f;
      uint8_t failure = 0;

      iSCCalcDragAngs(&a, &b, c.anga, c.angb, &radius, &centre, &junction, &failure);
      points = {centre, junction};
      values = {radius};
      check("iSCCalcDragAngs");
      iCSCalcDragAngs(&a, &b, c.anga, c.angb, &radius, &centre, &junction, &failure);
      points = {centre, junction};
      values = {radius};
      check("iCSCalcDragAngs");
      iSCCalcDragSangConRad(&a, &b, &p, c.anga, c.radius, &angle, &centre, &junction, &failure, &sign);
      points = {centre, junction};
      values = {angle, sign};
      check("iSCCalcDragSangConRad");
      iCSCalcDragEangConRad(&a, &b, &p, c.anga, c.radius, &angle, &centre, &junction, &failure, &sign);
      points = {centre, junction};
      values = {angle, sign};
      check("iCSCalcDragEangConRad");
      iSCCalcDragEangConRad(&a, &b, &p, c.anga, c.radius, &angle, &centre, &junction, &failure, &sign);
      points = {centre, junction};
      values = {angle, sign};
      check("iSCCalcDragEangConRad");
      p = c.p;
      iCSCalcDragSangConRad(&a, &b, &p, c.anga, c.radius, &anglepoint, &centre, &junction, &failure, &sign);
      points = {centre, junction, p};
      values = {anglepoint.x, sign};
      check("iCSCalcDragSangConRad");
      p = c.p;
      iSCCalcDragRadConSang(&p, &a, &b, c.anga, &angle, &radius, &centre, &junction, &q, &failure);
      points = {centre, junction, q};
      values = {angle, radius};
      check("iSCCalcDragRadConSang");
      iCSCalcDragRadConEang(&p, &a, &b, c.anga, &angle, &radius, &centre, &junction, &q, &failure);
      points = {centre, junction, q};
      values = {angle, radius};
      check("iCSCalcDragRadConEang");
      iSCCalcDragRadConEang(&p, &a, &b, c.anga, &angle, &radius, &centre, &junction, &foot, &q, &failure);
      points = {centre, junction, foot, q};
      values = {angle, radius};
      check("iSCCalcDragRadConEang");
      iCSCalcDragRadConSang(&p, &a, &b, c.anga, &angle, &radius, &centre, &junction, &foot, &q, &failure);
      points = {centre, junction, foot, q};
      values = {angle, radius};
      check("iCSCalcDragRadConSang");
      iSCCalcDragRad(&a, &b, &p, &angle, &start, &radius, &centre);
      points = {centre};
      values = {angle, start, radius};
      check("iSCCalcDragRad");

      int failed = 0, flag = 0;
      radius = 0.0f;
      points = {iarc3pts(a.x, a.y, b.x, b.y, p.x, p.y, &radius, &failed, &flag)};
      values = {radius};
      check("iarc3pts");
      points = {iarcatfinx(a, c.anga, c.angb, c.radius, &radius)};
      values = {radius};
      check("iarcatfinx");
      points = {iarcatfiny(a, c.anga, c.angb, c.radius, &radius)};
      values = {radius};
      check("iarcatfiny");
      points = {iarcendcenx(a, b, c.radius), iarcendceny(a, b, c.radius), iarcradpts(a, b, c.radius)};
      check("iarcendcen, iarcradpts");
      float cen[2] = {0, 0};
      int found = 1;
      points = {iarcradfinx(a, c.radius, c.anga, c.radius, cen, &found), {cen[0], cen[1]}};
      check("iarcradfinx");
      points = {iarcradfiny(a, c.radius, c.anga, c.radius, cen, &found), {cen[0], cen[1]}};
      check("iarcradfiny");
      gcmddrag.lengthincrement = 10.0f;
      float length = 0.0f, snapped = c.radius;
      points = {iSnapLen(a, b, &length), iSnapRad(a, b, p, &snapped)};
      values = {length, snapped};
      check("iSnapLen, iSnapRad");
      gcmddrag.lengthincrement = 0.0f;
      points = {iPtPtAng(a, p, c.anga), imidangpoint(a, c.anga, b), iPtAngLen(a, c.anga, c.radius, p),
                idetendarc(a, c.radius, p)};
      check("point constructions");
      zitem* rect = igetrectblenddrag(&a, &b, c.radius);
      for (zitem* it = rect; it != nullptr; it = it->next) {
        const zgeomline& g = asline(it)->geom;
        values.insert(values.end(), {g.length, g.startx, g.starty, g.endx, g.endy});
      }
      check("igetrectblenddrag");
      idelitemlist_impl(&rect);
    }
  }
}

}  // namespace
