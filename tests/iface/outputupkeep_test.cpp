// Upkeep of the temporary output through the exports: deletion with the
// output state, copies into a layer, the move into the die, the rule-type
// test and the page count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/outputslot.h"
#include "core/mfg/outputupkeep.h"
#include "core/model/work.h"
#include "iface/mfgoutput.h"
#include "iface/outputsections.h"
#include "tests/core/model/designfixture.h"

namespace {

// Builds a small temporary output layer in the fixture's document, calls one export on it and
// reads the result back from the section tree. Besides the tree, the tests share the global output
// tooling slot and the output fields of gwork, which the fixture clears around each test. Many
// tests also expect a blank message code after a refused or empty call, since the return value
// alone reports that case.
class OutputUpkeep : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    setoutputtoolingslot(nullptr);
  }
  void TearDown() override {
    // Tests put addresses of their own locals in the slot and in outputgraphics2. Those locals are
    // gone by now, so both pointers are cleared before the base fixture tears down.
    setoutputtoolingslot(nullptr);
    gwork->outputgraphics2 = nullptr;
    DesignTest::TearDown();
  }
  zitemtree* output() { return addsection(doc.rootsection, "TEMPOUTPUT", 29200, 99); }
  // Leaves of the node and everything below it.
  static int leaves(const zitemtree* n) {
    if (n == nullptr) return 0;
    // A leaf counts only when it holds an item; sections add nothing themselves, just what lies
    // below them.
    if (n->kind == TREE_LEAF) return n->item != nullptr ? 1 : 0;
    return leaves(n->left) + leaves(n->right);
  }
};

TEST_F(OutputUpkeep, DeleteResetsTheStateAndRemovesTheLayerUnlessKept) {
  // The kept case runs first; its layer is removed by hand at the end of the pass so that the
  // second pass builds a new one.
  for (int keep : {1, 0}) {
    zitemtree* out = output();
    addline(out, 100, 0, 0, 10, 0);
    zoutputtooling tooling{};
    setoutputtoolingslot(&tooling);
    int graphics = 0;
    // These values differ from the ones expected after the call, so each check below proves a
    // write. The second report word goes from 9 to 1, not to 0.
    gwork->outputlimit = 77;
    gwork->outputgraphics2 = &graphics;
    gwork->outputstate[0] = gwork->outputstate[1] = gwork->outputstate[2] = 5;
    gwork->reportwindowwords[0] = 9;
    gwork->reportwindowwords[1] = 9;
    definevarbyname(&doc, "OUTCM.");
    setrealvarbyname(&doc, "OUTCM.A", 1.0f);
    definevarbyname(&doc, "OUTPT.");
    clearmsg();

    // The record that was in the slot comes back through this pointer, so it stays with the
    // caller; here it is a local.
    zoutputtooling* back = nullptr;
    ideletetempoutput(&doc, &view, keep, &back);
    EXPECT_EQ(back, &tooling) << keep;
    EXPECT_EQ(outputtoolingslot(), nullptr);
    EXPECT_EQ(gwork->outputlimit, 15000000);
    EXPECT_EQ(gwork->outputgraphics2, nullptr);
    for (int16_t w : gwork->outputstate) EXPECT_EQ(w, 0);
    EXPECT_EQ(gwork->reportwindowwords[0], 0);
    EXPECT_EQ(gwork->reportwindowwords[1], 1);
    EXPECT_FALSE(varexists(&doc, "OUTCM."));
    EXPECT_FALSE(varexists(&doc, "OUTPT."));
    EXPECT_EQ(sec(":TEMPOUTPUT") != nullptr, keep == 1) << keep;
    EXPECT_EQ(code()[0], ' ');
    if (keep == 1) {
      zitemtree* n = sec(":TEMPOUTPUT");
      // Unlinked before it is deleted, so the parent is not left pointing at a freed node.
      unlinktreenode(n);
      ideletetree_impl(&n);
    }
  }
  // Nothing to delete and no holder is no error.
  ideletetempoutput(&doc, &view, 0, nullptr);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(OutputUpkeep, DeleteFreesTheOutputSubDocuments) {
  output();
  zdoc_tag* sub = addembeddoc(&doc, "ONEUP");
  sub->dockind = 5;
  zdoc_tag* design = addembeddoc(&doc, "DESIGN");
  ideletetempoutput(&doc, &view, 0, nullptr);
  int subs = 0, designs = 0;
  for (zdoc_tag* d = doc.docchainnext; d != nullptr; d = d->docchainnext) {
    subs += d->dockind == 5;
    // Compares addresses only, so a design that had been freed would not be read.
    designs += d == design;
  }
  EXPECT_EQ(subs, 0);
  EXPECT_EQ(designs, 1);
}

TEST_F(OutputUpkeep, RuleTypeTestFindsOnlyTypesPresent) {
  EXPECT_EQ(iislinetypeinoutput(&doc, 1), 0) << "no layer";
  EXPECT_EQ(code()[0], ' ');
  zitemtree* out = output();
  zitemtree* page = addsection(out, "PAGE1", 100);
  additemnode(&doc, line(100, 0, 0, 10, 0, 7), page, nullptr);
  // One type sits in a page and the other directly in the layer, so the search has to cover both
  // levels.
  additemnode(&doc, line(200, 0, 5, 10, 5, 170), out, nullptr);
  for (int t : {7, 170}) EXPECT_EQ(iislinetypeinoutput(&doc, t), 1) << t;
  for (int t : {1, 8, 169}) EXPECT_EQ(iislinetypeinoutput(&doc, t), 0) << t;
}

TEST_F(OutputUpkeep, PagesAreCountedUpToTheFirstMissingOne) {
  EXPECT_EQ(igetnumoutputpages(&doc), 0);
  zitemtree* out = output();
  for (int p : {1, 2, 4}) {
    char name[16];
    std::snprintf(name, sizeof name, "PAGE%d", p);
    addsection(out, name, p * 100);
  }
  // Page 4 exists but is not reached, because the count stops at the missing page 3.
  EXPECT_EQ(igetnumoutputpages(&doc), 2);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(OutputUpkeep, CopyToLayerMakesTheSectionU1) {
  zitemtree* out = output();
  zitemtree* page = addsection(out, "PAGE1", 100);
  additemnode(&doc, line(100, 0, 0, 10, 0, 1), page, nullptr);
  additemnode(&doc, line(200, 0, 5, 10, 5, 2), page, nullptr);
  zitemtree* inner = addsection(page, "IN", 300, 50);
  additemnode(&doc, line(100, 0, 7, 10, 7, 1), inner, nullptr);
  addsection(out, "EMPTY", 200);
  addsection(doc.rootsection, "TARGET", 500);

  EXPECT_EQ(icopytolayer(&doc, ":TEMPOUTPUT:PAGE1", ":TARGET", nullptr, nullptr, nullptr, 0), 1);
  zitemtree* u1 = sec(":TARGET:U1");
  ASSERT_NE(u1, nullptr);
  EXPECT_EQ(u1->firstnum, 15000);
  EXPECT_EQ(u1->header->classcode, 0);
  // Two lines from the page itself and one from its inner section.
  EXPECT_EQ(leaves(u1), 3);
  zitemtree* copyin = sec(":TARGET:U1:IN");
  ASSERT_NE(copyin, nullptr);
  EXPECT_EQ(copyin->header->classcode, 0) << "classes 1 to 100 become 0";
  EXPECT_EQ(leaves(sec(":TEMPOUTPUT:PAGE1")), 3) << "the source stays";

  // Rule types limit the copy; the clear flag empties the target first.
  EXPECT_EQ(icopytolayer(&doc, ":TEMPOUTPUT:PAGE1", ":TARGET", "2", nullptr, nullptr, 1), 1);
  // Only one of the three source lines has type 2. Without the clear flag the earlier copy would
  // still be there and the count would be 4.
  EXPECT_EQ(leaves(sec(":TARGET")), 1);

  // An empty section still makes "U1"; a missing one copies nothing.
  addsection(doc.rootsection, "OTHER", 600);
  // The result tells the cases apart: 1 for copied items, 2 for a section made but left empty, 0
  // when source or target is missing.
  EXPECT_EQ(icopytolayer(&doc, ":TEMPOUTPUT:EMPTY", ":OTHER", nullptr, nullptr, nullptr, 0), 2);
  EXPECT_NE(sec(":OTHER:U1"), nullptr);
  EXPECT_EQ(icopytolayer(&doc, ":NOSUCH", ":OTHER", nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(icopytolayer(&doc, ":TEMPOUTPUT:PAGE1", ":NOSUCH", nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(OutputUpkeep, CopyUnderATransformMovesTheItems) {
  zitemtree* out = output();
  additemnode(&doc, line(100, 0, 0, 10, 0, 1), out, nullptr);
  zitemtree* target = addsection(doc.rootsection, "TARGET", 500);
  // An offset of (5, 7) with an identity matrix: the line from (0, 0) to (10, 0) lands on (5, 7)
  // to (15, 7). The check reads the target's extent, so the copy must update that as well.
  const ztransform_tag shift{5, 7, 1, 0, 0, 1};
  ztransform_tag t = shift;
  EXPECT_EQ(icopytolayer(&doc, ":TEMPOUTPUT", ":TARGET", nullptr, nullptr, &t, 0), 1);
  EXPECT_NEAR(target->extent.xmin, 5, 1e-4);
  EXPECT_NEAR(target->extent.ymin, 7, 1e-4);
}

TEST_F(OutputUpkeep, MoveIntoTheDieMakesASawSection) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  addline(die, 700, 0, 0, 1, 0);
  zitemtree* old = addsection(die, "OLDSAW", 800);
  addline(old, 100, 0, 0, 1, 1);
  zitemtree* out = output();
  addline(out, 100, 0, 0, 10, 0);
  zitemtree* split = addsection(out, "SPLIT1", 200);
  addline(split, 100, 0, 0, 5, 5);

  EXPECT_EQ(imovetempoutput(&doc, &view, ":DIE:OLDSAW"), 1);
  EXPECT_EQ(sec(":DIE:OLDSAW"), nullptr) << "the section at the path goes first";
  zitemtree* saw = sec(":DIE:DIESAW");
  ASSERT_NE(saw, nullptr);
  EXPECT_EQ(saw->header->classcode, 954);
  // The line left in the die has number 700, which gives 700 + 100 = 800. OLDSAW, which used 800
  // itself, is already gone.
  EXPECT_EQ(saw->firstnum, 800) << "100 above the die's last number";
  // One line from the layer and one from SPLIT1; the line of OLDSAW is not among them.
  EXPECT_EQ(leaves(saw), 2);
  EXPECT_NE(sec(":DIE:DIESAW:SPLIT1"), nullptr);
  // The move empties the layer but leaves its section in the tree.
  zitemtree* left = sec(":TEMPOUTPUT");
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(leaves(left), 0);
  EXPECT_EQ(left->left, nullptr);

  // No colon, a missing parent or no output: nothing moves.
  EXPECT_EQ(imovetempoutput(&doc, &view, "DIE"), 0);
  EXPECT_EQ(imovetempoutput(&doc, &view, ":NOSUCH:X"), 0);
  zitemtree* n = sec(":TEMPOUTPUT");
  unlinktreenode(n);
  ideletetree_impl(&n);
  // The parent DIE exists, so only the absent output can give this 0.
  EXPECT_EQ(imovetempoutput(&doc, &view, ":DIE:X"), 0);
  EXPECT_EQ(code()[0], ' ');
}

}  // namespace

namespace {

TEST_F(OutputUpkeep, RubberFillsWidenTheSampleWithoutCountingAsFound) {
  zitemtree* out = output();
  zitemtree* fill = addsection(out, "RUBFILL", 100);
  addline(fill, 100, 0, 0, 10, 4);
  zsize_tag box{};
  // The fill's line sets the box, yet the result stays 0 because nothing but a fill was found.
  EXPECT_EQ(igetsamplesize(&doc, 0, &box), 0);
  EXPECT_NEAR(box.xmax, 10, 1e-4);
  addline(out, 200, 20, 0, 30, 0);
  // With an ordinary line from x = 20 to 30 the result is 1, and the box joins it with the fill's
  // 0 to 10, giving 0 to 30.
  EXPECT_EQ(igetsamplesize(&doc, 0, &box), 1);
  EXPECT_NEAR(box.xmin, 0, 1e-4);
  EXPECT_NEAR(box.xmax, 30, 1e-4);
}

TEST_F(OutputUpkeep, AGroupSectionIsMeasuredByItsContentsWhenMeasuredItself) {
  // The measured section's own class does not make it a group of itself.
  zitemtree* group = addsection(doc.rootsection, "G", 100, 992);
  addline(group, 100, 0, 0, 10, 0);
  zsize_tag box{};
  EXPECT_EQ(igetsamplesize2(&doc, 2, ":G", &box), 1);
  EXPECT_NEAR(box.xmax, 10, 1e-4);
}

}  // namespace
