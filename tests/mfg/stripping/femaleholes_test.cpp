// Female holes placed and deleted at a point, and the die-edge regions.
#include <array>
#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/mfg/stripservices.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "mfg/stripping/femaleboard.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

class FemaleHoles : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    zitemtree* l1 = make(":L1");
    box(l1, 0, 0, 100, 100);
    box(l1, 30, 30, 70, 70);
    for (const char* s : {":FSTRIP:STRIPOUT:DIE", ":FSTRIP:STRIPIN", ":FSTRIP:CARRY", ":FSTRIP:CARRYOUT"}) make(s);
    real("FSTR.WOOD.X1", 10);
    real("FSTR.WOOD.X2", 10);
    real("FSTR.WOOD.Y2", 20);
  }
  int make1(float x, float y) {
    zcoord_tag p{x, y};
    return MakeLowerHole(&doc, &view, &p, 0);
  }
};

TEST_F(FemaleHoles, ClickIntoTheWasteMakesAHole) {
  const std::string before = state();
  EXPECT_EQ(make1(50, 50), 1);
  zitemtree* holes = sec(":FSTRIP:STRIPIN");
  ASSERT_EQ(names(holes), (std::vector<std::string>{"H1"}));
  EXPECT_EQ(numbers(holes), (std::vector<int>{100}));
  zitemtree* h = sec(":FSTRIP:STRIPIN:H1");
  EXPECT_FLOAT_EQ(h->extent.xmin, 30);
  EXPECT_FLOAT_EQ(h->extent.xmax, 70);
  foreachsectionentry(h, [](zitemtree* n) { EXPECT_EQ(asline(n->item)->typecode, 176); });
  // One undo step takes it away again.
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);

  // Deleting: nothing under the point, then the hole.
  EXPECT_EQ(make1(50, 50), 1);
  zcoord_tag away{5, 5};
  EXPECT_EQ(DeleteLowerHole(&doc, &view, &away, 0), 0);
  zcoord_tag at{50, 50};
  EXPECT_EQ(DeleteLowerHole(&doc, &view, &at, 0), 1);
  EXPECT_EQ(entries(sec(":FSTRIP:STRIPIN")), 0);
}

TEST_F(FemaleHoles, DeletedHoleTakesTheMaleElementsOverIt) {
  ASSERT_EQ(make1(50, 50), 1);
  zitemtree* in = make(":MSTRIP:STRIPIN");
  zitemtree* over = addsection(in, "PIN1", 100, 700);
  box(over, 45, 45, 55, 55, 190);
  zitemtree* edge = addsection(in, "PIN2", 200, 700);
  box(edge, 65, 45, 85, 55, 190);
  zitemtree* far = addsection(in, "PIN3", 300, 700);
  box(far, 200, 45, 210, 55, 190);
  zcoord_tag at{50, 50};
  ASSERT_EQ(DeleteLowerHole(&doc, &view, &at, 0), 1);
  EXPECT_EQ(names(sec(":MSTRIP:STRIPIN")), (std::vector<std::string>{"PIN2", "PIN3"}));
  EXPECT_EQ(entries(sec(":FSTRIP:STRIPIN")), 0);
}

// What stands over a deleted hole is taken by the element section that
// holds it, however deep; unclassed sections and loose lines are no element.
TEST_F(FemaleHoles, DeletedHoleTakesElementsFoundByTheirSection) {
  ASSERT_EQ(make1(50, 50), 1);
  zitemtree* in = make(":MSTRIP:STRIPIN");
  zitemtree* wrapper = addsection(in, "X", 100, 0);
  box(addsection(wrapper, "PIN1", 100, 700), 45, 45, 55, 55, 190);
  additemnode(&doc, line(300, 40, 60, 60, 60, 0), in, nullptr);
  zitemtree* gul = make(":MSTRIP:STRIPOUT:GUL");
  box(addsection(gul, "PIN2", 100, 700), 46, 46, 54, 54, 190);
  zcoord_tag at{50, 50};
  ASSERT_EQ(DeleteLowerHole(&doc, &view, &at, 0), 1);
  EXPECT_EQ(names(sec(":MSTRIP:STRIPIN")), (std::vector<std::string>{"X"}));
  EXPECT_EQ(entries(sec(":MSTRIP:STRIPIN:X")), 0);
  EXPECT_EQ(entries(sec(":MSTRIP:STRIPIN")), 2);
  EXPECT_EQ(entries(gul), 0);
}

// Modifiers and carriers that lie mostly in a deleted hole go with it,
// even when they reach over its edge; one that only touches it stays.
TEST_F(FemaleHoles, DeletedHoleTakesWhatLiesMostlyInIt) {
  ASSERT_EQ(make1(50, 50), 1);
  zitemtree* mods = make(":FSTRIP:MOD");
  additemnode(&doc, line(1, 40, 50, 80, 50, 180), addsection(mods, "M1", 100, 1000), nullptr);
  additemnode(&doc, line(2, 69.5f, 60, 90, 60, 180), addsection(mods, "M2", 200, 1000), nullptr);
  additemnode(&doc, line(3, 40, 40, 45, 40, 180), addsection(mods, "M3", 300, 1000), nullptr);
  additemnode(&doc, line(4, 25, 35, 75, 35, 179), addsection(sec(":FSTRIP:CARRY"), "C9", 900, 1000), nullptr);
  zcoord_tag at{50, 50};
  ASSERT_EQ(DeleteLowerHole(&doc, &view, &at, 0), 1);
  EXPECT_EQ(names(sec(":FSTRIP:MOD")), (std::vector<std::string>{"M2"}));
  EXPECT_EQ(entries(sec(":FSTRIP:CARRY")), 0);
}

TEST_F(FemaleHoles, ElementOutlines) {
  zitemtree* in = make(":MSTRIP:STRIPIN");
  zitemtree* rule = addsection(in, "RULE1", 100, 1000);
  zlineitem* push = static_cast<zlineitem*>(line(100, 0, 0, 20, 0, 186));
  push->pointage = 2;
  additemnode(&doc, push, rule, nullptr);
  zitem* band = elementoutline(&doc, rule, 0.2f);
  ASSERT_NE(band, nullptr);
  zsize_tag e{};
  itemlistextent(band, &e);
  EXPECT_NEAR(e.ymax, 0.3556f, 1e-3);
  EXPECT_NEAR(e.ymin, -0.3556f, 1e-3);
  idelitemlist_impl(&band);

  zitemtree* block = addsection(in, "BLK1", 200, 1000);
  box(block, 0, 0, 10, 10, 190);
  box(block, 8, 2, 14, 8, 180);
  zitem* grown = elementoutline(&doc, block, 0.2f);
  ASSERT_NE(grown, nullptr);
  itemlistextent(grown, &e);
  EXPECT_NEAR(e.xmax, 14, 1e-3);
  EXPECT_NEAR(std::fabs(calcchainarea(grown)), 100 + 24, 0.01);
  idelitemlist_impl(&grown);
}

TEST_F(FemaleHoles, NewHoleMergesWithTheHolesItCrosses) {
  box(make(":FSTRIP:STRIPIN:H1"), 20, 45, 40, 55, 176);
  box(make(":FSTRIP:STRIPIN:H2"), 60, 45, 80, 55, 176);
  int carriers = 0;
  int merged = 0;
  openundostep(&doc);
  EXPECT_EQ(makelowerholeat(&doc, &view, {50, 50}, false, 0, &carriers, &merged), 1);
  endundostep(&doc);
  EXPECT_EQ(merged, 2);
  zitemtree* holes = sec(":FSTRIP:STRIPIN");
  ASSERT_EQ(entries(holes), 1);
  zitemtree* only = nullptr;
  foreachsectionentry(holes, [&](zitemtree* n) { only = n; });
  EXPECT_NEAR(only->extent.xmin, 20, 1e-3);
  EXPECT_NEAR(only->extent.xmax, 80, 1e-3);
}

TEST_F(FemaleHoles, NearlyCircularWasteGivesACircle) {
  zitemtree* l1 = sec(":L1");
  freetreenode(l1);
  box(l1, -50, -50, 150, 150);
  const int n = 64;
  for (int k = 0; k < n; ++k) {
    const float a = 6.2831853f * k / n, b = 6.2831853f * (k + 1) / n;
    additemnode(&doc, line(lastitemnum(l1) + 1, 50 + 20 * std::cos(a), 50 + 20 * std::sin(a), 50 + 20 * std::cos(b),
                           50 + 20 * std::sin(b)),
                l1, nullptr);
  }
  real("FSTR.IOFF", 1);
  ASSERT_EQ(make1(50, 50), 1);
  zitemtree* h = sec(":FSTRIP:STRIPIN:H1");
  ASSERT_NE(h, nullptr);
  int items = 0;
  foreachsectionentry(h, [&](zitemtree* e) {
    ++items;
    EXPECT_GT(asline(e->item)->geom.radius, 0);
  });
  EXPECT_LE(items, 2);
  // The circle of the waste's perimeter, grown by the hole offset.
  const float r = 20 * 64 * std::sin(3.14159265f / 64) / 3.14159265f + 1;
  EXPECT_NEAR(h->extent.xmax - h->extent.xmin, 2 * r, 0.01);
  EXPECT_NEAR((h->extent.xmax + h->extent.xmin) / 2, 50, 0.01);
}

TEST_F(FemaleHoles, MissingSettingsAndSections) {
  deletevarbyname(&doc, "FSTR.WOOD.Y2");
  clearmsg();
  EXPECT_EQ(make1(50, 50), -4);
  real("FSTR.WOOD.Y2", 20);
  freetreenode(sec(":FSTRIP"));
  EXPECT_EQ(make1(50, 50), -12);
  make(":FSTRIP:STRIPIN");
  freetreenode(sec(":L1"));
  EXPECT_EQ(make1(50, 50), -1);
  char missing[] = ":FSTRIP:STRIPIN:H9";
  EXPECT_EQ(DeleteLowerHoleElement(&doc, &view, missing), 0);
}

TEST_F(FemaleHoles, EdgeRegionBetweenTwoRightProfiles) {
  freetreenode(sec(":L1"));
  box(sec(":L1"), 0, 0, 250, 50);
  zitemtree* strip = make(":STRIP");
  additemnode(&doc, line(100, 250, 10, 280, 10, 93), strip, nullptr);
  additemnode(&doc, line(200, 250, 50, 280, 50, 93), strip, nullptr);
  zitem* region = nullptr;
  int index = -1;
  EXPECT_EQ(findedgeregion(&doc, {260, 30}, &region, &index), 1);
  EXPECT_EQ(index, 0);
  ASSERT_NE(region, nullptr);
  zsize_tag e{};
  itemlistextent(region, &e);
  EXPECT_NEAR(e.xmin, 250, 1e-3);
  EXPECT_NEAR(e.ymin, 10, 1e-3);
  EXPECT_NEAR(e.ymax, 50, 1e-3);
  idelitemlist_impl(&region);
  EXPECT_EQ(findedgeregion(&doc, {260, 60}, &region, &index), 0);
  EXPECT_EQ(region, nullptr);

  // Closed out to a board rectangle on the right.
  const zsize_tag board{-50, 300, -20, 120};
  zitem* closed = closeregiontoboard(&doc, &board, {260, 30});
  ASSERT_NE(closed, nullptr);
  itemlistextent(closed, &e);
  EXPECT_NEAR(e.xmax, 300, 1e-3);
  EXPECT_NEAR(e.xmin, 250, 1e-3);
  zcoord_tag s{}, t{};
  chainends(closed, &s, &t);
  EXPECT_NEAR(s.x, t.x, 1e-3);
  EXPECT_NEAR(s.y, t.y, 1e-3);
  EXPECT_NEAR(std::fabs(calcchainarea(closed)), 50 * 40, 0.1);
  idelitemlist_impl(&closed);
  EXPECT_EQ(closeregiontoboard(&doc, &board, {260, 60}), nullptr);
}

// A strip line that stops short of the die where a branch leaves it meets
// the die through the short line joining it there.
TEST_F(FemaleHoles, ProfileMeetsTheDieThroughTheLineJoiningIt) {
  freetreenode(sec(":L1"));
  box(sec(":L1"), 0, 0, 250, 50);
  zitem* die = collectdieitems(&doc, "1", nullptr);
  zitem* strip = nullptr;
  for (const auto& l : {std::array<float, 4>{250, 10, 280, 10}, std::array<float, 4>{250, 30, 255, 30},
                        std::array<float, 4>{255, 30, 290, 30}, std::array<float, 4>{255, 30, 255, 40}})
    appenditem(&strip, line(100, l[0], l[1], l[2], l[3], 93));
  zedgeprofile left[100], right[100];
  int nl = -1, nr = -1;
  getdieedgeprofiles(die, strip, &nl, left, &nr, right);
  EXPECT_EQ(nl, 0);
  ASSERT_EQ(nr, 2);
  EXPECT_NEAR(right[0].y, 10, 1e-3);
  EXPECT_NEAR(right[1].x, 250, 1e-3);
  EXPECT_NEAR(right[1].y, 30, 1e-3);
  // The entry keeps the long line's chain, not the joining line's.
  zsize_tag e{};
  itemlistextent(right[1].chain, &e);
  EXPECT_NEAR(e.xmax, 290, 1e-3);
  freeedgeprofiles(left, nl);
  freeedgeprofiles(right, nr);
  idelitemlist_impl(&die);
  idelitemlist_impl(&strip);
}

}  // namespace

namespace {

// A die 250 wide with strip lines out to the right, a plain board 5 round
// it: a click between two strip lines cuts the board back along the die
// there and leaves the rest of the outline as it was.
class EdgeHoles : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    box(make(":L1"), 0, 0, 250, 50);
    zitemtree* strip = make(":STRIP");
    int n = 100;
    for (float y : {10.0f, 30.0f}) additemnode(&doc, line(n += 100, 250, y, 280, y, 93), strip, nullptr);
    for (const char* s : {":FSTRIP:STRIPOUT:DIE", ":FSTRIP:STRIPIN", ":FSTRIP:CARRY", ":FSTRIP:CARRYOUT"}) make(s);
    real("FSTR.WOOD.SUGG", 3);
    real("FSTR.WOOD.X1", 5);
    real("FSTR.WOOD.X2", 5);
    real("FSTR.WOOD.Y2", 20);
  }
  zitem* fixed() { return sectiontreelines(sec(":FSTRIP:STRIPOUT:DIE:FIXED")); }
};

TEST_F(EdgeHoles, ClickAtTheDieEdgeCutsTheOutlineBackThere) {
  ASSERT_EQ(MakeLowerBoard(&doc, &view, 0, 1), 1);
  const std::string before = state();
  zcoord_tag p{253, 20};
  ASSERT_EQ(MakeLowerHole(&doc, &view, &p, 0), 1);
  zitem* after = fixed();
  ASSERT_NE(after, nullptr);
  // The rectangle -5..255 x 0..70 with the stretch between the strip lines
  // cut back onto the die.
  EXPECT_NEAR(calcchainarea(after), 260 * 70 - 5 * 20, 0.05);
  zcoord_tag s{}, e{};
  chainends(after, &s, &e);
  EXPECT_NEAR(std::hypot(s.x - e.x, s.y - e.y), 0, 1e-3);
  bool alongdie = false;
  for (const zitem* i = after; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    EXPECT_EQ(asline(i)->typecode, 175);
    alongdie = alongdie || (std::fabs(g.startx - 250) < 1e-3 && std::fabs(g.endx - 250) < 1e-3 &&
                            std::fabs(std::fabs(g.endy - g.starty) - 20) < 1e-3);
  }
  EXPECT_TRUE(alongdie);
  idelitemlist_impl(&after);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
  clearmsg();
}

TEST_F(EdgeHoles, TooWideAGapOrANeighbourNotAlongTheDieRebuildsItAll) {
  struct Case {
    float margin;
    bool third;  // a third strip line above: the stretch beyond is traced along the die
  } cases[] = {{10, false}, {5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.margin << " " << c.third);
    TearDown();
    SetUp();
    real("FSTR.WOOD.X1", c.margin);
    real("FSTR.WOOD.X2", c.margin);
    if (c.third) additemnode(&doc, line(900, 250, 50, 280, 50, 93), sec(":STRIP"), nullptr);
    ASSERT_EQ(MakeLowerBoard(&doc, &view, 0, 1), 1);
    zitem* built = fixed();
    const float area = calcchainarea(built);
    idelitemlist_impl(&built);
    zcoord_tag p{250 + c.margin / 2, 20};
    ASSERT_EQ(MakeLowerHole(&doc, &view, &p, 0), 1);
    zitem* after = fixed();
    EXPECT_NEAR(calcchainarea(after), area, 0.05);
    idelitemlist_impl(&after);
    clearmsg();
  }
}

TEST_F(EdgeHoles, PiecesJoinedByTrimmingOrABridge) {
  // Ends that meet when extended are trimmed to the crossing.
  zitem* a = line(0, -30, 0, 10, 0, 175);
  zitem* b = line(0, 12, -5, 12, 40, 175);
  EXPECT_TRUE(joinoutlinepieces(&a, &b, true));
  EXPECT_EQ(b, nullptr);
  ASSERT_EQ(countlist(a), 2);
  EXPECT_NEAR(asline(a)->geom.endx, 12, 1e-3);
  EXPECT_NEAR(asline(a->next)->geom.starty, 0, 1e-3);
  idelitemlist_impl(&a);
  // Without trimming: cut back by twice the gap and one, then bridged.
  a = line(0, -30, 0, 10, 0, 175);
  b = line(0, 12, -5, 12, 40, 175);
  EXPECT_TRUE(joinoutlinepieces(&a, &b, false));
  ASSERT_EQ(countlist(a), 3);
  const float d = 2 * std::hypot(2.0f, 5.0f) + 1;
  EXPECT_NEAR(asline(a)->geom.endx, 10 - d, 1e-3);
  EXPECT_NEAR(asline(a->next->next)->geom.starty, -5 + d, 1e-3);
  idelitemlist_impl(&a);
  // A gap of 10 or more is reported.
  a = line(0, -30, 0, 10, 0, 175);
  b = line(0, 10, 12, 10, 40, 175);
  EXPECT_FALSE(joinoutlinepieces(&a, &b, true));
  idelitemlist_impl(&a);
}

TEST_F(EdgeHoles, NeighbourPairsOfTheRightSide) {
  additemnode(&doc, line(900, 250, 50, 280, 50, 93), sec(":STRIP"), nullptr);
  struct Case {
    int side, index;
    bool firstmissing, secondmissing;
    float p1y, p3y, p2y, p4y;
  } cases[] = {{1, 0, true, false, 0, 0, 30, 50}, {1, 1, false, true, 10, 30, 0, 0}, {6, 0, true, true, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.side << " " << c.index);
    bool m1 = false, m2 = false;
    zcoord_tag p1{}, p3{}, p2{}, p4{};
    ASSERT_EQ(edgeholeneighbours(&doc, c.side, c.index, &m1, &m2, &p1, &p3, &p2, &p4), 1);
    EXPECT_EQ(m1, c.firstmissing);
    EXPECT_EQ(m2, c.secondmissing);
    if (!m1) {
      EXPECT_NEAR(p1.y, c.p1y, 1e-3);
      EXPECT_NEAR(p3.y, c.p3y, 1e-3);
    }
    if (!m2) {
      EXPECT_NEAR(p2.y, c.p2y, 1e-3);
      EXPECT_NEAR(p4.y, c.p4y, 1e-3);
    }
  }
  freetreenode(sec(":STRIP"));
  bool m1 = false, m2 = false;
  zcoord_tag p{};
  EXPECT_EQ(edgeholeneighbours(&doc, 1, 0, &m1, &m2, &p, &p, &p, &p), -2);
  clearmsg();
}

}  // namespace

namespace {

// Where the die leaves a strip-line point steeply inward, the re-trace must
// still run on along the die and not out along the strip line.
TEST_F(StripTest, RetraceFollowsTheDieWhereItTurnsInAtAStripLine) {
  zitemtree* l1 = make(":L1");
  const float die[][2] = {{0, 0}, {250, 0}, {250, 20}, {240, 30}, {240, 60}, {0, 60}};
  for (int k = 0; k < 6; ++k)
    additemnode(&doc, line(100 + k, die[k][0], die[k][1], die[(k + 1) % 6][0], die[(k + 1) % 6][1]), l1, nullptr);
  zitemtree* strip = make(":STRIP");
  int n = 100;
  for (float y : {10.0f, 20.0f}) additemnode(&doc, line(n += 100, 250, y, 280, y, 93), strip, nullptr);
  additemnode(&doc, line(n += 100, 240, 50, 280, 50, 93), strip, nullptr);
  // The strip lines' outer ends joined: a way round from P to Q off the die.
  additemnode(&doc, line(n += 100, 280, 20, 280, 50, 93), strip, nullptr);
  // The outline before the cut-back region, lying on the die up to the
  // next strip line.
  zitem* chain = line(0, 250, 10, 250, 20, 175);
  appenditem(&chain, line(0, 250, 20, 240, 30, 175));
  appenditem(&chain, line(0, 240, 30, 240, 50, 175));
  ASSERT_TRUE(retraceoutlinealongdie(&doc, {250, 20}, {240, 50}, true, &chain));
  zcoord_tag s{}, e{};
  chainends(chain, &s, &e);
  EXPECT_NEAR(e.x, 240, 1e-3);
  EXPECT_NEAR(e.y, 50, 1e-3);
  zsize_tag x{};
  itemlistextent(chain, &x);
  EXPECT_LT(x.xmax, 250.01f);
  idelitemlist_impl(&chain);
  clearmsg();
}

}  // namespace

namespace {

// The region between two right profiles keeps to the die's outer edge past a
// cut that leaves the edge inward and comes back to it, and past a strip
// line that leaves it between the profiles.
TEST_F(FemaleHoles, EdgeRegionKeepsToTheOuterEdgeOfTheDie) {
  using Line = std::array<float, 4>;
  struct Case {
    const char* what;
    std::vector<Line> cuts;
    std::vector<Line> strips;
  };
  const std::vector<Line> edge{{0, 0, 250, 0}, {250, 0, 250, 20}, {250, 20, 250, 35}, {250, 35, 250, 50},
                               {250, 50, 0, 50}, {0, 50, 0, 0}};
  const std::vector<Line> profiles{{250, 10, 280, 10}, {250, 45, 280, 45}};
  for (const Case& c : {Case{"inner cut back to the edge", {{250, 20, 200, 20}, {200, 20, 200, 35}, {200, 35, 250, 35}}, {}},
                        Case{"sloping strip line", {}, {{250, 20, 270, 30}}}}) {
    SCOPED_TRACE(c.what);
    freetreenode(sec(":L1"));
    int n = 100;
    for (const std::vector<Line>* ls : {&edge, &c.cuts})
      for (const Line& l : *ls) additemnode(&doc, line(n += 10, l[0], l[1], l[2], l[3], 1), sec(":L1"), nullptr);
    zitemtree* strip = make(":STRIP");
    for (const std::vector<Line>* ls : {&profiles, &c.strips})
      for (const Line& l : *ls) additemnode(&doc, line(n += 10, l[0], l[1], l[2], l[3], 93), strip, nullptr);
    zitem* region = nullptr;
    int index = -1;
    EXPECT_EQ(findedgeregion(&doc, {260, 20}, &region, &index), 1);
    ASSERT_NE(region, nullptr);
    zsize_tag e{};
    itemlistextent(region, &e);
    EXPECT_NEAR(e.xmin, 250, 1e-3);
    EXPECT_NEAR(e.xmax, 250, 1e-3);
    EXPECT_NEAR(e.ymin, 10, 1e-3);
    EXPECT_NEAR(e.ymax, 45, 1e-3);
    idelitemlist_impl(&region);
    freetreenode(strip);
  }
}

}  // namespace
