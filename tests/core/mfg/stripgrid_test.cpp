// The stripping grid: pitches and counts from the region's size, positions
// kept out of the zones, thinned and filled, and the lines of a region.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../model/designfixture.h"
#include "combrings.h"
#include "core/geom/itemends.h"
#include "core/mfg/chop.h"
#include "core/mfg/stripgrid.h"
#include "core/mfg/wasteregions.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

class StripGrid : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    initchopparams(25.4f, &params);
  }
  void TearDown() override {
    freepathlist(&region);
    for (zitemgroup* g = lines; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(lines);
    DesignTest::TearDown();
  }
  void rect(float w, float h) {
    region = newpathnode();
    const float c[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int k = 0; k < 4; ++k)
      appenditem(&region->items, line(0, c[k][0], c[k][1], c[(k + 1) % 4][0], c[(k + 1) % 4][1]));
    itemlistextent(region->items, &region->extent);
  }
  zchopparams params;
  zpathlist* region = nullptr;
  zitemgroup* lines = nullptr;
};

TEST_F(StripGrid, PitchesAndCounts) {
  float a, b;
  gridpitches(params, 100, 60, &a, &b);
  EXPECT_NEAR(a, 76.2, 1e-4);
  EXPECT_EQ(gridcount(a, 100), 2);
  EXPECT_EQ(gridcount(b, 60), 1);
  gridpitches(params, 1000, 15, &a, &b);
  EXPECT_NEAR(a, 101.6, 1e-4);
  EXPECT_NEAR(b, 76.2, 1e-4);
}

TEST_F(StripGrid, OneVerticalLineAcrossARegionOfTwoColumns) {
  rect(100, 60);
  const float box[4] = {0, 0, 0, 0};
  lines = buildstripgrid(&doc, params, box, region);
  ASSERT_EQ(countitemgroups(lines), 1);
  zcoord_tag s, e;
  chainends(lines->items, &s, &e);
  EXPECT_NEAR(s.x, 50, 1e-3);
  EXPECT_NEAR(e.x, 50, 1e-3);
  EXPECT_NEAR(std::fabs(e.y - s.y), 60, 1e-3);
  EXPECT_EQ(asline(lines->items)->typecode, 96);
}

TEST_F(StripGrid, ContinuesTheLineOfTheRegionBelow) {
  rect(100, 60);
  zpathlist* upper = newpathnode();
  const float c[4][2] = {{0, 60}, {110, 60}, {110, 120}, {0, 120}};
  for (int k = 0; k < 4; ++k)
    appenditem(&upper->items, line(0, c[k][0], c[k][1], c[(k + 1) % 4][0], c[(k + 1) % 4][1]));
  itemlistextent(upper->items, &upper->extent);
  region->next = upper;
  const float box[4] = {0, 0, 0, 0};
  lines = buildstripgrid(&doc, params, box, region);
  ASSERT_EQ(countitemgroups(lines), 2);
  zcoord_tag s, e;
  chainends(lines->next->items, &s, &e);
  EXPECT_NEAR(s.x, 50, 1e-3);  // not 55
}

// A long item along an axis keeps the rows a fifth of a step off on the
// region's side only: the bottom of a notch does not push the row above
// its level, where the notch is outside, away from the even place.
TEST_F(StripGrid, LongBoundaryItemBlocksRowsOnTheRegionSideOnly) {
  region = newpathnode();
  const float c[8][2] = {{0, 0}, {300, 0}, {300, 100}, {200, 100}, {200, 40}, {100, 40}, {100, 100}, {0, 100}};
  for (int k = 0; k < 8; ++k)
    appenditem(&region->items, line(0, c[k][0], c[k][1], c[(k + 1) % 8][0], c[(k + 1) % 8][1]));
  itemlistextent(region->items, &region->extent);
  const float box[4] = {0, 0, 0, 0};
  lines = buildstripgrid(&doc, params, box, region);
  std::vector<float> rows;
  for (const zitemgroup* g = lines; g != nullptr; g = g->next)
    for (const zitem* i = g->items; i != nullptr; i = i->next) {
      const zgeomline& l = asline(i)->geom;
      if (std::fabs(l.endy - l.starty) < 1e-3f && std::fabs(l.endx - l.startx) > 20) rows.push_back(l.starty);
    }
  // The row at the even place, not pushed to 55.24 (the end of a zone
  // reaching both ways from the notch's bottom).
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](float y) { return std::fabs(y - 50) < 1e-3f; }), 2);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](float y) { return y > 50.5f && y < 60; }), 0);
}

TEST_F(StripGrid, ZonesAndPositions) {
  std::vector<zgridzone> zones;
  addzone(&zones, 10, 20);
  addzone(&zones, 40, 50);
  addzone(&zones, 19, 30);  // overlaps the first
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_FLOAT_EQ(zones[0].to, 30);
  float x = 28;
  EXPECT_TRUE(placeposition(zones, 76.2f, &x));
  EXPECT_FLOAT_EQ(x, 30);
  x = 60;
  EXPECT_TRUE(placeposition(zones, 76.2f, &x));
  EXPECT_FLOAT_EQ(x, 60);
  // In a zone wider than 0.98 of the pitch, from its middle: dropped.
  std::vector<zgridzone> wide;
  addzone(&wide, 0, 100);
  x = 50;
  EXPECT_FALSE(placeposition(wide, 50, &x));
  std::vector<float> pos{10, 15, 50};
  EXPECT_TRUE(thinpositions(&pos, 0, 60, 40));  // 45 left open
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_FLOAT_EQ(pos[0], 15);
  std::vector<float> none;
  fillpositions(&none, {}, 0, 300, 76.2f);
  EXPECT_EQ(none.size(), 3u);
}


// Zones added one by one come out as sorting and merging them all at once
// would give, with touching, nested, shared-start and thin zones among them.
// Rings of teeth on a lattice (equal distances and ties at shared corners
// everywhere), repeated points, rings far from the origin and rings with
// a point out of range or not a number: the side looked up by box is the
// side the walk over every side finds, queries at corners, on sides, off
// the ring and far away included.
TEST(NearestRingSide, BoxLookupGivesTheSideOfTheWalk) {
  uint32_t seed = 777;
  auto next = [&](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  const float offsets[] = {0.0f, 1e6f, -3.5e7f};
  for (int round = 0; round < 60; ++round) {
    const float at = offsets[round % 3];
    std::vector<zcoord_tag> ring;
    const int teeth = 20 + next(60);
    for (int k = 0; k < teeth; ++k) {
      const float x = at + 10.0f * static_cast<float>(k), h = 5.0f * static_cast<float>(1 + next(4));
      ring.push_back({x, at});
      if (next(5) == 0) ring.push_back({x, at});
      ring.push_back({x, at + h});
      ring.push_back({x + 5.0f, at + h});
      ring.push_back({x + 5.0f, at + 0.5f * static_cast<float>(next(3))});
    }
    ring.push_back({at + 10.0f * static_cast<float>(teeth), at - 40.0f});
    ring.push_back({at, at - 40.0f});
    if (round % 10 == 7) ring[static_cast<size_t>(next(static_cast<int>(ring.size())))].y = 1e20f;
    if (round % 10 == 9) ring[static_cast<size_t>(next(static_cast<int>(ring.size())))].x = std::nanf("");
    std::vector<zcoord_tag> queries(ring.begin(), ring.end());
    for (int k = 0; k < 300; ++k)
      queries.push_back({at + 0.25f * static_cast<float>(next(4 * 10 * teeth + 400) - 200),
                         at + 0.25f * static_cast<float>(next(600) - 300)});
    queries.push_back({at + 1e9f, at});
    queries.push_back({std::nanf(""), at});
    for (const zcoord_tag& q : queries)
      ASSERT_EQ(nearestringside(ring, q, true), nearestringside(ring, q, false))
          << "round " << round << " at " << q.x << ", " << q.y;
  }
  EXPECT_EQ(nearestringside({{0, 0}, {0, 0}}, {1, 1}, true), -1);
}

// Grid lines clipped to long rings through the sides' boxes: the same
// pieces, bit for bit, as trying every side. The rings are combs with
// slanted teeth, repeated points, far offsets, a point out of range or not
// a number; the lines run along both axes through vertices, a unit in the
// last place either side of them and at random, with a few slanted ones
// (which try every side).
TEST(ClipToRing, BoxLookupGivesThePiecesOfTheWalk) {
  zcombdraw next(4242);
  auto bits = [](const std::vector<std::pair<zcoord_tag, zcoord_tag>>& v) {
    std::vector<uint32_t> out;
    for (const auto& [s, e] : v)
      for (float f : {s.x, s.y, e.x, e.y}) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        out.push_back(b);
      }
    return out;
  };
  const float offsets[] = {0.0f, 1e6f, -3.5e7f};
  size_t pieces = 0;
  for (int round = 0; round < 40; ++round) {
    const float at = offsets[round % 3];
    const int teeth = 20 + next(40);
    std::vector<zcoord_tag> ring = combring(next, at, teeth, 4, 1.0f, 0.5f);
    const float right = at + 10.0f * static_cast<float>(teeth);
    if (round % 10 == 7) ring[static_cast<size_t>(next(static_cast<int>(ring.size())))].y = 1e20f;
    if (round % 10 == 9) ring[static_cast<size_t>(next(static_cast<int>(ring.size())))].x = std::nanf("");
    std::vector<std::pair<zcoord_tag, zcoord_tag>> lines;
    for (int k = 0; k < 120; ++k) {
      const zcoord_tag v = ring[static_cast<size_t>(next(static_cast<int>(ring.size())))];
      float x = v.x, y = v.y;
      if (next(3) == 1) {
        x = std::nextafter(x, 1e30f);
        y = std::nextafter(y, -1e30f);
      }
      if (next(4) == 0) {
        x = at + 0.25f * static_cast<float>(next(40 * teeth));
        y = at + 0.25f * static_cast<float>(next(280) - 180);
      }
      lines.push_back({{x, at - 31.0f}, {x, at + 21.0f}});
      lines.push_back({{at - 1.0f, y}, {right + 1.0f, y}});
    }
    lines.push_back({{at + 3.0f, at - 50.0f}, {at + 47.0f, at + 30.0f}});
    lines.push_back({{at + 5.0f, at - 50.0f}, {at + 5.0f, at - 50.0f}});
    for (const auto& [a, b] : lines) {
      const auto walked = cliptoring(ring, a, b, false);
      pieces += walked.size();
      ASSERT_EQ(bits(cliptoring(ring, a, b, true)), bits(walked))
          << "round " << round << " from " << a.x << ", " << a.y << " to " << b.x << ", " << b.y;
    }
  }
  // The lines do cross the teeth.
  EXPECT_GT(pieces, 4000u);
}

TEST_F(StripGrid, ZonesMergeAsAWhole) {
  auto whole = [](std::vector<zgridzone> all) {
    std::stable_sort(all.begin(), all.end(), [](const zgridzone& a, const zgridzone& b) { return a.from < b.from; });
    std::vector<zgridzone> merged;
    for (const zgridzone& z : all) {
      if (!merged.empty() && z.from <= merged.back().to - 0.005f)
        merged.back().to = std::max(merged.back().to, z.to);
      else
        merged.push_back(z);
    }
    return merged;
  };
  uint32_t seed = 12345;
  auto next = [&](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<zgridzone> zones, added;
    for (int k = 0; k < 40; ++k) {
      // Ends on a coarse lattice so that starts and ends meet often.
      const float a = 0.5f * static_cast<float>(next(400));
      // Every fourth round holds zones thinner than the merging overlap.
      const bool thinround = round % 4 == 3;
      const float w = thinround && next(6) == 0 ? 0.002f * static_cast<float>(next(3)) : 0.5f * static_cast<float>(next(40) + 1);
      const float from = next(2) ? a : a + w, to = next(2) ? a + w : a;
      addzone(&zones, from, to);
      added.push_back({std::min(from, to), std::max(from, to)});
      const bool thin = std::any_of(added.begin(), added.end(), [](const zgridzone& z) { return z.to - z.from < 0.005f; });
      if (thin) {
        // They block joins in an order the sort leaves open: only the order is sure.
        for (size_t m = 1; m < zones.size(); ++m) EXPECT_LE(zones[m - 1].from, zones[m].from);
        continue;
      }
      const std::vector<zgridzone> want = whole(added);
      ASSERT_EQ(zones.size(), want.size()) << "round " << round << " zone " << k;
      for (size_t m = 0; m < want.size(); ++m) {
        EXPECT_EQ(zones[m].from, want[m].from);
        EXPECT_EQ(zones[m].to, want[m].to);
      }
    }
  }
}

// The treatment of a region's finished lines: cut back where they run out
// along the boundary, tiny cells merged, and the stagger of "AT" mode.
class GridLines : public StripGrid {
 protected:
  void add(std::initializer_list<std::pair<float, float>> pts) {
    zitemgroup* g = allocitemgroup();
    const auto* p = pts.begin();
    for (size_t k = 0; k + 1 < pts.size(); ++k)
      appenditem(&g->items, line(0, p[k].first, p[k].second, p[k + 1].first, p[k + 1].second, 96));
    itemlistextent(g->items, &g->extent);
    appenditemgroup(g, &lines);
  }
  float total() const {
    float t = 0;
    for (zitemgroup* g = lines; g != nullptr; g = g->next) t += listlength(g->items);
    return t;
  }
};

TEST_F(GridLines, EndAlongTheBoundaryCutBackToTheCrossingNearALineEnd) {
  params.slant = 0;
  rect(200, 100);
  add({{150, 60}, {150, 5}, {20, 5}});  // ends along the bottom side
  add({{30, 0}, {30, 100}});  // its crossing 5 from this line's end
  add({{100, 50}, {190, 50}});
  trimgridends(params, region, lines);
  zcoord_tag s, e;
  chainends(lines->items, &s, &e);
  EXPECT_NEAR(e.x, 30, 1e-3);
  EXPECT_NEAR(s.x, 150, 1e-3);
  chainends(lines->next->next->items, &s, &e);  // ends across a side: kept
  EXPECT_NEAR(e.x, 190, 1e-3);
}

TEST_F(GridLines, TinyCornerCellMergedAcrossOneLine) {
  rect(80, 80);
  add({{15, 0}, {15, 80}});
  add({{0, 15}, {80, 15}});
  mergegridcells(params, region, &lines);
  EXPECT_NEAR(total(), 160 - 15, 1e-3);
  EXPECT_EQ(countitemgroups(lines), 2);
  // Cells of a step are left alone.
  for (zitemgroup* g = lines; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
  freeitemgroups(lines);
  lines = nullptr;
  freepathlist(&region);
  rect(152.4f, 76.2f);
  add({{76.2f, 0}, {76.2f, 76.2f}});
  mergegridcells(params, region, &lines);
  EXPECT_NEAR(total(), 76.2, 1e-3);
}

TEST_F(GridLines, AtModeStaggersTheSplitsOfTheRows) {
  doc.unitscale = 1;
  params.atlength = 5;
  rect(100, 100);
  add({{50, 0}, {50, 100}});
  add({{0, 50}, {100, 50}});
  const float box[4] = {0, 100, 0, 100};
  staggergrid(&doc, params, box, lines);
  const zitem* row = lines->next->items;
  ASSERT_EQ(countlist(row), 2);
  EXPECT_NEAR(asline(row)->geom.endx, 45, 1e-3);
  EXPECT_NEAR(asline(row->next)->geom.startx, 45, 1e-3);
  EXPECT_NEAR(asline(row->next)->geom.endx, 100, 1e-3);
  // Rows before columns: no stagger.
  zitemgroup* v = lines;
  unlinkitemgroup(v, &lines);
  appenditemgroup(v, &lines);
  staggergrid(&doc, params, box, lines);
  EXPECT_EQ(countlist(lines->items), 2);
}

}  // namespace
