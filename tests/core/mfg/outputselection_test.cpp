// The item filter of an output request: layers, the rule path layer in
// place of the die, stripping boards and the layer conflict report.
#include <gtest/gtest.h>

#include <vector>

#include "core/mfg/laserreport.h"
#include "core/mfg/tempoutput.h"
#include "core/model/selfilter.h"
#include "tests/core/model/designfixture.h"

namespace {

class OutputSelection : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    addline(addsection(doc.rootsection, "DIE", 100), 100, 0, 0, 10, 0);
    addline(addsection(doc.rootsection, "RULEPATH", 200), 100, 0, 0, 10, 0);
    addline(addsection(doc.rootsection, "GUILL", 300), 100, 0, 0, 10, 0);
    addline(addsection(doc.rootsection, "MSTRIP", 400), 100, 0, 0, 10, 0);
    addline(addsection(doc.rootsection, "L1", 500), 100, 0, 0, 10, 0);
  }
  void TearDown() override {
    idelseldata_impl(&filter);
    DesignTest::TearDown();
  }
  bool passes(int number) const { return selkindhasvalue(&filter, SELK_ITEMS, number); }
  void setup(zoutputrequestlayers req) {
    idelseldata_impl(&filter);
    zenviron env{};
    setupoutputselection(req, &env, &filter, nullptr);
  }
  zseldata filter{};
};

TEST_F(OutputSelection, WithoutLayerNamesTheViewsLayersStay) {
  zoutputrequestlayers req;
  req.guillotine = 1;
  req.stripboard = 1;
  setup(req);
  EXPECT_EQ(findselblock(&filter, SELK_ITEMS), nullptr);
  // With named layers the guillotine layer is added.
  char* names[] = {const_cast<char*>(":DIE")};
  req.count = 1;
  req.names = names;
  req.stripboard = 0;
  setup(req);
  EXPECT_TRUE(passes(100));
  EXPECT_TRUE(passes(300));
  EXPECT_FALSE(passes(200));
  EXPECT_FALSE(passes(400));
}

TEST_F(OutputSelection, RulePathStandsInForTheDie) {
  appendselrange(&view.viewfilter, SELK_ITEMS, 100, 100);
  appendselrange(&view.viewfilter, SELK_ITEMS, 200, 200);
  zoutputrequestlayers req;
  setup(req);
  EXPECT_FALSE(passes(100));
  EXPECT_TRUE(passes(200));
  idelseldata_impl(&view.viewfilter);
  iinitseldata_impl(&view.viewfilter);
}

TEST_F(OutputSelection, OneUpsAndRulePathsTogetherAreReported) {
  char* names[] = {const_cast<char*>(":L1"), const_cast<char*>(":RULEPATH")};
  zlaserprocesserrors report{};
  initlaserprocesserrors(&report);
  zoutputrequestlayers req;
  req.count = 2;
  req.names = names;
  req.errors = &report;
  setup(req);
  ASSERT_EQ(laserreportcount(&report), 1);
  EXPECT_EQ(laserreportcode(&report, 0), 22);
  EXPECT_TRUE(passes(500));
  EXPECT_TRUE(passes(200));
  freelaserprocesserrors(&report);
}

TEST_F(OutputSelection, FemaleStrippingLeavesOutItsRuleTypes) {
  zoutputrequestlayers req;
  req.stripboard = 2;
  setup(req);
  for (int t : {177, 178, 179, 184, 185}) EXPECT_FALSE(selkindhasvalue(&filter, SELK_TYPES, t)) << t;
  EXPECT_TRUE(selkindhasvalue(&filter, SELK_TYPES, 1));
}

}  // namespace
