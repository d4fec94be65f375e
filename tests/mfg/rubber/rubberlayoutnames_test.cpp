// Nested rubber pieces named by their elements, and edits of a die piece
// laid out again with its separators.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/rubbercongruent.h"
#include "core/mfg/rubberedits.h"
#include "core/model/handlers.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/undoexec.h"
#include "mfg/rubber/rubberlayoutnames.h"
#include "rubberfixture.h"

namespace {

// Fixture with a die section RT1 of three pieces, R1 and R2 of one 40 x 10 shape and R3 of 30 x
// 10, and an empty sheet S1RT1 that each nesting test fills itself. The number after N in a die
// name is assigned during set-up, so tests read it back from the names instead of assuming it.
class RubberLayoutNames : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    // The program's factory mode (copies, turns and mirrors), whatever a
    // layout window opened before has set.
    oldmode = rubbercongruent();
    setrubbercongruent(3);
    rubber = addsection(doc.rootsection, "RUBBER", 100);
    rt1 = addsection(rubber, "RT1", 100);
    element(rt1, "R1", 10, box(40, 10));
    element(rt1, "R2", 20, box(40, 10), 100, 0);
    element(rt1, "R3", 30, box(30, 10), 0, 50);
    real("RUBT.NTYPES", 1);
    real("RUBT.R1.PROFIL", 0);
    // Has to follow the three elements: it gives the die names the N part that the tests cut out
    // with find('N').
    renamerubberelmts(&doc, -1, false);
    layout = addsection(doc.rootsection, "RLAYOUT", 200);
    sheet = addsection(layout, "S1RT1", 100);
  }
  // The layout hooks and the congruence mode outlive a single test, so both are put back here,
  // whether or not the test touched them.
  void TearDown() override {
    setrubberlayouthooks(nullptr);
    setrubbercongruent(oldmode);
    RubberTest::TearDown();
  }
  int oldmode = 3;
  zitemtree* rubber = nullptr;
  zitemtree* rt1 = nullptr;
  zitemtree* layout = nullptr;
  zitemtree* sheet = nullptr;
};

TEST_F(RubberLayoutNames, NestedPiecesTakeTheirElementNumbers) {
  const std::vector<std::string> die = names(rt1);
  ASSERT_EQ(die.size(), 3u);
  // The 40 x 10 shape stood on end, the 30 x 10 one moved, and one of no shape.
  element(sheet, "R1N0", 10, {{0, 0}, {10, 0}, {10, 40}, {0, 40}}, 500, 500);
  element(sheet, "R2N0A", 20, box(30, 10), 600, 500);
  element(sheet, "R3N9", 30, box(17, 3), 700, 500);
  // The number after N comes from the die piece of the same shape: a turned or moved piece still
  // matches, while the 17 x 3 box matches none.
  renumberrubberlayout(&doc, 0, false);
  const std::vector<std::string> got = names(sheet);
  const std::string big = die[0].substr(die[0].find('N'));
  const std::string small = die[2].substr(die[2].find('N'));
  // Only the number after N changes. The R part stays, a trailing letter such as A is kept, and a
  // shape without a match drops from N9 to N0.
  EXPECT_EQ(got, (std::vector<std::string>{"R1" + big, "R2" + small + "A", "R3N0"}));
}

TEST_F(RubberLayoutNames, ANestedPieceCutApartAtAPointStillTakesItsElement) {
  // An L of six edges on the die; nested with its left edge in two pieces.
  element(rt1, "R4", 40, {{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 30}, {0, 30}}, 0, 100);
  renamerubberelmts(&doc, -1, false);
  std::string ell;
  for (const std::string& n : names(rt1))
    if (n.rfind("R4N", 0) == 0) ell = n.substr(2);
  ASSERT_FALSE(ell.empty());
  // The seventh point (0, 15) lies on the straight left side, so this outline has seven edges
  // against the die's six. Matching by edge count would miss it.
  element(sheet, "R1N0", 10, {{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 30}, {0, 30}, {0, 15}}, 500, 500);
  renumberrubberlayout(&doc, 0, false);
  EXPECT_EQ(names(sheet), (std::vector<std::string>{"R1" + ell}));
}

TEST_F(RubberLayoutNames, RenamingIsUndoneAndRedone) {
  element(sheet, "R1N0", 10, {{0, 0}, {10, 0}, {10, 40}, {0, 40}}, 500, 500);
  element(sheet, "R2N0A", 20, box(30, 10), 600, 500);
  const std::vector<std::string> before = names(sheet);
  // The rename runs inside one step with its last argument true, so that a single undo takes back
  // both names.
  step([&] { renumberrubberlayout(&doc, 0, true); });
  const std::vector<std::string> renamed = names(sheet);
  // Without this check, a rename that did nothing would let the undo comparison pass.
  ASSERT_NE(renamed, before);
  undosteps(&doc, false);
  EXPECT_EQ(names(sheet), before);
  redostep(&doc);
  uint8_t fed = 0;
  feedredocmd(&doc, &fed);
  EXPECT_EQ(names(sheet), renamed);
}

TEST_F(RubberLayoutNames, LongestItemLiesAlongX) {
  zitem* list = nullptr;
  appenditem(&list, line(0, 0, 0, 3, 4));   // length 5
  appenditem(&list, line(0, 3, 4, 3, 5));
  // The 3-4-5 line is longer than the second line of length 1, so the list turns until the first
  // one runs along x. Only differences of end points are compared, which leaves the final position
  // free.
  alignlongestitem(list);
  const zgeomline& g = asline(list)->geom;
  EXPECT_NEAR(g.endx - g.startx, 5, 1e-4);
  EXPECT_NEAR(g.endy - g.starty, 0, 1e-4);
  idelitemlist_impl(&list);
}

TEST_F(RubberLayoutNames, RelayoutPlacesSeparatorsOnTheEditedPieceAndItsCopy) {
  real("RUBP.USESEP", 1);
  real("RUBP.DSTSEP", 20);
  real("RUBP.SEPIST", 5);
  real("RUBP.SEPWD", 1);
  real("RUBP.NSELS", 1);
  real("RUBP.RS1.WIDTH", 5);
  text("RUBT.R1.NAME$", "foam");
  text("RUBP.RS1.TYPE$", "foam");
  installrubberlayouthooks();
  zitemtree* piece = at(rt1, 10);
  ASSERT_NE(piece, nullptr);
  // The search comes before the relayout and records the copies. R2 has the shape of R1, and the
  // count of 1 shows that the piece itself is not counted.
  ASSERT_EQ(findcongruentrubber(&doc, piece), piece);
  EXPECT_EQ(congruentrubbercount(), 1);
  relayoutrubberelement(&doc, piece);
  // The relayout uses up the recorded copies, so another edit needs a new search first.
  EXPECT_EQ(congruentrubbercount(), 0);
  for (int n : {10, 20}) {
    int seps = 0;
    zitem* held = nullptr;
    gettreeitems(at(rt1, n), &held);
    for (const zitem* it = held; it != nullptr; it = it->next) {
      zbridgedata rec{};
      igetbridgedata_impl(it, &rec);
      // Adds up the separators over the items of a piece; a piece that the relayout did not reach
      // would end at 0.
      seps += rec.count;
    }
    EXPECT_GT(seps, 0) << n;
  }
}

TEST_F(RubberLayoutNames, EditsReachMirroredCopiesOnlyAsTheModeAllows) {
  // An L, and its copies moved, mirrored about a vertical axis, about a
  // horizontal one, and turned half round.
  const pts ell{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
  // A point (x, y) of the L goes to (sx * x + dx, sy * y + dy). For number 60 that is x to 104 -
  // x, so the mirrored L spans 100 to 104; two negative signs make the half turn.
  struct copy {
    int number;
    float sx, sy, dx, dy;
  };
  const copy copies[] = {{40, 1, 1, 0, 0}, {50, 1, 1, 50, 0}, {60, -1, 1, 104, 0}, {70, 1, -1, 150, 3},
                         {80, -1, -1, 204, 3}};
  for (const copy& c : copies) {
    pts p;
    for (const auto& q : ell) p.emplace_back(c.sx * q.first + c.dx, c.sy * q.second + c.dy);
    char name[16];
    std::snprintf(name, sizeof name, "R%d", c.number / 10);
    element(rt1, name, c.number, p);
  }
  renamerubberelmts(&doc, -1, false);
  const int start = rubbercongruent();
  struct tcase {
    int mode, count;
  };
  // Higher modes admit more of the four copies: 1, then 2, then all 4. The loop ends in mode 3,
  // which the edit below needs to reach the mirrored ones.
  for (const tcase t : {tcase{1, 1}, tcase{2, 2}, tcase{3, 4}}) {
    setrubbercongruent(t.mode);
    ASSERT_NE(findcongruentrubber(&doc, at(rt1, 40)), nullptr);
    EXPECT_EQ(congruentrubbercount(), t.count) << t.mode;
  }
  // An open-out cut into the L at an asymmetric place goes to every copy at
  // the place the copy's transform takes it to.
  zitemtree* piece = at(rt1, 40);
  // Searched before the lines are added, because the edited L no longer has the shape of its
  // copies.
  ASSERT_EQ(findcongruentrubber(&doc, piece), piece);
  additemnode(&doc, line(700, 2, 0, 2, 0.5f, 221), piece, nullptr);
  additemnode(&doc, line(710, 2, 0.5f, 2, 0, 221), piece, nullptr);
  relayoutrubberelement(&doc, at(rt1, 40));
  setrubbercongruent(start);
  for (const copy& c : copies) {
    // Expected ends of the inward line on this copy. For number 80 it starts at (202, 3) and ends
    // at (202, 2.5).
    const float x0 = c.sx * 2 + c.dx, y0 = c.sy * 0 + c.dy, y1 = c.sy * 0.5f + c.dy;
    zitem* held = nullptr;
    gettreeitems(at(rt1, c.number), &held);
    int found = 0;
    for (const zitem* it = held; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE || static_cast<const zitemhdr*>(it)->typecode != 221) continue;
      const zgeomline& g = asline(it)->geom;
      // The direction counts too: the line back starts at y1 and does not match, so exactly one
      // hit means the cut arrived once, neither missing nor doubled.
      found += std::fabs(g.startx - x0) < 1e-3f && std::fabs(g.starty - y0) < 1e-3f &&
               std::fabs(g.endx - x0) < 1e-3f && std::fabs(g.endy - y1) < 1e-3f;
    }
    EXPECT_EQ(found, 1) << c.number;
  }
}

}  // namespace
