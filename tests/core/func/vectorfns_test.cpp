// Vectors, projections and points at a length of expressions, offsets from
// lines and arcs, circles through three points or tangent to a direction,
// and the loop functions that wait for the loop engine.
#include <gtest/gtest.h>

#include <cmath>

#include "itemfixture.h"

namespace {

class VectorFnsTest : public ItemExprTest {};

TEST_F(VectorFnsTest, Vectors) {
  struct Case {
    const char* expr;
    float x, y;
  } cases[] = {
      {"VECADD((1,2),(3,5))", 4, 7},
      {"VECSUB((1,2),(3,5))", -2, -3},
      {"VECSCALE(2,(1,-3))", 2, -6},
      {"VECROTATE(90,0,(1,0))", 0, 1},
      {"VECROTATE(90,1,(0,1))", 1, 0},
      {"VECROTATE(90,-0.7,(1,0))", 0, 1},  // the flag is truncated after adding 0.5: no mirror
      {"VECBYANG(2,90)", 0, 2},
      {"ANCHOR((1,1),2,0,3)", 1, 7},
      {"LENOFF(5,3,1,1)", 3, 4},
      {"LENOFF(5,3,2,2)", -4, 3},
      {"LENOFF(5,6,7,1)", 5, 0},
      {"LENOFF(5,-6,7,2)", 0, -5},
      {"LENXORD(5,3,(0,0),1)", 3, 4},
      {"LENXORD(5,9,(0,0),1)", 5, 0},
      {"LENXORD(5,-9,(0,0),2)", -5, 0},
      {"LENYORD(5,4,(1,0),2)", -2, 4},
      {"OURUNPT((0,0),(1,1),1,2)", 2, 2},
      {"OURUNPT((0,0),(-1,-1),1,3)", -2, -2},
      {"OURUNPT((0,0),(3,4),5,1)", 6, 8},
  };
  for (const Case& c : cases) EXPECT_POINT(point(c.expr), c.x, c.y);
  struct Real {
    const char* expr;
    float value;
  } reals[] = {
      {"SCALE3PTS((0,0),(2,0),(1,5))", 0.5f},
      {"SCALE3PTS((1,1),(1,1),(1,5))", 0},
      {"PROJLEN((3,4),(0,0),0)", 3},
      {"PROJLEN((-3,4),(0,0),0)", 3},
      {"PROJRAD((3,4),(0,0),0)", 4},
      {"ARCTHRO((1,0),(0,1),(-1,0))", 1},
      {"ARCTHRO((-1,0),(0,1),(1,0))", -1},
      {"ARCTHRO((0,0),(1,1),(2,2))", 0},
      // The line from the arc of radius 5 leaving (0,0) along x that runs
      // on to the point: it touches the arc where the arc's direction is
      // its own.
      {"CSRADAT((0,0),(20,10),5,0)", 28.072486f},
      // A point inside the circle is reached from the circle point nearest it.
      {"CSRADAT((0,0),(0,8),5,0)", 270},
  };
  for (const Real& r : reals) EXPECT_NEAR(real(r.expr), r.value, 1e-4f) << r.expr << " " << failed_;
  // Selectors are compared exactly.
  for (const char* bad : {"LENOFF(5,3,1.5,1)", "LENOFF(5,3,1,3)", "LENXORD(5,3,(0,0),0)", "OURUNPT((0,0),(1,1),1,4)"}) {
    point(bad);
    EXPECT_TRUE(failedwith("UIDVAL")) << bad << " gave " << failed_;
  }
  point("OURUNPT((0,0),(0,1),1,2)");
  EXPECT_TRUE(failedwith("UILCON")) << failed_;
}

TEST_F(VectorFnsTest, InchDesignsConvertAtTheEdges) {
  useinch();
  // Linear vector functions work on the values as given; the others
  // measure in millimetres and answer in inches.
  EXPECT_POINT(point("VECADD((1,2),(3,5))"), 4, 7);
  EXPECT_POINT(point("LENOFF(5,3,1,1)"), 3, 4);
  EXPECT_NEAR(real("PROJRAD((3,4),(0,0),0)"), 4, 1e-4f);
  EXPECT_NEAR(real("ARCTHRO((1,0),(0,1),(-1,0))"), 1, 1e-4f);
}

TEST_F(VectorFnsTest, OffsetsFromItems) {
  zitemtree* r = root();
  line(r, 1, 0, 0, 1, 0);
  arc(r, 2, 0, 0, 10, 0, 1);   // counter-clockwise
  arc(r, 3, 0, 0, 10, 0, -1);  // clockwise
  conline(r, 4, 0, {0, 0}, {1, 0});
  textitem(r, 5, "T", 0, {0, 0}, 1, 1);
  struct Case {
    const char* expr;
    float value;
  } cases[] = {
      {"OFFset((0,1),(0.01))", 1},
      {"OFFSET2((0,1),(0.01))", -1},
      {"OFFset((5,1),(0.01))", 1},
      {"OFFSET2((5,1),(0.01))", -std::sqrt(17.0f)},
      {"OFFset((0,-2),(0.01))", -2},
      {"OFFSET2((0.5,-2),(0.01))", 2},
      // Positive on the left of the direction of travel, for arcs too.
      {"OFFset((12,0),(0.02))", -2},
      {"OFFset((12,0),(0.03))", 2},
      {"OFFset((7,-3),(0.04))", -3},
  };
  for (const Case& c : cases) EXPECT_NEAR(real(c.expr), c.value, 1e-4f) << c.expr << " " << failed_;
  real("OFFSET2((7,-3),(0.04))");
  EXPECT_TRUE(failedwith("UILDAT")) << failed_;
  real("OFFset((7,-3),(0.05))");
  EXPECT_TRUE(failedwith("UILDAT")) << failed_;
  real("OFFset((7,-3),(:L9,0.01))");
  EXPECT_TRUE(failedwith("UILNEX")) << failed_;
}

TEST_F(VectorFnsTest, LoopFunctionsNeedADocument) {
  doc_.loaded = 0;
  real("INSIDE((0,0))");
  doc_.loaded = 1;
  EXPECT_TRUE(failedwith("UWSCUR")) << failed_;
}

// A square of the design: inside and outside, on its line, and which way it
// winds.
TEST_F(VectorFnsTest, PointsAgainstTheDesignsLoops) {
  EXPECT_FLOAT_EQ(real("INSIDE((5,5))"), 3) << failed_;  // no items
  zitemtree* r = root();
  line(r, 1, 0, 0, 10, 0);
  line(r, 2, 10, 0, 10, 10);
  line(r, 3, 10, 10, 0, 10);
  line(r, 4, 0, 10, 0, 0);
  struct Case {
    const char* expr;
    float value;
  } ccw[] = {{"INSIDE((5,5))", 1}, {"INSIDE((15,5))", 3}, {"INSIDE((10,5))", 0}, {"INSIDE((5,10.001))", 0}};
  for (const Case& c : ccw) EXPECT_FLOAT_EQ(real(c.expr), c.value) << c.expr << " " << failed_;
  useinch();
  EXPECT_FLOAT_EQ(real("INSIDE((0.2,0.2))"), 1) << failed_;
  EXPECT_FLOAT_EQ(real("INSIDE((1,0.2))"), 3) << failed_;
}

TEST_F(VectorFnsTest, AClockwiseLoopIsTheOtherInside) {
  zitemtree* r = root();
  line(r, 1, 0, 0, 0, 10);
  line(r, 2, 0, 10, 10, 10);
  line(r, 3, 10, 10, 10, 0);
  line(r, 4, 10, 0, 0, 0);
  EXPECT_FLOAT_EQ(real("INSIDE((5,5))"), 2) << failed_;
  EXPECT_FLOAT_EQ(real("INSIDE((-5,5))"), 3) << failed_;
}

// Without a layout the area is the design's own, of cutting rules only.
TEST_F(VectorFnsTest, AreaOfTheDesignWithoutALayout) {
  zitemtree* r = root();
  line(r, 1, 0, 0, 10, 0);
  line(r, 2, 10, 0, 10, 10);
  line(r, 3, 10, 10, 0, 10);
  line(r, 4, 0, 10, 0, 0);
  line(r, 5, 20, 0, 30, 0, 2);
  line(r, 6, 30, 0, 30, 10, 2);
  line(r, 7, 30, 10, 20, 0, 2);
  EXPECT_NEAR(real("AREAM(0)"), 100, 1e-2f) << failed_;
  EXPECT_NEAR(real("AREAM(1)"), 100, 1e-2f) << failed_;
  // Areas stay in square millimetres in an inch design.
  useinch();
  EXPECT_NEAR(real("AREAM(0)"), 100, 1e-2f) << failed_;
}

}  // namespace
