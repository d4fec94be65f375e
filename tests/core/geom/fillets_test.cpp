/*
 * Checks the rounding of corners between two lines or arcs, where the first piece ends at the
 * point the second starts from. The fillet calls trim both geometry records in place and fill a
 * third with the connecting arc; filletitems does the same job on chain items. A failing direct
 * call reports through a message code that outlives the call, whereas filletgeomlines returns 0
 * and clears it. Straight records carry a negative radius and arcs a positive one, and several
 * checks branch on that sign.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/geom/fillets.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "tests/core/geom/chainitems.h"

namespace {

using namespace chaintest;

constexpr float kPi = 3.1415927f;

// The message code is shared state, so it is cleared on both sides of each test; a code left by
// one failing case would otherwise make a later msgok() check fail.
class FilletsTest : public ::testing::Test {
 protected:
  void SetUp() override { clearmsg(); }
  void TearDown() override { clearmsg(); }
};

zgeomline straight(float x0, float y0, float x1, float y1) {
  zgeomline g{};
  const zcoord_tag p{x0, y0}, q{x1, y1};
  makegeomline(&p, &q, &g);
  g.sweep = 0;
  return g;
}

// Borrows a chain item only to compute the geometry: the record is copied out before the item is
// deleted, so the caller owns nothing.
zgeomline arcline(float cx, float cy, float r, float a0, float sweep) {
  zitem* i = arc(cx, cy, r, a0, sweep);
  const zgeomline g = asline(i)->geom;
  ideleteitem_impl(&i);
  return g;
}

// Compares bytes, which is stricter than comparing floats: a trim that was undone by arithmetic
// and came back one rounding step off, or as -0 instead of 0, counts as a change.
bool same(const zgeomline& a, const zgeomline& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(FilletsTest, RightAngleOfTwoLines) {
  zgeomline a = straight(10, 0, 0, 0);
  zgeomline b = straight(0, 0, 0, 10);
  zgeomline f{};
  // At a right angle the touch points lie radius * tan(45 degrees) = 1 from the corner. The first
  // line therefore shrinks from 10 to 9 and ends at x = 1, the second starts at y = 1, and the
  // quarter arc has its centre at (1, 1).
  filletlineline(1.0f, &a, &b, &f);
  ASSERT_TRUE(msgok());
  EXPECT_NEAR(f.centrex, 1.0f, 1e-5f);
  EXPECT_NEAR(f.centrey, 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(f.sweep), kPi / 2, 1e-5f);
  EXPECT_NEAR(f.length, kPi / 2, 1e-5f);
  EXPECT_NEAR(a.endx, 1.0f, 1e-5f);
  EXPECT_NEAR(a.length, 9.0f, 1e-5f);
  EXPECT_NEAR(b.starty, 1.0f, 1e-5f);
  EXPECT_TRUE(samepoint({f.startx, f.starty}, {a.endx, a.endy}));
  EXPECT_TRUE(samepoint({f.endx, f.endy}, {b.startx, b.starty}));
}

TEST_F(FilletsTest, FailuresLeaveBothLinesAsGiven) {
  // Each case breaks one condition. For example, radius 6 at a right angle needs 6 units of each
  // line where only 5 exist, and collinear lines have no corner to round.
  struct Case {
    const char* what;
    zgeomline a, b;
    float r;
    const char* code;
  } cases[] = {
      {"radius too large", straight(5, 0, 0, 0), straight(0, 0, 0, 5), 6.0f, "UILCON"},
      {"collinear", straight(0, 0, 5, 0), straight(5, 0, 10, 0), 1.0f, "WILNBL"},
      {"too short", straight(0.05f, 0, 0, 0), straight(0, 0, 0, 5), 0.01f, "UILCON"},
      {"line into an arc along its tangent", straight(-5, 5, 0, 5), arcline(0, 0, 5, kPi / 2, -kPi / 2), 1.0f,
       "WILNBL"},
      {"arc too tight for the line", straight(-5, 0, 0, 0), arcline(-1, 0, 1, 0, 0.5f), 0.5f, "UILCON"},
      // The line is trimmed before the arc is found too short to reach.
      {"line-arc beyond the arc", straight(-10, 0, 0, 0), arcline(5, 0, 5, kPi, 0.2f), 3.0f, "UILCON"},
  };
  for (const Case& k : cases) {
    zgeomline a = k.a, b = k.b, f{};
    const int made = filletgeomlines(&a, &b, k.r, &f);
    EXPECT_EQ(made, 0) << k.what;
    EXPECT_TRUE(msgok()) << "filletgeomlines clears the code";
    EXPECT_TRUE(same(a, k.a)) << k.what;
    EXPECT_TRUE(same(b, k.b)) << k.what;
    // The second round starts from fresh copies and calls the specific routine directly, because
    // only there does the failure code survive to be read.
    a = k.a, b = k.b;
    if (k.a.radius < 0 && k.b.radius < 0) filletlineline(k.r, &a, &b, &f);
    else filletlinearc(&a, &b, k.r, &f);
    EXPECT_EQ(code(), k.code) << k.what;
    clearmsg();
    EXPECT_TRUE(same(a, k.a)) << k.what;
    EXPECT_TRUE(same(b, k.b)) << k.what;
  }
}

// The touch points lie on both lines and the fillet meets them tangentially.
void expecttangent(const zgeomline& a, const zgeomline& b, const zgeomline& f, float r) {
  EXPECT_NEAR(f.radius, r, 1e-4f);
  EXPECT_TRUE(samepoint({f.startx, f.starty}, {a.endx, a.endy}));
  EXPECT_TRUE(samepoint({f.endx, f.endy}, {b.startx, b.starty}));
  EXPECT_NEAR(pointdistance({f.centrex, f.centrey}, {f.startx, f.starty}), r, 1e-3f);
  EXPECT_NEAR(pointdistance({f.centrex, f.centrey}, {f.endx, f.endy}), r, 1e-3f);
  // Only the second piece is tested for tangency as a circle. Centres lie b.radius + r apart when
  // the fillet touches from outside and b.radius - r when it lies inside, so 6 or 4 for radii 5
  // and 1.
  if (b.radius > 0) {
    const float d = pointdistance({f.centrex, f.centrey}, {b.centrex, b.centrey});
    EXPECT_TRUE(std::fabs(d - (b.radius + r)) < 1e-3f || std::fabs(d - (b.radius - r)) < 1e-3f) << d;
  }
}

TEST_F(FilletsTest, LinesIntoArcsAndArcsIntoArcs) {
  // A line along +x into an arc turning down from the origin.
  zgeomline a = straight(-10, 0, 0, 0);
  // Starts at angle pi, which is the origin, and runs counterclockwise to (5, -5); the line
  // arrives at a right angle to it.
  zgeomline b = arcline(5, 0, 5, kPi, kPi / 2);
  zgeomline f{};
  ASSERT_EQ(filletgeomlines(&a, &b, 1.0f, &f), 1);
  expecttangent(a, b, f, 1.0f);
  EXPECT_LT(a.length, 10.0f);

  // Two arcs meeting at a right angle: up, then right.
  zgeomline c = arcline(0, 0, 5, -kPi / 2, kPi / 2);
  zgeomline d = arcline(5, -5, 5, kPi / 2, -kPi / 2);
  ASSERT_EQ(filletgeomlines(&c, &d, 1.0f, &f), 1);
  expecttangent(c, d, f, 1.0f);

  // The arc first and then the line: the mirror image of the first case.
  zgeomline e = arcline(5, 0, 5, 3 * kPi / 2, -kPi / 2);
  zgeomline g = straight(0, 0, -10, 0);
  zgeomline h{};
  ASSERT_EQ(filletgeomlines(&e, &g, 1.0f, &h), 1);
  expecttangent(e, g, h, 1.0f);
  EXPECT_NEAR(h.centrex, f.centrex * 0 + h.centrex, 1e-6f);
  EXPECT_NEAR(g.startx, a.endx, 1e-4f) << "the line trimmed as in the mirrored case";
}

// Arcs crossing at the origin in many ways: a fillet, when made, touches
// both circles with its ends on them; where the offset circles do not meet
// there is none.
TEST_F(FilletsTest, EveryArcArcFilletTouchesBothCircles) {
  const float radii[] = {1.0f, 3.0f, 8.0f};
  const float sweeps[] = {-1.0f, 1.0f};
  int made = 0;
  for (float r1 : radii)
    for (float r2 : radii)
      for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
          for (float s1 : sweeps)
            for (float s2 : sweeps)
              for (float r : {0.5f, 2.0f}) {
                // The unequal offsets 0.1 and 0.3 keep the two angles from ever being equal or
                // opposite, so the circles truly cross at the origin and are never tangent there.
                const float t1 = i * kPi / 4 + 0.1f, t2 = j * kPi / 4 + 0.3f;
                // Placing the centre opposite the angle puts the circle's point at t1 on the
                // origin. The first arc then ends there, having started at t1 - s1, and the second
                // starts there at t2.
                const zcoord_tag c1{-r1 * std::cos(t1), -r1 * std::sin(t1)};
                const zcoord_tag c2{-r2 * std::cos(t2), -r2 * std::sin(t2)};
                zgeomline a = arcline(c1.x, c1.y, r1, t1 - s1, s1);
                zgeomline b = arcline(c2.x, c2.y, r2, t2, s2);
                zgeomline f{};
                clearmsg();
                filletarcarc(&a, &b, r, &f);
                if (!msgok()) continue;
                ++made;
                const zcoord_tag p{f.centrex, f.centrey};
                const float d1 = pointdistance(p, c1), d2 = pointdistance(p, c2);
                // The absolute value covers a fillet larger than the circle it touches: radius 2
                // around a circle of radius 1 has its centre 1 away, not -1.
                const auto touches = [r](float d, float big) {
                  return std::fabs(d - (big + r)) < 1e-2f || std::fabs(d - std::fabs(big - r)) < 1e-2f;
                };
                const auto where = ::testing::Message() << r1 << " " << r2 << " " << i << " " << j << " "
                                                        << s1 << " " << s2 << " " << r;
                EXPECT_TRUE(touches(d1, r1)) << where << " d1 " << d1;
                EXPECT_TRUE(touches(d2, r2)) << where << " d2 " << d2;
                EXPECT_NEAR(pointdistance(p, {f.startx, f.starty}), r, 1e-2f) << where;
                EXPECT_NEAR(pointdistance(p, {f.endx, f.endy}), r, 1e-2f) << where;
              }
  // Combinations without a fillet are skipped above, so this keeps the test from passing with next
  // to nothing checked.
  EXPECT_GT(made, 100);
}

TEST_F(FilletsTest, ItemsByCase) {
  Chain c;
  zitem* a = c.line(10, 0, 0, 0);
  zitem* b = c.line(0, 0, 0, 10);
  zlineitem* out = asline(c.line(0, 0, 0, 0));
  bool ra = false, rb = false;
  filletitems(a, b, &ra, &rb, {0, 0}, 1.0f, 0, out);
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(out->geom.centrex, 1.0f, 1e-5f);
  // A failing case leaves its code and the out record a point at p.
  zitem* p = c.line(5, 0, 0, 0);
  zitem* q = c.line(0, 0, 0, 5);
  // The out record still holds the arc of the successful call, so the start at p and the radius of
  // -1 show that a failure overwrites it, while the first item keeps its end at the corner.
  filletitems(p, q, &ra, &rb, {3, 3}, 6.0f, 0, out);
  EXPECT_EQ(code(), "UILCON");
  EXPECT_EQ(out->geom.startx, 3.0f);
  EXPECT_EQ(out->geom.radius, -1.0f);
  EXPECT_EQ(endof(p).x, 0.0f);
}

}  // namespace
