// Items joined into chains end to end: junctions stop a chain, attributes
// decide in mode 1, near ends are joined and snapped, far ones are not.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geom/primitives.h"
#include "core/mfg/itemchains.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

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
