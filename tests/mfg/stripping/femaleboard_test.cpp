// The female board: its outline, the check of a stored outline, carriers,
// edge additions and the die-edge side profiles.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/geom/itemends.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/selitems.h"
#include "core/ws/wssave.h"
#include "mfg/stripping/femaleboard.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

// Each test starts from a die of 250 by 50 in :L1, empty strip sections and the margin settings
// below. Tests then add strip rules, holes or an outline by hand, call the code under test and
// read the result back from the section tree. Both strip settings, FSTR.WTYP.SIDES and
// FSTR.WTYP.BACK, are left unset, so a test that wants the outline to follow the die sets them
// itself.
class FemaleBoard : public StripTest {
 protected:
  // The base fixture has to be set up first, since the sections and variables are put into its
  // document.
  void SetUp() override {
    StripTest::SetUp();
    box(make(":L1"), 0, 0, 250, 50);
    for (const char* s : {":FSTRIP:STRIPOUT:DIE", ":FSTRIP:STRIPIN", ":FSTRIP:CARRY", ":FSTRIP:CARRYOUT"}) make(s);
    real("FSTR.WOOD.SUGG", 3);
    // Only the default of X1 is given. FSTR.WOOD.X1 itself is left out so that the plain board
    // test can see the build store it.
    real("FSTR.WOOD.DEF.X1", 10);
    real("FSTR.WOOD.X2", 10);
    real("FSTR.WOOD.Y2", 20);
  }
  // Copies of the line items of the section and its sub-sections.
  zitem* lines(const char* path) {
    // The caller owns the returned list and frees it with idelitemlist_impl. The items are copies,
    // so freeing or measuring them leaves the document as it was. A section without lines gives a
    // null list.
    zitem* out = nullptr;
    collect(sec(path), &out);
    return out;
  }
  // Walks the tree depth first: a node with a header is a section and is entered, a leaf is taken
  // only when its item is a line. Items are appended to whatever the list already holds, so the
  // caller must start it at null.
  static void collect(zitemtree* s, zitem** out) {
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header != nullptr) {
        collect(n, out);
      } else if (n->kind == TREE_LEAF && n->item->type == ITEM_LINE) {
        zitem* c = icopyitem_impl(n->item);
        // The copy is detached before it is appended, so that a link copied from the original
        // cannot pull further items into the list.
        c->next = nullptr;
        appenditem(out, c);
      }
    });
  }
  // The extent is written to a local before the copies are freed, so the result refers to no freed
  // item.
  zsize_tag extentof(const char* path) {
    zitem* l = lines(path);
    zsize_tag e{};
    itemlistextent(l, &e);
    idelitemlist_impl(&l);
    return e;
  }
};

// The board is the die's box plus its margins: 0 - 10 = -10 on the left, 250 + 10 = 260 on the
// right, 50 + 20 = 70 at the top and nothing at the bottom. XD and YD are the resulting size, 270
// by 70.
TEST_F(FemaleBoard, PlainBoardIsTheRectangleAroundTheDie) {
  EXPECT_EQ(MakeLowerBoard(&doc, &view, 0, 1), 1);
  zitemtree* die = sec(":FSTRIP:STRIPOUT:DIE");
  EXPECT_EQ(names(die), (std::vector<std::string>{"FIXED", "GEOM"}));
  EXPECT_EQ(numbers(die), (std::vector<int>{100, 200}));
  // GEOM is created by the build even though the plain board puts nothing in it, so its entry
  // count is 0 and not that of a missing section.
  EXPECT_EQ(entries(sec(":FSTRIP:STRIPOUT:DIE:GEOM")), 0);
  zitem* outline = lines(":FSTRIP:STRIPOUT:DIE:FIXED");
  ASSERT_EQ(countlist(outline), 4);
  for (zitem* it = outline; it != nullptr; it = it->next) {
    EXPECT_EQ(asline(it)->typecode, 175);
    EXPECT_EQ(asline(it)->pointage, 0);
  }
  zsize_tag e{};
  itemlistextent(outline, &e);
  idelitemlist_impl(&outline);
  EXPECT_FLOAT_EQ(e.xmin, -10);
  EXPECT_FLOAT_EQ(e.xmax, 260);
  EXPECT_FLOAT_EQ(e.ymin, 0);
  EXPECT_FLOAT_EQ(e.ymax, 70);
  EXPECT_FLOAT_EQ(get("FSTR.WOOD.XD"), 270);
  EXPECT_FLOAT_EQ(get("FSTR.WOOD.YD"), 70);
  EXPECT_FLOAT_EQ(get("FSTR.WOOD.LEDGE"), 0);
  EXPECT_TRUE(has("FSTR.WOOD.X1"));
  EXPECT_FLOAT_EQ(get("FSTR.WOOD.X1"), 10);

  // The stored outline is up to date until a setting moves it.
  const std::string built = state();
  EXPECT_EQ(MakeLowerBoardCheck(&doc, &view), 1);
  // A margin change of 0.03 is enough to make the check answer 2 instead of 1. The state is taken
  // after the change, so the comparison below shows that the check only reports a stale outline
  // and does not rebuild it.
  real("FSTR.WOOD.X2", 10.03f);
  const std::string changed = state();
  EXPECT_EQ(MakeLowerBoardCheck(&doc, &view), 2);
  EXPECT_EQ(state(), changed);
  (void)built;
}

// The blocks share one document and build on each other, so their order matters. The state is
// compared around the build in the first four, which shows that a refused build leaves no
// half-made sections or variables behind.
TEST_F(FemaleBoard, FailuresChangeNothing) {
  struct row {
    const char* name;
    int expected;
  };
  // Each row takes away one more thing the build needs.
  {
    SCOPED_TRACE("size type above 3");
    real("FSTR.WOOD.SUGG", 4);
    const std::string before = state();
    EXPECT_EQ(MakeLowerBoard(&doc, &view, 0, 1), -4);
    EXPECT_EQ(state(), before);
    // Put back to a permitted value, or the later blocks would stop at this -4 and never reach
    // their own failure.
    real("FSTR.WOOD.SUGG", 3);
  }
  {
    SCOPED_TRACE("no board edge");
    zitemtree* stripout = sec(":FSTRIP:STRIPOUT");
    freetreenode(stripout);
    const std::string before = state();
    EXPECT_EQ(MakeLowerBoard(&doc, &view, 0, 1), -3);
    EXPECT_EQ(state(), before);
    // The check fails with the same code as the build when the board edge section is missing, so
    // callers must expect negative results from it besides 1 and 2.
    EXPECT_EQ(MakeLowerBoardCheck(&doc, &view), -3);
  }
  {
    SCOPED_TRACE("no margin");
    // The section removed by the block before is needed again, otherwise the result would still be
    // -3. The build then gets as far as the margins, and the missing Y2 gives -4, the same code as
    // a size type above 3.
    make(":FSTRIP:STRIPOUT:DIE");
    deletevarbyname(&doc, "FSTR.WOOD.Y2");
    clearmsg();
    const std::string before = state();
    EXPECT_EQ(MakeLowerBoard(&doc, &view, 0, 1), -4);
    EXPECT_EQ(state(), before);
  }
  {
    SCOPED_TRACE("no die rules");
    // Y2 is still missing here, yet the result is -1 and not -4: missing die rules are reported
    // ahead of a missing margin.
    freetreenode(sec(":L1"));
    const std::string before = state();
    EXPECT_EQ(MakeLowerBoard(&doc, &view, 0, 1), -1);
    EXPECT_EQ(state(), before);
  }
  {
    SCOPED_TRACE("holes without a hole section");
    box(sec(":L1"), 0, 0, 250, 50);
    // The margin removed two blocks earlier is restored so that the only thing lacking is the hole
    // section.
    real("FSTR.WOOD.Y2", 20);
    freetreenode(sec(":FSTRIP"));
    // Only the board edge is made again after :FSTRIP is freed, and :FSTRIP:STRIPIN stays absent.
    // The third argument asks for the holes, and the answer is -12.
    make(":FSTRIP:STRIPOUT:DIE");
    EXPECT_EQ(MakeLowerBoard(&doc, &view, 1, 1), -12);
  }
}

// First the build's refusals are stepped through by adding strip rules one at a time, then
// getdieedgeprofiles is called directly to see which rules count as profiles of a side.
TEST_F(FemaleBoard, SidesNeedTwoProfilesEach) {
  real("FSTR.WTYP.SIDES", 1);
  zitemtree* strip = make(":STRIP");
  const std::string before0 = state();
  // The :STRIP section exists but is empty, which gives -2. The next failures need rules in it.
  EXPECT_EQ(MakeLowerBoard(&doc, &view, 0, 1), -2);
  // Holes alone on a board that follows the die still need its strip rules.
  EXPECT_EQ(MakeLowerBoard(&doc, &view, 1, 0), -2);
  EXPECT_EQ(state(), before0);
  additemnode(&doc, line(100, 250, 10, 270, 10, 93), strip, nullptr);
  additemnode(&doc, line(200, 250, 40, 270, 40, 93), strip, nullptr);
  // Two rules now leave the die on the right at y 10 and 40 and none on the left, which gives -5.
  // Adding a single rule on the left changes the answer to -6, as one entry is still too few for a
  // side.
  EXPECT_EQ(MakeLowerBoard(&doc, &view, 0, 1), -5);
  additemnode(&doc, line(300, -20, 20, 0, 20, 93), strip, nullptr);
  const std::string before = state();
  EXPECT_EQ(MakeLowerBoard(&doc, &view, 0, 1), -6);
  EXPECT_EQ(state(), before);

  // The die is handed over as a plain item list, so the profile code can be tried without a
  // document section. The four lines run round the box of 250 by 50.
  zitem* die = nullptr;
  appenditem(&die, line(0, 0, 0, 250, 0));
  appenditem(&die, line(0, 250, 0, 250, 50));
  appenditem(&die, line(0, 250, 50, 0, 50));
  appenditem(&die, line(0, 0, 50, 0, 0));
  zitem* rules = nullptr;
  // The right side entries are given in the order 10, 40, 25, so the sorted result checked below
  // cannot come from the input order.
  appenditem(&rules, line(0, 250, 10, 270, 10, 93));
  appenditem(&rules, line(0, 250, 40, 290, 40, 93));
  appenditem(&rules, line(0, 250, 25, 275, 25, 93));
  appenditem(&rules, line(0, -20, 20, 0, 20, 93));
  zedgeprofile left[100], right[100];
  int nl = 0, nr = 0;
  // The counts and arrays are both filled by the call. 290 - 17 is 273, so the rule ending at 270
  // falls out and the one ending at 275 stays.
  getdieedgeprofiles(die, rules, &nl, left, &nr, right);
  EXPECT_EQ(nl, 1);
  // Outer ends 270, 290, 275: c = 40, limit 5 + 12 = 17 from 290 keeps 275
  // and 290 only, sorted by y.
  ASSERT_EQ(nr, 2);
  EXPECT_FLOAT_EQ(right[0].y, 25);
  EXPECT_FLOAT_EQ(right[1].y, 40);
  // An entry's point is where its rule meets the die, x 250, and not the outer end that decided
  // whether it was kept.
  EXPECT_FLOAT_EQ(right[0].x, 250);
  // Filled entries own a chain of items. They are released here because the same arrays are filled
  // again further down, which would lose the first chains.
  freeedgeprofiles(left, nl);
  freeedgeprofiles(right, nr);
  // A line rising further out from the lowest entry's height up to a
  // crossing line takes the entry to its foot.
  idelitemlist_impl(&rules);
  appenditem(&rules, line(0, 250, 25, 290, 25, 93));
  appenditem(&rules, line(0, 250, 40, 290, 40, 93));
  appenditem(&rules, line(0, -20, 20, 0, 20, 93));
  // This line starts at y 25, the height of the lowest entry, but 5 further out than its end at
  // 290, and rises to y 60 where the next rule from 280 to 300 crosses it. The lowest entry
  // therefore moves to (295, 25), while the entry at y 40 keeps its point on the die at x 250.
  appenditem(&rules, line(0, 295, 25, 295, 60, 93));
  appenditem(&rules, line(0, 280, 60, 300, 60, 93));
  getdieedgeprofiles(die, rules, &nl, left, &nr, right);
  ASSERT_EQ(nr, 2);
  EXPECT_FLOAT_EQ(right[0].x, 295);
  EXPECT_FLOAT_EQ(right[0].y, 25);
  EXPECT_FLOAT_EQ(right[1].x, 250);
  freeedgeprofiles(left, nl);
  freeedgeprofiles(right, nr);
  idelitemlist_impl(&die);
  idelitemlist_impl(&rules);
  (void)before0;
}

// getdieedgeends reduces the profiles of each side to a count and two points. The entry arrays are
// optional: with null for them only the counts and points come back, and there are no chains for
// the caller to free.
TEST_F(FemaleBoard, EdgeEndsAreTheFirstAndLastEntryOfEachSide) {
  zitem* die = nullptr;
  appenditem(&die, line(0, 0, 0, 250, 0));
  appenditem(&die, line(0, 250, 0, 250, 50));
  appenditem(&die, line(0, 250, 50, 0, 50));
  appenditem(&die, line(0, 0, 50, 0, 0));
  zitem* rules = nullptr;
  // All three rules end at 290, so none is dropped for being short. Their order 40, 25, 33 makes
  // sure that first and last mean lowest and highest y, not first and last given.
  appenditem(&rules, line(0, 250, 40, 290, 40, 93));
  appenditem(&rules, line(0, 250, 25, 290, 25, 93));
  appenditem(&rules, line(0, 250, 33, 290, 33, 93));
  const zcoord_tag untouched{-7, -7};
  // The counts start at -1 so that a side without entries must have its 0 written. Its points, in
  // contrast, are left alone, so a caller has to look at the count before using them.
  int nl = -1, nr = -1;
  zcoord_tag lfirst = untouched, llast = untouched, rfirst{}, rlast{};
  getdieedgeends(die, rules, nullptr, &nl, &lfirst, &llast, nullptr, &nr, &rfirst, &rlast);
  EXPECT_EQ(nl, 0);
  EXPECT_EQ(lfirst.x, untouched.x) << "a side without entries keeps its points";
  EXPECT_EQ(llast.y, untouched.y);
  ASSERT_EQ(nr, 3);
  EXPECT_FLOAT_EQ(rfirst.x, 250);
  EXPECT_FLOAT_EQ(rfirst.y, 25);
  EXPECT_FLOAT_EQ(rlast.y, 40);
  // With entries asked for, they are the profiles themselves.
  appenditem(&rules, line(0, -20, 20, 0, 20, 93));
  zedgeprofile left[100], right[100];
  getdieedgeends(die, rules, left, &nl, &lfirst, &llast, right, &nr, &rfirst, &rlast);
  ASSERT_EQ(nl, 1);
  // With a single entry the first and last points are the same, here (0, 20).
  EXPECT_FLOAT_EQ(lfirst.x, 0);
  EXPECT_FLOAT_EQ(lfirst.y, 20);
  EXPECT_FLOAT_EQ(llast.y, 20);
  EXPECT_NE(left[0].chain, nullptr);
  EXPECT_EQ(nr, 3);
  freeedgeprofiles(left, nl);
  freeedgeprofiles(right, nr);
  // Nothing to profile: no entries.
  getdieedgeends(nullptr, rules, nullptr, &nl, &lfirst, &llast, nullptr, &nr, &rfirst, &rlast);
  EXPECT_EQ(nl + nr, 0);
  idelitemlist_impl(&die);
  idelitemlist_impl(&rules);
  EXPECT_TRUE(msgok());
}

// Profiles sit at y 5 and 45 on both sides, so a side that is followed leaves the margin line at 5
// and returns to it at 45 unless the top is followed too.
TEST_F(FemaleBoard, OutlineFollowsTheDieAlongItsSidesAndTop) {
  zitemtree* strip = make(":STRIP");
  additemnode(&doc, line(100, 250, 5, 270, 5, 93), strip, nullptr);
  additemnode(&doc, line(200, 250, 45, 270, 45, 93), strip, nullptr);
  additemnode(&doc, line(300, -20, 5, 0, 5, 93), strip, nullptr);
  additemnode(&doc, line(400, -20, 45, 0, 45, 93), strip, nullptr);
  struct row {
    float sides, back;
    int items;
    float length;
  };
  // The plain board measures 2 x (270 + 70) = 680. Following the sides adds two steps of 10 on
  // each side, which makes 720, and splits each side into 5 pieces, with top and bottom 12. With
  // the top followed the height falls from 70 to the die's 50, and 2 x (270 + 50) is 640.
  const row rows[] = {{1, 0, 12, 720}, {0, 1, 8, 640}, {1, 1, 10, 640}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.sides << r.back);
    real("FSTR.WTYP.SIDES", r.sides);
    real("FSTR.WTYP.BACK", r.back);
    zlowerboardparams p{};
    zitem* outline = nullptr;
    // The outline is built into a list of the caller's, so all three settings can be tried in a
    // row without storing a board in between.
    ASSERT_EQ(buildloweroutline(&doc, &p, &outline, nullptr, false), 1);
    EXPECT_EQ(countlist(outline), r.items);
    EXPECT_NEAR(listlength(outline), r.length, 0.01);
    zcoord_tag s{}, e{};
    // The end of the last item must meet the start of the first, so the outline is closed and its
    // pieces are in order.
    chainends(outline, &s, &e);
    EXPECT_NEAR(s.x, e.x, 1e-3);
    EXPECT_NEAR(s.y, e.y, 1e-3);
    idelitemlist_impl(&outline);
  }
  // A followed die rule moved by 0.03 makes the stored outline stale.
  real("FSTR.WTYP.BACK", 0);
  // FSTR.WTYP.SIDES is still 1 from the last row, so this board follows the die at its sides only.
  // The first check has to give 1, or the 2 after the die has moved would prove nothing.
  ASSERT_EQ(MakeLowerBoard(&doc, &view, 0, 1), 1);
  EXPECT_EQ(MakeLowerBoardCheck(&doc, &view), 1);
  freetreenode(sec(":L1"));
  box(sec(":L1"), 0, 0, 250.03f, 50);
  EXPECT_EQ(MakeLowerBoardCheck(&doc, &view), 2);
}

// With both strip kinds the tabs at the top ends of the sides reach from
// the board's sides 15 past the sides' last profile points.
TEST_F(FemaleBoard, TabsReachPastTheTopsOfTheSides) {
  zitemtree* strip = make(":STRIP");
  additemnode(&doc, line(100, 250, 5, 270, 5, 93), strip, nullptr);
  additemnode(&doc, line(200, 250, 45, 270, 45, 93), strip, nullptr);
  additemnode(&doc, line(300, -20, 5, 0, 5, 93), strip, nullptr);
  additemnode(&doc, line(400, -20, 45, 0, 45, 93), strip, nullptr);
  real("FSTR.WTYP.SIDES", 1);
  real("FSTR.WTYP.BACK", 1);
  real("FSTR.MKTAB", 1);
  real("FSTR.TABW", 4);
  ASSERT_EQ(MakeLowerBoard(&doc, &view, 0, 1), 1);
  // The tabs are the sections directly under MOD. Their stored extents are read instead of their
  // items, so this also relies on the build keeping those extents current.
  std::vector<zsize_tag> tabs;
  foreachsectionentry(sec(":FSTRIP:STRIPOUT:DIE:MOD"), [&](zitemtree* n) {
    if (n->header != nullptr) tabs.push_back(n->extent);
  });
  ASSERT_EQ(tabs.size(), 2u);
  // Sorted from left to right because the order in which the two tabs are stored is no part of
  // what is tested.
  std::sort(tabs.begin(), tabs.end(), [](const zsize_tag& a, const zsize_tag& b) { return a.xmin < b.xmin; });
  // The left tab runs from the board's side at -10 to 0 + 15 = 15, the right one from 250 - 15 =
  // 235 to 260. In height they lie around the last profile points at y 45, half of the tab width 4
  // to each side: 43 to 47.
  EXPECT_NEAR(tabs[0].xmin, -10, 1e-3);
  EXPECT_NEAR(tabs[0].xmax, 15, 1e-3);
  EXPECT_NEAR(tabs[1].xmin, 235, 1e-3);
  EXPECT_NEAR(tabs[1].xmax, 260, 1e-3);
  for (const zsize_tag& t : tabs) {
    EXPECT_NEAR(t.ymin, 43, 1e-3);
    EXPECT_NEAR(t.ymax, 47, 1e-3);
  }
}

// The trim tolerance where the top path meets a stub: wide enough for the
// offset corner only where the corner is sharp.
TEST_F(FemaleBoard, CornerAllowanceGrowsWithTheSharpnessOfTheCorner) {
  struct row {
    float ax, ay, bx, by;
    float allowance;
  };
  // Directions 0 and 45 degrees: 1 / tan + 2 / sin = 3.828; square and
  // flat corners need none; a sum past a half turn counts from there.
  const row rows[] = {{1, 0, 1, 1, 3.8334f}, {1, 0, 0, 1, 0}, {1, 0, 1, 0, 0}, {-1, -1, 1, -1, 0},
                      {-1, 1, -1, 1, 0}, {-0.8011f, 0.5985f, 0.5403f, 0.8415f, 8.3769f}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.ax << "," << r.ay << " " << r.bx << "," << r.by);
    zitem* a = line(1, 0, 0, r.ax, r.ay, 0);
    zitem* b = line(2, 0, 0, r.bx, r.by, 0);
    // The last two arguments are the 1 and the 2 of the formula. Both lines start at the origin,
    // so only their directions differ from row to row.
    EXPECT_NEAR(cornerallowance(a, b, 1, 2), r.allowance, 5e-3);
    idelitemlist_impl(&a);
    idelitemlist_impl(&b);
  }
}

// Calls makecarriers directly with its own parameters, so these tests need no board build. Holes
// are boxes under :FSTRIP:STRIPIN, and the rules that cross them are put into :STRIP.
class Carriers : public FemaleBoard {
 protected:
  // Returns a fresh set each time, so a test can change single fields without affecting another
  // call. Fields not named here are zero, which means no rounding, no flap and no blend.
  zlowerboardparams params() {
    zlowerboardparams p{};
    p.carrypointage = 2;
    p.carryextension = 10;
    p.carryminimum = 60;
    return p;
  }
  // Adds up the rule of the whole carrier, the part inside the hole as well as the end pieces, so
  // it equals the tip to tip length only while the ends are straight.
  float carrierlength(const char* path) {
    zitem* l = lines(path);
    const float len = listlength(l);
    idelitemlist_impl(&l);
    return len;
  }
};

// The strip rule from -3 to 33 crosses both sides of the hole and still gives a single carrier.
// Its length starts as the gap of 30 plus 10 at each end, 50, and is raised to the minimum of 60.
TEST_F(Carriers, OneHoleCrossedTwiceGetsOne) {
  zitemtree* h1 = make(":FSTRIP:STRIPIN:H1");
  box(h1, 0, 0, 30, 20, 176);
  additemnode(&doc, line(100, -3, 10, 33, 10, 94), make(":STRIP"), nullptr);
  zlowerboardparams p = params();
  ASSERT_EQ(makecarriers(&doc, nullptr, sec(":FSTRIP:STRIPIN"), false, &p), 1);
  EXPECT_EQ(names(sec(":FSTRIP:CARRY")), (std::vector<std::string>{"C1"}));
  EXPECT_EQ(sec(":FSTRIP:CARRY:C1")->header->classcode, 1000);
  EXPECT_NEAR(carrierlength(":FSTRIP:CARRY:C1"), 60, 1e-3);
  // Inside the hole the carrier rule, outside it end pieces without pointage.
  zitem* l = lines(":FSTRIP:CARRY:C1");
  int inside = 0;
  for (zitem* it = l; it != nullptr; it = it->next) {
    if (asline(it)->typecode == 179) {
      ++inside;
      EXPECT_EQ(asline(it)->pointage, 2);
    } else {
      EXPECT_EQ(asline(it)->typecode, 210);
      EXPECT_EQ(asline(it)->pointage, 0);
    }
  }
  // The part inside the hole must be one unbroken line. The loop alone would also accept a carrier
  // cut into several pieces of rule.
  EXPECT_EQ(inside, 1);
  idelitemlist_impl(&l);

  // Rounding to 25 comes after the minimum: 60 goes up to 75, whereas 50 is already a multiple of
  // 25. The second run uses the name C1 again, so the earlier carrier is replaced and not added
  // to.
  p.carryround = 25;
  p.carrylengthtype = 1;
  ASSERT_EQ(makecarriers(&doc, nullptr, sec(":FSTRIP:STRIPIN"), false, &p), 1);
  EXPECT_EQ(names(sec(":FSTRIP:CARRY")), (std::vector<std::string>{"C1"}));
  EXPECT_NEAR(carrierlength(":FSTRIP:CARRY:C1"), 75, 1e-3);
}

// The rule from -3 to 73 enters and leaves both holes. It belongs to neither alone, so nothing is
// made and the result is the count 0, not an error.
TEST_F(Carriers, LineAcrossTwoHolesGetsNone) {
  box(make(":FSTRIP:STRIPIN:H1"), 0, 0, 30, 20, 176);
  box(make(":FSTRIP:STRIPIN:H2"), 40, 0, 70, 20, 176);
  additemnode(&doc, line(100, -3, 10, 73, 10, 94), make(":STRIP"), nullptr);
  zlowerboardparams p = params();
  EXPECT_EQ(makecarriers(&doc, nullptr, sec(":FSTRIP:STRIPIN"), false, &p), 0);
  EXPECT_EQ(entries(sec(":FSTRIP:CARRY")), 0);
}

// An outline rebuilt without its holes renews the carriers across the
// outline and leaves those of the holes as they are.
TEST_F(Carriers, TheOutlineAloneRenewsItsOwnCarriers) {
  box(make(":FSTRIP:STRIPIN:H1"), 0, 0, 30, 20, 176);
  box(make(":FSTRIP:STRIPOUT:DIE:FIXED"), 100, 0, 130, 20, 175);
  additemnode(&doc, line(100, -3, 10, 33, 10, 94), make(":STRIP"), nullptr);
  additemnode(&doc, line(101, 97, 10, 133, 10, 94), sec(":STRIP"), nullptr);
  zlowerboardparams p = params();
  // The rule at x 97 to 133 is already there, but with the outline not asked for only the hole's
  // carrier is made.
  ASSERT_EQ(makecarriers(&doc, nullptr, sec(":FSTRIP:STRIPIN"), false, &p), 1);
  ASSERT_EQ(entries(sec(":FSTRIP:CARRY")), 1);
  EXPECT_EQ(makecarriers(&doc, nullptr, nullptr, true, &p), 1);
  EXPECT_EQ(names(sec(":FSTRIP:CARRYOUT")), (std::vector<std::string>{"C1"}));
  EXPECT_EQ(entries(sec(":FSTRIP:CARRY")), 1);
  // Made again, the outline's carrier replaces the one before.
  EXPECT_EQ(makecarriers(&doc, nullptr, nullptr, true, &p), 1);
  EXPECT_EQ(entries(sec(":FSTRIP:CARRYOUT")), 1);
}

// The list is a single text variable with names separated by semicolons. Names are compared
// without regard to case, the spelling added first stays, and an empty name adds nothing.
TEST_F(Carriers, WorksheetListKeepsOneEntryPerName) {
  addcarrierws(&doc, "END1.QRD");
  addcarrierws(&doc, "end1.qrd");
  addcarrierws(&doc, "END2.QRD");
  addcarrierws(&doc, "");
  char list[4096];
  gettextvarbyname(&doc, "FSTR.CARRY.WSLST$", list, 4095);
  EXPECT_STREQ(list, "END1.QRD;END2.QRD");
  // A list that would reach 4095 characters takes no more.
  const std::string full(4090, 'A');
  text("FSTR.CARRY.WSLST$", full);
  addcarrierws(&doc, "B.QRD");
  gettextvarbyname(&doc, "FSTR.CARRY.WSLST$", list, 4095);
  EXPECT_EQ(std::string(list), full);
}

// In mode 1 the rule code of the added shape and its place decide the outcome. Rule 180 across the
// edge enlarges the board, rule 176 across the edge cuts into it, and a shape that never meets the
// edge becomes a group under MOD.
TEST_F(FemaleBoard, EdgeAdditionsGrowCutOrGroup) {
  zitemtree* fixed = make(":FSTRIP:STRIPOUT:DIE:FIXED");
  box(fixed, 0, 0, 100, 100, 175);
  auto square = [](float x0, float y0, float x1, float y1, int16_t rule) {
    zitem* l = nullptr;
    appenditem(&l, line(0, x0, y0, x1, y0, rule));
    appenditem(&l, line(0, x1, y0, x1, y1, rule));
    appenditem(&l, line(0, x1, y1, x0, y1, rule));
    appenditem(&l, line(0, x0, y1, x0, y0, rule));
    return l;
  };
  // The square overlaps the right edge by 10 and sticks out by 10. The outline gains the two sides
  // of the part outside, so its length goes from 400 to 420.
  zitem* grow = square(90, 40, 110, 60, 180);
  addtoboardedge(&doc, 1, &grow);
  // addtoboardedge takes the list over and sets the caller's pointer to null, so the caller must
  // not free it.
  EXPECT_EQ(grow, nullptr);
  zsize_tag e = extentof(":FSTRIP:STRIPOUT:DIE:FIXED");
  EXPECT_NEAR(e.xmax, 110, 0.01);
  zitem* grown = lines(":FSTRIP:STRIPOUT:DIE:FIXED");
  EXPECT_NEAR(listlength(grown), 420, 0.01);
  idelitemlist_impl(&grown);

  // The half outside the board at x -10 to 0 has no effect, so xmin stays 0. The half inside
  // leaves a notch 10 deep, which adds two sides of 10 to the 420 of the grown outline: 440.
  zitem* cut = square(-10, 40, 10, 60, 176);
  addtoboardedge(&doc, 1, &cut);
  e = extentof(":FSTRIP:STRIPOUT:DIE:FIXED");
  EXPECT_NEAR(e.xmin, 0, 0.01);
  zitem* outline = lines(":FSTRIP:STRIPOUT:DIE:FIXED");
  EXPECT_NEAR(listlength(outline), 440, 0.01);
  idelitemlist_impl(&outline);

  zitem* inside = square(40, 40, 60, 60, 180);
  addtoboardedge(&doc, 1, &inside);
  EXPECT_EQ(names(sec(":FSTRIP:STRIPOUT:DIE:MOD")), (std::vector<std::string>{"G1"}));
  EXPECT_EQ(sec(":FSTRIP:STRIPOUT:DIE:MOD:G1")->header->classcode, 1000);

  // Marks: a notch too narrow adds nothing, no kind adds nothing but is fine.
  zboardmark mark{};
  mark.kind = 2;
  mark.width = 0.01f;
  mark.height = 5;
  // 0 means the mark could not be made, 1 that there was nothing wrong. The group names checked at
  // the end show that neither call added a group.
  EXPECT_EQ(addboardmark(&doc, 1, 0, 0, &mark), 0);
  mark.kind = 0;
  EXPECT_EQ(addboardmark(&doc, 1, 0, 0, &mark), 1);
  EXPECT_EQ(names(sec(":FSTRIP:STRIPOUT:DIE:MOD")), (std::vector<std::string>{"G1"}));
}

// A loose outline rule is joined to the board when it is near enough. The two gaps lie on either
// side of a limit of about 8.
TEST_F(FemaleBoard, GroupModeJoinsNearOutlineRules) {
  zitemtree* fixed = make(":FSTRIP:STRIPOUT:DIE:FIXED");
  box(fixed, 0, 0, 100, 100, 175);
  for (float gap : {7.9f, 8.1f}) {
    SCOPED_TRACE(gap);
    zitem* l = nullptr;
    appenditem(&l, line(0, 100 + gap, 20, 100 + gap, 80, 175));
    addtoboardedge(&doc, 2, &l);
  }
  std::vector<std::string> groups = names(sec(":FSTRIP:STRIPOUT:DIE:MOD"));
  ASSERT_EQ(groups.size(), 2u);
  auto rules = [&](const char* path) {
    std::vector<int> out;
    foreachsectionentry(sec(path), [&](zitemtree* n) {
      if (n->kind == TREE_LEAF) out.push_back(asline(n->item)->typecode);
    });
    return out;
  };
  // At 7.9 the rule becomes 180 and gets two more lines of the same code, which make it a group of
  // three. At 8.1 it stays a single line with its own code 175.
  EXPECT_EQ(rules(":FSTRIP:STRIPOUT:DIE:MOD:G1"), (std::vector<int>{180, 180, 180}));
  EXPECT_EQ(rules(":FSTRIP:STRIPOUT:DIE:MOD:G2"), (std::vector<int>{175}));
}

// A worksheet placed in group mode keeps its own groups: a group of class
// 1000 stays the modification inside a plain holder, a one-member group
// gives way to its member, an empty group goes, and an end marker that
// closes nothing loses nothing after it.
TEST_F(FemaleBoard, GroupModeKeepsTheFilesGroups) {
  box(make(":FSTRIP:STRIPOUT:DIE:FIXED"), 0, 0, 100, 100, 175);
  // The group's class travels in the typecode of the start marker. In a flat item list, groups are
  // told only by these start and end markers.
  auto start = [](int16_t code) {
    zitem* s = newsectionitem();
    ashdr(s)->typecode = code;
    return s;
  };
  auto end = [] {
    zitem* e = nullptr;
    allocitem(&e, ITEM_SECEND);
    return e;
  };
  zitem* l = nullptr;
  // In order: a group of class 1000 with two lines, a plain group with one line, an empty group,
  // an end marker without a start, and a loose line that must survive it.
  for (zitem* it : {start(1000), line(0, 40, 40, 60, 40, 180), line(0, 60, 40, 60, 60, 180), end(), start(0),
                    line(0, 10, 10, 20, 10, 183), end(), start(0), end(), end(), line(0, 10, 20, 20, 20, 183)})
    appenditem(&l, it);
  addtoboardedge(&doc, 2, &l);
  EXPECT_EQ(l, nullptr);
  ASSERT_EQ(names(sec(":FSTRIP:STRIPOUT:DIE:MOD")), (std::vector<std::string>{"G1"}));
  zitemtree* holder = sec(":FSTRIP:STRIPOUT:DIE:MOD:G1");
  EXPECT_EQ(holder->header->classcode, 0);
  std::vector<std::string> groups;
  std::vector<int> leaves;
  foreachsectionentry(holder, [&](zitemtree* n) {
    if (n->header != nullptr) groups.push_back(name(n));
    else if (n->kind == TREE_LEAF) leaves.push_back(n->firstnum);
  });
  EXPECT_EQ(groups, (std::vector<std::string>{"G100"}));
  // The two leaves are the line of the one-member group, now directly in the holder, and the loose
  // line after the surplus end marker.
  EXPECT_EQ(leaves.size(), 2u);
  zitemtree* inner = sec(":FSTRIP:STRIPOUT:DIE:MOD:G1:G100");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->header->classcode, 1000);
  zitem* kept = lines(":FSTRIP:STRIPOUT:DIE:MOD:G1:G100");
  // Both lines of the group are 20 long, so 40 shows that neither was lost or moved to the holder.
  EXPECT_NEAR(listlength(kept), 40, 0.01);
  idelitemlist_impl(&kept);
}

// The same from a worksheet file: its section of class 1000 arrives as a
// group and stays one under the new modification group.
TEST_F(FemaleBoard, GroupModeWorksheetKeepsItsSections) {
  box(make(":FSTRIP:STRIPOUT:DIE:FIXED"), 0, 0, 100, 100, 175);
  // The process number in the name keeps test runs that go on at the same time from using the same
  // directory.
  const std::string dir = ::testing::TempDir() + "groupws_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/SEP.QRD";
  zdoc_tag ws{};
  initdoc(&ws);
  ws.loaded = 1;
  ws.rootsection = newnamedtreenode("");
  initenviron(&ws, ws.rootsection, &ws.workenv);
  zitemtree* group = addsection(ws.rootsection, "T", 100);
  group->header->classcode = 1000;
  additemnode(&ws, line(100, 0, 0, 10, 0, 180), group, nullptr);
  additemnode(&ws, line(200, 10, 0, 10, 5, 180), group, nullptr);
  additemnode(&ws, line(300, 10, 5, 0, 5, 180), group, nullptr);
  additemnode(&ws, line(400, 0, 5, 0, 0, 180), group, nullptr);
  // A loose line beside the section, so that the file holds more than its one group.
  additemnode(&ws, line(200, 0, -5, 3, -5, 183), ws.rootsection, nullptr);
  ASSERT_EQ(savedesignfile(&ws, file.c_str(), 0), 1);
  freedoc(&ws);
  // The worksheet document has just been freed, so the fixture's document is made the current one
  // again before anything is placed in it.
  setcurdoc(&doc);
  clearmsg();
  // A shift by (40, 40) with no turn or scaling. The file's box of 10 by 5 therefore lands at x 40
  // to 50 and y 40 to 45.
  const ztransform_tag at{40, 40, 1, 0, 0, 1};
  ASSERT_EQ(addfiletoboardedge(&doc, 2, file.c_str(), &at), 1);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(names(sec(":FSTRIP:STRIPOUT:DIE:MOD")), (std::vector<std::string>{"G1"}));
  zitemtree* holder = sec(":FSTRIP:STRIPOUT:DIE:MOD:G1");
  EXPECT_EQ(holder->header->classcode, 0);
  // The file's own groups, at whatever depth its top section puts them.
  std::vector<zitemtree*> groups;
  // The sections are walked with a stack of their own, down to any depth. The holder itself is not
  // tested for its class here, only what lies under it.
  std::vector<zitemtree*> stack{holder};
  while (!stack.empty()) {
    zitemtree* s = stack.back();
    stack.pop_back();
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header == nullptr) return;
      if (n->header->classcode == 1000) groups.push_back(n);
      stack.push_back(n);
    });
  }
  ASSERT_EQ(groups.size(), 1u);
  zitem* square = nullptr;
  collect(groups[0], &square);
  EXPECT_EQ(countlist(square), 4);
  zsize_tag e{};
  itemlistextent(square, &e);
  EXPECT_NEAR(e.xmin, 40, 1e-3);
  EXPECT_NEAR(e.ymax, 45, 1e-3);
  idelitemlist_impl(&square);
}

}  // namespace

namespace {

// Adds a selection of carriers to the carrier tests. Properties are read and set through item
// references, with 100 standing for an item of C1 and 110 for one of C2.
class CarrierProperties : public Carriers {
 protected:
  void TearDown() override {
    // The selection refers to items of the document, so it is released before the base class takes
    // the document down.
    idelselitemlst_impl(&selection);
    Carriers::TearDown();
  }
  // Makes two carriers that differ in their ends, flap 5 without a blend and flap 8 with a blend
  // of 2, but agree in pointage. It returns nothing because the ASSERT macros need a void
  // function.
  void makeboth() {
    box(make(":FSTRIP:STRIPIN:H1"), 0, 0, 30, 20, 176);
    box(make(":FSTRIP:STRIPIN:H2"), 50, 0, 80, 20, 176);
    zitemtree* strip = make(":STRIP");
    additemnode(&doc, line(100, -3, 10, 33, 10, 94), strip, nullptr);
    zlowerboardparams p = params();
    p.carryflap = 5;
    ASSERT_EQ(makecarriers(&doc, sec(":FSTRIP:STRIPIN:H1"), nullptr, false, &p), 1);
    // The second rule is added only after the first carrier is made, and each call names a single
    // hole section, so each carrier gets its own parameters.
    additemnode(&doc, line(200, 47, 10, 83, 10, 94), strip, nullptr);
    p.carryflap = 8;
    p.carryblend = 2;
    ASSERT_EQ(makecarriers(&doc, sec(":FSTRIP:STRIPIN:H2"), nullptr, false, &p), 1);
    zenviron e;
    initenviron(&doc, sec(":FSTRIP:CARRY"), &e);
    for (int n : {100, 110}) appendselitemref(makeselitemref(&e, n), &selection);
  }
  zselitemref* selection = nullptr;
};

TEST_F(CarrierProperties, DifferingFieldsReadAsMinusOneAndAreKeptWhenSet) {
  makeboth();
  ASSERT_EQ(names(sec(":FSTRIP:CARRY")), (std::vector<std::string>{"C1", "C2"}));
  zcarrierproperties p{};
  ASSERT_EQ(GetCarrierProperties(&doc, selection, &p), 1);
  // The widths are 5 and 8 and the end radii differ too, so both read as -1. The pointage is 2 in
  // both carriers and is reported as it is.
  EXPECT_FLOAT_EQ(p.width, -1);
  EXPECT_FLOAT_EQ(p.endradius, -1);
  EXPECT_FLOAT_EQ(p.pointage, 2);

  zcarrierproperties set{};
  set.pointage = 1.5f;
  // When setting, -1 means keep what each carrier has. Every field that is not to change needs it,
  // because a zeroed field would count as a value: 0 is a valid side and a valid length type.
  set.length = -1;
  set.width = -1;
  set.endradius = -1;
  set.firstside = set.secondside = -1;
  set.lengthtype = -1;
  set.usesworksheet = -1;
  ASSERT_EQ(SetCarrierProperties(&doc, &view, selection, &set), 1);
  zcarrierproperties after{};
  ASSERT_EQ(GetCarrierProperties(&doc, selection, &after), 1);
  EXPECT_FLOAT_EQ(after.pointage, 1.5f);
  // Still -1, so the two widths have not been levelled. The single reference below then shows that
  // the second carrier has its own 8 and its blend of 2.
  EXPECT_FLOAT_EQ(after.width, -1);
  // Each keeps its own width.
  zenviron e;
  initenviron(&doc, sec(":FSTRIP:CARRY"), &e);
  zselitemref* one = makeselitemref(&e, 110);
  zcarrierproperties second{};
  ASSERT_EQ(GetCarrierProperties(&doc, one, &second), 1);
  EXPECT_NEAR(second.width, 8, 1e-3);
  EXPECT_NEAR(second.endradius, 2, 1e-3);
  idelselitemlst_impl(&one);

  zselitemref* none = nullptr;
  EXPECT_EQ(GetCarrierProperties(&doc, none, &p), 0);
}

// Carriers given the ends of a worksheet read that worksheet back from their
// items, and keep those ends when they are set again without naming one.
TEST_F(CarrierProperties, TheEndWorksheetIsToldFromTheItems) {
  const std::string dir = ::testing::TempDir() + "carrierws_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/HOOK.QRD";
  // The worksheet: a hook of carrier rule.
  zdoc_tag ws{};
  initdoc(&ws);
  ws.loaded = 1;
  ws.rootsection = newnamedtreenode("");
  initenviron(&ws, ws.rootsection, &ws.workenv);
  additemnode(&ws, line(100, 0, 0, 6, 0, 179), ws.rootsection, nullptr);
  additemnode(&ws, line(200, 6, 0, 6, -3, 179), ws.rootsection, nullptr);
  // A curled tip: an arc, but no built end, so no end radius.
  {
    zcoord_tag o{0, 0};
    zlineitem* curl = newlineitem(&o, &o);
    curl->typecode = 210;
    curl->itemnum = 300;
    // The curl is a quarter circle of radius 2 around (4, -3), turning clockwise from (6, -3),
    // where the hook's last line ends, to (4, -5). The stored values have to agree with each
    // other: the sweep is -pi / 2 and the length 2 x pi / 2 = 3.1416.
    zgeomline& g = curl->geom;
    g.radius = 2;
    g.centrex = 4;
    g.centrey = -3;
    g.startx = 6;
    g.starty = -3;
    g.endx = 4;
    g.endy = -5;
    g.sweep = -1.5707963f;
    g.length = 3.1415927f;
    additemnode(&ws, curl, ws.rootsection, nullptr);
  }
  ASSERT_EQ(savedesignfile(&ws, file.c_str(), 0), 1);
  freedoc(&ws);
  setcurdoc(&doc);
  clearmsg();
  makeboth();
  zcarrierproperties p{};
  ASSERT_EQ(GetCarrierProperties(&doc, selection, &p), 1);
  // Built ends read as 0 with an empty name. This is the state before, so the 1 further down must
  // come from the set.
  EXPECT_EQ(p.usesworksheet, 0);
  EXPECT_STREQ(p.worksheet, "");

  zcarrierproperties set{};
  set.pointage = set.length = set.width = set.endradius = -1;
  set.firstside = set.secondside = set.lengthtype = -1;
  set.usesworksheet = 1;
  std::snprintf(set.worksheet, sizeof set.worksheet, "%s", file.c_str());
  ASSERT_EQ(SetCarrierProperties(&doc, &view, selection, &set), 1);
  ASSERT_EQ(GetCarrierProperties(&doc, selection, &p), 1);
  EXPECT_EQ(p.usesworksheet, 1);
  EXPECT_STREQ(p.worksheet, file.c_str());
  // The worksheet's arc has a radius of 2, yet the end radius reads 0, since the ends come from
  // the worksheet and are not built from flap and blend.
  EXPECT_FLOAT_EQ(p.endradius, 0);

  // With -1 and no name the ends have to be found from the carriers themselves while the length
  // changes to 70. The file stays on disk until after this set.
  set.usesworksheet = -1;
  set.worksheet[0] = '\0';
  set.length = 70;
  ASSERT_EQ(SetCarrierProperties(&doc, &view, selection, &set), 1);
  ASSERT_EQ(GetCarrierProperties(&doc, selection, &p), 1);
  EXPECT_EQ(p.usesworksheet, 1);
  EXPECT_STREQ(p.worksheet, file.c_str());
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// A carrier set again with its length kept comes out as long as before, and
// its length reads as the length type counts it: tip to tip, or (type 2)
// along the rule with its end profiles.
TEST_F(CarrierProperties, LengthReadsByTypeAndSurvivesASet) {
  makeboth();
  zenviron e;
  initenviron(&doc, sec(":FSTRIP:CARRY"), &e);
  zselitemref* one = makeselitemref(&e, 110);
  // Gap 30, extension 10: 60 tip to tip; the profile (quarter arc of 2 and
  // a flap to 8) adds pi + 8 - 4 at each end.
  const float profile = 3.14159265f + 4;
  // The tip to tip length is 30 + 2 x 10 = 50, raised to the minimum of 60. In each profile the
  // arc is pi long, the straight rest of the flap 8 - 2 = 6, and the 2 that the arc covers along
  // the carrier come off, so type 2 reads 60 + 2 x 7.14 = 74.28.
  const struct {
    int type;
    float length;
  } rows[] = {{0, 60}, {1, 60}, {2, 60 + 2 * profile}};
  // Measured once before any set, so a small change of length in each round would add up and show.
  const float rules = carrierlength(":FSTRIP:CARRY:C2");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    // The type is changed through the document variable and the set passes -1 for it, so reading
    // and setting must both take it from there.
    real("FSTR.CARRY.LENTYP", static_cast<float>(r.type));
    zcarrierproperties p{};
    ASSERT_EQ(GetCarrierProperties(&doc, one, &p), 1);
    EXPECT_NEAR(p.length, r.length, 1e-3);
    zcarrierproperties set{};
    // One real change of pointage makes the set do its work, while the length and the ends are to
    // be kept.
    set.pointage = 3;
    set.length = set.width = set.endradius = -1;
    set.firstside = set.secondside = set.lengthtype = set.usesworksheet = -1;
    ASSERT_EQ(SetCarrierProperties(&doc, &view, one, &set), 1);
    ASSERT_EQ(GetCarrierProperties(&doc, one, &p), 1);
    EXPECT_NEAR(p.length, r.length, 1e-3);
    EXPECT_NEAR(carrierlength(":FSTRIP:CARRY:C2"), rules, 1e-3);
  }
  idelselitemlst_impl(&one);
}

}  // namespace

namespace {

// A plain carrier given a width gets built ends of that width.
TEST_F(CarrierProperties, WidthGivenToAPlainCarrierBuildsItsEnds) {
  box(make(":FSTRIP:STRIPIN:H1"), 0, 0, 30, 20, 176);
  additemnode(&doc, line(100, -3, 10, 33, 10, 94), make(":STRIP"), nullptr);
  zlowerboardparams p = params();
  ASSERT_EQ(makecarriers(&doc, sec(":FSTRIP:STRIPIN:H1"), nullptr, false, &p), 1);
  zenviron e;
  initenviron(&doc, sec(":FSTRIP:CARRY"), &e);
  appendselitemref(makeselitemref(&e, 100), &selection);
  zcarrierproperties before{};
  ASSERT_EQ(GetCarrierProperties(&doc, selection, &before), 1);
  EXPECT_NEAR(before.width, 0, 1e-3);
  zcarrierproperties set{};
  set.pointage = set.length = set.endradius = -1;
  set.firstside = set.secondside = set.lengthtype = set.usesworksheet = -1;
  set.width = 6;
  ASSERT_EQ(SetCarrierProperties(&doc, &view, selection, &set), 1);
  zcarrierproperties after{};
  ASSERT_EQ(GetCarrierProperties(&doc, selection, &after), 1);
  EXPECT_NEAR(after.width, 6, 1e-3);
  EXPECT_EQ(after.usesworksheet, 0);
}

}  // namespace

namespace {

// A notch mark cut into the outline is part of what a rebuild stores: the
// board just built is up to date.
TEST_F(FemaleBoard, CheckRightAfterABuildWithANotchMark) {
  real("FSTR.WOOD.CLN", 2);
  real("FSTR.WOOD.HGHT", 4);
  real("FSTR.WOOD.WID", 6);
  ASSERT_EQ(MakeLowerBoard(&doc, &view, 0, 1), 1);
  zitem* outline = lines(":FSTRIP:STRIPOUT:DIE:FIXED");
  // A plain rectangle has 4 lines, so more than 4 shows that the mark really was cut into the
  // stored outline and the check is not passing on a plain board.
  EXPECT_GT(countlist(outline), 4);
  idelitemlist_impl(&outline);
  const std::string built = state();
  EXPECT_EQ(MakeLowerBoardCheck(&doc, &view), 1);
  EXPECT_EQ(state(), built);
}

}  // namespace

namespace {

// The side each end's profile is set to is the side it reads back as.
TEST_F(CarrierProperties, EndSidesReadBackAsSet) {
  makeboth();
  zenviron e;
  initenviron(&doc, sec(":FSTRIP:CARRY"), &e);
  // The reference is made once and used through all rounds, so the carrier must still be found
  // under item 110 after each set. C2 is used alone, since fields that differ within a selection
  // would read as -1.
  zselitemref* one = makeselitemref(&e, 110);
  // The rounds follow each other on the same carrier, so each end is turned over as well as kept.
  // The unequal pairs would show the two ends being exchanged, which equal sides could not.
  for (const auto& sides : {std::array<int, 2>{1, 0}, std::array<int, 2>{0, 1}, std::array<int, 2>{1, 1}}) {
    SCOPED_TRACE(sides[0] * 10 + sides[1]);
    zcarrierproperties set{};
    set.pointage = set.length = set.width = set.endradius = -1;
    set.lengthtype = set.usesworksheet = -1;
    set.firstside = sides[0];
    set.secondside = sides[1];
    ASSERT_EQ(SetCarrierProperties(&doc, &view, one, &set), 1);
    zcarrierproperties p{};
    ASSERT_EQ(GetCarrierProperties(&doc, one, &p), 1);
    EXPECT_EQ(p.firstside, sides[0]);
    EXPECT_EQ(p.secondside, sides[1]);
  }
  idelselitemlst_impl(&one);
}

}  // namespace
