#include <gtest/gtest.h>

#include "core/geom/looporder.h"
#include "tests/core/geom/chainitems.h"

namespace {

using namespace chaintest;

TEST(LoopOrder, ItemsComeBackLoopByLoop) {
  // The sides of a square given out of order, with a stray line among them.
  Chain c;
  c.line(10, 0, 10, 10);
  c.line(0, 10, 0, 0);
  c.line(50, 50, 60, 50);
  c.line(0, 0, 10, 0);
  c.line(10, 10, 0, 10);
  zitem* chain = c.head;
  c.head = c.tail = nullptr;
  looporderlist(&chain, 0.005f);
  // The stray line closes no loop and goes.
  ASSERT_EQ(countlist(chain), 4);
  // The first four run round the square, each starting where the last ended.
  const zitem* i = chain;
  for (int k = 0; k < 3; ++k, i = i->next) {
    EXPECT_NEAR(endof(i).x, startof(i->next).x, 1e-4f) << k;
    EXPECT_NEAR(endof(i).y, startof(i->next).y, 1e-4f) << k;
  }
  EXPECT_NEAR(endof(i).x, startof(chain).x, 1e-4f);
  EXPECT_NEAR(endof(i).y, startof(chain).y, 1e-4f);
  idelitemlist_impl(&chain);
  zitem* none = nullptr;
  looporderlist(&none, 0.005f);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
