// Repair of the die's edge network: ends snapped and joined, overshoots and
// slivers removed, near-closed chains and short crease pieces dropped, slot
// edges attached only in the slot mode.
#include "mfg/rubber/rubberrepair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/geom/itemends.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberselect.h"
#include "rubberfixture.h"

namespace {

class RubberRepair : public RubberTest {
 protected:
  void TearDown() override {
    freeall();
    RubberTest::TearDown();
  }
  void freeall() {
    while (list != nullptr) {
      zitemgroup* g = list;
      list = g->next;
      idelitemlist_impl(&g->items);
      freeitemgroup(&g);
    }
  }
  // An edge group along the points, its items coded with the class.
  zitemgroup* chain(const pts& p, int cls = 0, int slot = 0) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (size_t k = 0; k + 1 < p.size(); ++k)
      appenditemtail(line(0, p[k].first, p[k].second, p[k + 1].first, p[k + 1].second, static_cast<int16_t>(cls)),
                     &head, &tail);
    zitemgroup* g = newedgegroup();
    g->items = head;
    g->edgeClass = cls;
    g->slotState = static_cast<int16_t>(slot);
    refreshedgegroup(g);
    appenditemgroup(g, &list);
    return g;
  }
  int groups() const { return countitemgroups(list); }
  static float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
  static int items(const zitemgroup* g) {
    int n = 0;
    for (const zitem* i = g->items; i != nullptr; i = i->next) ++n;
    return n;
  }
  zitemgroup* list = nullptr;
};

TEST_F(RubberRepair, EndsSnapWithinTheirTolerance) {
  struct tcase {
    float gap, tolerance;
    bool met;
  };
  for (const tcase& c : {tcase{0.05f, 0.06f, true}, tcase{0.05f, 0.005f, false}, tcase{0.2f, 0.06f, false},
                         tcase{0.2f, 0.25f, true}}) {
    zitemgroup* a = chain({{0, 0}, {10, 0}});
    zitemgroup* b = chain({{10 + c.gap, 0}, {20, 0}});
    snapChainEnds(&list, c.tolerance, false);
    EXPECT_EQ(dist(a->endPt, b->startPt) < 0.001f, c.met) << c.gap << " " << c.tolerance;
    EXPECT_EQ(groups(), 2);
    freeall();
  }
  // The whole repair closes a gap of 0.2 (only its last step reaches it).
  zitemgroup* a = chain({{0, 0}, {10, 0}});
  zitemgroup* b = chain({{10.2f, 0}, {20, 0}});
  prepareEdgeGroups(&list, 0);
  ASSERT_EQ(groups(), 2);
  EXPECT_LT(dist(a->endPt, b->startPt), 0.001f);
  // In the slot mode ends of one code and one selection are joined too.
  freeall();
  chain({{0, 0}, {10, 0}});
  chain({{10, 0}, {20, 0}});
  snapChainEnds(&list, 0.06f, true);
  ASSERT_EQ(groups(), 1);
  EXPECT_NEAR(listlength(list->items), 20, 0.001f);
}

TEST_F(RubberRepair, OvershootPastAJunctionIsRemovedAndTheCrossedChainSplit) {
  zitemgroup* stub = chain({{10, -0.07f}, {10, 0}, {10, 10}});
  chain({{0, 0}, {20, 0}});
  tidyDieChains(&list);
  ASSERT_EQ(groups(), 3);
  EXPECT_EQ(items(stub), 1);
  EXPECT_LT(dist(stub->startPt, {10, 0}), 0.001f);
  int at = 0;
  for (zitemgroup* g = list; g != nullptr; g = g->next)
    if (g != stub && (dist(g->startPt, {10, 0}) < 0.001f || dist(g->endPt, {10, 0}) < 0.001f)) ++at;
  EXPECT_EQ(at, 2);
  // A crossed chain of 0.12 or less is not cut, and the stub stays.
  freeall();
  stub = chain({{10, -0.07f}, {10, 0}, {10, 10}});
  chain({{9.95f, 0}, {10.05f, 0}});
  tidyDieChains(&list);
  EXPECT_EQ(items(stub), 2);
}

TEST_F(RubberRepair, ShortAndNearClosedChains) {
  // A closed dot of 0.068 whose first item ends on a rule is examined and
  // goes; the same shape three times larger is never examined.
  for (float s : {1.0f, 3.0f}) {
    chain({{0, 0}, {20, 0}});
    zitemgroup* dot = chain({{10, 0.02f * s}, {10, 0}, {10 + 0.02f * s, 0.02f * s}, {10, 0.02f * s}});
    tidyDieChains(&list);
    bool kept = false;
    for (zitemgroup* g = list; g != nullptr; g = g->next) kept = kept || g == dot;
    EXPECT_EQ(kept, s > 2) << s;
    if (kept) {
      EXPECT_EQ(items(dot), 3);
    }
    freeall();
  }
  // An open chain whose ends are 0.02 apart loses its items; 0.04 apart it
  // keeps them.
  for (float gap : {0.02f, 0.04f}) {
    chain({{0, 0}, {0, -5}, {5, -5}, {5, 0}, {gap, 0}});
    tidyDieChains(&list);
    EXPECT_EQ(groups(), gap > 0.03f ? 1 : 0) << gap;
    freeall();
  }
  // A doubled sliver lying on a longer rule goes, the rule stays whole.
  chain({{0, 0}, {20, 0}});
  chain({{5, 0}, {5.05f, 0}});
  tidyDieChains(&list);
  ASSERT_EQ(groups(), 1);
  EXPECT_NEAR(listlength(list->items), 20, 0.001f);
}

TEST_F(RubberRepair, NearMeetingEndsMeetWhereTheChainsAroundThemSay) {
  // P's end and Q's start are 0.05 apart. One short chain lies near P's
  // end with both of its ends, one long chain near Q's start: one chain on
  // each side, so the directions decide, and Q's start is the joint since
  // P leaves it more nearly along the gap. Counting the short chain's two
  // ends would have moved the joint onto P's end.
  zitemgroup* p = chain({{-6, 8}, {0, 0}});
  zitemgroup* q = chain({{0.05f, 0}, {0.05f, 10}});
  chain({{0.01f, -0.04f}, {0, -0.075f}});
  chain({{0.07f, -0.04f}, {5, -0.04f}});
  tidyDieChains(&list);
  EXPECT_LT(dist(q->startPt, {0.05f, 0}), 0.001f);
  EXPECT_LT(dist(p->endPt, {0.05f, 0}), 0.001f);
  EXPECT_LT(dist(p->startPt, {-6, 8}), 0.001f);
  freeall();
  // Two long chains doubling each other: the ordinary one of the pair goes,
  // but a slot edge doubling a rule the other way round stays.
  for (int slot : {0, 1}) {
    chain({{0, 0}, {10, 0}}, 0, slot);
    chain({{10, 0}, {0, 0}});
    tidyDieChains(&list);
    EXPECT_EQ(groups(), slot != 0 ? 2 : 1) << slot;
    freeall();
  }
}

TEST_F(RubberRepair, AnEndNearAChainIsDrawnToItsJointUnlessTheChainEndsThere) {
  // G's start lies 0.03 below a joint-near point of H. H's own start bends
  // back to within 0.03 of that point: though far from it along H, it is
  // near in the plane, so H is not cut there and G's start stays.
  for (float back : {0.02f, 0.5f}) {
    zitemgroup* h = chain({{5, back}, {5, 1}, {0, 1}, {0, 0}, {5, 0}, {10, 0}});
    zitemgroup* g = chain({{5.02f, -0.03f}, {5.02f, -5}});
    cutAtNearEnds(&list, 0.06f);
    const bool cut = back > 0.1f;
    EXPECT_EQ(groups(), cut ? 3 : 2) << back;
    EXPECT_LT(dist(g->startPt, cut ? zcoord_tag{5, 0} : zcoord_tag{5.02f, -0.03f}), 0.001f) << back;
    EXPECT_LT(dist(h->endPt, cut ? zcoord_tag{5, 0} : zcoord_tag{10, 0}), 0.001f) << back;
    freeall();
  }
}

TEST_F(RubberRepair, ShortCutCreasePiecesAreDropped) {
  chain({{0, 0}, {0.15f, 0}}, 10);
  chain({{0, 5}, {0.25f, 5}}, 10);
  chain({{0, 9}, {0.15f, 9}}, 0);
  dropShortCutCreases(&list);
  ASSERT_EQ(groups(), 2);
  EXPECT_NEAR(listlength(list->items), 0.25f, 0.001f);
  EXPECT_EQ(list->next->edgeClass, 0);
}

TEST_F(RubberRepair, SlotEdgesAttachOnlyInTheSlotMode) {
  for (int mode : {0, 2}) {
    chain({{0, 0}, {0, 10}});
    chain({{8, 0}, {8, 10}});
    zitemgroup* slot = chain({{0.004f, 5}, {7.996f, 5}}, 0, 1);
    prepareEdgeGroups(&list, mode);
    bool found = false;
    for (zitemgroup* g = list; g != nullptr; g = g->next)
      if (g == slot) found = true;
    ASSERT_TRUE(found);
    EXPECT_NEAR(slot->endPt.x, 7.996f, 1e-4f);
    if (mode == 0) {
      EXPECT_NEAR(slot->startPt.x, 0.004f, 1e-4f);
      EXPECT_EQ(slot->slotState, 1);
      EXPECT_EQ(groups(), 3);
    } else {
      // The rule at the slot's start is cut there and the start drawn onto
      // it; the end meets no rule end, so the edge becomes ordinary.
      EXPECT_EQ(groups(), 4);
      EXPECT_NEAR(slot->startPt.x, 0, 1e-4f);
      EXPECT_EQ(slot->slotState, 0);
    }
    freeall();
  }
}

TEST_F(RubberRepair, ManyTinyRulesEndWithoutEmptyGroups) {
  std::mt19937 rng(118);
  std::uniform_real_distribution<float> at(0, 20), step(-0.1f, 0.1f);
  for (int k = 0; k < 3000; ++k) {
    const float x = at(rng), y = at(rng);
    chain({{x, y}, {x + step(rng), y + step(rng)}}, k % 12);
  }
  chain({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}});
  chain({{5, 5}, {5, 5}});
  prepareEdgeGroups(&list, 2);
  for (zitemgroup* g = list; g != nullptr; g = g->next) ASSERT_NE(g->items, nullptr);
  EXPECT_GE(groups(), 1);
}

}  // namespace
