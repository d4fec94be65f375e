// The stripping grid: pitches and counts from the region's size, positions
// kept out of the zones, thinned and filled, and the lines of a region.
#include <gtest/gtest.h>

#include <cmath>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/mfg/chop.h"
#include "core/mfg/stripgrid.h"
#include "core/mfg/wasteregions.h"
#include "core/model/itemextent.h"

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

}  // namespace
