// The estimator's item, ink, sheet and die settings: what each setter
// stores, what it refuses and what the getters hand back.
#include <gtest/gtest.h>

#include <string>

#include "../model/designfixture.h"
#include "core/lang/varstore.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/sheetestimating.h"

namespace {

// Exercises the estimator's setters and getters on a layout document with two embedded designs,
// reading results back through the getters, the estimating context and the document's named
// variables. The fixture rebuilds the document and context for each test, so nothing carries over
// between tests. Within a test the order matters, because later checks rest on values stored by
// earlier calls.
class EstimatorSettings : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    newlayoutdoc(&doc);
    for (const char* f : {"A.QRD", "B.QRD"}) {
      zdoc_tag* d = addembeddoc(&doc, f);
      d->docmode = 1;
      d->loaded = 1;
    }
    // Both designs are embedded and marked loaded before the estimator starts; the two items and
    // two designs counted in the first test come from them.
    iILInitStatus(&doc);
    iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  void TearDown() override {
    // The context is reached through doc, so it is released before the base class tears down.
    releaseestimcontext(&doc);
    DesignTest::TearDown();
  }
};

TEST_F(EstimatorSettings, ItemsAndDesigns) {
  ASSERT_EQ(iILGetNumOfItems(&doc), 2);
  ASSERT_EQ(iILGetNumOfDesigns(&doc), 2);
  // The largest overrun is never below the overrun.
  EXPECT_EQ(iILSetItemOverrun(&doc, 0, 10, 5), 1);
  float o = 0, m = 0, counted = 0, percent = 0, excess = 0;
  // Here 0 means success and 1 a bad index, the reverse of iILGetItemOrdered and most other
  // getters in this test.
  EXPECT_EQ(iILGetItemOverrun(&doc, 0, &o, &m, &counted, &percent, &excess), 0);
  EXPECT_EQ(o, 10);
  EXPECT_EQ(m, 10);
  EXPECT_EQ(iILGetItemOverrun(&doc, 7, &o, &m, &counted, &percent, &excess), 1);
  EXPECT_EQ(iILSetItemOrdered(&doc, 0, 0, 1, 5000), 1);
  int prev = -1, on = -1, ordered = -1;
  EXPECT_EQ(iILGetItemOrdered(&doc, 0, &prev, &on, &ordered), 1);
  EXPECT_EQ(ordered, 5000);
  EXPECT_EQ(on, 1);
  // The target builds on the overrun stored above: 5000 ordered plus 10 percent gives 5500.
  EXPECT_NEAR(getestimatecontext(&doc)->items[0]->target, 5500, 1e-2);
  // Gutters both ways; only the one follow flag changes.
  getestimatecontext(&doc)->items[1]->follow[0] = 1;
  EXPECT_EQ(iILSetGutterVals(&doc, 0, 1, 3, 4, 0), 1);
  EXPECT_EQ(iILGetGutterX(&doc, 0, 1), 3);
  EXPECT_EQ(iILGetGutterX(&doc, 1, 0), 3);
  EXPECT_EQ(iILGetGutterY(&doc, 0, 1), 4);
  EXPECT_EQ(iILGetGutterY(&doc, 1, 0), 4);
  EXPECT_EQ(iILGetAllowFollow(&doc, 0, 1), 0);
  // Still the 1 planted before the call; a setter that wrote both directions would have cleared
  // it.
  EXPECT_EQ(iILGetAllowFollow(&doc, 1, 0), 1);
  EXPECT_EQ(iILGetGutterX(&doc, 9, 0), 0);
  char name[400];
  EXPECT_EQ(iILGetDesignName(&doc, 1, name), 1);
  // The name comes back without its extension: B.QRD gives B.
  EXPECT_STREQ(name, "B");
  EXPECT_EQ(iILGetItemDesignName(&doc, 0, name), 1);
  EXPECT_STREQ(name, "A");
  EXPECT_EQ(iILSetDesignAllowRotate(&doc, 1, 0), 1);
  EXPECT_EQ(iILGetDesignAllowRotate(&doc, 1), 0);
  EXPECT_EQ(iILGetDesignAllowRotate(&doc, 5), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(EstimatorSettings, InksHoldTen) {
  getestimatecontext(&doc)->ninks = 0;
  for (int k = 0; k < 10; ++k) EXPECT_EQ(iILAddInk(&doc, ("INK" + std::to_string(k)).c_str(), 1, 2, 3), k + 1);
  // A full table refuses the ink and returns the unchanged count, so the return value alone does
  // not tell a refusal from the tenth add.
  EXPECT_EQ(iILAddInk(&doc, "ELEVEN", 1, 2, 3), 10);
  EXPECT_EQ(iILGetnInks(&doc), 10);
  while (iILGetnInks(&doc) > 3) iILDeleteInk(&doc, iILGetnInks(&doc) - 1);
  // INK0 to INK2 are left at this point. Deleting the first closes the gap, so INK1 moves to index
  // 0 and INK2 to 1.
  EXPECT_EQ(iILDeleteInk(&doc, 0), 1);
  char name[64];
  float cost = 0, cover = 0, weight = 0;
  EXPECT_EQ(iILGetInk(&doc, 0, name, &cost, &cover, &weight), 1);
  EXPECT_STREQ(name, "INK1");
  EXPECT_EQ(iILGetInk(&doc, 1, name, &cost, &cover, &weight), 1);
  EXPECT_STREQ(name, "INK2");
  EXPECT_EQ(iILGetnInks(&doc), 2);
  EXPECT_EQ(iILSetInk(&doc, 10, "X", 1, 1, 1), 0);
  EXPECT_EQ(iILGetInk(&doc, 10, name, &cost, &cover, &weight), 0);
  // A refused index empties the name instead of leaving INK2 from the previous read.
  EXPECT_STREQ(name, "");
  // A name longer than the record is cut, never run over.
  EXPECT_EQ(iILSetInk(&doc, 0, std::string(80, 'N').c_str(), 1, 1, 1), 1);
  EXPECT_EQ(std::string(getestimatecontext(&doc)->inks[0].name).size(), 51u);
}

TEST_F(EstimatorSettings, SheetDieAndBoardGoToTheVariables) {
  EXPECT_EQ(iILSetCostSheetSize(&doc, 1, 700, 1000, 350, 500, 10, 12, 14, 16, 2, 3, 1, 0), 1);
  float v = 0;
  EXPECT_EQ(getrealvarbyname(&doc, "LAYP.SHT.MAXW", &v), 1);
  // Heights come before widths in the argument list: 700 is the maximum height, 1000 the maximum
  // width.
  EXPECT_EQ(v, 1000);
  EXPECT_EQ(getrealvarbyname(&doc, "LAY.SHT1.RIGHT", &v), 1);
  EXPECT_EQ(v, 12);
  int align = 0, iuseh = 0, iusew = 0;
  float maxh, maxw, minh, minw, left, right, top, bottom, orunh, orunw;
  EXPECT_EQ(iILGetCostSheetSize(&doc, &align, &maxh, &maxw, &minh, &minw, &left, &right, &top, &bottom, &orunh,
                                &orunw, &iuseh, &iusew),
            1);
  EXPECT_EQ(align, 1);
  EXPECT_EQ(bottom, 16);
  EXPECT_EQ(orunw, 3);
  EXPECT_EQ(iuseh, 1);
  EXPECT_EQ(iILSetCostDie(&doc, 0.5f, 2, "#RUN*2"), 1);
  float cmm = 0, csqm = 0;
  char text[300];
  // The result equals the length of the expression, six characters for #RUN*2.
  EXPECT_EQ(iILGetCostDie(&doc, &cmm, &csqm, text), 6);
  EXPECT_STREQ(text, "#RUN*2");
  char saved[64] = {};
  EXPECT_EQ(gettextvarbyname(&doc, "LAYP.DIE.EXP$", saved, 63), 1);
  EXPECT_STREQ(saved, "#RUN*2");
  EXPECT_EQ(iILSetCostBoardArea(&doc, 0.7f), 1);
  EXPECT_EQ(getestimatecontext(&doc)->brdc, 0.7f);
  EXPECT_EQ(iILSetQuantity(&doc, 10, 5), 0);
  EXPECT_EQ(iILSetOptionMax(&doc, 1), 1);
  EXPECT_EQ(iILGetOptionMax(&doc), 1);
}

}  // namespace
