// Side pieces of folds: brackets straightened, self-touching loops cut, and
// the face outline following the straightened piece.
#include "core/fold/sideloops.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

zitem* polyline(std::initializer_list<zcoord_tag> pts) {
  zitem* list = nullptr;
  const zcoord_tag* prev = nullptr;
  for (const zcoord_tag& p : pts) {
    if (prev != nullptr) appenditem(&list, newlinexy(prev->x, prev->y, p.x, p.y));
    prev = &p;
  }
  return list;
}

// The bracket about the line (0, 0) to (10, 0) with K = 0.7, M = 0.3; its
// first leg turned by the angle (degrees).
zitem* bracket(float turn) {
  const float K = 0.7f, M = 0.3f;
  const float a = turn * 3.14159265f / 180.0f;
  const zcoord_tag p1{-K, M};
  const zcoord_tag p2{p1.x + K * std::sin(a), p1.y + K * std::cos(a)};
  return polyline({{0, 0}, p1, p2, {10 + K, M + K}, {10 + K, M}, {10, 0}});
}

TEST(SideLoops, BracketStraightenedUnlessTurned) {
  zitem* c = bracket(0.0f);
  EXPECT_TRUE(straightenbracket(&c));
  ASSERT_EQ(countlist(c), 1);
  EXPECT_NEAR(itemlength(c), 10.0f, 1e-5f);
  idelitemlist_impl(&c);
  c = bracket(1.0f);
  EXPECT_FALSE(straightenbracket(&c));
  EXPECT_EQ(countlist(c), 5);
  idelitemlist_impl(&c);
  // Other counts are no bracket.
  c = polyline({{0, 0}, {1, 0}, {2, 0}});
  EXPECT_FALSE(straightenbracket(&c));
  idelitemlist_impl(&c);
}

TEST(SideLoops, LoopBackToTheEndIsCutAndToTheStartEmpties) {
  // Comes within 0.04 of its end 2 units before it and well past its start.
  zitem* c = polyline({{0, 0}, {4, 0}, {5.96f, 0}, {5.96f, 1}, {6, 1}, {6, 0}});
  ASSERT_TRUE(cutselftouch(&c));
  zcoord_tag s{}, e{};
  chainends(c, &s, &e);
  EXPECT_NEAR(e.x, 5.96f, 1e-5f);
  EXPECT_EQ(countlist(c), 2);
  idelitemlist_impl(&c);
  c = polyline({{0, 0}, {3, 0}, {3, 2}, {0.02f, 0.02f}, {3, -3}, {8, 0}});
  EXPECT_TRUE(cutselftouch(&c));
  EXPECT_EQ(c, nullptr);
}

TEST(SideLoops, TouchesAndThePieceLeaveTheReplacedItems) {
  zitem* replaced = newlinexy(0, 0, 1, 0);
  appenditem(&replaced, newlinexy(1, 0, 2, 0));
  zitem* other = newlinexy(5, 5, 6, 5);
  zitem* fresh = newlinexy(0, 0, 2, 0);
  zholesec piece{};
  piece.items = replaced;
  zsidetouch touches[3] = {{replaced->next, {2, 0}, 0.01f, 1}, {other, {6, 5}, 0.02f, 0}, {nullptr, {0, 0}, 0, 0}};
  bool changed = false;
  fixtouchrefs(touches, 3, replaced, &piece, fresh, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(piece.items, fresh);
  EXPECT_EQ(touches[0].item, nullptr);
  EXPECT_EQ(touches[1].item, other);
  // Nothing of the list named: nothing changes.
  changed = false;
  fixtouchrefs(touches, 3, replaced, &piece, other, &changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(piece.items, fresh);
  idelitemlist_impl(&replaced);
  idelitemlist_impl(&other);
  idelitemlist_impl(&fresh);
}

TEST(SideLoops, ManyTouchesStopAtTheTable) {
  // Back and forth between its own ends far more often than the table holds.
  zitem* c = nullptr;
  zcoord_tag at{0, 0};
  for (int k = 0; k < 24; ++k) {
    const zcoord_tag to{k % 2 == 0 ? 10.0f : 0.0f, 0.03f};
    appenditem(&c, newlinexy(at.x, at.y, to.x, to.y));
    at = to;
  }
  appenditem(&c, newlinexy(at.x, at.y, 10, 1));
  appenditem(&c, newlinexy(10, 1, 10, 0));
  EXPECT_TRUE(cutselftouch(&c));
  // Cut after the first touch of its end, then straight on to the end.
  ASSERT_EQ(countlist(c), 2);
  zcoord_tag s{}, e{};
  chainends(c, &s, &e);
  EXPECT_FLOAT_EQ(e.x, 10.0f);
  EXPECT_FLOAT_EQ(e.y, 0.0f);
  idelitemlist_impl(&c);
}

class SideLoopFaces : public FoldDocTest {};

TEST_F(SideLoopFaces, OutlineFollowsTheStraightenedPiece) {
  // A face whose lower edge carries the bracket in place of the fold edge.
  zitem* outline = bracket(0.0f);
  iappitemlist_impl(polyline({{10, 0}, {10, 10}, {0, 10}, {0, 0}}), &outline);
  zfolddesign* d = design({outline, foldtest::square(0, -10, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 0, 0, 10, 0, 3.0f);
  f->items = polyline({{0, 0}, {10, 0}});
  zholesec* piece = nullptr;
  newloop(&piece);
  piece->items = bracket(0.0f);
  f->sideloops[0] = piece;
  cleanfoldloops(doc_, d, f);
  ASSERT_NE(f->sideloops[0], nullptr);
  EXPECT_EQ(countlist(f->sideloops[0]->items), 1);
  EXPECT_EQ(countlist(d->facelist->outlineitems), 4);
  EXPECT_NEAR(listlength(d->facelist->outlineitems), 40.0f, 1e-3f);

  // A closed piece away from the fold is dropped.
  zholesec* far = nullptr;
  newloop(&far);
  far->items = foldtest::square(2, 0.5f, 1);
  f->sideloops[1] = far;
  cleanfoldloops(doc_, d, f);
  EXPECT_EQ(f->sideloops[1], nullptr);
}

TEST_F(SideLoopFaces, LoopsOffTheStraightenedStretchStayOnTheOutline) {
  // The bracket's top runs out along a joined gap to a small loop and back.
  zitem* outline = polyline({{0, 0}, {-0.7f, 0.3f}, {-0.7f, 1}, {5, 1}, {5, 3}, {6, 3}, {6, 4}, {5, 4}, {5, 3},
                             {5, 1}, {10.7f, 1}, {10.7f, 0.3f}, {10, 0}});
  int k = 0;
  for (zitem* i = outline; i != nullptr; i = i->next, ++k)
    if (k == 3 || k == 8) asline(i)->typecode = 99;
  iappitemlist_impl(polyline({{10, 0}, {10, 10}, {0, 10}, {0, 0}}), &outline);
  zfolddesign* d = design({outline, foldtest::square(0, -10, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 0, 0, 10, 0, 3.0f);
  f->items = polyline({{0, 0}, {10, 0}});
  zholesec* piece = nullptr;
  newloop(&piece);
  piece->items = bracket(0.0f);
  f->sideloops[0] = piece;
  cleanfoldloops(doc_, d, f);
  // The straight edge, the three other sides, and the loop's four items.
  EXPECT_EQ(countlist(d->facelist->outlineitems), 8);
  EXPECT_NEAR(listlength(d->facelist->outlineitems), 44.0f, 1e-3f);
}

}  // namespace
