// The layout queries, the crossing of section trees and the closing of a
// part's dimension.
#include "core/model/extent.h"
#include "core/mfg/looptrees.h"
#include "core/model/item.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

// Sections are made in the fixture's document and then handed to the function under test, which
// answers by its result, an out parameter or an edit in place. The point queries are tried on
// hits, edges and gaps, because a result and an index have to agree in each case. Absent sections
// and null documents must give a failure value. Each test makes the sections it needs, so none
// depends on another.
class BlkLayout : public BlkTest {};

TEST_F(BlkLayout, LayoutWithoutCutRulesAnswersNothing) {
  // Filled with non-empty values, so the empty extent checked below must have been written by the
  // failing call.
  zsize_tag box{1, 2, 3, 4};
  zcoord_tag near{7, 7};
  int index = -1;
  EXPECT_EQ(NearPtToLayout(&doc, {0, 0}, near), 0);  // no ":L1"
  EXPECT_EQ(GetLayoutSize(&doc, &box), 0);
  EXPECT_TRUE(isextentempty(&box));
  rect(":L1:D1", 0, 0, 100, 50, 2);  // no cut rules
  EXPECT_EQ(GetLayoutSize(&doc, &box), 0);
  EXPECT_FLOAT_EQ(DistanceFromLayout(&doc, {0, 0}), -1);
  EXPECT_EQ(GetIndexOfEnclosingDesign(&doc, {10, 10}, index), 0);
  // A failed search still writes the index: it was -1 and has to become 0.
  EXPECT_EQ(index, 0);
  EXPECT_EQ(GetIndexOfEnclosingDesign(nullptr, {10, 10}, index), 0);
}

TEST_F(BlkLayout, DesignsAndSubsectionsUnderAPoint) {
  rect(":L1:D1", 0, 0, 100, 50);
  rect(":L1:D2", 120, 0, 220, 50);
  zsize_tag box{};
  ASSERT_EQ(GetLayoutSize(&doc, &box), 1);
  EXPECT_FLOAT_EQ(box.xmin, 0);
  EXPECT_FLOAT_EQ(box.xmax, 220);
  EXPECT_FLOAT_EQ(box.ymax, 50);

  struct probe {
    zcoord_tag p;
    int result, index;
  };
  // Edges count as inside: x = 120 is the left side of D2 and y = 50 the top of D1. The gap at x =
  // 110 gives 0 for both result and index.
  for (const probe& c : {probe{{120, 25}, 1, 2}, probe{{150, 25}, 1, 2}, probe{{50, 50}, 1, 1},
                         probe{{110, 25}, 0, 0}, probe{{500, 500}, 0, 0}}) {
    int index = -1;
    EXPECT_EQ(GetIndexOfEnclosingDesign(&doc, c.p, index), c.result) << c.p.x << "," << c.p.y;
    EXPECT_EQ(index, c.index) << c.p.x << "," << c.p.y;
  }
  zcoord_tag near{};
  // The point is equally far from the corners (100, 50) and (120, 50), so x depends on which
  // design wins. Only y is the same either way.
  ASSERT_EQ(NearPtToLayout(&doc, {110, 60}, near), 1);
  EXPECT_NEAR(near.y, 50, 1e-4);

  rect(":BLKPUSHER:PUSH:N3", 0, 0, 10, 10);
  rect(":BLKPUSHER:PUSH:N7", 20, 0, 30, 10);
  rect(":BLKPUSHER:PUSH:X", 40, 0, 50, 10);
  char push[] = ":BLKPUSHER:PUSH";
  char none[] = ":BLKPUSHER:NONE";
  // The number comes from the subsection's name, not its position: N7 is the second one drawn.
  EXPECT_EQ(FindIndexOfEnclosingLoop(&doc, push, {25, 5}), 7);
  EXPECT_EQ(FindIndexOfEnclosingLoop(&doc, push, {10, 5}), 3);  // on the edge
  EXPECT_EQ(FindIndexOfEnclosingLoop(&doc, push, {45, 5}), 0);  // found, no number
  EXPECT_EQ(FindIndexOfEnclosingLoop(&doc, push, {35, 5}), 0);
  EXPECT_EQ(FindIndexOfEnclosingLoop(&doc, none, {5, 5}), 0);
  int number = -1;
  // The pointer separates a hit on an unnumbered subsection from a miss, which the index 0 alone
  // can't do.
  EXPECT_NE(SubsectionAt(sec(push), {45, 5}, number), nullptr);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(SubsectionAt(sec(push), {35, 5}, number), nullptr);
}

TEST_F(BlkLayout, SectionsCrossByRuleType) {
  rect(":A", 0, 0, 10, 10, 1);
  rect(":B", 5, 5, 15, 15, 2);
  rect(":C", 20, 20, 30, 30, 1);
  rect(":D", 0, 0, 10, 10, 1);  // coincides with A
  EXPECT_TRUE(SectionsCross(sec(":A"), sec(":B"), -1));
  EXPECT_FALSE(SectionsCross(sec(":A"), sec(":B"), 1));  // B's items are of rule 2
  EXPECT_FALSE(SectionsCross(sec(":A"), sec(":B"), 0));
  EXPECT_FALSE(SectionsCross(sec(":A"), sec(":C"), -1));
  // Outlines that coincide count as crossing, here with both sides of rule 1.
  EXPECT_TRUE(SectionsCross(sec(":A"), sec(":D"), 1));
  EXPECT_FALSE(SectionsCross(sec(":A"), nullptr, -1));
}

TEST_F(BlkLayout, CloseFirstDimensionLeavesItFiveLong) {
  struct c {
    zcoord_tag p1, p2, q2;
    zcoord_tag wantp1, wantq1;
  };
  // The first point lands 5 from the second in the positive axis direction, whichever side it came
  // from: (30, 0) gives (35, 0), and (0, -30) gives (0, -25). g follows h by the same step.
  for (const c& k : {c{{0, 0}, {30, 0}, {30, 8}, {35, 0}, {35, 8}}, c{{0, 0}, {0, -30}, {4, -30}, {0, -25}, {4, -25}}}) {
    zitemtree* s = make(":DIMS");
    // Clears the contents but keeps the node, which is filled again below. Otherwise the first
    // case's dimension would still be there in the second pass.
    freetreenode(s);
    zitem* d = nullptr;
    allocitem(&d, ITEM_DIM1);
    zdimitem* dim = asdim(d);
    dim->itemnum = 100;
    dim->pts.kind = ITEM_DIM1;
    dim->pts.a = k.p1;
    dim->pts.b = k.p2;
    dim->pts.g = {0, 0};
    dim->pts.h = k.q2;
    dim->value = 30;
    additemnode(&doc, d, s, nullptr);
    EXPECT_EQ(CloseFirstDimension(&doc, ":DIMS"), 1);
    EXPECT_FLOAT_EQ(dim->pts.a.x, k.wantp1.x);
    EXPECT_FLOAT_EQ(dim->pts.a.y, k.wantp1.y);
    EXPECT_FLOAT_EQ(dim->pts.g.x, k.wantq1.x);
    EXPECT_FLOAT_EQ(dim->pts.g.y, k.wantq1.y);
    EXPECT_FLOAT_EQ(dim->pts.b.x, k.p2.x);
  }
  make(":EMPTY");
  // An empty section is a success with nothing to do; only a missing one fails.
  EXPECT_EQ(CloseFirstDimension(&doc, ":EMPTY"), 1);
  EXPECT_EQ(CloseFirstDimension(&doc, ":NONE"), 0);
  EXPECT_EQ(CloseFirstDimension(nullptr, ":DIMS"), 0);
}

}  // namespace
