#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/joins.h"
#include "core/geom/points.h"
#include "tests/core/geom/chainitems.h"

namespace {

using namespace chaintest;

constexpr float kPi = 3.1415927f;

class JoinsTest : public ::testing::Test {
 protected:
  void SetUp() override { clearmsg(); }
  void TearDown() override { clearmsg(); }
};

void expectat(zcoord_tag p, float x, float y) {
  EXPECT_NEAR(p.x, x, 1e-3f);
  EXPECT_NEAR(p.y, y, 1e-3f);
}

TEST_F(JoinsTest, CornersAreTrimmedOrExtendedToTheirCrossing) {
  struct Case {
    const char* what;
    zcoord_tag a0, a1, b0, b1;
  } cases[] = {
      {"second starts off the first's end", {0, 0}, {10, 0}, {10, 1}, {10, 10}},
      {"both short of the corner", {0, 0}, {9, 0}, {10, 1}, {10, 10}},
      {"both past the corner", {0, 0}, {11, 0}, {10, -1}, {10, 10}},
  };
  for (const Case& k : cases) {
    Chain c;
    zitem* a = c.line(k.a0.x, k.a0.y, k.a1.x, k.a1.y);
    zitem* b = c.line(k.b0.x, k.b0.y, k.b1.x, k.b1.y);
    EXPECT_TRUE(itrymergeintersect_impl(a, b)) << k.what;
    EXPECT_EQ(endof(a).x, k.a1.x) << "the test leaves the items alone";
    mergeintersect(a, b);
    ASSERT_TRUE(msgok()) << k.what;
    expectat(startof(a), k.a0.x, k.a0.y);
    expectat(endof(a), 10, 0);
    expectat(startof(b), 10, 0);
    expectat(endof(b), k.b1.x, k.b1.y);
    EXPECT_EQ(a->next, b) << "the items stay linked";
    EXPECT_NEAR(asline(a)->geom.length, pointdistance(startof(a), endof(a)), 1e-4f);
  }
}

TEST_F(JoinsTest, CollinearItemsMergeParallelOnesDoNot) {
  Chain c;
  zitem* a = c.line(0, 0, 5, 0);
  zitem* b = c.line(6, 0, 10, 0);
  mergeintersect(a, b);
  ASSERT_TRUE(msgok());
  expectat(endof(a), 10, 0);
  EXPECT_FLOAT_EQ(asline(a)->geom.length, 10.0f);
  expectat(startof(b), 10, 0);
  EXPECT_EQ(asline(b)->geom.length, 0.0f);
  EXPECT_LT(asline(b)->geom.radius, 0.0f);

  Chain p;
  zitem* x = p.line(0, 0, 5, 0);
  zitem* y = p.line(6, 1, 10, 1);
  EXPECT_FALSE(itrymergeintersect_impl(x, y));
  EXPECT_TRUE(msgok()) << "the test leaves the code blank";
  mergeintersect(x, y);
  EXPECT_EQ(code(), "UILCON");
  expectat(endof(x), 5, 0);
  expectat(startof(y), 6, 1);
}

TEST_F(JoinsTest, AnArcIsExtendedAlongItsCircle) {
  Chain c;
  // A quarter arc from (5, 0) to (0, 5), then a line down x = -3 that
  // crosses the circle twice: the arc runs on along its circle to the
  // crossing nearest the joint, (-3, 4), not round to (-3, -4).
  zitem* a = c.add(arc(0, 0, 5, 0, kPi / 2));
  zitem* b = c.line(-3, 6, -3, -10);
  mergeintersect(a, b);
  ASSERT_TRUE(msgok());
  EXPECT_NEAR(pointdistance({0, 0}, endof(a)), 5.0f, 1e-3f);
  EXPECT_NEAR(endof(a).x, -3.0f, 1e-3f);
  EXPECT_NEAR(endof(a).y, 4.0f, 1e-3f);
  EXPECT_TRUE(samepoint(endof(a), startof(b)));
  EXPECT_NEAR(asline(a)->geom.radius, 5.0f, 1e-3f);
}

TEST_F(JoinsTest, TheCrossingNearestTheJointWinsOverOneBehindTheFirstItem) {
  // A line from (0, 0) to (10, 0), then an arc of the circle about
  // (3.5, 3) of radius 6 that starts just below the line's end and runs
  // away from it. The extended items cross twice: at (8.696, 0), just
  // behind the joint, and at (-1.696, 0), behind the line's start. Weighed
  // in the copies' parameters as if they began at the items' starts, the
  // far crossing would cost less and the line would be cut to nothing.
  Chain c;
  zitem* a = c.line(0, 0, 10, 0);
  zitem* b = c.add(arc(3.5f, 3, 6, -40 * kPi / 180, -60 * kPi / 180));
  mergeintersect(a, b);
  ASSERT_TRUE(msgok());
  expectat(startof(a), 0, 0);
  expectat(endof(a), 3.5f + std::sqrt(27.0f), 0);
  EXPECT_TRUE(samepoint(endof(a), startof(b)));
  EXPECT_NEAR(pointdistance({3.5f, 3}, startof(b)), 6.0f, 1e-3f);
}

}  // namespace
