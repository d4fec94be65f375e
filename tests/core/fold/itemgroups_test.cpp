// Joining, closing and path search of item groups.
#include "core/fold/itemgroups.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zitem* line(float x0, float y0, float x1, float y1, int16_t code = 1) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = code;
  return l;
}

// A polyline through the points as one group.
zitemgroup* poly(std::initializer_list<zcoord_tag> pts) {
  zitemgroup* g = allocitemgroup();
  const zcoord_tag* prev = nullptr;
  for (const zcoord_tag& p : pts) {
    if (prev != nullptr) iappitemlist_impl(line(prev->x, prev->y, p.x, p.y), &g->items);
    prev = &p;
  }
  refreshgroup(g);
  return g;
}

zitemgroup* list(std::initializer_list<zitemgroup*> groups) {
  zitemgroup* out = nullptr;
  for (zitemgroup* g : groups) appenditemgroup(g, &out);
  return out;
}

int count(const zitem* i) {
  int n = 0;
  for (; i != nullptr; i = i->next) ++n;
  return n;
}

struct Groups {
  zitemgroup* head = nullptr;
  ~Groups() { freeitemgroups(head); }
};

TEST(ItemGroups, JoinNearJoinsBelowTolWithoutLine) {
  struct Case {
    float gap;
    bool joined;
  };
  for (Case c : {Case{0.019f, true}, Case{0.02f, false}}) {
    Groups gs;
    // The second group runs backwards, so its end is the one near.
    gs.head = list({poly({{0, 0}, {10, 0}}), poly({{20, 0}, {10 + c.gap, 0}})});
    EXPECT_EQ(joinneargroups(&gs.head, 0.02f), c.joined) << c.gap;
    ASSERT_EQ(countitemgroups(gs.head), c.joined ? 1 : 2);
    if (c.joined) {
      EXPECT_EQ(count(gs.head->items), 2);
      zcoord_tag s{}, e{};
      groupends(gs.head, &s, &e);
      EXPECT_FLOAT_EQ(s.x, 0);
      EXPECT_FLOAT_EQ(e.x, 20);  // the second group was turned round
    }
  }
}

TEST(ItemGroups, JoinNearAtStartReversesFirst) {
  Groups gs;
  gs.head = list({poly({{10, 0}, {20, 0}}), poly({{0, 0}, {10, 0}})});
  ASSERT_TRUE(joinneargroups(&gs.head, 0.02f));
  zcoord_tag s{}, e{};
  groupends(gs.head, &s, &e);
  EXPECT_FLOAT_EQ(s.x, 20);
  EXPECT_FLOAT_EQ(e.x, 0);
}

TEST(ItemGroups, CloseGroupLimits) {
  struct Case {
    float gap, tol, factor;
    int lines;
    bool longline;
  };
  // An open square side of 10 (length 40 - gap) and a short run.
  for (Case c : {Case{0.004f, 1, 0.8f, 4, false}, Case{1.0f, 1, 0.8f, 4, false},
                 Case{0.3f, 1, 0.8f, 5, false}, Case{0.6f, 1, 0.8f, 5, true}}) {
    Groups gs;
    gs.head = poly({{c.gap, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    EXPECT_EQ(closegroup(gs.head, c.tol, c.factor), c.longline) << c.gap;
    EXPECT_EQ(count(gs.head->items), c.lines) << c.gap;
  }
  Groups shortrun;  // 0.3 is not under 0.1 of 2.0
  shortrun.head = poly({{0, 0}, {1, 0}, {1, 0.3f}});
  shortrun.head->items->next->next = nullptr;
  EXPECT_FALSE(closegroup(shortrun.head, 1, 0.1f));
  EXPECT_EQ(count(shortrun.head->items), 2);
}

TEST(ItemGroups, LongestGroup) {
  Groups gs;
  EXPECT_EQ(longestgroup(nullptr), nullptr);
  gs.head = list({poly({{0, 0}, {3, 0}}), poly({{0, 1}, {5, 1}}), poly({{0, 2}, {5, 2}})});
  EXPECT_EQ(longestgroup(gs.head), gs.head->next);
}

TEST(ItemGroups, JoinClosestClosesOnlyBelowTen) {
  // Three open L shapes; the closest pair is 0.5 apart.
  for (float tol : {10.0f, 5.0f}) {
    Groups gs;
    gs.head = list({poly({{0, 0}, {10, 0}, {10, 10}}), poly({{10.5f, 10}, {20, 10}, {20, 20}}),
                    poly({{50, 0}, {60, 0}, {60, 10}, {51, 10}, {50, 1}})});
    EXPECT_TRUE(joinclosestgroups(&gs.head, tol));
    ASSERT_EQ(countitemgroups(gs.head), 2);
    EXPECT_EQ(count(gs.head->items), 5);  // two, the joint line, two
    // The third group's gap of 1.41 qualifies only with closing.
    EXPECT_EQ(count(gs.head->next->items), tol < 10 ? 5 : 4);
  }
}

TEST(ItemGroups, FoldLineGroupsOfFace) {
  zfolddesign design;
  zfoldface a, b, c;
  zfold f1, f2;
  f1.firstface = &a;
  f1.secondface = &b;
  f1.start[0] = 1;
  f1.end[0] = 1;
  f1.end[1] = 5;
  f2.firstface = &b;
  f2.secondface = &c;
  f1.masterlink = &f2;
  design.foldlist = &f1;
  Groups gs;
  gs.head = foldlinegroups(&design, &a);
  ASSERT_EQ(countitemgroups(gs.head), 1);
  EXPECT_EQ(asline(gs.head->items)->typecode, 2);
  EXPECT_FLOAT_EQ(asline(gs.head->items)->geom.endy, 5);
  Groups gb;
  gb.head = foldlinegroups(&design, &b);
  EXPECT_EQ(countitemgroups(gb.head), 2);
  design.foldlist = nullptr;
}

TEST(ItemGroups, PointNearAnyGroup) {
  Groups gs;
  gs.head = poly({{0, 0}, {10, 10}});
  EXPECT_TRUE(pointnearanygroup({5, 5.009f}, gs.head));   // 0.0064 off the line
  EXPECT_FALSE(pointnearanygroup({5, 5.015f}, gs.head));  // 0.0106 off
  EXPECT_FALSE(pointnearanygroup({10.004f, 10.006f}, gs.head));  // outside the widened box
  zitem* lists[2] = {gs.head->items, gs.head->items};
  Groups copies;
  copies.head = groupsfromlists(lists, 2);
  EXPECT_EQ(countitemgroups(copies.head), 2);
  EXPECT_NE(copies.head->items, gs.head->items);
  EXPECT_FLOAT_EQ(copies.head->extent.ymax, 10);
}

TEST(ItemGroups, PathEntersReversedAndSkipsDeadEnds) {
  Groups pool;
  // A dead end first in the pool, then the way round, the second part
  // entered from its end 1.9 away.
  pool.head = list({poly({{0, 1}, {-5, 6}}), poly({{0, 0}, {10, 0}}), poly({{10, 20}, {11.9f, 0}}),
                    poly({{3, 3}, {4, 4}})});
  zitem* path = findgrouppath(&pool.head, {0, 0}, {10, 20});
  ASSERT_NE(path, nullptr);
  zcoord_tag s{}, e{};
  chainends(path, &s, &e);
  EXPECT_FLOAT_EQ(s.x, 0);
  EXPECT_FLOAT_EQ(e.x, 10);
  EXPECT_FLOAT_EQ(e.y, 20);
  // The dead end, the straight part, the 1.9 joint is not a line, the
  // reversed part.
  EXPECT_EQ(count(path), 2);
  idelitemlist_impl(&path);
  // Nothing freed; the used groups moved to the end.
  ASSERT_EQ(countitemgroups(pool.head), 4);
  zcoord_tag first{}, firstend{};
  groupends(pool.head, &first, &firstend);
  EXPECT_FLOAT_EQ(first.x, 3);
}

TEST(ItemGroups, PathNoneAndLeadLines) {
  Groups pool;
  EXPECT_EQ(findgrouppath(&pool.head, {0, 0}, {5, 5}), nullptr);
  pool.head = poly({{1, 0}, {9, 0}});
  EXPECT_EQ(findgrouppath(&pool.head, {0, 0}, {0.001f, 0}), nullptr);
  zitem* path = findgrouppath(&pool.head, {0, 0}, {10, 0});
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(count(path), 3);  // lead-in, the group, lead-out
  idelitemlist_impl(&path);
  EXPECT_EQ(findgrouppath(&pool.head, {0, 0}, {30, 0}), nullptr);
  EXPECT_EQ(countitemgroups(pool.head), 1);
}

TEST(ItemGroups, PathStopsAtDepthLimit) {
  // 250 steps of 1.5 in a row: the end lies past the deepest path.
  Groups pool;
  for (int i = 0; i < 250; ++i) {
    zitemgroup* g = allocitemgroup();
    g->items = line(i * 3.0f, 0, i * 3.0f + 1.5f, 0);
    refreshgroup(g);
    appenditemgroup(g, &pool.head);
  }
  EXPECT_EQ(findgrouppath(&pool.head, {0, 0}, {749.5f, 0}), nullptr);
  EXPECT_EQ(countitemgroups(pool.head), 250);
  zitem* shorter = findgrouppath(&pool.head, {0, 0}, {3 * 150 + 1.5f, 0});
  EXPECT_NE(shorter, nullptr);
  idelitemlist_impl(&shorter);
}

}  // namespace
