// Chains continuing one another where they meet.
#include "core/fold/chainjunctions.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "core/fold/itemgroups.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// Builds chains of straight lines from lists of points and checks how they continue, merge, are
// bridged and trade items where their ends meet. polyline makes the items, poly wraps them in a
// group, and Groups links such groups into a list that the tested calls may rearrange through its
// head.
zitem* polyline(std::initializer_list<zcoord_tag> pts, int16_t code = 1) {
  zitem* out = nullptr;
  const zcoord_tag* prev = nullptr;
  for (const zcoord_tag& p : pts) {
    // The first point only sets prev, so n points give n - 1 lines, and fewer than two give a null
    // chain.
    if (prev != nullptr) {
      zlineitem* l = newlinexy(prev->x, prev->y, p.x, p.y);
      l->typecode = code;
      iappitemlist_impl(l, &out);
    }
    prev = &p;
  }
  return out;
}

zitemgroup* poly(std::initializer_list<zcoord_tag> pts, int16_t code = 1) {
  zitemgroup* g = allocitemgroup();
  g->items = polyline(pts, code);
  refreshgroup(g);
  return g;
}

struct Groups {
  zitemgroup* head = nullptr;
  Groups(std::initializer_list<zitemgroup*> gs) {
    for (zitemgroup* g : gs) appenditemgroup(g, &head);
  }
  // Reads head only at the end of the scope, so it frees the list as the tested call left it,
  // adopted groups included.
  ~Groups() { freeitemgroups(head); }
};

int count(const zitem* i) {
  int n = 0;
  for (; i != nullptr; i = i->next) ++n;
  return n;
}

TEST(ChainJunctions, ContinueByAngle) {
  struct Case {
    zcoord_tag qend;
    float limit;
    bool result;
  };
  zitem* p = polyline({{0, 0}, {10, 0}});
  // From the joint at (10, 0), an end at (20, 5) turns by a cosine of 10 / 11.18 = 0.894, which
  // passes 0.5 but not 0.95. The last case runs straight on, yet is refused: its line is only
  // 0.003 long.
  for (Case c : {Case{{20, 0}, 0.5f, true}, Case{{10, 10}, 0.5f, false}, Case{{20, 5}, 0.5f, true},
                 Case{{20, 5}, 0.95f, false}, Case{{10.003f, 0}, 0.5f, false}}) {
    zitem* q = polyline({{10, 0}, c.qend});
    EXPECT_EQ(chainscontinue(p, q, c.limit, {10, 0}), c.result) << c.qend.x << "," << c.qend.y;
    idelitemlist_impl(&q);
  }
  idelitemlist_impl(&p);
}

TEST(ChainJunctions, MergesOnlyAtUntouchedJoints) {
  {
    Groups list{poly({{0, 0}, {10, 0}}), poly({{10, 0}, {20, 0}})};
    zitemgroup* pool = nullptr;
    connectopenchains(&pool, &list.head);
    ASSERT_EQ(countitemgroups(list.head), 1);
    EXPECT_EQ(count(list.head->items), 2);
  }
  {
    // The third chain ends on the same joint, so three ends meet there and no pair is joined.
    Groups list{poly({{0, 0}, {10, 0}}), poly({{10, 0}, {20, 0}}), poly({{10, 10}, {10, 0}})};
    zitemgroup* pool = nullptr;
    connectopenchains(&pool, &list.head);
    EXPECT_EQ(countitemgroups(list.head), 3);
  }
}

TEST(ChainJunctions, BridgesThroughPoolOnlyWhereListDoesNot) {
  // Two open ends 10 apart: a pool chain links them.
  Groups list{poly({{0, 0}, {0, 10}}), poly({{10, 10}, {10, 0}})};
  Groups pool{poly({{0, 10}, {10, 10}}), poly({{50, 50}, {60, 60}})};
  connectopenchains(&pool.head, &list.head);
  // The pool chain meets ends of the list at both ends: it is adopted; the
  // bridge found through the pool is added too.
  EXPECT_EQ(countitemgroups(pool.head), 1);
  EXPECT_GE(countitemgroups(list.head), 3);
  bool bridge = false;
  for (zitemgroup* g = list.head; g != nullptr; g = g->next) {
    zcoord_tag s{}, e{};
    groupends(g, &s, &e);
    // The comparison is exact and one-way: a bridge running from (10, 10) to (0, 10) would not
    // count.
    if (s.x == 0 && s.y == 10 && e.x == 10 && e.y == 10) bridge = true;
  }
  EXPECT_TRUE(bridge);
}

TEST(ChainJunctions, StraightBranchMovesOntoChain) {
  // A chain ends where another runs on straight (dot 1) with a side branch.
  Groups chains{poly({{0, 0}, {10, 0}}, 2)};
  Groups others{poly({{10, 10}, {10, 0}, {20, 0}, {30, 0}})};
  extendatjunctions(chains.head, &others.head);
  // One item moves, not the whole straight run: the chain now stops at x = 20. The assertion also
  // guards the use of items->next below.
  ASSERT_EQ(count(chains.head->items), 2);
  const zlineitem* moved = asline(chains.head->items->next);
  EXPECT_FLOAT_EQ(moved->geom.endx, 20);
  // The moved item takes the chain's code 2 in place of its own 1.
  EXPECT_EQ(moved->typecode, 2);
  ASSERT_EQ(countitemgroups(others.head), 2);
  zcoord_tag s{}, e{};
  groupends(others.head, &s, &e);
  EXPECT_FLOAT_EQ(s.x, 20);  // the moved item reversed, then the side branch
  EXPECT_FLOAT_EQ(e.y, 10);
  groupends(others.head->next, &s, &e);
  EXPECT_FLOAT_EQ(s.x, 20);
  EXPECT_FLOAT_EQ(e.x, 30);
}

TEST(ChainJunctions, TJunctionChangesNothing) {
  // The chain arrives from below, square to both lines at (10, 0), so neither runs straight on
  // from it.
  Groups chains{poly({{10, -10}, {10, 0}})};
  Groups others{poly({{0, 0}, {10, 0}, {20, 0}})};
  extendatjunctions(chains.head, &others.head);
  EXPECT_EQ(count(chains.head->items), 1);
  EXPECT_EQ(countitemgroups(others.head), 1);
  EXPECT_EQ(count(others.head->items), 2);
}

}  // namespace
