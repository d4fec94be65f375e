// A layout turned over: its variables follow the mirror and its rubber
// elements run the other way round.
#include <gtest/gtest.h>

#include <vector>

#include "../model/designfixture.h"
#include "core/lang/varstore.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/layoutside.h"
#include "core/model/item.h"

namespace {

// Each test fills an empty layout document by hand, calls one reversal routine on it and reads the
// outcome back by variable name or section path.
class LayoutSide : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    newlayoutdoc(&doc);
  }
  float real(const char* name) {
    // Stays in place if the lookup writes nothing, so a missing variable cannot pass for an
    // expected 0.
    float v = -999;
    getrealvarbyname(&doc, name, &v);
    return v;
  }
  std::vector<float> starts(const char* path) {
    std::vector<float> out;
    forsectionentries(sec(path), [&](zitemtree* n) {
      // Entries without an item are skipped; the rest are read as lines, so the path must name a
      // section holding only lines.
      if (n->item != nullptr) out.push_back(asline(n->item)->geom.startx);
      return true;
    });
    return out;
  }
};

TEST_F(LayoutSide, VariablesFollowTheMirror) {
  setrealvarbyname(&doc, "LAY.N1UPS", 2);
  definevarbyname(&doc, "LAY.FIL1.");
  setrealvarbyname(&doc, "LAY.FIL1.FLIP", 1);
  // Has no FLIP yet: the first reversal must create it as 1, while FIL1 goes from 1 to 0.
  definevarbyname(&doc, "LAY.FIL2.");
  definevarbyname(&doc, "LAY.FIL2.NEST.");
  setrealvarbyname(&doc, "LAY.SHT1.LEFT", 3);
  setrealvarbyname(&doc, "LAY.SHT1.RIGHT", 4);
  definevarbyname(&doc, "LAY.NEST.");
  setrealvarbyname(&doc, "LAY.NEST.NNESTS", 1);
  definevarbyname(&doc, "LAY.NEST.N1.");
  setrealvarbyname(&doc, "LAY.NEST.N1.XOFF", 7);
  definevarbyname(&doc, "FS.");
  setrealvarbyname(&doc, "FS.HO", 2);
  setrealvarbyname(&doc, "FS.X1", 1);
  setrealvarbyname(&doc, "FS.X2", 5);
  definevarbyname(&doc, "FSTR.");
  definevarbyname(&doc, "FSTR.WTYP.");
  settextvarbyname(&doc, "FSTR.WTYP.P1$", "A");
  settextvarbyname(&doc, "FSTR.WTYP.P2$", "B");
  reverselayoutvars(&doc, false);
  EXPECT_EQ(real("LAY.FIL1.FLIP"), 0.0f);
  EXPECT_EQ(real("LAY.FIL2.FLIP"), 1.0f);
  EXPECT_FALSE(varexists(&doc, "LAY.FIL2.NEST."));
  EXPECT_EQ(real("LAY.SHT1.LEFT"), 4.0f);
  EXPECT_EQ(real("LAY.NEST.N1.XOFF"), -7.0f);
  EXPECT_EQ(real("FS.HO"), -2.0f);
  EXPECT_EQ(real("FS.X1"), 5.0f);
  char text[kVarTextSize + 1];
  gettextvarbyname(&doc, "FSTR.WTYP.P1$", text);
  EXPECT_STREQ(text, "B");
  // Reversal must not create variable groups the layout never had.
  EXPECT_FALSE(varexists(&doc, "DIE."));
  EXPECT_FALSE(varexists(&doc, "MS."));
  EXPECT_EQ(code()[0], ' ');
  // A second reversal undoes the first, except that FIL2.FLIP now stays defined, as 0.
  reverselayoutvars(&doc, false);
  EXPECT_EQ(real("LAY.FIL1.FLIP"), 1.0f);
  EXPECT_EQ(real("LAY.FIL2.FLIP"), 0.0f);
  EXPECT_EQ(real("LAY.SHT1.LEFT"), 3.0f);
  EXPECT_EQ(real("FS.X1"), 1.0f);
}

TEST_F(LayoutSide, RubberElementsRunTheOtherWay) {
  zitemtree* rubber = addsection(doc.rootsection, "RUBBER", 300);
  zitemtree* group = addsection(rubber, "G1", 100);
  zitemtree* element = addsection(group, "R1", 100, 1000);
  for (int k = 0; k < 3; ++k) additemnode(&doc, line(100 * (k + 1), 10.0f * k, 0, 10.0f * k + 10, 0), element, nullptr);
  addsection(group, "X1", 200, 1000);
  reverserubberlayers(&doc);
  // Order and direction both turn: the last line, 20 to 30, comes first and starts at 30.
  // Reversing order alone would give 20, 10, 0.
  EXPECT_EQ(starts(":RUBBER:G1:R1"), (std::vector<float>{30, 20, 10}));
}

}  // namespace
