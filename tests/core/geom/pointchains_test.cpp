// Chains from a point: the continuity test and the ordering of a section's
// rule items into one chain.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../model/designfixture.h"
#include "chainitems.h"
#include "core/geom/pointchains.h"

namespace {

using chaintest::Chain;
using chaintest::endof;
using chaintest::startof;

TEST(ChainBroken, JointToleranceOnEitherAxis) {
  const struct {
    float dx, dy;
    bool broken;
  } cases[] = {{0.004f, 0, false}, {0.006f, 0, true}, {0, 0.004f, false}, {0, -0.006f, true}};
  for (const auto& c : cases) {
    Chain ch;
    ch.line(0, 0, 10, 0);
    ch.line(10 + c.dx, c.dy, 10, 10);
    EXPECT_EQ(ischainbroken(ch.head), c.broken) << c.dx << "," << c.dy;
  }
  Chain square, ell, none;
  square.path({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  ell.path({{0, 0}, {10, 0}, {10, 10}});
  EXPECT_FALSE(ischainbroken(square.head));
  EXPECT_FALSE(ischainbroken(ell.head));
  EXPECT_FALSE(ischainbroken(none.head));
  // A Bezier is read by its end control points.
  Chain mixed;
  mixed.line(0, 0, 10, 0);
  mixed.add(chaintest::bezier({10, 0}, {12, 2}, {14, 2}, {16, 0}));
  mixed.line(16, 0, 20, 0);
  EXPECT_FALSE(ischainbroken(mixed.head));
}

class PointChains : public DesignTest {
 protected:
  zitem* text() {
    zitem* t = nullptr;
    allocitem(&t, ITEM_TEXT);
    ashdr(t)->itemnum = 900;
    return t;
  }
};

TEST_F(PointChains, OrdersAndReversesFromTheStart) {
  zitemtree* root = doc.rootsection;
  // Out of order, the middle one drawn backwards, and a text that is no part.
  addline(root, 100, 10, 0, 10, 10);
  addline(root, 200, 0, 10, 10, 10);   // met at its end: reversed
  addline(root, 300, 0, 0, 10, 0);
  additemnode(&doc, text(), root, nullptr);
  zitem* chain = chainfrompoint({0, 0}, root);
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(countlist(chain), 3);
  EXPECT_FALSE(ischainbroken(chain));
  const zitem* third = chain->next->next;
  EXPECT_EQ(startof(third).x, 10.0f);
  EXPECT_EQ(endof(third).x, 0.0f);
  EXPECT_EQ(endof(third).y, 10.0f);
  idelitemlist_impl(&chain);
}

TEST_F(PointChains, AYJunctionLeavesABranchAndGivesNone) {
  zitemtree* root = doc.rootsection;
  addline(root, 100, 0, 0, 10, 0);
  addline(root, 200, 10, 0, 20, 5);
  addline(root, 300, 10, 0, 20, -5);
  EXPECT_EQ(chainfrompoint({0, 0}, root), nullptr);
  // No item at the start at all.
  EXPECT_EQ(chainfrompoint({50, 50}, root), nullptr);
}

TEST_F(PointChains, EndSectionsNameTheSectionsAtTheChainsEnds) {
  zitemtree* root = doc.rootsection;
  zitemtree* a = addsection(root, "A", 100);
  zitemtree* b = addsection(root, "B", 200);
  addline(a, 100, 0, 0, 10, 0);
  addline(b, 100, 10, 0, 20, 0);
  char first[16], last[16];
  std::memset(first, 'x', sizeof first);
  std::memset(last, 'x', sizeof last);
  zitem* chain = chainendsections({0, 0}, root, first, last, sizeof first);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(std::string(first), "A");
  EXPECT_EQ(std::string(last), "B");
  idelitemlist_impl(&chain);
  // Paths are cut to the buffer and always ended.
  char tiny[1] = {'x'};
  chain = chainendsections({0, 0}, root, tiny, tiny, 1);
  EXPECT_EQ(tiny[0], '\0');
  idelitemlist_impl(&chain);
}

}  // namespace
