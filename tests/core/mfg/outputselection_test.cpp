// The item filter of an output request: layers, the rule path layer in
// place of the die, stripping boards and the layer conflict report.
#include <gtest/gtest.h>

#include <vector>

#include "core/mfg/laserreport.h"
#include "core/mfg/tempoutput.h"
#include "core/model/selfilter.h"
#include "tests/core/model/designfixture.h"

namespace {

// Builds an output filter from a request and checks which item numbers, item types and kind flags
// it lets through. The fixture gives each test root sections numbered 100 to 500 with one line
// apiece. setup() turns a request into the shared filter through setupoutputselection, and
// passes() then asks that filter about a number, so a request must be complete before setup()
// runs. The document, and in one test the view's own filter, also feed the result.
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
    // Releasing the old contents first lets a test call setup() several times without ranges of an
    // earlier request staying behind.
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
  // Only ":DIE" is named, so 300 can pass below only through guillotine = 1, while 200 and 400
  // show that unnamed layers stay out.
  req.count = 1;
  req.names = names;
  req.stripboard = 0;
  setup(req);
  EXPECT_TRUE(passes(100));
  EXPECT_TRUE(passes(300));
  EXPECT_FALSE(passes(200));
  EXPECT_FALSE(passes(400));
}

TEST_F(OutputSelection, GraphicsKindsPassEveryModeButTheDieOutput) {
  for (int mode : {0, 1, 2, 3}) {
    zoutputrequestlayers req;
    req.mode = mode;
    setup(req);
    // Mode 2 switches the four graphics flags off. Modes 0 to 2 are stored in graphicsmode
    // unchanged, but mode 3 is stored as 1.
    const uint8_t on = mode == 2 ? 0 : 1;
    for (int flag : {SELF_FILL, SELF_STROKE, SELF_IMAGE, SELF_GRAPHICS}) EXPECT_EQ(filter.kindflags[flag], on) << mode;
    EXPECT_EQ(filter.kindflags[SELF_CONSTRUCT], 0);
    EXPECT_EQ(filter.kindflags[SELF_MASK], 0);
    EXPECT_EQ(filter.graphicsmode, mode == 3 ? 1 : mode);
  }
}

TEST_F(OutputSelection, RulePathStandsInForTheDie) {
  // Both numbers are put into the view's filter, so the refusal of 100 below comes from the
  // replacement and not from a missing layer.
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
  // The conflict is only reported: both layers still pass.
  EXPECT_TRUE(passes(500));
  EXPECT_TRUE(passes(200));
  freelaserprocesserrors(&report);
}

TEST_F(OutputSelection, FemaleStrippingLeavesOutItsRuleTypes) {
  zoutputrequestlayers req;
  req.stripboard = 2;
  setup(req);
  for (int t : {177, 178, 179, 184, 185}) EXPECT_FALSE(selkindhasvalue(&filter, SELK_TYPES, t)) << t;
  // An ordinary type must pass too, otherwise a filter refusing every type would satisfy the loop
  // above.
  EXPECT_TRUE(selkindhasvalue(&filter, SELK_TYPES, 1));
}

}  // namespace

namespace {

// A design's layers of the classes 19, 20, 21 and 23 never go out, and a
// counter output of a design with a class-9 layer leaves out its overlays;
// a layout keeps them all.
TEST_F(OutputSelection, ADesignDropsItsLayerClassesAndCounterOverlays) {
  struct Layer {
    const char* name;
    int number;
    int16_t klass;
  };
  // C9 is the class-9 layer whose presence makes the counter output drop the overlay O1; C9 itself
  // passes in both document modes.
  const Layer layers[] = {{"A19", 1000, 19}, {"A22", 1100, 22}, {"O1", 1200, 13}, {"C9", 1300, 9}};
  for (const Layer& l : layers) {
    zitemtree* s = addsection(doc.rootsection, l.name, l.number);
    s->header->classcode = l.klass;
    addline(s, 100, 0, 0, 10, 0);
  }
  char* names[] = {const_cast<char*>(":A19"), const_cast<char*>(":A22"), const_cast<char*>(":O1"),
                   const_cast<char*>(":C9")};
  zoutputrequestlayers req;
  req.count = 4;
  req.names = names;
  req.counter = true;
  struct Case {
    int docmode;
    bool a19, a22, o1;
  };
  // Mode 1 is the design and mode 3 the layout. The mode is set before setup() because the filter
  // is built there.
  for (const Case c : {Case{1, false, true, false}, Case{3, true, true, true}}) {
    doc.docmode = c.docmode;
    setup(req);
    EXPECT_EQ(passes(1000), c.a19) << c.docmode;
    EXPECT_EQ(passes(1100), c.a22) << c.docmode;
    EXPECT_EQ(passes(1200), c.o1) << c.docmode;
    EXPECT_TRUE(passes(1300)) << c.docmode;
  }
}

}  // namespace
