// Report samples and window clean-up that depend on rule types: line-type
// samples of a special rule by output mode and window scale, hatch samples
// in a text's box, and special rules of window content drawn out for a plot.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/func/listings.h"
#include "core/mfg/calctexts.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/windowhelpers.h"
#include "core/model/itemextent.h"
#include "core/model/sectioncopy.h"
#include "core/model/propdefaults.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/hatchprops.h"
#include "tests/core/style/stylefixture.h"

namespace {

class ReportSamples : public StyleTest {
 protected:
  void SetUp() override {
    StyleTest::SetUp();
    // A perforation: cuts of 1 with gaps of 1, drawn as cut rules (3).
    entry(1, {{"TCODE", 41}, {"GENTP", 3}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}, {"LANEND", 1}}, "Perf");
    std::strcpy(doc.docfilename, "PERF.QRD");
  }
  // A text whose box is 10 wide and 2 high at the origin.
  static ztextitem* boxtext(float angle = 0) {
    zitem* t = nullptr;
    allocitem(&t, ITEM_TEXT);
    ztextitem* x = astext(t);
    x->cell.angle = angle;
    x->cell.width = 10;
    x->cell.height = 2;
    x->cell.size = 2;
    x->widthscale = 1;
    return x;
  }
  static int count(const zitem* list, int code) {
    int n = 0;
    for (const zitem* i = list; i != nullptr; i = i->next)
      if (code < 0 || ashdr(const_cast<zitem*>(i))->typecode == code) ++n;
    return n;
  }
};

TEST_F(ReportSamples, ASpecialRuleSampleFollowsTheOutputModeAndTheWindowScale) {
  struct zcase {
    int pathmode;   // 0: no settings
    int expand;
    float xscale;
    int items, cuts, perfs;
  } cases[] = {
      {0, 0, 1.0f, 5, 0, 0},    // no settings: mode 1, the pattern laid at scale 1
      {1, 0, 0.5f, 10, 0, 0},   // the window's scale shrinks the pattern
      {2, 0, 1.0f, 1, 1, 0},    // other modes: the base type alone
      {2, 1, 1.0f, 6, 1, 0},    // ... and its plotted pieces after it
  };
  for (const zcase& c : cases) {
    zoutputsettings settings{};
    settings.pathmode = c.pathmode;
    ztextitem* text = boxtext();
    zitem* sample = linetypesample(&doc, c.expand, c.xscale, "#LTLINE 3 1 41 PERF.QRD",
                                   c.pathmode != 0 ? &settings : nullptr, &text);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(count(sample, -1), c.items) << c.pathmode << " " << c.xscale;
    if (c.cuts > 0) { EXPECT_EQ(count(sample, 3), c.cuts) << c.pathmode; }
    EXPECT_EQ(count(sample, 41), c.perfs);
    idelitemlist_impl(&sample);
  }
  // A design that is not loaded leaves the line of the rule itself.
  ztextitem* text = boxtext();
  zitem* plain = linetypesample(&doc, 1, 1.0f, "#LTLINE 3 1 41 OTHER.QRD", nullptr, &text);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->next, nullptr);
  EXPECT_EQ(ashdr(plain)->typecode, 41);
  idelitemlist_impl(&plain);
  EXPECT_TRUE(msgok());
}

TEST_F(ReportSamples, AHatchSampleFillsTheTextsBoxAlongItsDirection) {
  zhatchprops hatch;
  iinithatchpropdefaults_impl(&hatch);
  std::strcpy(hatch.ltype, "5");
  hatch.poi = 3;
  hatch.outl = 1;
  ztextitem* text = boxtext(static_cast<float>(M_PI / 2));  // 2 wide, 10 high
  zitemtree* hat = hatchbox(&hatch, 1.0f, &text);
  EXPECT_EQ(text, nullptr);
  ASSERT_NE(hat, nullptr);
  ASSERT_NE(hat->header, nullptr);
  EXPECT_EQ(hat->header->classcode, 903);
  zitemtree* ol = findsubsection(hat, "OL");
  ASSERT_NE(ol, nullptr);
  // The outline's sides along the text are as long as the box is high.
  zitem* chain = sectionlinechain(ol);
  ASSERT_EQ(count(chain, 5), 4);
  float longest = 0;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    longest = std::fmax(longest, std::hypot(g.endx - g.startx, g.endy - g.starty));
    EXPECT_EQ(asline(i)->pointage, 3);
  }
  EXPECT_NEAR(longest, 10, 0.01);
  idelitemlist_impl(&chain);
  ideletetree_impl(&hat);
  clearmsg();
  // Without a loaded hatch list nothing is made and the text stays.
  text = boxtext();
  zitemtree* none = reinterpret_cast<zitemtree*>(1);
  EXPECT_EQ(loadedhatchcount(), 0);
  EXPECT_EQ(hatchsample("#HTLINE 1", 1.0f, &text, &none), 0);
  EXPECT_EQ(none, nullptr);
  ASSERT_NE(text, nullptr);
  zitem* t = text;
  ideleteitem_impl(&t);
  EXPECT_TRUE(msgok());
}

TEST_F(ReportSamples, SpecialRulesOfWindowContentBecomeSectionsOfTheirPlottedPieces) {
  zitemtree* content = newnamedtreenode("");
  content->left = content->right = nullptr;
  zitem* perf = rule(0, 0, 10, 0, 41);
  ashdr(perf)->itemnum = 100;
  additemnode(&doc, perf, content, nullptr);
  zitem* cut = rule(0, 5, 10, 5, 1);
  ashdr(cut)->itemnum = 200;
  additemnode(&doc, cut, content, nullptr);
  EXPECT_EQ(expandwindowspecialrules(content), 1);
  zitemtree* ltl = findsubsection(content, "LTL100");
  ASSERT_NE(ltl, nullptr);
  zitem* held = sectionlinechain(ltl);
  EXPECT_EQ(count(held, 41), 1);  // the rule itself first
  EXPECT_EQ(ashdr(held)->typecode, 41);
  EXPECT_EQ(count(held, 1), 5);   // then its cut pieces
  idelitemlist_impl(&held);
  zitemtree* leaf = nullptr;
  finditembynum(content, 200, &leaf);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->kind, TREE_LEAF);
  EXPECT_EQ(expandwindowspecialrules(nullptr), 0);
  ideletetree_impl(&content);
  EXPECT_TRUE(msgok());
}

}  // namespace
