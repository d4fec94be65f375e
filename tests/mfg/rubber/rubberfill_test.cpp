// The fill core on small dies: a hole in the waste becomes one region and
// one ring of rubber, a free cut inside the waste is rubbered on both
// sides, and free cut edges get their reversed twins.
#include "mfg/rubber/rubberfill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/geom/primitives.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberselect.h"
#include "rubberfixture.h"

namespace {

constexpr float kHalfPi = 1.57079633f;

class RubberFill : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    sels[0] = zRubberTypeSelect{};
    sels[0].inUse = 1;
    sels[0].stripWidth = 2;
    sels[0].ruleOffset = 0.5f;
    for (int c = 0; c < kRubberEdgeClasses; ++c) sels[0].classOn[c] = 1;
    params.separatorWidth = 0.2f;
    params.minPieceLength = 1;
    table[0] = 0.71f;
    in.doc = &doc;
    in.params = &params;
    in.types = types;
    in.typecount = 1;
    in.sels = sels;
    in.selcount = 1;
    in.table = table;
    in.tablecount = 1;
    in.layout = nullptr;
  }
  void TearDown() override {
    for (zitemgroup** l : {&edges, &outlines, &hollows}) {
      for (zitemgroup* g = *l; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
      freeitemgroups(*l);
    }
    RubberTest::TearDown();
  }
  zitemgroup* edge(const pts& p, int cls, int kind, bool close) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    const size_t n = close ? p.size() : p.size() - 1;
    for (size_t k = 0; k < n; ++k) {
      const auto& a = p[k];
      const auto& b = p[(k + 1) % p.size()];
      appenditemtail(line(0, a.first, a.second, b.first, b.second, static_cast<int16_t>(cls)), &head, &tail);
    }
    zitemgroup* g = newedgegroup();
    g->items = head;
    g->edgeClass = cls;
    g->edgeKind = kind;
    g->selIndex = 0;
    g->typeCode = 0;
    g->edgeOffset = 0.71f;
    refreshedgegroup(g);
    appenditemgroup(g, &edges);
    return g;
  }
  zrubberfillinput in{};
  zRubberParams params{};
  zRubberTypeSelect sels[1];
  zRubberType types[1]{};
  float table[kMaxRubberThicknesses]{};
  zitemgroup* edges = nullptr;
  zitemgroup* outlines = nullptr;
  zitemgroup* hollows = nullptr;
};

TEST_F(RubberFill, AHoleIsOneRegionAndOneRing) {
  edge({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 0, 1, true);
  fillRubberOutlines(&in, &edges, &outlines, &hollows);
  ASSERT_EQ(countitemgroups(edges), 1);
  EXPECT_EQ(countitemgroups(outlines) + countitemgroups(hollows), 1);
  // A ring 2 wide inside the offset of 0.855 from the rules.
  const float o = 20 - 2 * 0.855f, i = o - 4;
  EXPECT_NEAR(std::fabs(calcchainarea(edges->items)), o * o - i * i, 0.5f);
  EXPECT_EQ(edges->selIndex, 0);
  // The region's outline keeps its own distance from the rules, not the
  // strip's.
  const zitemgroup* region = outlines != nullptr ? outlines : hollows;
  ASSERT_NE(region, nullptr);
  EXPECT_NEAR(region->edgeOffset, 0.855f, 0.001f);
}

TEST_F(RubberFill, UnderACoverOverTheOneUpsACurvedRuleIsACrease) {
  struct row {
    int covermode, coverflag, strips;
  } rows[] = {{1, 0, 6}, {1, 1, 10}, {0, 0, 10}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.coverflag + 2 * r.covermode);
    zrubbercontext layout{};
    layout.covermode = r.covermode;
    layout.coverflag = r.coverflag;
    in.layout = &layout;
    edge({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 10, 1, true);
    fillRubberOutlines(&in, &edges, &outlines, &hollows);
    ASSERT_NE(edges, nullptr);
    for (const zitemgroup* g = edges; g != nullptr; g = g->next) EXPECT_EQ(g->edgeClass, r.strips);
    for (zitemgroup** l : {&edges, &outlines, &hollows}) {
      for (zitemgroup* g = *l; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
      freeitemgroups(*l);
      *l = nullptr;
    }
  }
  in.layout = nullptr;
}

TEST_F(RubberFill, AFreeCutIsRubberedOnBothSides) {
  edge({{0, 0}, {10, 0}}, 0, 7, false);
  fillRubberOutlines(&in, &edges, &outlines, &hollows);
  ASSERT_GE(countitemgroups(edges), 1);
  float ymin = 1e9f, ymax = -1e9f;
  for (zitemgroup* g = edges; g != nullptr; g = g->next) {
    ymin = std::min(ymin, g->extent.ymin);
    ymax = std::max(ymax, g->extent.ymax);
  }
  EXPECT_LT(ymin, -0.8f);
  EXPECT_GT(ymax, 0.8f);
}

// A closed free cut is walked both ways, and each walk lays the ring on
// its own side: inside the cut and outside it, whichever way the cut runs.
TEST_F(RubberFill, AClosedFreeCutIsRubberedOnBothSides) {
  for (bool reversed : {false, true}) {
    pts p{{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    if (reversed) std::reverse(p.begin(), p.end());
    edge(p, 0, 7, true);
    fillRubberOutlines(&in, &edges, &outlines, &hollows);
    ASSERT_EQ(countitemgroups(edges), 2) << reversed;
    EXPECT_EQ(countitemgroups(outlines) + countitemgroups(hollows), 2) << reversed;
    const float o = 20 - 2 * 0.855f, i = o - 4;
    const float oo = 20 + 2 * 0.855f + 4, oi = 20 + 2 * 0.855f;
    float inner = 0, outer = 0;
    for (zitemgroup* g = edges; g != nullptr; g = g->next)
      (g->extent.xmin > 0 ? inner : outer) += std::fabs(calcchainarea(g->items));
    EXPECT_NEAR(inner, o * o - i * i, 0.5f) << reversed;
    EXPECT_NEAR(outer, oo * oo - oi * oi, 2.0f) << reversed;
    for (zitemgroup** l : {&edges, &outlines, &hollows}) {
      for (zitemgroup* g = *l; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
      freeitemgroups(*l);
      *l = nullptr;
    }
  }
}

TEST_F(RubberFill, FreeCutEdgesGetReversedTwins) {
  // Anchored at a cut edge at one end: two-sided, a twin is added.
  edge({{0, 0}, {0, 5}}, 0, 1, false);
  zitemgroup* cut = edge({{0, 5}, {8, 5}}, 0, 7, false);
  prepareTwoSidedChains(&edges);
  ASSERT_EQ(countitemgroups(edges), 3);
  int twins = 0;
  for (zitemgroup* g = edges; g != nullptr; g = g->next)
    twins += g != cut && laserpath::same(g->startPt, cut->endPt) && laserpath::same(g->endPt, cut->startPt);
  EXPECT_EQ(twins, 1);
}

TEST_F(RubberFill, BoardRingWidthTable) {
  zRubberTypeSelect s[3]{};
  s[0].stripWidth = 8;
  s[1].stripWidth = 14;
  s[2].stripWidth = 60;
  struct tcase {
    std::vector<int> sels;
    float width, widest;
  };
  for (const tcase& c : {tcase{{0, 1, 2}, 8, 60}, tcase{{1, 2}, 14, 60}, tcase{{2}, 7, 60}}) {
    zitemgroup* list = nullptr;
    for (int k : c.sels) {
      zitemgroup* g = newedgegroup();
      g->selIndex = static_cast<int16_t>(k);
      appenditemgroup(g, &list);
    }
    float widest = 0;
    EXPECT_FLOAT_EQ(boardRingWidth(s, 3, list, &widest), c.width);
    EXPECT_FLOAT_EQ(widest, c.widest);
    freeitemgroups(list);
  }
}

// The turn at a junction is decided by an arc's direction a short way in
// from its end (3 % of its length, at most 1), not by its chord.
TEST_F(RubberFill, EndTangentOfAnArcIsTakenAShortWayIn) {
  zlineitem* arc = newlinexy(10, 0, 0, 10);
  arc->geom.centrex = 0;
  arc->geom.centrey = 0;
  arc->geom.radius = 10;
  arc->geom.sweep = kHalfPi;
  calcgeomlength(&arc->geom);
  const float in = std::min(0.03f * arc->geom.length, 1.0f) / 10;  // angle swept over that distance
  struct tcase {
    bool atend;
    float angle;
  };
  for (const tcase& c : {tcase{false, kHalfPi + in}, tcase{true, 2 * kHalfPi - in}}) {
    zcoord_tag d{};
    endTangent(arc, c.atend, &d);
    EXPECT_NEAR(std::atan2(d.y, d.x), c.angle, 2e-3f) << c.atend;
    EXPECT_NEAR(std::hypot(d.x, d.y), 1.0f, 1e-4f);
  }
  zitem* straight = newlinexy(0, 0, 3, 4);
  zcoord_tag d{};
  endTangent(straight, true, &d);
  EXPECT_NEAR(d.x, 0.6f, 1e-5f);
  EXPECT_NEAR(d.y, 0.8f, 1e-5f);
  zitem* a = arc;
  ideleteitem_impl(&a);
  ideleteitem_impl(&straight);
}

}  // namespace
