// The overlap list of a flat carton from its folded copy, and the cut of a
// panel's visible part by a panel lying above it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../cmds/cmdfixture.h"
#include "core/fold/overlappanels.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "foldfixture.h"

namespace {

using foldtest::outline;

// Builds overlap lists from cartons drawn by commands into the fixture's document, and cuts one
// panel's visible part by another. The list tests draw edges as TYPE 1 and creases as TYPE 2, set
// FOLDA.NFOLDS and let buildoverlappanels fill list_, whose entries own their chains until
// TearDown frees them ahead of the base fixture. The cutting test calls cutvisiblepart on entries
// of its own and frees their chains itself.
class OverlapBuild : public CmdTest {
 protected:
  void TearDown() override {
    iDelOverlapPanels_impl(&list_);
    CmdTest::TearDown();
  }
  void draw(std::initializer_list<const char*> lines) {
    for (const char* l : lines) EXPECT_EQ(run(l), "      ") << l;
  }
  zpanelset list_;
};

const std::initializer_list<const char*> kCarton = {
    "FROM 0,0 TO 90,0 TYPE 1", "FROM 90,0 TO 90,50 TYPE 1", "FROM 90,50 TO 0,50 TYPE 1",
    "FROM 0,50 TO 0,0 TYPE 1", "FROM 30,0 TO 30,50 TYPE 2", "FROM 60,0 TO 60,50 TYPE 2"};

TEST_F(OverlapBuild, NeverFoldedGivesNothing) {
  draw(kCarton);
  EXPECT_EQ(buildoverlappanels(&doc_, nullptr, 0, &list_), 0);
  EXPECT_EQ(list_.count, 0);
  EXPECT_EQ(list_.entries, nullptr);
  // A null document or a null list gives 0, the same answer as a design without folds.
  EXPECT_EQ(buildoverlappanels(nullptr, nullptr, 0, &list_), 0);
  EXPECT_EQ(buildoverlappanels(&doc_, nullptr, 0, nullptr), 0);
}

TEST_F(OverlapBuild, PanelsApartMakeOneGroupEach) {
  draw(kCarton);
  definevarbyname(&doc_, "FOLDA.");
  // The fold count is what separates this test from the one above: the same carton without it
  // yields no list. The record FOLDA. has to be defined before its field is set.
  ASSERT_EQ(setrealvarbyname(&doc_, "FOLDA.NFOLDS", 2.0f), 1);
  zdoc_tag* was = getcurdoc();
  // The result is a flag, not a number of panels: it is 1 for three panels here and for forty
  // below.
  EXPECT_EQ(buildoverlappanels(&doc_, nullptr, 0, &list_), 1);
  // The glue joints are another service's, not built yet.
  clearmsg();
  EXPECT_EQ(getcurdoc(), was);
  ASSERT_EQ(list_.count, 3);
  EXPECT_EQ(list_.groupcount, 3);
  // There is one start more than there are groups, and the last equals the panel count. Group g
  // holds the entries from groupstarts[g] up to, but not including, groupstarts[g + 1].
  for (int g = 0; g <= 3; ++g) EXPECT_EQ(list_.groupstarts[g], g);
  for (int i = 0; i < 3; ++i) {
    const zpanelentry& p = list_.entries[i];
    EXPECT_EQ(p.printkind, 1);
    EXPECT_EQ(p.flapcount, 0);
    // Creases at 30 and 60 split the 90 x 50 blank into three panels of 30 x 50 = 1500. The
    // absolute value keeps the check independent of the way round the chain runs.
    EXPECT_NEAR(std::fabs(calcchainarea(p.outline)), 1500.0f, 0.5f);
    EXPECT_NEAR(std::fabs(calcchainarea(p.visible)), 1500.0f, 0.5f);
    // Nothing points into the folded copy, which is gone.
    EXPECT_EQ(p.face, nullptr);
    EXPECT_EQ(p.design, nullptr);
  }
}

TEST_F(OverlapBuild, ADesignOfFortyPanelsIsListedWhole) {
  // A strip of forty panels, ten wide, with a crease between each two.
  constexpr int kPanels = 40;
  std::vector<std::string> lines = {"FROM 0,0 TO 400,0 TYPE 1", "FROM 400,0 TO 400,50 TYPE 1",
                                    "FROM 400,50 TO 0,50 TYPE 1", "FROM 0,50 TO 0,0 TYPE 1"};
  // The creases stand at x = 10, 20 and so on to 390, which makes 39 of them and matches the fold
  // count set below.
  for (int k = 1; k < kPanels; ++k) lines.push_back("FROM " + std::to_string(10 * k) + ",0 TO " + std::to_string(10 * k) + ",50 TYPE 2");
  for (const std::string& l : lines) ASSERT_EQ(run(l.c_str()), "      ") << l;
  definevarbyname(&doc_, "FOLDA.");
  ASSERT_EQ(setrealvarbyname(&doc_, "FOLDA.NFOLDS", kPanels - 1.0f), 1);
  ASSERT_EQ(buildoverlappanels(&doc_, nullptr, 0, &list_), 1);
  clearmsg();
  ASSERT_EQ(list_.count, kPanels);
  EXPECT_EQ(list_.groupcount, kPanels);
  float total = 0.0f;
  for (int i = 0; i < kPanels; ++i) {
    EXPECT_EQ(list_.entries[i].printkind, 1) << i;
    total += std::fabs(calcchainarea(list_.entries[i].outline));
  }
  EXPECT_NEAR(total, 400.0f * 50.0f, 5.0f);
}

TEST_F(OverlapBuild, UpperPanelCutsTheVisiblePartBelow) {
  zpanelentry upper, lower;
  upper.outline = outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  lower.outline = outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
  // The visible part starts as a separate copy of the outline, because the cut changes the visible
  // part alone and both chains are freed at the end.
  lower.visible = icopyitemlist_impl(lower.outline, nullptr);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  cutvisiblepart(&upper, 4, identity, &lower);
  // The lower panel is 20 x 10 = 200 and the upper one covers its left 10 x 10, so 100 stays
  // visible.
  EXPECT_NEAR(std::fabs(calcchainarea(lower.visible)), 100.0f, 0.5f);
  ASSERT_EQ(lower.flapcount, 1);
  EXPECT_EQ(lower.flaps[0].panel, 4);
  // A cover off to the side by a hair takes next to nothing: not noted.
  zpanelentry sliver;
  // This one overlaps the lower panel from x = 19.99 to 20, a strip of 0.01 x 10 = 0.1.
  sliver.outline = outline({{19.99f, 0}, {30, 0}, {30, 10}, {19.99f, 10}});
  cutvisiblepart(&sliver, 5, identity, &lower);
  EXPECT_EQ(lower.flapcount, 1);
  for (zpanelentry* p : {&upper, &lower, &sliver}) {
    idelitemlist_impl(&p->outline);
    idelitemlist_impl(&p->visible);
  }
}

}  // namespace
