// Trims by command: to cutting items (cut, extended, reversed, untouched)
// and partial trims that split an item or open a circle; the trim tool's
// crossing query.
#include <cmath>
#include <cstring>

#include "core/model/selfilter.h"
#include "cmdfixture.h"
#include "core/cmds/trims.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"

namespace {

// Draws small figures, mostly by typed commands, trims them with TRIM and TRIMP or asks the trim
// tool's functions directly, and compares end points, codes and reference strings. A number n in a
// command means item 100 * n, and the tool's reference (,n.00) names the same item. Commands
// change the design itself, so their results are read back through geom and node. The side query
// instead hands out item lists, which the tests free. Numbers follow the order of drawing unless
// ITEM, ITEMREF or addcircle sets them, so reordering the drawing lines changes what later
// commands refer to.
class Trims : public CmdTest {
 protected:
  // newcircle takes a diameter, hence 2 * r. The number is set by hand before the circle joins the
  // root section, and view_ with its numbering is not touched.
  void addcircle(int number, float cx, float cy, float r) {
    const zcoord_tag c{cx, cy};
    zlineitem* circle = newcircle(&c, 2 * r, 1);
    circle->itemnum = static_cast<uint16_t>(number);
    additemnode(&doc_, circle, doc_.rootsection, nullptr);
  }
};

TEST_F(Trims, TrimToCuttingItems) {
  struct Case {
    const char* cutter;  // the cutting line, item 200
    const char* trim;
    const char* code;
    float sx, sy, ex, ey;  // item 100 afterwards
  } cases[] = {
      {"FROM 6,-1 TO 6,1", "TRIM 2 ITEMREF 1", "      ", 0, 0, 6, 0},
      {"FROM 6,-1 TO 6,1", "TRIM 2 ITEMREF 1 REVERSE", "      ", 6, 0, 10, 0},
      {"FROM 14,-1 TO 14,1", "TRIM 2 ITEMREF 1", "      ", 0, 0, 14, 0},  // only the extension
      {"FROM 3,5 TO 4,5", "TRIM 2 ITEMREF 1", "      ", 0, 0, 10, 0},    // no crossing
      {"FROM 6,-1 TO 6,1", "TRIM 2", "UIDMIS", 0, 0, 10, 0},
      {"FROM 6,-1 TO 6,1", "TRIM 2 ITEMREF 7", "UILNEX", 0, 0, 10, 0},
      {"FROM 6,-1 TO 6,1", "TRIM 2 ITEMREF 1 REVERSE LEFT", "UIKCON", 0, 0, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trim);
    // A fresh design for each row makes the trimmed line item 100 and the cutter item 200 again;
    // without it the numbers would run on and geom(100) would still show an earlier row's result.
    TearDown();
    SetUp();
    ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
    ASSERT_EQ(run(c.cutter), "      ");
    EXPECT_EQ(run(c.trim), c.code);
    const zgeomline* g = geom(100);
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(g->startx, c.sx, 1e-3);
    EXPECT_NEAR(g->starty, c.sy, 1e-3);
    EXPECT_NEAR(g->endx, c.ex, 1e-3);
    EXPECT_NEAR(g->endy, c.ey, 1e-3);
  }
}

TEST_F(Trims, PartialTrimSplitsTheItem) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  // TO ends the first piece and FROM starts the second, so 3..7 drops out. The first piece keeps
  // number 100 and the rest becomes item 200.
  ASSERT_EQ(run("TRIMP 1 TO 3,0 FROM 7,0"), "      ");
  const zgeomline* a = geom(100);
  const zgeomline* b = geom(200);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(a->endx, 3, 1e-3);
  EXPECT_NEAR(a->startx, 0, 1e-3);
  EXPECT_NEAR(b->startx, 7, 1e-3);
  EXPECT_NEAR(b->endx, 10, 1e-3);
  EXPECT_EQ(run("TRIMP 1"), "UIDMIS");
  // With FROM alone only the start moves, from 7 to 8. The geometry is then looked up again, so
  // that the check does not rely on b surviving the command.
  ASSERT_EQ(run("TRIMP 2 FROM 8,0"), "      ");
  EXPECT_NEAR(geom(200)->startx, 8, 1e-3);
}

TEST_F(Trims, PartialTrimOpensAFullCircle) {
  addcircle(100, 0, 0, 5);
  const zgeomline* before = geom(100);
  ASSERT_NE(before, nullptr);
  // A straight line carries a negative radius, so this makes sure that an arc is being trimmed.
  ASSERT_GT(before->radius, 0);
  // On a closed item the part that starts at FROM runs round to TO, so one arc from (5,0) to (0,5)
  // is left where a line would give two pieces.
  ASSERT_EQ(run("TRIMP 1 TO 0,5 FROM 5,0"), "      ");
  const zgeomline* g = geom(100);
  EXPECT_NEAR(g->startx, 5, 1e-3);
  EXPECT_NEAR(g->endy, 5, 1e-3);
  EXPECT_EQ(geom(200), nullptr);  // no second piece
}

TEST_F(Trims, CrossingsAroundAPick) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  addcircle(200, 5, 0, 3);
  char upper[kRefBufferSize], lower[kRefBufferSize];
  // The circle cuts the line at x = 2 and x = 8. Seen from the pick at 5, upper is the crossing
  // towards the line's end and lower the one towards its start; 3 means both were found. The last
  // number in INTER follows the circle's own course, so x = 8 is crossing 1 although it comes
  // second along the line.
  EXPECT_EQ(igettrimpdata_impl(&doc_, &view_, "(,1.00)", {5, 0}, upper, lower), 3);
  EXPECT_STREQ(lower, "INTER((,1.00),(,2.00),2)");  // the circle starts at (8,0)
  EXPECT_STREQ(upper, "INTER((,1.00),(,2.00),1)");
  // From x = 9 both crossings lie towards the start and none towards the end, which gives 1.
  EXPECT_EQ(igettrimpdata_impl(&doc_, &view_, "(,1.00)", {9, 0}, upper, lower), 1);
  EXPECT_STREQ(upper, "");
  // There is no item 700, and the query answers 0.
  EXPECT_EQ(igettrimpdata_impl(&doc_, &view_, "(,7.00)", {9, 0}, upper, lower), 0);
}

// A full circle has its whole round to lie on: a pick between two crossings
// finds both, and the code tells that the item is closed.
TEST_F(Trims, CrossingsAroundAPickOnAFullCircle) {
  addcircle(100, 0, 0, 5);
  // addcircle did not advance the typed numbering, so ITEM 2 gives the line its number outright.
  // It meets the circle at (-5,0) and (5,0), on either side of the pick at (0,5).
  ASSERT_EQ(run("FROM -10,0 TO 10,0 ITEM 2"), "      ");
  char upper[kRefBufferSize], lower[kRefBufferSize];
  ASSERT_EQ(igettrimpdata_impl(&doc_, &view_, "(,1.00)", {0, 5}, upper, lower), 5);
  EXPECT_STRNE(upper, "");
  EXPECT_STRNE(lower, "");
  EXPECT_STRNE(upper, lower);
}

TEST_F(Trims, CrossingsInOtherSectionsAndOnlyWhatTheViewShows) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  // Numbering starts afresh in section B, so the cutter is (B,1.00) there, and WORK : goes back to
  // the root section. The cutter at x = 3 lies ahead of the pick at 1 with nothing behind it,
  // hence code 2.
  ASSERT_EQ(run("SECTION B"), "      ");
  ASSERT_EQ(run("FROM 3,-2 TO 3,2"), "      ");
  ASSERT_EQ(run("WORK :"), "      ");
  char upper[kRefBufferSize], lower[kRefBufferSize];
  EXPECT_EQ(igettrimpdata_impl(&doc_, &view_, "(,1.00)", {1, 0}, upper, lower), 2);
  EXPECT_STREQ(upper, "INTER((,1.00),(B,1.00),1)");
  // A section the view's filter leaves out does not cut.
  appendselrange(&view_.viewfilter, SELK_ITEMS, 100, 100);
  // The range 100 to 100 does not let in the cutter, though it bears number 100 within B. With the
  // only crossing gone the code turns from 2 to 4.
  EXPECT_EQ(igettrimpdata_impl(&doc_, &view_, "(,1.00)", {1, 0}, upper, lower), 4);
  removeselblock(&view_.viewfilter, SELK_ITEMS);
}

}  // namespace

namespace {

// With LEFT or RIGHT the items before ITEMREF form a path, and the word picks the side of it, seen
// along its travel, on which the trimmed items are kept.
class SideTrims : public CmdTest {
 protected:
  // A counterclockwise square 0..10 as items 100..400.
  void square() {
    // Drawn counterclockwise, the square has its inside on the left. An ASSERT that fails here
    // leaves only this helper, not the calling test.
    ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
    ASSERT_EQ(run("TO 10,10"), "      ");
    ASSERT_EQ(run("TO 0,10"), "      ");
    ASSERT_EQ(run("TO 0,0"), "      ");
  }
};

TEST_F(SideTrims, TheSideOfAClosedPathIsKept) {
  square();
  ASSERT_EQ(run("FROM -5,5 TO 15,5 ITEMREF 12"), "      ");
  ASSERT_EQ(run("FROM 20,20 TO 30,20 ITEMREF 13"), "      ");
  // Item 1200 crosses the square and keeps its inner part 0..10. Item 1300 never meets the path
  // and stays whole, even though it lies on the side that is not kept.
  ASSERT_EQ(run("TRIM 1 2 3 4 ITEMREF 12 13 LEFT"), "      ");
  const zgeomline* g = geom(1200);
  ASSERT_NE(g, nullptr);
  EXPECT_NEAR(g->startx, 0, 1e-3);
  EXPECT_NEAR(g->endx, 10, 1e-3);
  const zgeomline* whole = geom(1300);
  ASSERT_NE(whole, nullptr);
  EXPECT_NEAR(whole->startx, 20, 1e-3);
  EXPECT_NEAR(whole->endx, 30, 1e-3);
}

TEST_F(SideTrims, AnOffsetPathMovesTheCut) {
  square();
  ASSERT_EQ(run("FROM -5,5 TO 15,5 ITEMREF 12"), "      ");
  // The refused offset must leave item 1200 uncut, because the next TRIM works on the same line.
  EXPECT_EQ(run("TRIM 1 2 3 4 ITEMREF 12 LEFT OFFSET 2000000"), "UILSIZ");
  ASSERT_NE(geom(1200), nullptr);
  EXPECT_NEAR(geom(1200)->startx, -5, 1e-3);
  ASSERT_EQ(run("TRIM 1 2 3 4 ITEMREF 12 LEFT OFFSET 2"), "      ");
  const zgeomline* g = geom(1200);
  ASSERT_NE(g, nullptr);
  // The counter-clockwise square offset by 2 to the right of its travel:
  // outwards.
  const float length = g->endx - g->startx;
  // The cuts fall at x = -2 and x = 12, which makes 14; an inward offset would leave 6.
  EXPECT_NEAR(length, 14, 1e-3) << g->startx << " " << g->endx;
}

TEST_F(SideTrims, TwoKeptPiecesBecomeASubSection) {
  square();
  ASSERT_EQ(run("FROM -5,5 TO 15,5 ITEMREF 12"), "      ");
  // The outside keeps -5..0 and 10..15. Two pieces cannot both be item 1200, so a section holding
  // them takes that number.
  ASSERT_EQ(run("TRIM 1 2 3 4 ITEMREF 12 RIGHT"), "      ");
  zitemtree* group = node(1200);
  ASSERT_NE(group, nullptr);
  ASSERT_NE(group->header, nullptr);
  EXPECT_EQ(std::string(group->header->name, 6), "TA1200");
}

TEST_F(SideTrims, PathsThatAreNotOneChain) {
  ASSERT_EQ(run("FROM 0,0 TO 0,10"), "      ");
  ASSERT_EQ(run("FROM 5,0 TO 5,10"), "      ");
  ASSERT_EQ(run("FROM -1,1 TO 9,1 ITEMREF 11"), "      ");
  ASSERT_EQ(run("FROM -1,2 TO 9,2 ITEMREF 12"), "      ");
  ASSERT_EQ(run("FROM -1,3 TO 9,3 ITEMREF 13"), "      ");
  // The two upright lines do not join. Three items against them are refused and item 1100 keeps
  // its ends, while the single item further down is accepted with the same two lines.
  EXPECT_EQ(run("TRIM 1 2 ITEMREF 11 12 13 LEFT"), "UINPTH");
  EXPECT_NEAR(geom(1100)->startx, -1, 1e-3);
  EXPECT_NEAR(geom(1100)->endx, 9, 1e-3);
  EXPECT_EQ(run("TRIM 1 2 ITEMREF 11 LEFT"), "      ");
  EXPECT_EQ(run("TRIM 1 ITEMREF 12 LEFT REVERSE"), "UIKCON");
}

// References that name only items no path is made of hold no path at all.
TEST_F(SideTrims, ToolQueriesOnReferencesWithoutAPathItem) {
  ASSERT_EQ(run("TEXT 'A' POSITION 20,20 SIZE 5"), "      ");  // 100
  ASSERT_EQ(run("FROM -1,5 TO 9,5"), "      ");               // 200
  EXPECT_EQ(iTwoSidedAgainstPath_impl(&doc_, &view_, "(,1.00)"), -1);
  int count = 0, state = 0;
  float offset = 0;
  zitem *kept = nullptr, *removed = nullptr, *path = nullptr, *trimmed = nullptr;
  EXPECT_EQ(itrimside_impl(&doc_, &view_, "(,2.00)", "(,1.00)", &offset, 0, 0, 1, 1, 1, &count, &kept, &removed,
                           &path, &trimmed, &state),
            3);
  EXPECT_EQ(kept, nullptr);
  idelitemlist_impl(&trimmed);
}

TEST_F(SideTrims, ToolQueries) {
  ASSERT_EQ(run("FROM 0,0 TO 0,10"), "      ");
  ASSERT_EQ(run("FROM 5,0 TO 5,10"), "      ");
  EXPECT_EQ(iTwoSidedAgainstPath_impl(&doc_, &view_, "(,1.00) (,2.00)"), 0);
  EXPECT_EQ(iTwoSidedAgainstPath_impl(&doc_, &view_, "(,1.00)"), 1);
  EXPECT_EQ(iTwoSidedAgainstPath_impl(&doc_, &view_, ""), -1);

  ASSERT_EQ(run("FROM -1,5 TO 9,5 ITEMREF 12"), "      ");
  const zitem* line = item(1200);
  zcoord_tag at{};
  // The crossing nearest to the pick is reported. From x = 1 that is x = 0, already passed, with
  // code 2; from x = 4 it is x = 5, still ahead, with code 1.
  EXPECT_EQ(itrimdirection_impl(&doc_, &view_, line, "(,1.00) (,2.00)", {1, 5}, &at), 2);
  EXPECT_NEAR(at.x, 0, 1e-3);
  EXPECT_EQ(itrimdirection_impl(&doc_, &view_, line, "(,1.00) (,2.00)", {4, 5}, &at), 1);
  EXPECT_NEAR(at.x, 5, 1e-3);
  EXPECT_EQ(itrimdirection_impl(&doc_, &view_, line, "(,12.00)", {4, 5}, &at), 0);

  int count = 0, state = 0;
  float offset = 0;
  zitem *kept = nullptr, *removed = nullptr, *path = nullptr, *trimmed = nullptr;
  // The path runs up x = 0, and side 1 keeps the piece on its left, -1..0, so the kept line ends
  // at 0.
  EXPECT_EQ(itrimside_impl(&doc_, &view_, "(,12.00)", "(,1.00)", &offset, 0, 0, 1, 1, 1, &count, &kept, &removed,
                           &path, &trimmed, &state),
            1);
  EXPECT_EQ(count, 1);
  ASSERT_NE(kept, nullptr);
  EXPECT_NEAR(asline(kept)->geom.endx, 0, 1e-3);
  EXPECT_EQ(state, 1);
  // The lists are the caller's to free, and this is done before the same pointers go into the next
  // call.
  idelitemlist_impl(&kept);
  idelitemlist_impl(&removed);
  idelitemlist_impl(&path);
  idelitemlist_impl(&trimmed);
  EXPECT_EQ(itrimside_impl(&doc_, &view_, "(,12.00) (,1.00)", "(,1.00) (,2.00)", &offset, 0, 0, 1, 1, 0, &count, &kept,
                           &removed, &path, &trimmed, &state),
            4);
  idelitemlist_impl(&trimmed);
  EXPECT_EQ(itrimside_impl(&doc_, &view_, "", "(,1.00)", &offset, 0, 0, 1, 1, 0, &count, &kept, &removed, &path,
                           &trimmed, &state),
            -1);
  EXPECT_EQ(itrimside_impl(&doc_, &view_, "(,12.00)", "(,1.00)", &offset, 0, 0, 1, 1, 7, &count, &kept, &removed,
                           &path, &trimmed, &state),
            7);
}

}  // namespace

namespace {

class OffsetSideTrims : public CmdTest {};

// With an offset the cut follows the offset path on the window's side, and
// the offset comes back negated when that is the path's negative side.
TEST_F(OffsetSideTrims, TheWindowPicksTheOffsetSide) {
  ASSERT_EQ(run("FROM 0,-10 TO 0,10"), "      ");
  ASSERT_EQ(run("FROM -10,0 TO 10,0 ITEMREF 12"), "      ");
  // corner is the left x of a window one unit wide, between y = 1 and y = 2; its sign tells on
  // which side of the path x = 0 the window lies.
  struct zcase {
    float corner;
    int side;
  };
  float signs[2] = {0, 0};
  int n = 0;
  // The third round repeats the first window with the other side: the offset path must stay at x =
  // 2, whichever piece is kept.
  for (const zcase c : {zcase{5, 1}, zcase{-5, 1}, zcase{5, -1}}) {
    int count = 0, state = 0;
    // Set anew in each round, because the call writes the signed offset back into it.
    float offset = 2;
    zitem *kept = nullptr, *removed = nullptr, *path = nullptr, *trimmed = nullptr;
    const int used = itrimside_impl(&doc_, &view_, "(,12.00)", "(,1.00)", &offset, c.corner, 1, c.corner + 1, 2,
                                    c.side, &count, &kept, &removed, &path, &trimmed, &state);
    EXPECT_TRUE(used == 0 || used == 1) << used;
    ASSERT_NE(kept, nullptr) << c.corner;
    ASSERT_NE(path, nullptr);
    const float cut = c.corner > 0 ? 2.0f : -2.0f;
    EXPECT_NEAR(asline(path)->geom.startx, cut, 1e-3) << c.corner;
    const zgeomline& g = asline(kept)->geom;
    // The side decides whether the piece before or after the cut is kept, so the cut may be at
    // either end: for a cut at 2, -10..2 or 2..10.
    EXPECT_TRUE(std::fabs(g.startx - cut) < 1e-3 || std::fabs(g.endx - cut) < 1e-3) << g.startx << " " << g.endx;
    EXPECT_NEAR(std::fabs(offset), 2, 1e-6);
    // Only the first two rounds count here. They differ in the window alone, so a change of sign
    // can only come from it.
    if (n < 2) signs[n] = offset;
    ++n;
    idelitemlist_impl(&kept);
    idelitemlist_impl(&removed);
    idelitemlist_impl(&path);
    idelitemlist_impl(&trimmed);
  }
  // The two sides of the path give offsets of opposite signs.
  EXPECT_LT(signs[0] * signs[1], 0);
}

}  // namespace
