// Nesting loop records into outer loops and holes, splitting records into
// continuous runs and keeping the closed ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/holebridges.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// A square as a record; clockwise when asked.
zholesec* square(float x0, float y0, float side, bool clockwise = false, int16_t nesting = 1000) {
  const float x1 = x0 + side, y1 = y0 + side;
  const float pts[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  zholesec* r = allocholesec();
  r->nesting = nesting;
  for (int i = 0; i < 4; ++i) {
    const int a = clockwise ? 4 - i : i, b = clockwise ? 3 - i : i + 1;
    appenditem(&r->items, newlinexy(pts[a][0], pts[a][1], pts[b][0], pts[b][1]));
  }
  return r;
}

std::vector<zholesec*> aslist(zholesec* head) {
  std::vector<zholesec*> v;
  for (zholesec* r = head; r != nullptr; r = r->next) v.push_back(r);
  return v;
}

zholesec* link(std::vector<zholesec*> recs) {
  for (size_t i = 0; i + 1 < recs.size(); ++i) recs[i]->next = recs[i + 1];
  recs.back()->next = nullptr;
  return recs.front();
}

TEST(LoopNesting, OuterLoopsComeWithTheirHoles) {
  // Disjoint squares: both outer; the one found last (smaller x) first.
  zholesec* a = square(0, 0, 10);
  zholesec* b = square(20, 0, 10, true);
  zholesec* list = link({a, b});
  int16_t counter = 0;
  nestloops(0, &list, &counter);
  EXPECT_EQ(aslist(list), (std::vector<zholesec*>{a, b}));
  EXPECT_EQ(b->cls, 1);  // turned counter-clockwise
  EXPECT_EQ(counter, 0);
  releaseholeseclist(&list);

  // Three nested squares: the middle is the outer one's hole, the innermost
  // an outer loop of a later pass; loops of other nesting codes stay apart.
  zholesec* outer = square(0, 0, 100);
  zholesec* middle = square(10, 10, 80);
  zholesec* inner = square(20, 20, 60);
  zholesec* other = square(40, 40, 5, false, 2000);
  list = link({inner, middle, outer, other});
  counter = 0;
  nestloops(kNestGrouped, &list, &counter);
  const std::vector<zholesec*> order = aslist(list);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[2], outer);
  EXPECT_EQ(order[3], middle);
  EXPECT_EQ(middle->cls, 2);
  EXPECT_EQ(middle->nesting, 0);
  EXPECT_GE(inner->nesting, 1000);
  EXPECT_GE(other->nesting, 1000);
  EXPECT_EQ(counter, 4);  // a loop sorted deeper counts in every pass that finds it inside
  releaseholeseclist(&list);

  // A lone loop in the bridged mode stays as it is.
  list = square(0, 0, 1);
  nestloops(1, &list, &counter);
  EXPECT_TRUE(msgok());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);
  EXPECT_EQ(countlist(list->items), 4);
  releaseholeseclist(&list);
}

TEST(LoopNesting, RunsAndClosedRecords) {
  zholesec* r = square(0, 0, 10);
  // A loose line after the square, and a second loose one apart from it.
  appenditem(&r->items, newlinexy(50, 50, 60, 50));
  appenditem(&r->items, newlinexy(70, 70, 80, 70));
  r->sectionclass = 1005;
  int count = 0;
  splitcontinuousruns(&r, &count);
  ASSERT_EQ(count, 3);
  std::vector<zholesec*> runs = aslist(r);
  EXPECT_EQ(countlist(runs[0]->items), 4);
  EXPECT_EQ(runs[2]->sectionclass, 1005);
  keepclosedrecords(&r);
  EXPECT_EQ(aslist(r).size(), 1u);
  idelitemlist_impl(&r->items);
  removeemptyrecords(&r);
  EXPECT_EQ(r, nullptr);
}

TEST(LoopNesting, ColumnsOfEqualRightEdgesGoInListOrder) {
  // Two columns of ten squares, listed in a scrambled order: the right
  // column is taken first, each column in list order, and every outer loop
  // found goes to the front.
  std::vector<zholesec*> right, left, listed;
  for (int k = 0; k < 10; ++k) {
    right.push_back(square(20, static_cast<float>(12 * k), 10));
    left.push_back(square(0, static_cast<float>(12 * k), 10));
  }
  const int scramble[10] = {3, 7, 0, 9, 5, 1, 8, 2, 6, 4};
  for (int k : scramble) {
    listed.push_back(right[static_cast<size_t>(k)]);
    listed.push_back(left[static_cast<size_t>(9 - k)]);
  }
  std::vector<zholesec*> want;
  for (auto it = listed.rbegin(); it != listed.rend(); ++it)
    if (std::find(left.begin(), left.end(), *it) != left.end()) want.push_back(*it);
  for (auto it = listed.rbegin(); it != listed.rend(); ++it)
    if (std::find(right.begin(), right.end(), *it) != right.end()) want.push_back(*it);
  zholesec* list = link(listed);
  int16_t counter = 0;
  nestloops(0, &list, &counter);
  EXPECT_EQ(aslist(list), want);
  EXPECT_EQ(counter, 0);
  releaseholeseclist(&list);
}

}  // namespace
