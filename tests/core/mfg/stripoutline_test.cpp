// The outline path of the waste that a push rule or knife follows: the hole
// under the point, else the die outline, and the cut rules about it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripoutline.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

class StripOutline : public DesignTest {
 protected:
  zitemtree* sec(const char* path) { return findsection(&doc, doc.rootsection, path); }
  void rect(zitemtree* s, int first, float x0, float y0, float x1, float y1, int16_t rule) {
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k)
      additemnode(&doc, line(first + 10 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], rule), s, nullptr);
  }
  // Die outline -50..400 x -50..150, a hole 0..100 x 0..100 and a small
  // one 40..60 x 40..60.
  void board() {
    zitemtree* fs = addsection(doc.rootsection, "FSTRIP", 500);
    rect(addsection(addsection(addsection(fs, "STRIPOUT", 100), "DIE", 100), "FIXED", 300), 100, -50, -50, 400, 150,
         175);
    addsection(sec("FSTRIP"), "STRIPIN", 200);
    rect(addsection(sec("FSTRIP:STRIPIN"), "H1", 100), 100, 0, 0, 100, 100, 176);
    rect(addsection(sec("FSTRIP:STRIPIN"), "H2", 110), 100, 40, 40, 60, 60, 176);
  }
  static zsize_tag extentof(const zitem* list) {
    zsize_tag e{};
    itemlistextent(list, &e);
    return e;
  }
};

TEST_F(StripOutline, HoleUnderThePointElseTheDie) {
  board();
  zitem* holder = nullptr;
  int die = 0;
  // Inside the big hole, nearer to the small one's outline.
  EXPECT_EQ(stripoutlinepath(&doc, 50, kPathPlain, 0, false, {35, 50}, &holder, nullptr, &die), 2);
  EXPECT_EQ(die, 0);
  EXPECT_FLOAT_EQ(extentof(holder).xmax, 100);
  EXPECT_GT(calcchainarea(holder), 0);
  // The same outline again.
  EXPECT_EQ(stripoutlinepath(&doc, 50, kPathPlain, 0, false, {36, 50}, &holder, nullptr, &die), 1);
  // Far from every hole, inside the die.
  EXPECT_EQ(stripoutlinepath(&doc, 10, kPathPlain, 0, false, {300, 50}, &holder, nullptr, &die), 3);
  EXPECT_EQ(holder, nullptr);
  // Outside the die outline.
  EXPECT_EQ(stripoutlinepath(&doc, 10, kPathPlain, 0, false, {500, 50}, &holder, nullptr, &die), 2);
  EXPECT_EQ(die, 1);
  EXPECT_FLOAT_EQ(extentof(holder).xmax, 400);
  zitem* chain = nullptr;
  EXPECT_EQ(trystripoutlinepath(&doc, {300, 50}, 10, kPathPlain, 0, &holder, &chain), 0);
  EXPECT_EQ(holder, nullptr);
}

TEST_F(StripOutline, CutRulesInsideTheHoleGiveThePath) {
  board();
  zitemtree* l1 = addsection(doc.rootsection, "L1", 50);
  rect(l1, 100, 2, 2, 98, 98, 1);
  zitem* holder = nullptr;
  zitem* chain = nullptr;
  int die = 0;
  EXPECT_EQ(stripoutlinepath(&doc, 50, kPathPlain, 0, false, {20, 20}, &holder, &chain, &die), 2);
  ASSERT_NE(chain, nullptr);
  const zsize_tag e = extentof(chain);
  EXPECT_NEAR(e.xmin, 2, 0.01);
  EXPECT_NEAR(e.xmax, 98, 0.01);
  EXPECT_GT(calcchainarea(chain), 0);
  // Still inside the path: nothing to change.
  die = 1;
  EXPECT_EQ(stripoutlinepath(&doc, 5, kPathPlain, 0, false, {20, 20}, &holder, &chain, &die), 1);
  idelitemlist_impl(&holder);
  idelitemlist_impl(&chain);
}

TEST_F(StripOutline, ThePathComesMergedAndClosed) {
  board();
  zitemtree *l1 = addsection(doc.rootsection, "L1", 50);
  // The bottom cut rule in two pieces, the left one stopping just short.
  additemnode(&doc, line(100, 2, 2, 50, 2, 1), l1, nullptr);
  additemnode(&doc, line(110, 50, 2, 98, 2, 1), l1, nullptr);
  additemnode(&doc, line(120, 98, 2, 98, 98, 1), l1, nullptr);
  additemnode(&doc, line(130, 98, 98, 2, 98, 1), l1, nullptr);
  additemnode(&doc, line(140, 2, 98, 2, 2.003f, 1), l1, nullptr);
  zitem *holder = nullptr;
  zitem *chain = nullptr;
  int die = 0;
  ASSERT_EQ(stripoutlinepath(&doc, 50, kPathPlain, 0, false, {20, 20}, &holder,
                             &chain, &die),
            2);
  EXPECT_EQ(countlist(chain), 4);
  zcoord_tag s{}, e{};
  zitem *last = nullptr;
  lastitem(chain, &last);
  itemstartpt(chain, &s);
  itemendpt(last, &e);
  EXPECT_EQ(s.x, e.x);
  EXPECT_EQ(s.y, e.y);
  idelitemlist_impl(&holder);
  idelitemlist_impl(&chain);
}

TEST_F(StripOutline, PointInAnotherHoleMovesThePathThere) {
  board();
  rect(addsection(sec("FSTRIP:STRIPIN"), "H3", 120), 100, 200, 0, 300, 100, 176);
  zitemtree* l1 = addsection(doc.rootsection, "L1", 50);
  rect(l1, 100, 2, 2, 98, 98, 1);
  rect(l1, 200, 202, 2, 298, 98, 1);
  zitem* holder = nullptr;
  zitem* chain = nullptr;
  int die = 0;
  ASSERT_EQ(stripoutlinepath(&doc, 50, kPathPlain, 0, false, {20, 20}, &holder, &chain, &die), 2);
  // Without strip marks the path still follows the point into the new hole.
  EXPECT_EQ(stripoutlinepath(&doc, 50, kPathPlain, 0, false, {250, 50}, &holder, &chain, &die), 2);
  ASSERT_NE(chain, nullptr);
  EXPECT_NEAR(extentof(chain).xmin, 202, 0.01);
  EXPECT_NEAR(extentof(holder).xmin, 200, 0.01);
  idelitemlist_impl(&holder);
  idelitemlist_impl(&chain);
}

TEST_F(StripOutline, ModificationGroupsComeWhole) {
  board();
  zitemtree* mod = addsection(sec("FSTRIP:STRIPOUT:DIE"), "MOD", 700);
  zitemtree* g = addsection(mod, "G1", 100);
  g->header->classcode = kBoardClassGroup;
  additemnode(&doc, line(100, 10, 10, 20, 10, 180), g, nullptr);
  additemnode(&doc, line(110, 20, 10, 20, 20, 175), g, nullptr);
  const zsize_tag box{0, 15, 0, 15};
  for (const bool groups : {false, true}) {
    zitem* mods = getfemalemodsinbox(&doc, groups, box);
    EXPECT_EQ(countlist(mods), groups ? 2 : 1) << groups;
    idelitemlist_impl(&mods);
  }
}

}  // namespace

namespace {

TEST(RetraceLoop, OutAndBackStretchesGoAndTheStartStays) {
  struct Case {
    std::vector<std::array<float, 2>> pts;
    int items;
    float length;
  };
  const Case cases[] = {
      // A plain square: nothing to do.
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 4, 40},
      // The bottom overshoots and comes back 2: one item shorter.
      {{{0, 0}, {12, 0}, {10, 0}, {10, 10}, {0, 10}}, 4, 40},
      // A spike out and back at the top, and an item of no length.
      {{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 15}, {5, 10}, {5, 10}, {0, 10}}, 5, 40},
  };
  for (const Case& c : cases) {
    zitem* chain = nullptr;
    for (size_t k = 0; k < c.pts.size(); ++k) {
      const auto& a = c.pts[k];
      const auto& b = c.pts[(k + 1) % c.pts.size()];
      appenditem(&chain, newlinexy(a[0], a[1], b[0], b[1]));
    }
    retraceloop(&chain);
    EXPECT_EQ(countlist(chain), c.items);
    EXPECT_NEAR(listlength(chain), c.length, 1e-3);
    zcoord_tag s{};
    itemstartpt(chain, &s);
    EXPECT_NEAR(std::hypot(s.x, s.y), 0, 1e-4);
    idelitemlist_impl(&chain);
  }
  zitem* none = nullptr;
  retraceloop(&none);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
