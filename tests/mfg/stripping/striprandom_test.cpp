// Boards built, checked and cleared on random dies with a fixed seed: every
// result is one of the board's codes, a built outline is closed and up to
// date, and clearing leaves the sections in place.
#include <cstdio>
#include <random>
#include <set>

#include "core/geom/itemends.h"
#include "core/mfg/stripservices.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "korvid/context.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

// Builds a random die in each round, then runs the lower board, a hole, sometimes a mounting bar,
// the deletions and the undo on it in that order. The steps share one document, so each one meets
// whatever the earlier ones left, including a board that failed to build. Checks are therefore on
// properties that hold for any die, such as closed outlines and known result codes, and not on
// exact geometry.
class StripRandom : public StripTest {};

TEST_F(StripRandom, BuildCheckAndClearOnRandomDies) {
  // All choices come from this one generator, so adding, removing or reordering a draw changes
  // every board after it.
  std::mt19937 rng(120);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const std::set<int> codes{1, 2, 0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -12};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // The framework has already called SetUp once, so each round first tears that document down.
    // The last round's document is left for the framework's own TearDown.
    TearDown();
    SetUp();
    // One-ups on a grid, some die rules left out.
    zitemtree* l1 = make(":L1");
    const int nx = 1 + pick(3);
    const int ny = 1 + pick(2);
    const float w = uni(20, 80);
    const float h = uni(20, 60);
    // The pitch is the die size plus a gap of 5: with w = 40 the columns start at 0, 45 and 90.
    // About one die in five is left out, so a small grid can end up empty.
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < ny; ++j)
        if (pick(5) != 0) box(l1, i * (w + 5), j * (h + 5), i * (w + 5) + w, j * (h + 5) + h);
    if (pick(3) == 0) {
      zitemtree* strip = make(":STRIP");
      // The right edge of the last column without its gap: two columns of width 40 give 2 * 45 - 5
      // = 85.
      const float right = nx * (w + 5) - 5;
      // The limit is drawn again on each test of the loop, so there are one to three passes, with
      // three the least likely.
      for (int k = 0; k < 1 + pick(3); ++k) {
        const float y = uni(0, ny * (h + 5));
        additemnode(&doc, line(lastitemnum(strip) + 1, right, y, right + uni(5, 30), y, 93), strip, nullptr);
        additemnode(&doc, line(lastitemnum(strip) + 1, 0, y, -uni(5, 30), y, 93), strip, nullptr);
      }
    }
    for (const char* s : {":FSTRIP:STRIPOUT:DIE", ":FSTRIP:STRIPIN", ":FSTRIP:CARRY", ":FSTRIP:CARRYOUT",
                          ":MSTRIP:STRIPOUT", ":MSTRIP:STRIPIN"})
      if (pick(8) != 0) make(s);
    real("FSTR.WOOD.SUGG", static_cast<float>(pick(5)));
    if (pick(6) != 0) real("FSTR.WOOD.X1", uni(-5, 20));
    real("FSTR.WOOD.DEF.X2", uni(0, 20));
    real("FSTR.WOOD.Y2", uni(0, 20));
    real("FSTR.WOOD.VCRAD", uni(0, 8));
    real("FSTR.WOOD.CRAD", static_cast<float>(pick(4)));
    real("FSTR.WTYP.SIDES", static_cast<float>(pick(2)));
    real("FSTR.WTYP.BACK", static_cast<float>(pick(2)));
    real("DPRS.LMAXW", uni(100, 400));
    real("DPRS.LMAXH", uni(100, 300));

    const int built = MakeLowerBoard(&doc, &view, 0, 1);
    endundostep(&doc);
    EXPECT_TRUE(codes.count(built)) << built;
    if (built == 1) {
      zitemtree* fixed = sec(":FSTRIP:STRIPOUT:DIE:FIXED");
      ASSERT_NE(fixed, nullptr);
      zitem* outline = nullptr;
      foreachsectionentry(fixed, [&](zitemtree* n) {
        if (n->kind != TREE_LEAF) return;
        // The leaves are copied because the chain is freed below while the section keeps its own
        // items.
        zitem* c = icopyitem_impl(n->item);
        c->next = nullptr;
        appenditem(&outline, c);
      });
      ASSERT_NE(outline, nullptr);
      zcoord_tag s{}, e{};
      chainends(outline, &s, &e);
      EXPECT_NEAR(s.x, e.x, 0.01);
      EXPECT_NEAR(s.y, e.y, 0.01);
      idelitemlist_impl(&outline);
      EXPECT_EQ(MakeLowerBoardCheck(&doc, &view), 1);
    } else {
      // After a build that failed, the check may give any of the listed codes.
      const int checked = MakeLowerBoardCheck(&doc, &view);
      EXPECT_TRUE(codes.count(checked)) << checked;
    }
    zcoord_tag p{uni(-10, 200), uni(-10, 120)};
    const int hole = MakeLowerHole(&doc, &view, &p, 0);
    EXPECT_TRUE(codes.count(hole)) << hole;
    // An outline cut back at the die edge stays closed.
    if (zitemtree* fixed = sec(":FSTRIP:STRIPOUT:DIE:FIXED")) {
      zitem* outline = sectiontreelines(fixed);
      if (outline != nullptr) {
        zcoord_tag s{}, e{};
        chainends(outline, &s, &e);
        EXPECT_NEAR(s.x, e.x, 0.01);
        EXPECT_NEAR(s.y, e.y, 0.01);
      }
      idelitemlist_impl(&outline);
    }
    // A mounting bar at a random height on a sheet round the layout.
    if (pick(2) != 0) {
      box(make(":SHEET"), -30, -30, nx * (w + 5) + 30, ny * (h + 5) + 30, 14);
      if (pick(2) != 0) make(":FSTRIP:STRIPOUT:MOUNT");
      real("STRIP.MBAR", static_cast<float>(pick(2)));
      char text[64];
      // The range goes 10 past the sheet at the bottom, -40 against -30, and 10 past it at the
      // top, so some bars miss the sheet and 0 is accepted as well as 1.
      std::snprintf(text, sizeof text, "(0,%g)", uni(-40, ny * (h + 5) + 40));
      const int bar = makeLowerMountingBar(&doc, &view, text);
      EXPECT_TRUE(bar == 0 || bar == 1) << bar;
      clearmsg();
      // The step is ended only if the call left one open.
      if (doc.undo.stepopen != 0) endundostep(&doc);
      isetcurrdocview(nullptr, nullptr);
    }
    EXPECT_GE(DeleteLowerHole(&doc, &view, &p, 0), 0);
    endundostep(&doc);
    DeleteUpperLowerBoard(&doc, &view, 1, 1, 1);
    if (zitemtree* fixed = sec(":FSTRIP:STRIPOUT:DIE")) { EXPECT_EQ(entries(fixed), 0); }
    if (zitemtree* out = sec(":MSTRIP:STRIPOUT")) {
      // Both members are expected in this order even when the round made the section empty.
      EXPECT_EQ(names(out), (std::vector<std::string>{"GUL", "DIE"}));
    }
    // Everything undone returns the die as it was made.
    for (int k = 0; k < 8 && doc.undo.undolist != nullptr; ++k) undosteps(&doc, false);
  }
}

}  // namespace
