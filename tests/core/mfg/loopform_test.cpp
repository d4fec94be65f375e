#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/creaseendgaps.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loops.h"
#include "tests/core/mfg/loopfixtures.h"

using namespace loopfix;

namespace {

struct Formed {
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  zitemtree* tree = nullptr;
  Formed(int mode, zitem* items, float gap = 0.005f) {
    tree = treeof(items);
    formloops(mode, gap, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  }
  ~Formed() {
    CleanUpHoleSecStruct_impl(&loops);
    idelitemlist_impl(&gaps);
    if (tree != nullptr) ideletetree_impl(&tree);
    clearmsg();
  }
};

TEST(FormLoops, SquareIsOneCounterClockwiseOuterLoop) {
  for (bool ccw : {true, false}) {
    Formed f(7, square(0, 0, 10, ccw));
    ASSERT_EQ(f.count, 1);
    EXPECT_EQ(f.loops->cls, 1);
    EXPECT_EQ(f.loops->depth, 1);
    EXPECT_NEAR(calcchainarea(f.loops->items), 100.0f, 1e-3);
    EXPECT_TRUE(closedchain(f.loops->items));
  }
}

TEST(FormLoops, SquareInSquareGivesTheHoleFirst) {
  Formed f(7, join(square(0, 0, 10), square(3, 3, 4)));
  ASSERT_EQ(f.count, 2);
  auto r = records(f.loops);
  EXPECT_EQ(r[0]->cls, 2);
  EXPECT_EQ(r[0]->depth, 2);
  EXPECT_NEAR(calcchainarea(r[0]->items), -16.0f, 1e-3);
  EXPECT_EQ(r[1]->cls, 1);
  EXPECT_NEAR(calcchainarea(r[1]->items), 100.0f, 1e-3);
}

TEST(FormLoops, NestedSquaresAlternateClassByDepthBesideAGroupOfTheirOwn) {
  // Three squares one inside the other, each drawn clockwise, and beside
  // them a square with a hole: every loop is tested against all that can
  // hold it, and only the direct holder counts for the depth.
  Formed f(7, join(join(join(square(0, 0, 30, false), square(5, 5, 20, false)), square(10, 10, 10, false)),
                   join(square(40, 0, 10, false), square(43, 3, 4, false))));
  ASSERT_EQ(f.count, 5);
  auto r = records(f.loops);
  struct zwant {
    float area;
    int16_t cls;
    int32_t depth;
  };
  // Holes first, then outer loops, each kind in the order of reach to the
  // right.
  const zwant want[5] = {{-16, 2, 2}, {-400, 2, 2}, {100, 1, 1}, {900, 1, 1}, {100, 1, 3}};
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_NEAR(calcchainarea(r[k]->items), want[k].area, 1e-3) << k;
    EXPECT_EQ(r[k]->cls, want[k].cls) << k;
    EXPECT_EQ(r[k]->depth, want[k].depth) << k;
    EXPECT_NE(r[k]->tree, nullptr) << k;
  }
}

TEST(FormLoops, LoopRecordsFreedInAnyOrderComeBackOnceEachAndCleared) {
  // Enough records for the pool to put a long scattered run back in order.
  std::vector<zholesec*> made(3000);
  for (zholesec*& r : made) {
    newloop(&r);
    r->cls = 7;
    r->depth = 9;
  }
  std::vector<zholesec*> freed;
  for (size_t k = 0; k < made.size(); ++k) freed.push_back(made[(k * 1237) % made.size()]);
  for (zholesec* r : freed) {
    zholesec* p = r;
    freeloop(&p);
    EXPECT_EQ(p, nullptr);
  }
  std::vector<zholesec*> again(made.size());
  for (zholesec*& r : again) {
    newloop(&r);
    EXPECT_EQ(r->cls, 0);
    EXPECT_EQ(r->depth, 0);
    EXPECT_EQ(r->next, nullptr);
  }
  // Records other tests freed may be handed out first, so only what the
  // pool owes holds in any order: no record comes back twice.
  std::sort(again.begin(), again.end());
  EXPECT_EQ(std::adjacent_find(again.begin(), again.end()), again.end());
  for (zholesec* r : again) freeloop(&r);
}

TEST(FormLoops, ManyItemsMeetingAtOnePointEachJoinOnce) {
  // Twelve triangles with a common corner: 24 items meet there, more than
  // the end lookup tells apart by its list alone.
  const float pi = 3.14159265f, r = 10.0f;
  auto fan = [&] {
    zitem* all = nullptr;
    for (int k = 0; k < 12; ++k) {
      const float a = static_cast<float>(k) * pi / 6.0f, b = a + pi / 9.0f;
      const float ax = r * std::cos(a), ay = r * std::sin(a), bx = r * std::cos(b), by = r * std::sin(b);
      all = join(all, join(line(0, 0, ax, ay), join(line(ax, ay, bx, by), line(bx, by, 0, 0))));
    }
    return all;
  };
  for (int mode : {7, 0}) {
    Formed f(mode, fan());
    ASSERT_EQ(f.count, 12) << mode;
    for (zholesec* rec : records(f.loops)) {
      EXPECT_EQ(count(rec->items), 3) << mode;
      EXPECT_TRUE(closedchain(rec->items)) << mode;
      EXPECT_NEAR(calcchainarea(rec->items), 0.5f * r * r * std::sin(pi / 9.0f), 1e-3) << mode;
    }
  }
}

TEST(FormLoops, SquareDrawnTwiceIsOneLoop) {
  Formed f(7, join(square(0, 0, 10), square(0, 0, 10, false)));
  ASSERT_EQ(f.count, 1);
  EXPECT_EQ(count(f.loops->items), 4);
  EXPECT_NEAR(calcchainarea(f.loops->items), 100.0f, 1e-3);
}

// Each side starts a little off the end of the one before it; the corners
// sit on or astride the borders of the end point lookup's cells, far from
// the origin and below it.
TEST(FormLoops, EndsJoinWithinTheToleranceWhereverTheyLie) {
  const float origins[][2] = {{0, 0},         {0.1113f - 0.0024f, 0.1855f - 0.0024f}, {-0.2597f + 0.001f, -0.0025f},
                              {1000, -250},   {0.03f - 0.0024f, 0.07f - 0.0024f},      {-3.7100f, 37.1f}};
  for (const auto& o : origins) {
    for (float off : {0.0049f, 0.0051f}) {
      const float x = o[0], y = o[1];
      const float c[4][2] = {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}};
      zitem* sides = nullptr;
      for (int k = 0; k < 4; ++k)
        sides = join(sides, line(c[k][0] + off, c[k][1] + off, c[(k + 1) % 4][0], c[(k + 1) % 4][1]));
      Formed f(7, sides);
      SCOPED_TRACE(testing::Message() << x << "," << y << " off " << off);
      if (off < 0.005f) {
        ASSERT_EQ(f.count, 1);
        EXPECT_EQ(count(f.loops->items), 4);
        EXPECT_TRUE(closedchain(f.loops->items));
      } else {
        EXPECT_EQ(f.count, 0);
      }
    }
  }
}

TEST(FormLoops, AreasOfARingAndNoRecords) {
  Formed f(5, join(square(0, 0, 10), square(4, 4, 2)));
  EXPECT_NEAR(f.gross, 100.0f, 1e-3);
  EXPECT_NEAR(f.net, 96.0f, 1e-3);
  EXPECT_EQ(f.loops, nullptr);
  EXPECT_EQ(f.count, 0);
  EXPECT_EQ(f.tree, nullptr);
}

}  // namespace

namespace {

std::vector<std::string> childsections(zitemtree* s) {
  std::vector<std::string> names;
  std::vector<zitemtree*> stack{s->right, s->left};
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->header != nullptr) {
      std::string name(n->header->name, 10);
      names.push_back(name);
    } else if (n->kind != TREE_LEAF) {
      stack.push_back(n->right);
      stack.push_back(n->left);
    }
  }
  return names;
}

zitemtree* childnamed(zitemtree* s, const char* name) {
  std::vector<zitemtree*> stack{s->right, s->left};
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->header != nullptr) {
      if (std::strncmp(n->header->name, name, 10) == 0) return n;
    } else if (n->kind != TREE_LEAF) {
      stack.push_back(n->right);
      stack.push_back(n->left);
    }
  }
  return nullptr;
}

zholesec* loopof(zitem* items, int16_t cls) {
  zholesec* r = nullptr;
  newloop(&r);
  r->items = items;
  r->cls = cls;
  return r;
}

TEST(LoopClasses, OutlinesAndHolesGroupedByClass) {
  zitemtree* parent = newnamedtreenode("P");
  zholesec* list = loopof(square(0, 0, 10), 1);
  list->next = loopof(square(20, 0, 10), 1);
  list->next->next = loopof(square(2, 2, 2, false), 2);
  putloopclasses(parent, 0, 8, 0, 0, &list, 3);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(childsections(parent), (std::vector<std::string>{"OUTSIDE   ", "INSIDE    "}));
  zitemtree* outside = childnamed(parent, "OUTSIDE   ");
  zitemtree* inside = childnamed(parent, "INSIDE    ");
  ASSERT_NE(outside, nullptr);
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(childsections(outside), (std::vector<std::string>{"F1        ", "F2        "}));
  EXPECT_EQ(childsections(inside), (std::vector<std::string>{"H1        "}));
  ideletetree_impl(&parent);
}

TEST(LoopClasses, ClassSectionsTurnOutlinesAndHolesButLeaveUnclassedLoops) {
  // Mode 1 keeps the containment pass's records unclassed (class 0): an
  // outer loop counter-clockwise and its hole clockwise stay as they run;
  // a clockwise outside loop is turned.
  zitemtree* parent = newnamedtreenode("P");
  zholesec* list = loopof(square(0, 0, 10), 0);
  list->next = loopof(square(2, 2, 2, false), 0);
  list->next->next = loopof(square(20, 0, 10, false), 1);
  putloopclasses(parent, 0, 1, 0, 0, &list, 3);
  EXPECT_TRUE(msgok());
  zitemtree* inside = childnamed(parent, "INSIDE    ");
  zitemtree* outside = childnamed(parent, "OUTSIDE   ");
  ASSERT_NE(inside, nullptr);
  ASSERT_NE(outside, nullptr);
  zitemtree* f1 = childnamed(inside, "F1        ");
  zitemtree* f2 = childnamed(inside, "F2        ");
  zitemtree* turned = childnamed(outside, "F1        ");
  ASSERT_NE(f1, nullptr);
  ASSERT_NE(f2, nullptr);
  ASSERT_NE(turned, nullptr);
  auto area = [](zitemtree* t) {
    zitem* items = copysectionitems(t);
    const float a = calcchainarea(items);
    idelitemlist_impl(&items);
    return a;
  };
  EXPECT_GT(area(f1), 0.0f);
  EXPECT_LT(area(f2), 0.0f);
  EXPECT_GT(area(turned), 0.0f);
  ideletetree_impl(&parent);
}

TEST(LoopClasses, NoRoomForTheLoopsStoresNothing) {
  zitemtree* parent = newnamedtreenode("P");
  zholesec* list = loopof(square(0, 0, 10), 1);
  putloopclasses(parent, 0, 7, 0, 0, &list, 30000);
  EXPECT_TRUE(msgis("UILSPA"));
  clearmsg();
  EXPECT_EQ(list, nullptr);  // released with their items
  EXPECT_TRUE(childsections(parent).empty());
  ideletetree_impl(&parent);
}

}  // namespace

namespace {

TEST(FormLoops, ALineLeavingACircleAtItsSeamLeavesTheCircleALoop) {
  // The line starts where the circle closes and ends inside it.
  for (int mode : {0, 7}) {
    Formed f(mode, join(arc(6, 3.5f, 3, 0, 6.2831855f), line(9, 3.5f, 8, 4)));
    ASSERT_EQ(f.count, 1) << mode;
    EXPECT_NEAR(calcchainarea(f.loops->items), 28.2743f, 1e-2) << mode;
    EXPECT_TRUE(closedchain(f.loops->items)) << mode;
  }
}

}  // namespace

namespace {

TEST(FormLoops, WhatEachModeKeeps) {
  // A loop inside a loop: mode 3 drops it, mode 2 keeps it as a hole.
  {
    Formed f(3, join(square(0, 0, 10), square(3, 3, 4)));
    ASSERT_EQ(f.count, 1);
    EXPECT_NEAR(std::fabs(calcchainarea(f.loops->items)), 100.0f, 1e-3);
  }
  {
    Formed f(2, join(square(0, 0, 10), square(3, 3, 4)));
    ASSERT_EQ(f.count, 2);
    float total = 0;
    for (zholesec* r : records(f.loops)) total += std::fabs(calcchainarea(r->items));
    EXPECT_NEAR(total, 116.0f, 1e-2);
  }
  // Mode 10 gives the open chains only.
  {
    Formed f(10, join(square(0, 0, 10), line(20, 0, 25, 0)));
    ASSERT_EQ(f.count, 1);
    EXPECT_EQ(f.loops->cls, 3);
    EXPECT_EQ(count(f.loops->items), 1);
    EXPECT_EQ(f.gaps, nullptr);
  }
  // Loops of 0.01 or less all round are dropped wherever loops are kept as
  // records of their own.
  for (int mode : {0, 7, 8, 9, 12}) {
    Formed f(mode, join(square(0, 0, 10), square(30, 30, 0.002f)));
    EXPECT_EQ(f.count, 1) << mode;
    EXPECT_EQ(f.stroke, mode == 0 ? 10 : 0) << mode;
  }
  // Mode 4 returns the lines that would close the openings, and no loops:
  // a rule hanging from the top of a square stops short of its bottom.
  {
    zitem* open = join(square(0, 0, 10), line(5, 10, 5, 0.5f));
    Formed f(4, open, 1.0f);
    EXPECT_EQ(f.count, 0);
    EXPECT_EQ(f.loops, nullptr);
    ASSERT_NE(f.gaps, nullptr);
    EXPECT_EQ(count(f.gaps), 1);
    EXPECT_NEAR(itemlength(f.gaps), 0.5f, 1e-3);
  }
}

// A rule running inward from a corner of a loop joins the loop's path at
// that corner: mode 2 goes out along it and back, mode 1 takes it once; a
// rule inside touching no node stays a chain of its own.
TEST(FormLoops, ChainFromACornerOfALoopIsSplicedIntoIt) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Formed f(mode, join(square(0, 0, 10), join(line(10, 0, 6, 4), line(2, 5, 3, 5))));
    ASSERT_EQ(f.count, 2);
    auto r = records(f.loops);
    // The free rule first (mode 2 doubles it), then the loop with the
    // spliced rule.
    EXPECT_EQ(count(r[0]->items), mode == 2 ? 2 : 1);
    ASSERT_EQ(count(r[1]->items), mode == 2 ? 6 : 5);
    EXPECT_NEAR(std::fabs(calcchainarea(r[1]->items)), 100.0f, 1e-2);
    if (mode == 2) {
      EXPECT_TRUE(closedchain(r[1]->items));
    }
    // The rule leaves the corner (10, 0) inward.
    bool found = false;
    for (zitem* it = r[1]->items; it != nullptr; it = it->next) {
      const zgeomline& g = asline(it)->geom;
      if (std::fabs(g.startx - 10) < 1e-3f && std::fabs(g.starty) < 1e-3f && std::fabs(g.endx - 6) < 1e-3f) found = true;
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
namespace {

// An outline drawn as one chain with an opening below the gap tolerance:
// the opening is closed (mode 7) or reported as a gap line (mode 4).
TEST(FormLoops, OpeningOfAnOutlineOfOneChainIsClosed) {
  for (int mode : {4, 7}) {
    SCOPED_TRACE(mode);
    zitem* open = join(join(line(0, 0, 10, 0), line(10, 0, 10, 10)), join(line(10, 10, 0, 10), line(0, 10, 0, 1)));
    Formed f(mode, open, 2.0f);
    ASSERT_EQ(count(f.gaps), 1);
    EXPECT_NEAR(itemlength(f.gaps), 1.0f, 1e-4);
    if (mode == 7) {
      ASSERT_EQ(f.count, 1);
      EXPECT_NEAR(calcchainarea(f.loops->items), 100.0f, 1e-3);
      EXPECT_TRUE(closedchain(f.loops->items));
    }
  }
  // Beyond the tolerance nothing is closed.
  Formed f(7, join(join(line(0, 0, 10, 0), line(10, 0, 10, 10)), join(line(10, 10, 0, 10), line(0, 10, 0, 3))), 2.0f);
  EXPECT_EQ(f.count, 0);
  EXPECT_EQ(f.gaps, nullptr);
}

}  // namespace
