// Waste chopping: an L-shaped region is cut once from its inside corner,
// a small piece goes back into its neighbour across the cut, unless it
// holds a long sheet edge.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "../model/designfixture.h"
#include "combrings.h"
#include "core/geom/itemends.h"
#include "core/mfg/chop.h"
#include "core/mfg/loops.h"
#include "core/mfg/wastechop.h"
#include "core/mfg/wasteregions.h"
#include "core/model/itemextent.h"

namespace {

class WasteChop : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    initchopparams(25.4f, &params);
  }
  void TearDown() override {
    freepathlist(&regions);
    for (zitemgroup* g = cuts; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(cuts);
    DesignTest::TearDown();
  }
  // A region from its corners, the rule of each item given where not 1.
  zpathlist* add(std::initializer_list<std::pair<float, float>> pts, std::vector<int16_t> rules = {}) {
    zpathlist* r = newpathnode();
    std::vector<std::pair<float, float>> v(pts);
    for (size_t k = 0; k < v.size(); ++k) {
      const auto a = v[k], b = v[(k + 1) % v.size()];
      appenditem(&r->items, line(0, a.first, a.second, b.first, b.second, k < rules.size() ? rules[k] : 1));
    }
    itemlistextent(r->items, &r->extent);
    appendpathlist(&regions, r);
    return r;
  }
  int count() const {
    int n = 0;
    for (zpathlist* r = regions; r != nullptr; r = r->next) ++n;
    return n;
  }
  zchopparams params;
  zpathlist* regions = nullptr;
  zitemgroup* cuts = nullptr;
};

TEST_F(WasteChop, LShapeCutOnceFromItsInsideCorner) {
  add({{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {0, 200}});
  const float box[4] = {0, 0, 0, 0};
  cuts = chopwasteregions(&doc, params, box, &regions);
  ASSERT_EQ(countitemgroups(cuts), 1);
  EXPECT_NEAR(listlength(cuts->items), 100, 1e-3);
  ASSERT_EQ(count(), 2);
  float total = 0;
  for (zpathlist* r = regions; r != nullptr; r = r->next) {
    EXPECT_GT(calcchainarea(r->items), 0);
    total += calcchainarea(r->items);
    // Each piece is a rectangle but for the corner offset's step.
    EXPECT_LE(countlist(r->items), 6);
  }
  EXPECT_NEAR(total, 30000, 0.5);
}

TEST_F(WasteChop, SmallPieceMergedAcrossTheCut) {
  add({{0, 0}, {50, 0}, {50, 50}, {0, 50}}, {1, 96, 1, 1});
  add({{50, 0}, {150, 0}, {150, 50}, {50, 50}}, {1, 1, 1, 96});
  zitemgroup* g = allocitemgroup();
  appenditem(&g->items, line(0, 50, 0, 50, 50, 96));
  appenditemgroup(g, &cuts);
  mergesmallpieces(params, &regions, &cuts);
  ASSERT_EQ(count(), 1);
  EXPECT_NEAR(calcchainarea(regions->items), 7500, 0.01);
  EXPECT_EQ(cuts, nullptr);
}

// A cut of a lead-in and a main segment: the merge finds the lead-in
// shared, and the cut that begins with it leaves the cut list.
TEST_F(WasteChop, CutWithALeadInLeavesWithItsFirstItem) {
  add({{0, 0}, {40, 0}, {40, 10}, {40, 40}, {0, 40}}, {1, 96, 96, 1, 1});
  add({{40, 0}, {140, 0}, {140, 40}, {40, 40}, {40, 10}}, {1, 1, 1, 96, 96});
  zitemgroup* g = allocitemgroup();
  appenditem(&g->items, line(0, 40, 0, 40, 10, 96));
  appenditem(&g->items, line(0, 40, 10, 40, 40, 96));
  appenditemgroup(g, &cuts);
  mergesmallpieces(params, &regions, &cuts);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(cuts, nullptr);
}

TEST_F(WasteChop, LongSheetEdgeKeepsThePieceApart) {
  add({{0, 0}, {60, 0}, {60, 50}, {0, 50}}, {14, 96, 1, 1});
  add({{60, 0}, {160, 0}, {160, 50}, {60, 50}}, {1, 1, 1, 96});
  zitemgroup* g = allocitemgroup();
  appenditem(&g->items, line(0, 60, 0, 60, 50, 96));
  appenditemgroup(g, &cuts);
  mergesmallpieces(params, &regions, &cuts);
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(countitemgroups(cuts), 1);
}

TEST_F(WasteChop, RegionsAwayFromTheEdgeFirstWiderFirst) {
  zpathlist* edge = add({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {14});
  zpathlist* narrow = add({{20, 0}, {30, 0}, {30, 10}, {20, 10}});
  zpathlist* wide = add({{40, 0}, {80, 0}, {80, 10}, {40, 10}});
  orderregions(&regions);
  EXPECT_EQ(regions, wide);
  EXPECT_EQ(regions->next, narrow);
  EXPECT_EQ(regions->next->next, edge);
}

TEST_F(WasteChop, RegionsOfNearlyEqualWidthKeepTheirOrder) {
  // Widths 10, 10.003 and 10.006: no two neighbours differ by more than
  // 0.005, so nothing moves, though the last is 0.006 wider than the first.
  zpathlist* a = add({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  zpathlist* b = add({{20, 0}, {30.003f, 0}, {30.003f, 10}, {20, 10}});
  zpathlist* c = add({{40, 0}, {50.006f, 0}, {50.006f, 10}, {40, 10}});
  orderregions(&regions);
  EXPECT_EQ(regions, a);
  EXPECT_EQ(regions->next, b);
  EXPECT_EQ(regions->next->next, c);
  // A clearly wider one moves ahead of them all.
  zpathlist* d = add({{60, 0}, {71, 0}, {71, 10}, {60, 10}});
  orderregions(&regions);
  EXPECT_EQ(regions, d);
  EXPECT_EQ(regions->next, a);
}

}  // namespace

namespace {

class WasteRejoin : public WasteChop {};

TEST_F(WasteRejoin, KeyholeHalvesInTwoRegionsJoinAgain) {
  add({{0, 0}, {50, 0}, {50, 50}, {0, 50}}, {1, 99, 1, 1});
  add({{50, 0}, {100, 0}, {100, 50}, {50, 50}}, {1, 1, 1, 99});
  zpathlist* alone = add({{200, 0}, {210, 0}, {210, 10}, {200, 10}}, {99, 1, 1, 1});
  rejoinauxcuts(3, &regions);
  ASSERT_EQ(count(), 2);
  EXPECT_NEAR(calcchainarea(regions->items), 5000, 0.01);
  EXPECT_EQ(asline(alone->items)->typecode, 98);  // no twin: marked from the third turn on
  asline(alone->items)->typecode = 99;
  rejoinauxcuts(1, &regions);
  EXPECT_EQ(asline(alone->items)->typecode, 99);
}

}  // namespace

namespace {

class WasteSliver : public WasteChop {};

TEST_F(WasteSliver, ACutLeavingANarrowPieceAcrossTheRegion) {
  zpathlist* r = add({{0, 0}, {60, 0}, {60, 200}, {0, 200}});
  struct row {
    float y;
    bool sliver;
  };
  for (const row& c : {row{30, true}, row{100, false}}) {
    SCOPED_TRACE(c.y);
    zitem* cut = line(0, 60, c.y, 0, c.y, 96);
    EXPECT_EQ(cutmakessliver(params, r, cut), c.sliver);
    idelitemlist_impl(&cut);
  }
}

}  // namespace

namespace {

// The second pass: a short cut that takes a large piece off, none in a
// thin region; the rubber's cuts leave the regions as they were.
TEST_F(WasteChop, SecondPassCutsATabOffButNotAThinRegion) {
  params.slant = 0;
  add({{0, 0}, {100, 0}, {100, 40}, {200, 40}, {200, 70}, {100, 70}, {100, 100}, {0, 100}});
  const float box[4] = {0, 0, 0, 0};
  cutnecks(&doc, params, box, &regions, &cuts);
  ASSERT_EQ(countitemgroups(cuts), 1);
  EXPECT_NEAR(listlength(cuts->items), 30, 1e-3);
  ASSERT_EQ(count(), 2);
  float total = 0;
  for (zpathlist* r = regions; r != nullptr; r = r->next) {
    EXPECT_GT(calcchainarea(r->items), 0);
    total += calcchainarea(r->items);
  }
  EXPECT_NEAR(total, 13000, 0.5);
  freepathlist(&regions);
  for (zitemgroup* g = cuts; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
  freeitemgroups(cuts);
  cuts = nullptr;
  // The same tab scaled into a strip under the thin width: no cut.
  add({{0, 0}, {40, 0}, {40, 6}, {80, 6}, {80, 12}, {40, 12}, {40, 18}, {0, 18}});
  cutnecks(&doc, params, box, &regions, &cuts);
  EXPECT_EQ(cuts, nullptr);
  EXPECT_EQ(count(), 1);
}

TEST_F(WasteChop, RubberCutsOnACopy) {
  add({{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {0, 200}});
  const int nodes = livepathnodes();
  zitemgroup* rubber = chopforrubber(&doc, regions);
  EXPECT_EQ(livepathnodes(), nodes);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(countlist(regions->items), 6);
  for (zitemgroup* g = rubber; g != nullptr; g = g->next) EXPECT_LE(listlength(g->items), 25.01f);
  freeitemgroups(rubber);
  zpathlist* copy = copypathlist(regions);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->items, regions->items);
  EXPECT_NEAR(calcchainarea(copy->items), calcchainarea(regions->items), 1e-3);
  freepathlist(&copy);
}

}  // namespace

namespace {

// A cut's end found on a long boundary through the ring's extent tree: the
// side, and the fraction along it bit for bit, of the walk over every
// side. The rings are combs whose teeth share lines (ties between sides),
// with repeated points, a long side back along the bottom, slanted teeth
// and far offsets; the points lie on vertices, on sides, just inside and
// just outside the reach of 0.01, at random and far away.
TEST(LocateOnRing, TreeGivesTheSideOfTheWalk) {
  zcombdraw next(99);
  const float offsets[] = {0.0f, 2.5e3f, 1e6f, -3.5e5f};
  int hits = 0;
  for (int round = 0; round < 48; ++round) {
    const float at = offsets[round % 4];
    const int teeth = 16 + next(200);
    const std::vector<zcoord_tag> ring = combring(next, at, teeth, 3, 1.0f, 0.004f);
    std::vector<zcoord_tag> points;
    for (int k = 0; k < 400; ++k) {
      const size_t i = static_cast<size_t>(next(static_cast<int>(ring.size())));
      const zcoord_tag a = ring[i], b = ring[(i + 1) % ring.size()];
      const float f = 0.125f * static_cast<float>(next(9));
      const float nudge = 0.001f * static_cast<float>(next(25) - 12);
      points.push_back({a.x + f * (b.x - a.x) + nudge, a.y + f * (b.y - a.y) - nudge});
    }
    for (int k = 0; k < 100; ++k)
      points.push_back({at + 0.05f * static_cast<float>(next(200 * teeth)), at + 0.01f * static_cast<float>(next(4000) - 3500)});
    points.push_back({at + 1e9f, at});
    for (const zcoord_tag& p : points) {
      size_t ws = 0, ts = 0;
      float wt = -1, tt = -1;
      const bool walked = locateonring(ring, p, false, &ws, &wt);
      const bool tree = locateonring(ring, p, true, &ts, &tt);
      ASSERT_EQ(tree, walked) << "round " << round << " at " << p.x << ", " << p.y;
      if (!walked) continue;
      ++hits;
      ASSERT_EQ(ts, ws) << "round " << round << " at " << p.x << ", " << p.y;
      ASSERT_EQ(std::bit_cast<uint32_t>(tt), std::bit_cast<uint32_t>(wt));
    }
  }
  EXPECT_GT(hits, 8000);
}

}  // namespace
