// Strip rules taken over into the lower blanking tool, shown and hidden.
#include <cmath>
#include <string>

#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/undo.h"
#include "core/model/selitems.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

class BlkStripRules : public BlkTest {
 protected:
  void SetUp() override {
    BlkTest::SetUp();
    rect(":L1:D1", 0, 0, 100, 50);
    additemnode(&doc, line(100, 100, 10, 150, 10, 93), make(":STRIP"), nullptr);
    additemnode(&doc, line(200, 100, 30, 150, 30, 93), sec(":STRIP"), nullptr);
  }
  std::vector<int> rules(const char* path) {
    std::vector<int> out;
    zitemtree* s = sec(path);
    if (s == nullptr) return out;
    zitem* own = nullptr;
    gettreeitems(s, &own);
    for (const zitem* i = own; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE) out.push_back(asline(i)->typecode);
    return out;
  }
};

TEST_F(BlkStripRules, PickedStripRulesGoIntoTheirKind) {
  zitem* cut = line(0, 0, 0, 100, 0, 1);
  const std::string before = state();
  EXPECT_FALSE(Blk::IncludeStripRulesInBlanking(&doc, &view, &hints, cut, 0, false));
  EXPECT_EQ(state(), before);
  idelitemlist_impl(&cut);

  // The picked rule the hints held as selected gives way to the extent of
  // the new pieces.
  zitem* picked = line(0, 100, 10, 150, 10, 93);
  hints.selitems = makeselitemref(&doc.workenv, 100);
  BeginUndo(&doc, &view);
  EXPECT_TRUE(Blk::IncludeStripRulesInBlanking(&doc, &view, &hints, picked, 0, false));
  EndUndo(&doc, &view);
  idelitemlist_impl(&picked);
  EXPECT_EQ(hints.selitems, nullptr);
  ASSERT_NE(hints.extents, nullptr);
  ASSERT_NE(sec(":BLKLTOOL:BSTR:MOD"), nullptr);
  EXPECT_EQ(rules(":BLKLTOOL:BSTR"), (std::vector<int>{154}));

  // An included piece of the other kind works on its own kind.
  zitem* piece = line(0, 100, 30, 150, 30, 156);
  BeginUndo(&doc, &view);
  EXPECT_TRUE(Blk::IncludeStripRulesInBlanking(&doc, &view, &hints, piece, 0, false));
  EndUndo(&doc, &view);
  idelitemlist_impl(&piece);
  EXPECT_EQ(rules(":BLKLTOOL:LMER"), (std::vector<int>{156}));
  EXPECT_EQ(rules(":BLKLTOOL:BSTR"), (std::vector<int>{154}));

  // The window form: an empty window changes nothing.
  const std::string now = state();
  EXPECT_TRUE(Blk::IncludeStripRulesInBlanking(&doc, &view, &hints, zcoord_tag{500, 500}, zcoord_tag{600, 600}, 0,
                                               false));
  EXPECT_EQ(state(), now);
}

// A piece that overlaps one already included keeps the shared stretch once:
// neither the old nor the new piece loses it to the other.
TEST_F(BlkStripRules, AnOverlappingPieceKeepsTheSharedStretchOnce) {
  for (const float from : {100.0f, 120.0f}) {
    zitem* picked = line(0, from, 10, from + 50, 10, 93);
    BeginUndo(&doc, &view);
    EXPECT_TRUE(Blk::IncludeStripRulesInBlanking(&doc, &view, &hints, picked, 0, false));
    EndUndo(&doc, &view);
    idelitemlist_impl(&picked);
  }
  zitem* own = nullptr;
  gettreeitems(sec(":BLKLTOOL:BSTR"), &own);
  float total = 0, lo = 1e9f, hi = -1e9f;
  for (const zitem* i = own; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    total += std::fabs(g.endx - g.startx);
    lo = std::fmin(lo, std::fmin(g.startx, g.endx));
    hi = std::fmax(hi, std::fmax(g.startx, g.endx));
  }
  EXPECT_NEAR(lo, 100, 0.01);
  EXPECT_NEAR(hi, 170, 0.01);
  EXPECT_NEAR(total, 70, 0.01);
}

// Without strip rules in the document a store fails and makes no section.
TEST_F(BlkStripRules, AFailedStoreMakesNoSection) {
  zitem* piece = line(0, 100, 10, 150, 10, 154);
  BeginUndo(&doc, &view);
  ASSERT_EQ(sec(":BLKLTOOL:BSTR"), nullptr);
  zitemtree* strip = sec(":STRIP");
  unlinktreenode(strip);
  EXPECT_FALSE(StoreIncludedStripRules(&doc, &view, &hints, piece, false));
  EXPECT_EQ(sec(":BLKLTOOL:BSTR"), nullptr);
  EndUndo(&doc, &view);
  ideletetree_impl(&strip);
}

TEST_F(BlkStripRules, ClearHideAndShow) {
  EXPECT_TRUE(Blk::ClearAllIncludeStripRulesInBlanking(&doc, &view, &hints, false));
  EXPECT_EQ(sec(":BLKLTOOL:BSTR"), nullptr);
  // Two pieces: one on a strip rule, one that no longer lies near one.
  zitemtree* mod = make(":BLKLTOOL:BSTR:MOD");
  additemnode(&doc, line(100, 100, 10.2f, 150, 10.2f, 154), mod, nullptr);
  additemnode(&doc, line(200, 100, 70, 150, 70, 154), mod, nullptr);
  EXPECT_TRUE(Blk::ShowStripRulesIncludedForBlanking(&doc, false));
  EXPECT_EQ(rules(":BLKLTOOL:BSTR"), (std::vector<int>{99, 99}));
  EXPECT_TRUE(Blk::ShowStripRulesIncludedForBlanking(&doc, true));
  ASSERT_NE(sec(":BLKLTOOL:BSTR:M100"), nullptr);
  EXPECT_EQ(rules(":BLKLTOOL:BSTR"), (std::vector<int>{154}));
  EXPECT_FALSE(ShowIncludedStripRules(&doc, ":BLKLTOOL:LMER", 156, true));

  BeginUndo(&doc, &view);
  EXPECT_TRUE(Blk::ClearAllIncludeStripRulesInBlanking(&doc, &view, &hints, false));
  EndUndo(&doc, &view);
  EXPECT_TRUE(rules(":BLKLTOOL:BSTR").empty());
  undosteps(&doc, false);
  EXPECT_EQ(rules(":BLKLTOOL:BSTR"), (std::vector<int>{154}));
}

}  // namespace
