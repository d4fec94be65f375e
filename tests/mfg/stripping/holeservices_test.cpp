// The lookups of female holes and male elements at a place: the hole that
// holds an element, the pieces a hole's carriers divide it into, the male
// element under a point, and the repeats of a pin whose element lies in no
// hole.
#include <algorithm>
#include <cmath>

#include "core/geom/transform.h"
#include "core/lang/varstore.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/loops.h"
#include "core/mfg/stripservices.h"
#include "core/mfg/wasteregions.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "mfg/stripping/stripping.h"
#include "tests/core/mfg/wastefixture.h"

namespace {

class HoleServices : public WasteLayout {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    doc.unitscale = 1;
    sheet(0, 0, 100, 50);
    oneup("BOX", 10, 20);
    oneup("BOX", 40, 20);
    zitemtree* f = node(doc.rootsection, "FSTRIP", 900);
    holes = node(f, "STRIPIN", 200);
    carry = node(f, "CARRY", 300);
    node(f, "CARRYOUT", 400);
    zitemtree* m = node(doc.rootsection, "MSTRIP", 1000);
    in = node(m, "STRIPIN", 100);
    gul = node(node(m, "STRIPOUT", 200), "GUL", 100);
    // The hole of the first one-up's pocket.
    hole = node(holes, "H1", 100);
    square(hole, 13, 23, 17, 27, 176);
  }
  zitemtree* node(zitemtree* parent, const char* name, int number, int16_t cls = 0) {
    zitemtree* n = newnamedtreenode(name);
    n->firstnum = n->lastnum = static_cast<int16_t>(number);
    n->header->classcode = cls;
    ijointree_impl(n, parent);
    return n;
  }
  void square(zitemtree* s, float x0, float y0, float x1, float y1, int16_t rule) {
    int n = lastitemnum(s);
    for (zitem* i = makerectitems(x0, y0, x1, y1, rule); i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      static_cast<zitemhdr*>(i)->itemnum = static_cast<uint16_t>(n += 10);
      additemnode(&doc, i, s, nullptr);
      i = next;
    }
  }
  zitemtree* tree(zitem* items) {
    zitemtree* t = nullptr;
    treefromchain(&doc, items, &t);
    return t;
  }
  zitemtree* holes = nullptr;
  zitemtree* hole = nullptr;
  zitemtree* carry = nullptr;
  zitemtree* in = nullptr;
  zitemtree* gul = nullptr;
};

TEST_F(HoleServices, HoleHoldingAnElement) {
  struct Case {
    const char* what;
    zitem* items;
    int kind;
    bool under;
    bool containing;
  } cases[] = {
      {"square inside", makerectitems(14, 24, 16, 26, 190), 3, true, true},
      {"square straddling the side", makerectitems(16, 24, 20, 26, 190), 3, false, false},
      {"square elsewhere", makerectitems(44, 24, 46, 26, 190), 3, false, false},
      {"rule three quarters inside", newlinexy(12, 25, 16, 25), 5, true, false},
      {"rule half inside", newlinexy(11, 25, 15, 25), 5, false, false},
      // Wider than 1.5 times the hole: no hole holds it.
      {"rule too long", newlinexy(12, 25, 19, 25), 5, false, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    zitemtree* found = reinterpret_cast<zitemtree*>(1);
    EXPECT_EQ(lowerholeunder(&doc, c.items, c.kind, &found), c.under);
    zitemtree* h1 = findsection(&doc, doc.rootsection, ":FSTRIP:STRIPIN:H1");
    EXPECT_EQ(found, c.under ? h1 : nullptr);
    if (c.kind == 3) {
      zitemtree* t = tree(icopyitemlist_impl(c.items, nullptr));
      EXPECT_EQ(lowerholecontaining(&doc, t), c.containing ? h1 : nullptr);
      ideletetree_impl(&t);
    }
    idelitemlist_impl(&c.items);
  }
  EXPECT_FALSE(lowerholeunder(&doc, nullptr, 3, nullptr));
  EXPECT_EQ(lowerholecontaining(&doc, nullptr), nullptr);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(HoleServices, OnePointForEachPieceTheCarriersLeave) {
  zcoord_tag points[4]{};
  hole = findsection(&doc, doc.rootsection, ":FSTRIP:STRIPIN:H1");
  ASSERT_EQ(holewastepoints(&doc, hole, 4, points, 1), 1);
  EXPECT_EQ(pointinloop(&points[0], hole, 0.005f), 1);
  // A carrier across the hole at x 15, reaching past it on both sides.
  zitemtree* c1 = node(findsection(&doc, doc.rootsection, ":FSTRIP:CARRY"), "C1", 100, 1000);
  additemnode(&doc, line(100, 15, 21, 15, 29, 94), c1, nullptr);
  hole = findsection(&doc, doc.rootsection, ":FSTRIP:STRIPIN:H1");
  const int n = holewastepoints(&doc, hole, 4, points, 1);
  ASSERT_EQ(n, 2);
  std::sort(points, points + 2, [](zcoord_tag a, zcoord_tag b) { return a.x < b.x; });
  EXPECT_GT(points[0].x, 13);
  EXPECT_LT(points[0].x, 15);
  EXPECT_GT(points[1].x, 15);
  EXPECT_LT(points[1].x, 17);
  EXPECT_EQ(holewastepoints(&doc, hole, 1, points, 1), 1);
  EXPECT_EQ(holewastepoints(&doc, nullptr, 4, points, 1), 0);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(HoleServices, MaleElementUnderAPoint) {
  // A block whose outline (class 950) covers 40..50, and a second one over
  // it numbered later; one in the gutter.
  in = findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN");
  gul = findsection(&doc, doc.rootsection, ":MSTRIP:STRIPOUT:GUL");
  zitemtree* first = node(in, "BLK100", 100, 1000);
  square(node(first, "OUT", 100, 950), 40, 5, 50, 15, 190);
  zitemtree* second = node(in, "BLK110", 110, 1000);
  square(node(second, "OUT", 100, 950), 45, 5, 55, 15, 190);
  zitemtree* edge = node(gul, "RULE100", 100, 1000);
  square(node(edge, "OUT", 100, 950), 70, 5, 80, 15, 190);
  // No outline: never found.
  node(in, "PIN120", 120, 952);
  (void)first;
  (void)second;
  (void)edge;
  // Sections are found again by path: a tree may move its nodes as it grows.
  struct Case {
    float x, y;
    const char* element;
  } cases[] = {{42, 10, ":MSTRIP:STRIPIN:BLK100"}, {47, 10, ":MSTRIP:STRIPIN:BLK100"},
               {50.4f, 10, ":MSTRIP:STRIPIN:BLK100"}, {54, 10, ":MSTRIP:STRIPIN:BLK110"}, {55.6f, 10, nullptr},
               {75, 10, ":MSTRIP:STRIPOUT:GUL:RULE100"}, {60, 10, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    zitemtree* want = c.element != nullptr ? findsection(&doc, doc.rootsection, c.element) : nullptr;
    if (c.element != nullptr) { ASSERT_NE(want, nullptr); }
    EXPECT_EQ(findmaleelementat(&doc, zcoord_tag{c.x, c.y}), want);
  }
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(HoleServices, PinRepeatsWhereItsElementRepeats) {
  // A male element in the first one-up's pocket, which has no female hole.
  deletedocsection(&doc, ":FSTRIP:STRIPIN:H1");
  in = findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN");
  zitemtree* block = node(in, "BLK100", 100, 1000);
  square(node(block, "OUT", 100, 950), 13.5f, 23.5f, 16.5f, 26.5f, 190);
  block = findsection(&doc, doc.rootsection, ":MSTRIP:STRIPIN:BLK100");
  zitem* outline = getelementoutline(block);
  zitemgroup* places = repeatoutline(&doc, 2, outline, 10, 1);
  ASSERT_NE(places, nullptr);
  ASSERT_NE(places->next, nullptr);
  EXPECT_TRUE(transisidentitytol(&places->transform));
  EXPECT_NEAR(places->next->transform.tx, 30, 1e-3);
  EXPECT_NEAR(places->next->transform.ty, 0, 1e-3);
  EXPECT_NEAR(places->next->transform.m11, 1, 1e-4);
  EXPECT_NEAR(places->next->transform.m22, 1, 1e-4);
  EXPECT_EQ(places->next->next, nullptr);
  freeitemgroups(places);
  EXPECT_EQ(repeatoutline(&doc, 2, outline, 0, 0), nullptr);
  idelitemlist_impl(&outline);

  // A pin on it (kind 7) repeats with the element.
  zrepeatquery q{};
  initrepeatquery(&doc, 7, &q);
  zitem* pin = makerectitems(14, 24, 15, 25, 190);
  addtorepeatquery(pin, &q);
  zrepeatnode* repeats = getrepeatpositions(&q, 10, 0);
  int moved = 0;
  for (const zrepeatnode* r = repeats; r != nullptr; r = r->next)
    if (!transisidentitytol(&r->transform)) {
      ++moved;
      EXPECT_NEAR(r->transform.tx, 30, 1e-3);
    }
  EXPECT_EQ(moved, 1);
  freerepeatnodes(&repeats);
  freerepeatquery(&q);
  // Away from every element nothing repeats.
  initrepeatquery(&doc, 7, &q);
  zitem* away = makerectitems(90, 40, 91, 41, 190);
  addtorepeatquery(away, &q);
  EXPECT_EQ(getrepeatpositions(&q, 10, 0), nullptr);
  freerepeatquery(&q);
  idelitemlist_impl(&away);
  idelitemlist_impl(&pin);
  clearmsg();
}

TEST_F(HoleServices, ToolRegionsAtAPoint) {
  struct Case {
    float x, y;
    bool found;
    bool edge;
    int cls;        // regionatpoint, all classes, no block flag
    int blockcls;   // with the block flag
  } cases[] = {
      {15, 25, true, false, 1, 1},  // the hole in the first pocket
      {45, 25, true, false, 1, 1},  // the second pocket, no hole: its waste
      {30, 25, true, true, 2, 2},   // between the one-ups, open to the sheet's edge
      {200, 200, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    zitem* items = nullptr;
    zpathlist* node = nullptr;
    bool edge = true;
    EXPECT_EQ(findtoolregionat(&doc, 0.5f, 2, 0, 0, zcoord_tag{c.x, c.y}, &items, &node, &edge), c.found);
    EXPECT_EQ(edge, c.edge);
    EXPECT_EQ(items != nullptr, c.found);
    zsize_tag e{};
    itemlistextent(items, &e);
    if (c.found && !c.edge) {
      EXPECT_LE(e.xmax - e.xmin, 4.01f);
      EXPECT_LE(e.ymax - e.ymin, 4.01f);
    }
    idelitemlist_impl(&items);
    freepathnode(&node);
    zitem* outline = nullptr;
    EXPECT_EQ(regionatpoint(&doc, zcoord_tag{c.x, c.y}, 4, 255, 0, &items, &outline), c.cls);
    EXPECT_EQ(outline, nullptr);
    idelitemlist_impl(&items);
    EXPECT_EQ(regionatpoint(&doc, zcoord_tag{c.x, c.y}, 4, 255, 1, &items, &outline), c.blockcls);
    EXPECT_EQ(outline != nullptr, c.x == 15);
    idelitemlist_impl(&items);
    idelitemlist_impl(&outline);
    // A filter without the class takes nothing.
    if (c.cls != 0) { EXPECT_EQ(regionatpoint(&doc, zcoord_tag{c.x, c.y}, 4, 3 - c.cls, 0, &items, nullptr), 0); }
    idelitemlist_impl(&items);
  }
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace
