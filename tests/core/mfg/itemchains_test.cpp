// Items joined into chains end to end: junctions stop a chain, attributes
// decide in mode 1, near ends are joined and snapped, far ones are not.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/itemchains.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

zitem* lines(const std::vector<std::vector<float>>& segs) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const auto& s : segs) appenditemtail(newlinexy(s[0], s[1], s[2], s[3]), &head, &tail);
  return head;
}

std::vector<int> chainsizes(zitemgroup* groups) {
  std::vector<int> out;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) out.push_back(countlist(g->items));
  return out;
}

void release(zitemgroup* groups) {
  zitem* all = mergeitemgroups(&groups);
  idelitemlist_impl(&all);
}

TEST(ItemChains, JunctionsAttributesAndGaps) {
  // Three ends at (10,0) stop the chain there in every joining mode.
  for (int mode : {1, 2}) {
    zitemgroup* g = makeitemchains(nullptr, mode, lines({{0, 0, 10, 0}, {10, 0, 20, 0}, {10, 0, 10, 10}}));
    EXPECT_EQ(chainsizes(g), (std::vector<int>{1, 1, 1})) << mode;
    release(g);
  }
  // A reversed neighbour with another pointage: apart in mode 1, joined
  // (turned) in mode 2.
  for (int mode : {1, 2}) {
    zitem* l = lines({{0, 0, 10, 0}, {20, 0, 10, 0}});
    asline(l->next)->pointage = 4;
    zitemgroup* g = makeitemchains(nullptr, mode, l);
    const std::vector<int> want = mode == 1 ? std::vector<int>{1, 1} : std::vector<int>{2};
    EXPECT_EQ(chainsizes(g), want) << mode;
    if (mode == 2) {
      EXPECT_FLOAT_EQ(asline(g->items->next)->geom.startx, 10);
    }
    release(g);
  }
  // Ends 0.008 apart join and meet; 0.012 apart they do not.
  zitemgroup* g = makeitemchains(nullptr, 1, lines({{0, 0, 10, 0}, {10.008f, 0, 20, 0}}));
  ASSERT_EQ(chainsizes(g), (std::vector<int>{2}));
  EXPECT_FLOAT_EQ(asline(g->items)->geom.endx, 10.008f);
  EXPECT_FLOAT_EQ(g->extent.xmax, 20.005f);
  release(g);
  g = makeitemchains(nullptr, 1, lines({{0, 0, 10, 0}, {10.012f, 0, 20, 0}}));
  EXPECT_EQ(chainsizes(g), (std::vector<int>{1, 1}));
  release(g);
  // A closed loop is one chain that passes each item once.
  g = makeitemchains(nullptr, 1, lines({{0, 0, 1, 0}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 0, 0}}));
  EXPECT_EQ(chainsizes(g), (std::vector<int>{4}));
  release(g);
}

TEST(ItemChains, LongChainsBeyondSixteenBitNumbers) {
  std::vector<std::vector<float>> segs;
  for (int k = 0; k < 100000; ++k) segs.push_back({k * 0.5f, 0, (k + 1) * 0.5f, 0});
  zitem* l = lines(segs);
  zitemgroup* g = makeitemchains(nullptr, 1, l);
  EXPECT_EQ(chainsizes(g), (std::vector<int>{100000}));
  release(g);
}

}  // namespace

namespace {

// A quarter circle of radius 10 about the origin closed by two radii.
zitem* sector() {
  zitem* head = newlinexy(0, 0, 10, 0);
  zlineitem* arc = newlinexy(10, 0, 0, 10);
  arc->geom.radius = 10;
  arc->geom.centrex = 0;
  arc->geom.centrey = 0;
  arc->geom.sweep = 1.5707964f;
  arc->geom.length = 15.707964f;
  appenditem(&head, arc);
  appenditem(&head, newlinexy(0, 10, 0, 0));
  return head;
}

TEST(ItemChains, MovingTheStartOfAClosedChain) {
  zitem* chain = sector();
  const zitem* first = chain;
  movechainstart({0, 0}, &chain);  // already the start
  EXPECT_EQ(chain, first);
  movechainstart({0.0f, 0.001f}, &chain);  // the end of the last item
  EXPECT_EQ(chain, first);
  const float a = 0.7853982f;
  movechainstart({10 * std::cos(a), 10 * std::sin(a)}, &chain);
  ASSERT_EQ(countlist(chain), 4);
  const zgeomline& head = asline(chain)->geom;
  zitem* tail = chain;
  while (tail->next != nullptr) tail = tail->next;
  const zgeomline& end = asline(tail)->geom;
  EXPECT_GT(head.radius, 0);
  EXPECT_GT(end.radius, 0);
  EXPECT_NEAR(head.startx, 7.0710678f, 1e-4);
  EXPECT_NEAR(end.endx, 7.0710678f, 1e-4);
  EXPECT_NEAR(head.length + end.length, 15.707964f, 1e-3);
  idelitemlist_impl(&chain);
}

}  // namespace

namespace {

std::vector<std::vector<float>> ends(const zitem* list) {
  std::vector<std::vector<float>> out;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    out.push_back({g.startx, g.starty, g.endx, g.endy});
  }
  return out;
}

TEST(ItemChains, RunsJoinedByTheirEnds) {
  // Three pieces of one path in scrambled order and directions, and a lone
  // far line: the runs keep the order of the runs they grew in, so the far
  // line (second run) comes before the run of three that the third item
  // seeded, turned to meet end to start.
  zitem* in = lines({{10, 0, 20, 0}, {50, 50, 60, 50}, {0, 0, 10, 0}, {30, 0, 20, 0}});
  const auto before = ends(in);
  zitem* out = joinitemsbyends(in, 0.01f);
  EXPECT_EQ(ends(in), before);  // the input stays as it was
  const auto got = ends(out);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], (std::vector<float>{50, 50, 60, 50}));
  for (size_t k = 1; k < 3; ++k) {
    EXPECT_FLOAT_EQ(got[k][2], got[k + 1][0]) << k;
    EXPECT_FLOAT_EQ(got[k][3], got[k + 1][1]) << k;
  }
  EXPECT_EQ(got[1], (std::vector<float>{0, 0, 10, 0}));
  EXPECT_EQ(got[3], (std::vector<float>{20, 0, 30, 0}));
  idelitemlist_impl(&out);
  idelitemlist_impl(&in);
  EXPECT_EQ(joinitemsbyends(nullptr, 0.01f), nullptr);
}

TEST(ItemChains, SplitAtCrossings) {
  // A cross: each line cut at the centre, marks cleared, codes kept.
  zitem* l = lines({{0, 0, 10, 0}, {5, -5, 5, 5}});
  asline(l)->typecode = 2;
  asline(l->next)->typecode = 1;
  splitlistatcrossings(&l);
  ASSERT_EQ(countlist(l), 4);
  int twos = 0;
  for (zitem* i = l; i != nullptr; i = i->next) {
    const int code = asline(i)->typecode;
    EXPECT_TRUE(code == 1 || code == 2) << code;
    twos += code == 2 ? 1 : 0;
    EXPECT_NEAR(asline(i)->geom.length, 5.0f, 1e-4);
  }
  EXPECT_EQ(twos, 2);
  zitemtree* tree = treeadditems(nullptr, l, 0, nullptr);
  zitem* more = lines({{0, 2, 10, 2}});
  zitemtree* t2 = nullptr;
  // A third line crossing the vertical piece above the centre.
  zitem* all = nullptr;
  gettreeitems(tree, &all);
  releasetree(&tree);
  iappitemlist_impl(more, &all);
  t2 = treeadditems(nullptr, all, 0, nullptr);
  splittreeatcrossings(&t2);
  zitem* pieces = nullptr;
  gettreeitems(t2, &pieces);
  EXPECT_EQ(countlist(pieces), 7);
  ideletetree_impl(&t2);
}

TEST(ItemChains, PartOfAClosedChainAndNearestPoints) {
  // A 10 x 10 square from (0,0) counter-clockwise.
  zitem* sq = lines({{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}});
  zitem* part = closedchainpart(sq, {5, -1}, {11, 5});
  ASSERT_NE(part, nullptr);
  EXPECT_NEAR(listlength(part), 10.0f, 1e-3);
  const auto got = ends(part);
  EXPECT_NEAR(got.front()[0], 5, 1e-4);
  EXPECT_NEAR(got.back()[2], 10, 1e-4);
  EXPECT_NEAR(got.back()[3], 5, 1e-4);
  idelitemlist_impl(&part);
  EXPECT_EQ(countlist(sq), 4);

  // Midway between the bottom and top sides: one projection on each.
  zcoord_tag n{}, alt{};
  float pos = 0, altpos = 0;
  nearestchainpoints({3, 5}, sq, &n, &alt, &pos, &altpos);
  EXPECT_NEAR(n.x, 0, 1e-4);  // the left side is nearer (3)
  nearestchainpoints({5, 5}, sq, &n, &alt, &pos, &altpos);
  // All four sides equally near: the first (bottom) wins, the farthest of
  // the others is the top.
  EXPECT_NEAR(n.y, 0, 1e-4);
  EXPECT_NEAR(pos, 5, 1e-4);
  EXPECT_NEAR(alt.y, 10, 1e-4);
  EXPECT_NEAR(altpos, 25, 1e-4);
  // One side clearly nearest: the alternative is the nearest point.
  nearestchainpoints({5, 1}, sq, &n, &alt, &pos, &altpos);
  EXPECT_FLOAT_EQ(alt.x, n.x);
  EXPECT_FLOAT_EQ(alt.y, n.y);
  EXPECT_FLOAT_EQ(altpos, pos);
  idelitemlist_impl(&sq);
}

}  // namespace
