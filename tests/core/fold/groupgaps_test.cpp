// Gap lines between the loose chains of a design.
#include "core/fold/groupgaps.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "core/fold/itemgroups.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// Each point after the first adds one line from its predecessor, so n points give n - 1 lines.
// Every line gets the same mark in bridgeset, and refreshgroup runs once all of them are in.
zitemgroup* poly(std::initializer_list<zcoord_tag> pts, int mark = 0) {
  zitemgroup* g = allocitemgroup();
  const zcoord_tag* prev = nullptr;
  for (const zcoord_tag& p : pts) {
    if (prev != nullptr) {
      zlineitem* l = newlinexy(prev->x, prev->y, p.x, p.y);
      l->typecode = 1;
      l->bridgeset = static_cast<uint8_t>(mark);
      iappitemlist_impl(l, &g->items);
    }
    // The loop variable has to stay a reference: prev then points into the initializer list, which
    // outlives the loop, and not at a copy that ends with each pass.
    prev = &p;
  }
  refreshgroup(g);
  return g;
}

// Owns the whole list behind head. Tests pass &head on, so groups that a split adds to the list
// are freed here too.
struct Groups {
  zitemgroup* head = nullptr;
  Groups(std::initializer_list<zitemgroup*> gs) {
    for (zitemgroup* g : gs) appenditemgroup(g, &head);
  }
  ~Groups() { freeitemgroups(head); }
};

int count(const zitem* i) {
  int n = 0;
  for (; i != nullptr; i = i->next) ++n;
  return n;
}

TEST(GroupGaps, CollinearEndsJoinedWithinTol) {
  struct Case {
    float gap;
    int items;
  };
  // With a tolerance of 4, a gap of 3 gains a line, 0.004 is too small to need one and 4.5 is too
  // wide.
  for (Case c : {Case{3.0f, 2}, Case{0.004f, 1}, Case{4.5f, 1}}) {
    Groups gs{poly({{0, 0}, {10, 0}}), poly({{10 + c.gap, 0}, {20, 0}})};
    closegroupgaps(nullptr, &gs.head, 4.0f);
    ASSERT_EQ(countitemgroups(gs.head), 2) << c.gap;
    EXPECT_EQ(count(gs.head->items), c.items) << c.gap;
    if (c.items == 2) {
      const zlineitem* l = asline(gs.head->items->next);
      EXPECT_FLOAT_EQ(l->geom.length, 3.0f);
      EXPECT_FLOAT_EQ(l->geom.startx, 10);
      EXPECT_FLOAT_EQ(l->geom.endx, 13);
      EXPECT_EQ(l->typecode, 1);
    }
  }
}

TEST(GroupGaps, EndOntoMiddleSplitsTheOtherChain) {
  Groups gs{poly({{5, 10}, {5, 2}}), poly({{0, 0}, {10, 0}})};
  closegroupgaps(nullptr, &gs.head, 4.0f);
  // The upright chain ends at (5, 2), 2 above the other's middle. That chain is cut at x = 5 into
  // 0..5 and 5..10, which makes three groups, and the new 2-long line goes to the upright one.
  ASSERT_EQ(countitemgroups(gs.head), 3);
  ASSERT_EQ(count(gs.head->items), 2);
  const zlineitem* l = asline(gs.head->items->next);
  EXPECT_FLOAT_EQ(l->geom.length, 2.0f);
  EXPECT_FLOAT_EQ(l->geom.endy, 0.0f);
  zcoord_tag s{}, e{};
  groupends(gs.head->next, &s, &e);
  EXPECT_FLOAT_EQ(e.x, 5);
  groupends(gs.head->next->next, &s, &e);
  EXPECT_FLOAT_EQ(s.x, 5);
  EXPECT_FLOAT_EQ(e.x, 10);
}

TEST(GroupGaps, ProjectionNearAnEndIsNotASplit) {
  // The foot of the perpendicular is 1.0 from the other chain's start: the
  // end is led to that start instead.
  Groups gs{poly({{1, 10}, {1, 2}}), poly({{0, 0}, {10, 0}})};
  // The end (1, 2) is about 2.24 from the corner (0, 0), still within 4, so the line runs there
  // and the count stays at two.
  closegroupgaps(nullptr, &gs.head, 4.0f);
  ASSERT_EQ(countitemgroups(gs.head), 2);
  const zlineitem* l = asline(gs.head->items->next);
  EXPECT_FLOAT_EQ(l->geom.endx, 0);
  EXPECT_FLOAT_EQ(l->geom.endy, 0);
}

TEST(GroupGaps, NearerThirdEndAndReferenceEndsBlockLines) {
  {
    // A third end nearer to a pair's point cancels the pair: each of the
    // two pairs with the first chain has the other group's end nearer.
    Groups gs{poly({{0, 0}, {10, 0}}), poly({{13, 0}, {20, 0}}), poly({{12, 0.5f}, {12, 8}})};
    // From (10, 0) it is 3 to (13, 0) and about 2.06 to (12, 0.5), but those two are only 1.12
    // apart.
    closegroupgaps(nullptr, &gs.head, 4.0f);
    EXPECT_EQ(count(gs.head->items), 1);
  }
  {
    // The reference end (11, 1) is 1.41 from one end and 2.24 from the other, both less than their
    // gap of 3.
    Groups ref{poly({{11, 1}, {11, 9}})};
    Groups gs{poly({{0, 0}, {10, 0}}), poly({{13, 0}, {20, 0}})};
    closegroupgaps(ref.head, &gs.head, 4.0f);
    EXPECT_EQ(count(gs.head->items), 1);
    EXPECT_EQ(count(gs.head->next->items), 1);
  }
}

TEST(GroupGaps, CrossingGroupsAreSplit) {
  Groups gs{poly({{0, 5}, {10, 5}}), poly({{5, 0}, {5, 10}})};
  // The chains cross at (5, 5). Their ends lie 5 from the other chain, beyond the tolerance of 1,
  // so the second item in each comes from the cut and not from a joining line.
  closegroupgaps(nullptr, &gs.head, 1.0f);
  EXPECT_EQ(count(gs.head->items), 2);
  EXPECT_EQ(count(gs.head->next->items), 2);
  EXPECT_LT(asline(gs.head->items)->typecode, 30000);
}

TEST(GroupGaps, ACrossedChainKeepsItsEnds) {
  // The split pieces still run from the chain's start to its end, so the
  // ends paired afterwards are the chain's own.
  Groups gs{poly({{0, 5}, {4, 5}, {8, 5}, {12, 5}, {16, 5}}), poly({{6, 0}, {6, 10}}), poly({{18, 5}, {22, 5}})};
  closegroupgaps(nullptr, &gs.head, 4.0f);
  zcoord_tag s{}, e{};
  ASSERT_TRUE(groupends(gs.head, &s, &e));
  EXPECT_FLOAT_EQ(s.x, 0.0f);
  EXPECT_NEAR(e.x, 18.0f, 1e-4f);  // joined to the third chain by a 2-long line
  // Pieces put back out of order or turned round would leave a jump between one item's end and the
  // next one's start.
  for (const zitem* i = gs.head->items; i != nullptr && i->next != nullptr; i = i->next) {
    zcoord_tag a{}, b{};
    itemendpt(i, &a);
    itemstartpt(i->next, &b);
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
  }
}

TEST(GroupGaps, ReferenceCopiesAreNeverSplit) {
  // Same layout as the end-onto-middle case, which yields three groups; the mark 2 on the level
  // chain is what keeps it whole.
  Groups gs{poly({{5, 10}, {5, 2}}), poly({{0, 0}, {10, 0}}, 2)};
  closegroupgaps(nullptr, &gs.head, 4.0f);
  EXPECT_EQ(countitemgroups(gs.head), 2);
}

TEST(GroupGaps, EndNearAnyGroup) {
  Groups gs{poly({{0, 0}, {10, 0}})};
  EXPECT_FALSE(endnearanygroup(nullptr, {0, 0}, 1, {0, 0}));
  EXPECT_TRUE(endnearanygroup(gs.head, {50, 50}, 1, {10.9f, 0}));
  // The limit is exclusive: 0.9 from the end (10, 0) counts as near, exactly 1 does not.
  EXPECT_FALSE(endnearanygroup(gs.head, {50, 50}, 1, {11, 0}));
}

}  // namespace
