// Connected runs of a list, the contour offset into a list and the
// line-in-loop test.
#include "core/mfg/rubberchainservices.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../model/designfixture.h"
#include "core/geom/primitives.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

class RubberChainServices : public DesignTest {
 protected:
  static zitem* square(float x, float y, float size);
};

// Runs counter-clockwise from the corner at (x, y), each side starting where the one before ends.
// The offset cases depend on this direction. The caller owns the list.
zitem* RubberChainServices::square(float x, float y, float size) {
  zitem* s = nullptr;
  appenditem(&s, line(0, x, y, x + size, y, 1));
  appenditem(&s, line(0, x + size, y, x + size, y + size, 1));
  appenditem(&s, line(0, x + size, y + size, x, y + size, 1));
  appenditem(&s, line(0, x, y + size, x, y, 1));
  return s;
}

TEST_F(RubberChainServices, RunsOfConnectedItems) {
  zitem* list = square(0, 0, 10);
  appenditem(&list, line(0, 20, 0, 30, 0, 1));
  appenditem(&list, line(0, 30, 0, 30, 5, 1));
  appenditem(&list, line(0, 50, 0, 60, 0, 1));
  // The seven items form three runs, in list order: the square with 4, an angle with 2 and a
  // single line. The runs hold items of their own, as the input keeps its full chain and is
  // released separately.
  zitemgroup* runs = chainsfromitems(list);
  ASSERT_EQ(countitemgroups(runs), 3);
  EXPECT_EQ(countlist(runs->items), 4);
  EXPECT_EQ(countlist(runs->next->items), 2);
  EXPECT_FLOAT_EQ(runs->next->extent.xmin, 20);
  EXPECT_FLOAT_EQ(runs->next->next->extent.xmax, 60);
  EXPECT_EQ(countlist(list), 7);  // the input stays
  freeitemgroups(runs);
  EXPECT_EQ(chainsfromitems(nullptr), nullptr);
  idelitemlist_impl(&list);
}

TEST_F(RubberChainServices, OffsetIntoListBySideOfTheChain) {
  struct Case {
    bool reversed;
    float distance, area;
  };
  // A negative distance goes to the chain's left: inside a counter-clockwise
  // square, outside a clockwise one (with round corners).
  const Case cases[] = {{false, -1, 64}, {true, -1, 143.14f}, {false, 1, 143.14f}};
  // Inside, the side shrinks from 10 to 8, which gives 64. Outside, the area is 100 plus four
  // strips of 10 by 1 plus four quarter circles of radius 1, about 143.14.
  for (const Case& c : cases) {
    zitem* chain = square(0, 0, 10);
    if (c.reversed) reverseitemlist(&chain);
    zitem* list = line(0, 0, 0, 1, 1, 1);
    offsetchaininto(c.distance, chain, &list);
    ASSERT_NE(list, nullptr);
    // The sign of the area depends on the chain's direction, which differs between the cases, so
    // only its size is compared.
    EXPECT_NEAR(std::fabs(calcchainarea(list)), c.area, 0.5f) << c.reversed << c.distance;
    idelitemlist_impl(&list);
    idelitemlist_impl(&chain);
  }
  // A unit square is used up after 0.5 inwards, so an offset of 2 leaves nothing and the list
  // stays null.
  zitem* chain = square(0, 0, 1);
  zitem* list = nullptr;
  offsetchaininto(-2, chain, &list);
  EXPECT_EQ(list, nullptr);
  idelitemlist_impl(&chain);
}

TEST_F(RubberChainServices, LineOutsideLoop) {
  zitem* loop = square(0, 0, 10);
  struct Case {
    float x0, y0, x1, y1;
    bool outside;
  };
  // The share of the length outside decides. From 5 to 10.05 the line is 5.05 long with 0.05
  // beyond the edge, about 0.99 %, which still counts as inside; from 5 to 15 half of it is
  // outside.
  const Case cases[] = {
      {1, 1, 9, 9, false},
      {5, 5, 15, 5, true},
      {0, 5, 10, 5, false},      // edge to edge
      {5, 5, 10.05f, 5, false},  // under 1 % outside
      {20, 20, 30, 30, true},
  };
  for (const Case& c : cases) {
    zitem* l = line(0, c.x0, c.y0, c.x1, c.y1, 1);
    EXPECT_EQ(lineoutsideloop(loop, l), c.outside) << c.x1;
    idelitemlist_impl(&l);
  }
  idelitemlist_impl(&loop);
}

// Just one closed loop that encloses an area passes unchanged. In the other cases the filter sets
// the list to null, so the test has nothing left to delete.
TEST_F(RubberChainServices, HoleLoopFilter) {
  zitem* loop = square(0, 0, 4);
  holeloopfilter(&loop);
  EXPECT_EQ(countlist(loop), 4);
  idelitemlist_impl(&loop);
  zitem* open = square(0, 0, 4);
  // Deleting through the third side's link removes the fourth side and ends the list there, which
  // leaves the loop open.
  idelitemlist_impl(&open->next->next->next);
  holeloopfilter(&open);
  EXPECT_EQ(open, nullptr);
  zitem* two = square(0, 0, 4);
  iappitemlist_impl(square(10, 0, 4), &two);
  holeloopfilter(&two);
  EXPECT_EQ(two, nullptr);
  // Out and back along the same line closes on itself but encloses no area, so being closed is not
  // enough.
  zitem* slit = line(0, 0, 0, 5, 0, 1);
  appenditem(&slit, line(0, 5, 0, 0, 0, 1));
  holeloopfilter(&slit);
  EXPECT_EQ(slit, nullptr);
}

}  // namespace
