#include <gtest/gtest.h>

#include "core/fold/edgefolds.h"
#include "core/fold/innerloops.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/geom/chainpos.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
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
  // The same corners, one top edge bulging: the extents differ, both stay.
  zitemlistnode* flat = loopnode(meshtest::coded({{0, 0}, {10, 0}, {10, 5}, {0, 5}}, {1, 1, 1, 1}));
  zitem* bulged = straightline({0, 0}, {10, 0}, 1);
  bulged->next = straightline({10, 0}, {10, 5}, 1);
  zlineitem* top = newchordarc(10, 5, 0, 5, 13);
  top->typecode = 1;
  bulged->next->next = top;
  top->next = straightline({0, 5}, {0, 0}, 1);
  zsize_tag box{};
  itemlistextent(bulged, &box);
  ASSERT_NEAR(box.ymax, 6, 1e-3);
  flat->next = loopnode(bulged);
  dropduplicateloops(&flat);
  ASSERT_NE(flat->next, nullptr);
  freelistchain(&flat);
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
  // A ring 0.8 round is too short to make a loop.
  zholesec* tiny = allocholesec();
  tiny->items = meshtest::coded({{15, 15}, {15.2f, 15}, {15.2f, 15.2f}, {15, 15.2f}}, {1, 1, 1, 1});
  open->next = tiny;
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

namespace {

zitem* openchain(std::initializer_list<zcoord_tag> pts) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const zcoord_tag* p = pts.begin();
  for (size_t i = 0; i + 1 < pts.size(); ++i) appenditemtail(straightline(p[i], p[i + 1], 1), &head, &tail);
  return head;
}

bool holdspoint(const zitem* ring, zcoord_tag p) {
  for (const zitem* it = ring; it != nullptr; it = it->next)
    if (std::fabs(itemstart(it).x - p.x) < 0.005f && std::fabs(itemstart(it).y - p.y) < 0.005f) return true;
  return false;
}
bool closedring(const zitem* ring) {
  for (const zitem* it = ring; it != nullptr; it = it->next) {
    const zitem* n = it->next != nullptr ? it->next : ring;
    if (std::fabs(itemend(it).x - itemstart(n).x) > 0.005f || std::fabs(itemend(it).y - itemstart(n).y) > 0.005f)
      return false;
  }
  return true;
}

TEST_F(InnerLoops, OpenSideChainClosedByItsCapAndZoned) {
  // A notch cut into the face from its lower edge, where the fold runs; in
  // the second case the fold line rises past the notch between its ends.
  for (const bool rises : {false, true}) {
    zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 20), foldtest::square(0, -20, 20)}, 0.5f);
    zfoldface* a = d->facelist;
    zfold* f = meshtest::fold(d, a, a->next, 0, 0, 20, 0);
    if (rises) {
      idelitemlist_impl(&f->items);
      f->items = openchain({{0, 0}, {5, 0}, {7.5f, 8}, {10, 0}, {20, 0}});
      for (zitem* it = f->items; it != nullptr; it = it->next) setitemrule(it, 2);
    }
    const float y = rises ? 8.0f : 0.0f;
    zholesec* side = allocholesec();
    side->items = openchain({{5, 0}, {5, 5}, {10, 5}, {10, 0}});
    // An open chain that never reaches the outline has no cap left.
    zholesec* inside = allocholesec();
    inside->items = openchain({{12, 10}, {14, 10}, {14, 12}});
    side->next = inside;
    f->sideloops[0] = side;
    zitemlistnode* groups = nullptr;
    zholesec* loops = makeinnerloops(d, a, a->outlineitems, &groups);
    ASSERT_NE(loops, nullptr) << rises;
    const zholesec* ring = loops;
    if (rises) {
      // The fold leaves the ring: a zone as wide as its bend profile first,
      // and the regions beside it.
      ASSERT_NE(loops->next, nullptr);
      EXPECT_TRUE(closedring(loops->items));
      EXPECT_TRUE(holdspoint(loops->items, {7.5f, y}));
      ASSERT_NE(groups, nullptr);
      for (const zitemlistnode* g = groups; g != nullptr; g = g->next) {
        EXPECT_EQ(g->value, 0);
        EXPECT_TRUE(closedring(g->items));
      }
      ring = loops->next;
    } else {
      EXPECT_EQ(groups, nullptr);
    }
    EXPECT_EQ(ring->next, nullptr) << rises;
    EXPECT_TRUE(closedring(ring->items)) << rises;
    EXPECT_TRUE(holdspoint(ring->items, {5, 5}));
    EXPECT_TRUE(holdspoint(ring->items, {10, 0}));
    int far = 0;
    for (const zitem* it = ring->items; it != nullptr; it = it->next) far += itemrule(it) == 10;
    EXPECT_EQ(far, 1) << rises;
    // The cap lies off the face, on the chain's right.
    for (const zitem* it = ring->items; it != nullptr; it = it->next) EXPECT_LE(itemstart(it).y, 5.001f);
    releaseholeseclist(&loops);
    freelistchain(&groups);
  }
}

TEST_F(InnerLoops, PlainJointsIntoCutsAreBevelled) {
  zitem* l = meshtest::coded({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {14, 1, 1, 1});
  bevelcutjoints(&l, nullptr);
  // The plain item's joint with the cut before it is bevelled on the
  // first pass, which makes it a slit; the second pass passes it over.
  std::vector<int> rules;
  for (const zitem* it = l; it != nullptr; it = it->next) rules.push_back(itemrule(it));
  EXPECT_EQ(rules, (std::vector<int>{1, 102, 1, 1, 1}));
  EXPECT_NEAR(itemstart(l).y, 0.06f, 1e-5);
  EXPECT_NEAR(itemstart(l->next).y, 0.02f, 1e-5);
  idelitemlist_impl(&l);
  zitem* e = openchain({{0, 0}, {0.01f, 0}, {5, 0}, {5.015f, 0}});
  dropshortends(&e);
  EXPECT_EQ(countlist(e), 1);
  idelitemlist_impl(&e);
}

}  // namespace
