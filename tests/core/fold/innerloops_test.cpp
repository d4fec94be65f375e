#include <gtest/gtest.h>

#include "core/fold/edgefolds.h"
#include "core/fold/innerloops.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "meshfixture.h"

namespace {

using InnerLoops = FoldDocTest;

zitemlistnode* loopnode(zitem* items) {
  zitemlistnode* n = alloclistnode();
  n->items = items;
  return n;
}

TEST_F(InnerLoops, SingleFoldInATabLoopGetsItsStrip) {
  zfolddesign* d = meshtest::design(state(), {}, 0.5f);
  zitemlistnode* loops = loopnode(meshtest::coded({{0, 0}, {10, 0}, {10, 5}, {0, 5}}, {1, 1, 2, 1}));
  // A loop with two fold lines gets none.
  loops->next = loopnode(meshtest::coded({{20, 0}, {30, 0}, {30, 5}, {20, 5}}, {2, 1, 2, 1}));
  zitemlistnode* groups = freefoldstrips(d, &loops);
  std::vector<int> got;
  for (const zitemlistnode* g = groups; g != nullptr; g = g->next) got.push_back(g->value * 100 + countlist(g->items));
  EXPECT_EQ(got, (std::vector<int>{212, 107, 107}));
  ASSERT_NE(loops->next->next, nullptr);
  EXPECT_EQ(loops->next->next->value, 3);
  EXPECT_EQ(countlist(loops->next->next->items), 6);
  // The rectangle lies inside the loop, on the fold's left.
  EXPECT_LT(itemend(loops->next->next->items->next->next->next).y, 5.0f);
  freelistchain(&groups);
  freelistchain(&loops);
}

TEST_F(InnerLoops, RepeatedTabLoopsAndSnapping) {
  // Equal extents and outlines: the one with more fold length stays.
  zitemlistnode* loops = loopnode(meshtest::coded({{0, 0}, {10, 0}, {10, 5}, {0, 5}}, {1, 1, 1, 1}));
  loops->next = loopnode(meshtest::coded({{0, 0}, {10, 0}, {10, 5}, {0, 5}}, {2, 1, 1, 1}));
  loops->next->next = loopnode(meshtest::coded({{0, 0}, {10, 0}, {10, 5}, {0, 5}}, {1, 2, 1, 1}));
  zitemlistnode* second = loops->next;
  dropduplicateloops(&loops);
  ASSERT_EQ(loops, second);  // the first had no fold length; of the equal others the later went
  EXPECT_EQ(loops->next, nullptr);
  zitemlistnode* g = loopnode(foldtest::outline({{10.008f, 0}, {12, 0}, {12, 5}}));
  snaploopstogroups(g, loops);
  EXPECT_NEAR(itemend(loops->items).x, 10.008f, 1e-6);
  EXPECT_NEAR(itemstart(loops->items->next).x, 10.008f, 1e-6);
  freelistchain(&g);
  freelistchain(&loops);
}

TEST_F(InnerLoops, OutlineSplitOppositeHoleStarts) {
  for (float away : {0.3f, 0.2f}) {
    zitem* o = foldtest::square(0, 0, 10);
    zholesec* h = allocholesec();
    h->items = foldtest::outline({{5, away}, {7, 3}, {5, 3}});
    splitoutlineatloops(h, o);
    EXPECT_EQ(countlist(o), away < 0.25f ? 5 : 4) << away;
    releaseholesec(h);
    idelitemlist_impl(&o);
  }
}

TEST_F(InnerLoops, ClosedFoldSideRingIsAnInnerLoopWithoutCap) {
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 20), foldtest::square(20, 0, 20)});
  zfoldface* a = d->facelist;
  zfold* f = meshtest::fold(d, a, a->next, 20, 0, 20, 20);
  zholesec* ring = allocholesec();
  ring->items = meshtest::coded({{5, 5}, {8, 5}, {8, 8}, {5, 8}}, {3, 2, 3, 3});
  zholesec* open = allocholesec();
  open->items = straightline({10, 10}, {12, 10}, 1);
  open->items->next = straightline({12, 10}, {12, 12}, 1);
  ring->next = open;
  f->sideloops[0] = ring;
  zholesec* loops = makeinnerloops(d, a, a->outlineitems, nullptr);
  ASSERT_NE(loops, nullptr);
  EXPECT_EQ(loops->next, nullptr);
  EXPECT_EQ(countlist(loops->items), 4);
  EXPECT_EQ(itemrule(loops->items), 1);
  EXPECT_EQ(itemrule(loops->items->next), 2);
  releaseholeseclist(&loops);
  EXPECT_EQ(makeinnerloops(d, a->next, a->next->outlineitems, nullptr), nullptr);
}

}  // namespace

namespace {

TEST_F(InnerLoops, BendLinesSplitHolesAndTabLoops) {
  zholesec* hole = allocholesec();
  hole->items = foldtest::outline({{40, 40}, {60, 40}, {60, 60}, {40, 60}});
  zholesec* tab = allocholesec();
  tab->items = foldtest::outline({{45, 0}, {55, 0}, {55, 10}, {45, 10}});
  zitem* lines = straightline({50, -5}, {50, 100}, 14);
  lines->next = straightline({0, 80}, {100, 80}, 14);  // crosses neither
  splitloopsatbendlines(lines, hole, tab);
  EXPECT_EQ(countlist(hole->items), 6);
  EXPECT_EQ(countlist(tab->items), 6);
  EXPECT_NEAR(listlength(hole->items), 80, 1e-3);
  splitloopsatbendlines(nullptr, hole, tab);
  EXPECT_EQ(countlist(hole->items), 6);
  idelitemlist_impl(&lines);
  releaseholesec(hole);
  releaseholesec(tab);
}

}  // namespace
