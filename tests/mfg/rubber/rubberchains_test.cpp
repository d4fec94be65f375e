// Shared chain routines of the rubber edits.
#include "mfg/rubber/rubberchains.h"

#include <gtest/gtest.h>

#include "core/mfg/loops.h"
#include "rubberfixture.h"

namespace {

using RubberChains = RubberTest;

int count(const zitem* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

TEST_F(RubberChains, GapsBelowTheLimitAreBridged) {
  // A square whose corners are open by 0.004, 1.2, 3 and 0.
  zitem* chain = line(0, 0, 0, 10, 0);
  appenditem(&chain, line(0, 10.004f, 0, 10, 10));
  appenditem(&chain, line(0, 10, 11.2f, 0, 10));
  appenditem(&chain, line(0, 0, 7, 0, 0));
  closeSmallGaps(2, &chain);
  // 0.004 is left, 1.2 bridged, 3 left.
  EXPECT_EQ(count(chain), 5);
  idelitemlist_impl(&chain);
}

TEST_F(RubberChains, DoubledChainsAndRestarts) {
  zitem* slit = line(0, 0, 0, 5, 0);
  appenditem(&slit, line(0, 5, 0, 5, 5));
  appenditem(&slit, line(0, 5, 5, 5, 0));
  appenditem(&slit, line(0, 5, 0, 0, 0));
  EXPECT_TRUE(isDoubledChain(slit));
  EXPECT_FALSE(isDoubledChain(slit->next));
  zitem* square = line(0, 0, 0, 10, 0);
  appenditem(&square, line(0, 10, 0, 10, 10));
  appenditem(&square, line(0, 10, 10, 0, 10));
  appenditem(&square, line(0, 0, 10, 0, 0));
  rotateChainFarEnd({0, 0}, &square);
  EXPECT_FLOAT_EQ(static_cast<zlineitem*>(square)->geom.startx, 10);
  EXPECT_FLOAT_EQ(static_cast<zlineitem*>(square)->geom.starty, 10);
  rotateChainFarStart({10, 0}, &square);
  EXPECT_FLOAT_EQ(static_cast<zlineitem*>(square)->geom.startx, 0);
  EXPECT_FLOAT_EQ(static_cast<zlineitem*>(square)->geom.starty, 10);
  EXPECT_EQ(count(square), 4);
  // Connectors: outside and far enough, or not.
  zitem* outside = line(0, 20, 0, 20, 10);
  zitem* inside = line(0, 2, 2, 8, 2);
  EXPECT_TRUE(connectorOutside(outside, square, 3));
  EXPECT_FALSE(connectorOutside(outside, square, 12));
  EXPECT_FALSE(connectorOutside(inside, square, 1));
  idelitemlist_impl(&outside);
  idelitemlist_impl(&inside);
  // Two squares: the larger stays, the other comes back as a loop.
  zitem* two = icopyitemlist_impl(square, nullptr);
  appenditem(&two, line(0, 20, 0, 22, 0));
  appenditem(&two, line(0, 22, 0, 22, 2));
  appenditem(&two, line(0, 22, 2, 20, 2));
  appenditem(&two, line(0, 20, 2, 20, 0));
  zholesec* others = splitOuterLoop(&two);
  ASSERT_NE(others, nullptr);
  EXPECT_EQ(countloops(others), 1);
  EXPECT_EQ(count(two), 4);
  CleanUpHoleSecStruct_impl(&others);
  idelitemlist_impl(&two);
  idelitemlist_impl(&square);
  idelitemlist_impl(&slit);
}

}  // namespace
