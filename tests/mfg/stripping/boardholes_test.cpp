// Holes of the full board build over the pockets of waste inside one-ups.
#include <cmath>

#include "core/geom/itemends.h"
#include "core/model/itemlist.h"
#include "core/lang/varstore.h"
#include "core/mfg/looptrees.h"
#include "core/model/undo.h"
#include "core/mfg/stripservices.h"
#include "mfg/stripping/stripping.h"
#include "tests/core/mfg/wastefixture.h"

namespace {

// Lays out a 100 by 50 sheet with two BOX one-ups and checks the holes made, deleted and repeated
// over their waste pockets. In the tests that use the document build() has to run first, since it
// makes the section tree and sets the FSTR.WOOD values. Results are read back from
// :FSTRIP:STRIPIN, where a subsection with a header counts as one hole. The region outline and
// repeat margin tests need no layout and work on loose lines and plain numbers.
class BoardHoles : public WasteLayout {
 protected:
  // ASSERT_EQ leaves only this helper, so after a failed set the test is marked failed but build()
  // goes on with the next value.
  void setvar(const char* name, float v) {
    definevarbyname(&doc, "FSTR.");
    definevarbyname(&doc, "FSTR.WOOD.");
    clearmsg();
    ASSERT_EQ(setrealvarbyname(&doc, name, v), 1);
  }
  void build() {
    doc.unitscale = 1;
    sheet(0, 0, 100, 50);
    oneup("BOX", 10, 20);
    oneup("BOX", 40, 20);
    zitemtree* f = node(doc.rootsection, "FSTRIP", 900);
    zitemtree* out = node(f, "STRIPOUT", 100);
    node(out, "DIE", 100);
    node(f, "STRIPIN", 200);
    node(f, "CARRY", 300);
    node(f, "CARRYOUT", 400);
    setvar("FSTR.WOOD.SUGG", 3);
    setvar("FSTR.WOOD.X1", 5);
    setvar("FSTR.WOOD.X2", 5);
    setvar("FSTR.WOOD.Y2", 5);
  }
  int holes() {
    int n = 0;
    foreachsectionentry(findsection(&doc, doc.rootsection, ":FSTRIP:STRIPIN"), [&](zitemtree* h) { n += h->header != nullptr; });
    return n;
  }
  // The number is cut to 16 bits, so it has to stay within 32767.
  zitemtree* node(zitemtree* parent, const char* name, int number) {
    zitemtree* n = newnamedtreenode(name);
    n->firstnum = n->lastnum = static_cast<int16_t>(number);
    ijointree_impl(n, parent);
    return n;
  }
};

TEST_F(BoardHoles, EveryPocketGetsAHoleSection) {
  build();
  ASSERT_EQ(MakeLowerBoard(&doc, nullptr, 1, 1), 1);
  endundostep(&doc);
  zitemtree* holes = findsection(&doc, doc.rootsection, ":FSTRIP:STRIPIN");
  ASSERT_NE(holes, nullptr);
  std::vector<int> numbers;
  std::vector<float> areas;
  foreachsectionentry(holes, [&](zitemtree* h) {
    if (h->header == nullptr) return;
    numbers.push_back(h->firstnum);
    zitem* items = nullptr;
    foreachsectionentry(h, [&](zitemtree* n) {
      if (n->kind != TREE_LEAF) return;
      EXPECT_EQ(asline(n->item)->typecode, 176);
      // The chain is made of copies so that the tree keeps its own items, and next is cleared so
      // that each copy joins the chain alone.
      zitem* c = icopyitem_impl(n->item);
      c->next = nullptr;
      appenditem(&items, c);
    });
    areas.push_back(calcchainarea(items));
    idelitemlist_impl(&items);
  });
  EXPECT_EQ(numbers, (std::vector<int>{100, 110}));
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_NEAR(areas[0], 16, 0.01);
  EXPECT_NEAR(areas[1], 16, 0.01);
}

TEST_F(BoardHoles, ClickedHoleGoesOnTheCongruentPocketsToo) {
  build();
  zcoord_tag p{15, 25};
  ASSERT_EQ(MakeLowerHole(&doc, nullptr, &p, 0), 1);
  EXPECT_EQ(holes(), 1);
  // 30 to the right of p, the distance between the one-ups at x 10 and 40.
  zcoord_tag q{45, 25};
  ASSERT_EQ(DeleteLowerHole(&doc, nullptr, &p, 0), 1);
  endundostep(&doc);
  EXPECT_EQ(holes(), 0);
  // The last argument now asks for repeats: with 0 the same click gave one hole, with 10 it gives
  // one in each one-up.
  ASSERT_EQ(MakeLowerHole(&doc, nullptr, &p, 10), 1);
  EXPECT_EQ(holes(), 2);
  // The second pocket's hole is the first one moved.
  zitemtree* h2 = findlowerholeat(&doc, q);
  ASSERT_NE(h2, nullptr);
  EXPECT_NEAR(h2->extent.xmin, 43, 1e-3);
  EXPECT_NEAR(h2->extent.xmax, 47, 1e-3);
  // Deleting with repeats takes both.
  ASSERT_EQ(DeleteLowerHole(&doc, nullptr, &p, 10), 1);
  endundostep(&doc);
  EXPECT_EQ(holes(), 0);
}

TEST_F(BoardHoles, RepeatsOfAHoleAreItsCongruentPlaces) {
  build();
  zcoord_tag p{15, 25};
  ASSERT_EQ(MakeLowerHole(&doc, nullptr, &p, 0), 1);
  zrepeatquery q{};
  initrepeatquery(&doc, 5, &q);
  EXPECT_FLOAT_EQ(q.reference.x, 1e10f);
  setrepeatquerysection(findlowerholeat(&doc, p), &q);
  zrepeatnode* nodes = getrepeatpositions(&q, 5, 0);
  int moved = 0;
  int own = 0;
  for (zrepeatnode* n = nodes; n != nullptr; n = n->next) {
    // The hole's own place comes back too, as a node with no shift; the other one-up is 40 - 10 =
    // 30 to the right.
    if (std::fabs(n->transform.tx) < 1e-3f && std::fabs(n->transform.ty) < 1e-3f) {
      ++own;
    } else {
      ++moved;
      EXPECT_NEAR(n->transform.tx, 30, 1e-3);
      EXPECT_NEAR(n->transform.ty, 0, 1e-3);
    }
  }
  EXPECT_EQ(own, 1);
  EXPECT_EQ(moved, 1);
  freerepeatnodes(&nodes);
  freerepeatquery(&q);
}

// A closed die-edge region opens where it leaves the die: after its marker
// items, without them and without the companion items at the new ends.
TEST_F(BoardHoles, ARegionOutlineOpensAtItsMarkersWithoutTheirCompanions) {
  const struct {
    int marker, companion;
    int count;
    float sx, sy, ex, ey;
  } cases[] = {
      {14, 93, 3, 0, 10, 10, 10},  // the rule-93 stubs beside the markers go
      {96, 93, 5, 1, 10, 9, 10},   // beside rule 96 the stubs of rule 93 stay
      {1, 1, 6, 0, 0, 0, 0},       // no markers: the whole loop
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker);
    // The loop starts at a corner away from the markers, so the opened chain has to wrap round its
    // end. With marker 14 the items 3 to 5 go, and item 6 runs on into 1 and 2, from (0, 10) to
    // (10, 10).
    const float pts[7][2] = {{0, 0}, {10, 0}, {10, 10}, {9, 10}, {1, 10}, {0, 10}, {0, 0}};
    const int rules[6] = {1, 1, c.companion, c.marker, c.companion, 1};
    zitem* loop = nullptr;
    for (int k = 0; k < 6; ++k)
      appenditem(&loop, line(100 * (k + 1), pts[k][0], pts[k][1], pts[k + 1][0], pts[k + 1][1], rules[k]));
    zitem* open = openregionoutline(loop);
    EXPECT_EQ(countlist(open), c.count);
    zcoord_tag s{}, e{};
    chainends(open, &s, &e);
    EXPECT_NEAR(s.x, c.sx, 1e-4);
    EXPECT_NEAR(s.y, c.sy, 1e-4);
    EXPECT_NEAR(e.x, c.ex, 1e-4);
    EXPECT_NEAR(e.y, c.ey, 1e-4);
    idelitemlist_impl(&open);
    idelitemlist_impl(&loop);
  }
}

// The margin is not proportional to the element: going from 10 to 30 adds only 4.
TEST(RepeatMargin, GrowsWithTheElementFromNineteen) {
  EXPECT_FLOAT_EQ(repeatmargin(10), 19);
  EXPECT_FLOAT_EQ(repeatmargin(30), 23);
}

}  // namespace
