// The plastic cover of a layout: the whole layout and the area at a point,
// framed out to the cover area, kept off the one-ups and undone in one step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../../core/mfg/wastefixture.h"
#include "core/lang/varstore.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/mfg/rubbercontext.h"
#include "core/lang/vocabids.h"
#include "core/model/handlers.h"
#include "core/model/structuredump.h"
#include "core/model/undo.h"
#include "core/model/undoexec.h"
#include "core/model/work.h"
#include "mfg/rubber/plasticcover.h"
#include "mfg/rubber/rubberchains.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubbertree.h"

namespace {

// Lays a plastic cover over a small layout and checks what is stored in the tree. Some tests run
// the whole command and compare structure dumps around an undo, others call the frame and slot
// steps directly on hand-made pieces. The GUI flag and the command code are global, so SetUp fixes
// both, and TearDown puts the flag back before the base fixture is taken down.
class PlasticCover : public WasteLayout {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    savedgui_ = getguirunning();
    isetguirunning_impl(0);
    gwork->parsedcmd.cmdcode = kNoCommand;
    cover.coverMode = 1;
    cover.coverRuleOffset = 0.5f;
  }
  void TearDown() override {
    isetguirunning_impl(savedgui_);
    clearmsg();
    WasteLayout::TearDown();
  }
  // Builds a 100 by 80 sheet with two BOX one-ups at x = 10 and x = 40. The die rules of each form
  // a 10 by 10 square with a 4 by 4 hole inside.
  void layout(bool rules = true) {
    sheet(0, 0, 100, 80);
    oneup("BOX", 10, 20);
    oneup("BOX", 40, 20);
    if (!rules) return;
    zitemtree* die = addsection(doc.rootsection, "DIE", 200);
    int num = 100;
    for (float dx : {10.0f, 40.0f}) {
      // The outer ring runs counterclockwise and the inner one clockwise.
      const float ring[2][4][2] = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {3, 7}, {7, 7}, {7, 3}}};
      for (const auto& r : ring)
        for (int k = 0; k < 4; ++k) {
          // The number is raised before use, so the 16 rules are numbered 110 to 260. The modulo
          // closes each ring by joining its fourth point to the first.
          zitem* l = line(num += 10, r[k][0] + dx, r[k][1] + 20, r[(k + 1) % 4][0] + dx, r[(k + 1) % 4][1] + 20, 1);
          // Half of this rule width is the 0.3556 that the frame test expects in the grown loops.
          asline(l)->pointage = 2;
          additemnode(&doc, l, die, nullptr);
        }
    }
  }
  std::string state() {
    const std::string d = structuredump(&doc);
    // Compares from the Workspace heading on, so that differences in the text above it do not
    // count. Without the heading the whole dump is used.
    const size_t at = d.find("\nWorkspace:\n");
    return at == std::string::npos ? d : d.substr(at);
  }
  // The extents of the stored cover elements.
  std::vector<zsize_tag> elements() {
    std::vector<zsize_tag> out;
    zitemtree* c = rubbertree::cover(&doc);
    if (c == nullptr) return out;
    foreachsectionentry(c, [&](zitemtree* e) {
      // The cover section itself is not an element, and neither is an entry without a header.
      if (e != c && e->header != nullptr) out.push_back(e->extent);
    });
    return out;
  }
  zRubberCoverParams cover{};
  int savedgui_ = 0;
};

// Makes a list of one piece from a rectangle given as xmin, xmax, ymin, ymax. The extent is
// computed from the outline items, and the caller frees the group with freeitemgroups.
zitemgroup* boxpiece(zsize_tag r) {
  zitemgroup* g = allocitemgroup();
  g->items = laserpath::boxoutline(r, 221);
  itemlistextent(g->items, &g->extent);
  g->next = nullptr;
  return g;
}

int groupcount(const zitemgroup* g) {
  int n = 0;
  // A null list counts as 0, which the slot test needs when no piece is left.
  for (; g != nullptr; g = g->next) ++n;
  return n;
}

TEST_F(PlasticCover, TheWholeLayoutIsCoveredInOneStep) {
  layout();
  const std::string before = state();
  ASSERT_EQ(makePlasticCover(&doc, &view, &cover), 1);
  const std::vector<zsize_tag> made = elements();
  ASSERT_FALSE(made.empty());
  // One undo must be enough to return to the dump taken before the call.
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
}

TEST_F(PlasticCover, WithoutAStoredCoverTheFrameReachesTheMargins) {
  // Nothing stored before: the cover area comes from the parameters.
  layout();
  cover.marginLeft = cover.marginRight = cover.marginTop = 5;
  cover.marginBottom = 5;
  ASSERT_EQ(makePlasticCover(&doc, &view, &cover), 1);
  // Starts inside out so that the first element sets all four sides. With no elements the huge
  // values remain and the checks fail.
  zsize_tag u{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zsize_tag& e : elements()) {
    u.xmin = std::min(u.xmin, e.xmin);
    u.xmax = std::max(u.xmax, e.xmax);
    u.ymin = std::min(u.ymin, e.ymin);
    u.ymax = std::max(u.ymax, e.ymax);
  }
  // The 100 by 80 sheet grown by margins of 5 reaches from -5 to 105 in x and up to 85 in y.
  EXPECT_NEAR(u.xmin, -5, 0.01f);
  EXPECT_NEAR(u.xmax, 105, 0.01f);
  EXPECT_NEAR(u.ymax, 85, 0.01f);
}

// With coverFlag set, no stored element may lie inside a one-up's outline. The test fills a rubber
// context of its own to ask that, and has to free it at the end.
TEST_F(PlasticCover, ACoverBesideTheOneUpsOnly) {
  layout();
  cover.coverFlag = 1;
  ASSERT_EQ(makePlasticCover(&doc, &view, &cover), 1);
  zrubbercontext record{};
  initrubbercontext(&doc, nullptr, 0, &record);
  clearmsg();
  zitemtree* c = rubbertree::cover(&doc);
  ASSERT_NE(c, nullptr);
  foreachsectionentry(c, [&](zitemtree* e) {
    if (e == c || e->header == nullptr) return;
    zitem* items = nullptr;
    gettreeitems(e, &items);
    EXPECT_FALSE(insideOneupOutline(&record, items));
  });
  freerubbercontext(&record);
}

TEST_F(PlasticCover, NoCoverPiecesStoreNothing) {
  sheet(0, 0, 100, 80);
  const std::string before = state();
  // A sheet without one-ups gives no pieces and the result 0. The area call further down returns 1
  // although it stores nothing, so there the dump comparison is what proves it.
  EXPECT_EQ(makePlasticCover(&doc, &view, &cover), 0);
  EXPECT_EQ(state(), before);
  zcoord_tag far{5000, 5000};
  EXPECT_EQ(makePlasticCoverArea(&doc, &view, &cover, 0, &far), 1);
  EXPECT_EQ(state(), before);
}

TEST_F(PlasticCover, TheAreaAtAPointIsCoveredAndUndone) {
  layout();
  const std::string before = state();
  // The hole of the first one-up spans 13 to 17 in x and 23 to 27 in y.
  zcoord_tag p{15, 25};  // inside the first one-up's hole
  EXPECT_EQ(makePlasticCoverArea(&doc, &view, &cover, 3, &p), 1);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
}

TEST_F(PlasticCover, PiecesShortOfTheCoverAreaGetOneFrame) {
  layout();
  zrubbercontext record{};
  // Set by hand to the sheet plus 5 on each side, so completeCoverFrame can be tested without
  // running the whole command.
  record.coverextent = {-5, 105, -5, 85};
  // Pieces reaching the cover area on every side need no frame.
  zitemgroup* pieces = boxpiece({-5, 105, -5, 85});
  completeCoverFrame(&doc, &cover, &record, &pieces);
  EXPECT_EQ(groupcount(pieces), 1);
  freeitemgroups(pieces);
  // A piece in one corner: one frame out to the cover area, the one-ups'
  // cutting loops grown by half the rule and the cover offset left open.
  pieces = boxpiece({0, 8, 0, 8});
  completeCoverFrame(&doc, &cover, &record, &pieces);
  ASSERT_EQ(groupcount(pieces), 2);
  // The frame is linked in behind the piece that was passed in.
  const zitemgroup* frame = pieces->next;
  zsize_tag e{};
  itemlistextent(frame->items, &e);
  EXPECT_NEAR(e.xmin, -5, 0.01f);
  EXPECT_NEAR(e.xmax, 105, 0.01f);
  EXPECT_NEAR(e.ymin, -5, 0.01f);
  EXPECT_NEAR(e.ymax, 85, 0.01f);
  // The cutting loops of both one-ups, each grown by half its rule
  // (0.3556) and the cover offset (0.5).
  zitem* outer = icopyitemlist_impl(frame->items, nullptr);
  zholesec* loops = splitOuterLoop(&outer);
  itemlistextent(outer, &e);
  EXPECT_NEAR(e.xmax - e.xmin, 110, 0.01f);
  std::vector<float> left;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    zsize_tag le{};
    loopextent(l, &le);
    left.push_back(le.xmin);
    // Each loop is 10 + 2 * 0.8556 = 11.7112 wide, where 0.8556 is 0.3556 + 0.5.
    EXPECT_NEAR(le.xmax - le.xmin, 10 + 2 * 0.8556f, 0.01f);
    EXPECT_NEAR(le.ymin, 20 - 0.8556f, 0.01f);
  }
  // Sorted so that the check does not depend on the order in which the loops come back.
  std::sort(left.begin(), left.end());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_NEAR(left[0], 10 - 0.8556f, 0.01f);
  EXPECT_NEAR(left[1], 40 - 0.8556f, 0.01f);
  deletelooplist(&loops);
  idelitemlist_impl(&outer);
  freeitemgroups(pieces);
  // A blank first character means that no message was raised along the way.
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST_F(PlasticCover, SlottedRubberCutsTheCoverAndThinRestsGo) {
  // left is the number of pieces expected after the cut and xmax the right edge of the one that
  // remains. The slot from y = 2 to 9.5 leaves strips 2 and 0.5 high, and both are dropped as too
  // thin, so left is 0.
  struct Case {
    const char* name;
    zsize_tag slot;
    int left;
    float xmax;
  };
  // A cover strip 100 by 10 under a slotted rubber outline.
  for (const Case& k : {Case{"half cut away", {50, 101, -1, 11}, 1, 50},
                        Case{"slivers left", {-1, 101, 2, 9.5f}, 0, 0},
                        Case{"not overlapping", {200, 210, 0, 10}, 1, 100}}) {
    zitemgroup* pieces = boxpiece({0, 100, 0, 10});
    zitemgroup* slotted = boxpiece(k.slot);
    // The list goes in by address because the cut can remove its first piece and leave it null.
    cutCoverAtSlots(slotted, &pieces);
    ASSERT_EQ(groupcount(pieces), k.left) << k.name;
    if (pieces != nullptr) {
      // Checks the extent kept in the group as well as the one computed from its items, so a cut
      // that forgot to refresh the first would be noticed.
      EXPECT_NEAR(pieces->extent.xmax, k.xmax, 0.01f) << k.name;
      zsize_tag e{};
      itemlistextent(pieces->items, &e);
      EXPECT_NEAR(e.xmax, k.xmax, 0.01f) << k.name;
    }
    freeitemgroups(pieces);
    freeitemgroups(slotted);
  }
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

}  // namespace
