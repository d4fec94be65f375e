// Construction geometry of expressions: construction lines as line values,
// their intersections, points along and beside items, the corner a fillet
// rounds, quadrant points and the next end point of a chain.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "core/func/builtins.h"
#include "core/func/valuestack.h"
#include "core/lang/vocabids.h"
#include "itemfixture.h"

namespace {

class ConstructionFnsTest : public ItemExprTest {
 protected:
  // The nine reals of the line value a function of one point leaves.
  std::vector<float> linevalue(int index, float x, float y) {
    clearcmdstate();
    clearmsg();
    pushreal(x);
    pushreal(y);
    callbuiltin(index);
    std::vector<float> v;
    for (int k = realtop() - 1; k >= 0; --k) v.push_back(realat(k));
    clearcmdstate();
    return v;
  }
};

TEST_F(ConstructionFnsTest, ConstructionLinesAreLineValuesInMillimetres) {
  EXPECT_EQ(linevalue(FUNC_CONX, 10, 20), (std::vector<float>{10, 20, 10, 120, 0, 0, -1, 100, 0}));
  EXPECT_EQ(linevalue(FUNC_CONY, 10, 20), (std::vector<float>{10, 20, 110, 20, 0, 0, -1, 100, 0}));
  useinch();
  EXPECT_EQ(linevalue(FUNC_CONX, 1, 2), (std::vector<float>{25.4f, 50.8f, 25.4f, 150.8f, 0, 0, -1, 100, 0}));
  // Construction lines meet wherever they run, not only within 100 mm.
  doc_.unitscale = 1;
  EXPECT_POINT(point("CINTERsect(CONX(10,0),CONY(200,5))"), 10, 5);
}

TEST_F(ConstructionFnsTest, LinesAlongAndAcrossItems) {
  zitemtree* r = root();
  line(r, 1, 0, 0, 10, 0);
  arc(r, 2, 0, 0, 5, 0, 3.14159265f);  // counter-clockwise half circle
  conline(r, 3, 0, {0, 2}, {0, 1});
  textitem(r, 4, "T", 0, {0, 0}, 1, 1);
  // The tangent of the line through (3, 4) crosses the vertical at x = 7.
  EXPECT_POINT(point("CINTERsect(CONTAN((0.01),(3,4)),CONX(7,0))"), 7, 4);
  // Across the line: its right-hand normal through (3, 4).
  EXPECT_POINT(point("CINTERsect(CONNORMal((0.01),(3,4)),CONY(0,-2))"), 3, -2);
  // Across the arc through the top of its circle: the radial line.
  EXPECT_POINT(point("CINTERsect(CONNORMal((0.02),(0,5)),CONY(0,9))"), 0, 9);
  // The construction line's own extension.
  EXPECT_POINT(point("CINTERsect(CONextend((0.03)),CONY(0,-30))"), 0, -30);
  // Items without a curve of their own are refused.
  point("CINTERsect(CONTAN((0.04),(3,4)),CONX(7,0))");
  EXPECT_TRUE(failedwith("UILDAT")) << failed_;
  point("CINTERsect(CONextend((0.04)),CONX(7,0))");
  EXPECT_TRUE(failedwith("UILDAT")) << failed_;
}

TEST_F(ConstructionFnsTest, PointsOnAndBesideItems) {
  zitemtree* r = root();
  line(r, 1, 0, 0, 10, 0);
  conline(r, 2, 0, {0, 0}, {0, 1});
  arc(r, 3, 0, 0, 2, 0, 2 * 3.14159265f);
  line(r, 4, 3, 3, 3, 3);
  textitem(r, 5, "T", 0, {0, 0}, 1, 1);
  bezier(r, 6, {0, 0}, {0, 3}, {3, 3}, {3, 0});
  EXPECT_POINT(point("MIDOFFSET((0.01),1)"), 5, -1);
  EXPECT_POINT(point("DIVide((0.01),0.25)"), 2.5f, 0);
  EXPECT_POINT(point("DIVide((0.02),30)"), 0, 30);
  EXPECT_POINT(point("MIDPT((0.01))"), 5, 0);
  EXPECT_POINT(point("MIDPT((0.06))"), 1.5f, 2.25f);
  EXPECT_POINT(point("RADIAL((0.03),TOP)"), 0, 2);
  EXPECT_POINT(point("RADIAL((0.03),LEFt)"), -2, 0);
  // The top of the Bezier is its middle; the far right its end.
  EXPECT_POINT(point("RADIAL((0.06),TOP)"), 1.5f, 2.25f);
  EXPECT_POINT(point("RADIAL((0.06),RIGht)"), 3, 0);
  struct Fail {
    const char* expr;
    const char* code;
  } fails[] = {
      {"RADIAL((0.01),TOP)", "UILARC"},  {"MIDOFFSET((0.04),1)", "UILZER"}, {"MIDPT((0.05))", "UILDAT"},
      {"DIVide((0.05),0.5)", "UILDAT"}, {"MIDOFFSET((0.02),1)", "UILDAT"},
  };
  for (const Fail& f : fails) {
    point(f.expr);
    EXPECT_TRUE(failedwith(f.code)) << f.expr << " gave " << failed_;
  }
  useinch();
  // Lengths and points in inches, geometry in millimetres.
  EXPECT_POINT(point("MIDOFFSET((0.01),1)"), 5 / 25.4f, -1);
  EXPECT_POINT(point("DIVide((0.02),1)"), 0, 1);
}

TEST_F(ConstructionFnsTest, CornersOfFillets) {
  zitemtree* r = root();
  line(r, 1, 0, 0, 0, 1);
  arc(r, 2, 1, 1, 1, 3.14159265f, 3.14159265f / 2);  // (0,1) to (1,0) about (1,1)
  arc(r, 5, 0, 0, 1, 0, 170 * 0.01745329f);
  EXPECT_POINT(point("CORner((0.02))"), 0, 0);
  // A number no item has: the item before it stands in with its end.
  EXPECT_POINT(point("CORner((0.04))"), 1, 0);
  point("CORner((0.05))");
  EXPECT_TRUE(failedwith("UILCON")) << failed_;
  point("CORner((0.01))");
  EXPECT_TRUE(failedwith("UILARC")) << failed_;
}

TEST_F(ConstructionFnsTest, NextEndOfAChain) {
  zitemtree* r = root();
  zitemtree* s = section(r, "C", 1);
  line(s, 1, 0, 0, 10, 0);
  line(s, 2, 10, 0, 10, 5);
  line(s, 3, 10, 5, 20, 5);
  line(s, 4, 50, 50, 60, 50);  // not connected
  // From the start, to the right: the next end along x is (10, 0), then
  // (10, 5) level with it; the far end comes last.
  EXPECT_POINT(point("STRIPPT((0,0),c,0)"), 10, 0);
  EXPECT_POINT(point("STRIPPT((20,5),C,180)"), 10, 5);
  // A point that meets nothing is its own answer.
  EXPECT_POINT(point("STRIPPT((30,30),C,0)"), 30, 30);
}

}  // namespace
