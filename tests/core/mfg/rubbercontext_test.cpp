// The rubber layout record: one-up outlines, working area, rule extent and
// the plastic cover state.
#include "core/mfg/rubbercontext.h"

#include <gtest/gtest.h>

#include "core/lang/message.h"
#include "core/geom/transform.h"
#include "core/mfg/rubberchainservices.h"
#include "core/mfg/rubbercover.h"
#include "wastefixture.h"

namespace {

class RubberContext : public WasteLayout {
 protected:
  // A rectangular cover piece under "RCOVER:COVER".
  void coverpiece(float x0, float y0, float x1, float y1) {
    zitemtree* rc = findsection(&doc, doc.rootsection, "RCOVER");
    if (rc == nullptr) rc = addsection(doc.rootsection, "RCOVER", 900);
    rc = findsection(&doc, doc.rootsection, "RCOVER");
    zitemtree* cover = findsection(&doc, rc, "COVER");
    if (cover == nullptr) cover = addsection(rc, "COVER", 100);
    zitemtree* p = addsection(cover, "C", pieces += 10);
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k)
      additemnode(&doc, line(100 + 100 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], 220), p, nullptr);
  }
  int pieces = 0;
};

TEST_F(RubberContext, OneUpsSheetAndWorkingAreaWithoutRules) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  oneup("BOX", 40, 20);
  zrubbercontext c;
  initrubbercontext(&doc, nullptr, 0, &c);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(c.oneuppresent, 1);
  EXPECT_FLOAT_EQ(c.layoutextent.xmin, 10);
  EXPECT_FLOAT_EQ(c.layoutextent.xmax, 50);
  EXPECT_EQ(count(c.oneups), 2);
  EXPECT_EQ(count(c.oneupholes), 2);
  for (const zpathlist* o = c.oneups; o != nullptr; o = o->next) EXPECT_GT(calcchainarea(o->items), 25);
  EXPECT_NE(c.wasteregions, nullptr);
  // No rules of the strip classes: the sheet widened by the layer, no inset.
  EXPECT_GT(c.ruleextent.xmin, c.ruleextent.xmax);
  EXPECT_FLOAT_EQ(c.workextent.xmin, 0);
  EXPECT_FLOAT_EQ(c.workextent.xmax, 100);
  EXPECT_FLOAT_EQ(c.workextent.ymax, 80);
  EXPECT_EQ(c.covermode, 0);
  EXPECT_EQ(c.coverflag, 0u);
  freerubbercontext(&c);
  EXPECT_EQ(c.oneups, nullptr);
  EXPECT_EQ(c.wasteregions, nullptr);
}

TEST_F(RubberContext, StripRulesSetTheRuleExtentAndTheInsetWorkingArea) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  strip(5, 15, 90, 15);
  zrubbercontext c;
  initrubbercontext(&doc, nullptr, 0, &c);
  EXPECT_FLOAT_EQ(c.ruleextent.xmin, 5);
  EXPECT_FLOAT_EQ(c.ruleextent.xmax, 90);
  EXPECT_FLOAT_EQ(c.workextent.xmin, 7);
  EXPECT_FLOAT_EQ(c.workextent.xmax, 88);
  EXPECT_FLOAT_EQ(c.workextent.ymin, 17);
  EXPECT_FLOAT_EQ(c.workextent.ymax, 28);
  EXPECT_FLOAT_EQ(c.toolextent.xmin, 5);
  EXPECT_FLOAT_EQ(c.toolextent.ymax, 30);
  freerubbercontext(&c);
}

// One-up BOX at (10, 20): outer 10..20 x 20..30, hole 13..17 x 23..27.
TEST_F(RubberContext, CoverBesideTheOneUpsOnly) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  coverpiece(60, 60, 70, 70);
  EXPECT_EQ(rubbercovercoverage(&doc), 1);
  zrubbercontext c;
  initrubbercontext(&doc, nullptr, 0, &c);
  EXPECT_EQ(c.covermode, 1);
  EXPECT_EQ(c.coverflag, 1u);
  EXPECT_FLOAT_EQ(c.coverextent.xmin, 60);
  EXPECT_FLOAT_EQ(c.coverextent.ymax, 70);
  freerubbercontext(&c);
}

TEST_F(RubberContext, CoverOverAOneUpFillingItsExtent) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  coverpiece(10, 20, 12, 30);
  EXPECT_EQ(rubbercovercoverage(&doc), 3);
  zrubbercontext c;
  initrubbercontext(&doc, nullptr, 0, &c);
  EXPECT_EQ(c.covermode, 3);
  EXPECT_EQ(c.coverflag, 0u);
  EXPECT_FLOAT_EQ(c.coverextent.xmax, 12);
  freerubbercontext(&c);
}

TEST_F(RubberContext, SmallPieceOverAOneUpBesideALargeOneIsStateTwo) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  coverpiece(10, 20, 12, 30);
  coverpiece(60, 0, 100, 80);
  EXPECT_EQ(rubbercovercoverage(&doc), 2);
  EXPECT_TRUE(msgok());
}

TEST_F(RubberContext, NoCoverAndTheCallersRequest) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  EXPECT_EQ(rubbercovercoverage(&doc), 0);
  const zrubbercoverrequest onlayer{2, 0, 1, 2, 3, 4, 1};
  zrubbercontext c;
  initrubbercontext(&doc, &onlayer, 0, &c);
  EXPECT_EQ(c.covermode, 2);
  EXPECT_FLOAT_EQ(c.coverextent.xmin, 9);
  EXPECT_FLOAT_EQ(c.coverextent.xmax, 22);
  EXPECT_FLOAT_EQ(c.coverextent.ymax, 33);
  EXPECT_FLOAT_EQ(c.coverextent.ymin, 16);
  freerubbercontext(&c);
  const zrubbercoverrequest onsheet{1, 1, 1, 2, 3, 4, 0};
  initrubbercontext(&doc, &onsheet, 0, &c);
  EXPECT_EQ(c.coverflag, 1u);
  EXPECT_FLOAT_EQ(c.coverextent.xmin, -1);
  EXPECT_FLOAT_EQ(c.coverextent.xmax, 102);
  EXPECT_FLOAT_EQ(c.coverextent.ymax, 83);
  EXPECT_FLOAT_EQ(c.coverextent.ymin, 16);
  freerubbercontext(&c);
}

TEST_F(RubberContext, EmptyDocumentGivesEmptyRecord) {
  zrubbercontext c;
  initrubbercontext(&doc, nullptr, 0, &c);
  EXPECT_EQ(c.oneuppresent, 0);
  EXPECT_EQ(c.oneups, nullptr);
  EXPECT_EQ(c.covermode, 0);
  EXPECT_TRUE(msgok());
  freerubbercontext(&c);
}

TEST_F(RubberContext, CongruentOneUpsByDesign) {
  sheet(0, 0, 200, 80);
  oneup("BOX", 10, 20);
  oneup("U", 100, 20);
  oneup("BOX", 40, 20);
  zitemgroup* groups = findcongruentoneups(&doc);
  ASSERT_EQ(countitemgroups(groups), 2);
  int boxes = 0;
  for (const zitemgroup* g = groups; g != nullptr; g = g->next) {
    const auto* members = static_cast<const zitemgroup*>(g->user);
    if (countitemgroups(members) == 2) {
      ++boxes;
      EXPECT_FLOAT_EQ(g->extent.xmin, 10);
      EXPECT_NEAR(members->transform.tx, 0, 1e-4f);
      EXPECT_FLOAT_EQ(members->transform.m11, 1);
      EXPECT_NEAR(members->next->transform.tx, 30, 1e-4f);
    } else {
      EXPECT_EQ(countitemgroups(members), 1);
    }
  }
  EXPECT_EQ(boxes, 1);
  freecongruentoneups(&groups);
  EXPECT_EQ(groups, nullptr);
}

}  // namespace
