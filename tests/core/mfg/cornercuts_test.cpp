// Corner cuts: from an inside corner across the region, with a lead-in
// where the corner's normal is well off the axes, and none where the
// corner's items are too short or the cut would not meet the boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/mfg/chop.h"
#include "core/mfg/cornercuts.h"
#include "core/mfg/wasteregions.h"
#include "core/model/itemextent.h"

namespace {

class CornerCuts : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    initchopparams(25.4f, &params);
  }
  void TearDown() override {
    freepathlist(&region);
    DesignTest::TearDown();
  }
  void polygon(std::initializer_list<std::pair<float, float>> pts) {
    freepathlist(&region);
    region = newpathnode();
    std::vector<std::pair<float, float>> v(pts);
    for (size_t k = 0; k < v.size(); ++k) {
      const auto a = v[k], b = v[(k + 1) % v.size()];
      appenditem(&region->items, line(0, a.first, a.second, b.first, b.second));
    }
    itemlistextent(region->items, &region->extent);
  }
  const zitem* item(int n) {
    const zitem* i = region->items;
    while (n-- > 0) i = i->next;
    return i;
  }
  zchopparams params;
  zpathlist* region = nullptr;
};

TEST_F(CornerCuts, FromTheInsideCornerOfAnLAcrossTheRegion) {
  polygon({{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 200}, {0, 200}});
  int thin = -1;
  float other = -1;
  zitem* cut = findcornercut(&doc, params, 1000, region, item(2), 1, &thin, &other);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(countlist(cut), 1);
  EXPECT_NEAR(listlength(cut), 100, 1e-3);
  zcoord_tag s, e;
  chainends(cut, &s, &e);
  // One of the two cuts the corner offers, 6.35 from the corner.
  const bool across = std::fabs(s.y - 106.35f) < 1e-3 && std::fabs(e.x) < 1e-3;
  const bool down = std::fabs(s.x - 106.35f) < 1e-3 && std::fabs(e.y) < 1e-3;
  EXPECT_TRUE(across || down);
  EXPECT_EQ(asline(cut)->typecode, 96);
  EXPECT_EQ(thin, 0);
  EXPECT_NEAR(other, 100, 1e-3);
  idelitemlist_impl(&cut);
  // An outside corner gives none.
  EXPECT_EQ(findcornercut(&doc, params, 1000, region, item(0), 1, &thin, &other), nullptr);
}

TEST_F(CornerCuts, ShortItemsAtTheCornerGiveNone) {
  polygon({{0, 0}, {200, 0}, {200, 100}, {196, 100}, {196, 104}, {0, 104}});
  int thin;
  float other;
  EXPECT_EQ(findcornercut(&doc, params, 1000, region, item(2), 1, &thin, &other), nullptr);
}

TEST_F(CornerCuts, LeadInWhereTheNormalIsFortyDegreesOff) {
  polygon({{0, 0}, {300, 0}, {300, 300}, {0, 300}});
  const float a = -50 * 3.14159265f / 180;
  zitem* tilted = line(0, 150, 150, 150 + 10 * std::cos(a), 150 + 10 * std::sin(a));
  struct row {
    float slant;
    int items;
    float first;
  };
  for (const row& r : {row{6.35f, 2, 6.35f}, row{0.05f, 1, 300 - 150}}) {
    SCOPED_TRACE(r.slant);
    params.slant = r.slant;
    zitem* cut = makecutfrompoint(params, region, 1000, tilted, {150, 150});
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(countlist(cut), r.items);
    EXPECT_NEAR(itemlength(cut), r.first, 1e-3);
    zcoord_tag s, e;
    chainends(cut, &s, &e);
    EXPECT_NEAR(e.x, 300, 1e-3);
    idelitemlist_impl(&cut);
  }
  // Out of reach of the boundary: none.
  EXPECT_EQ(makecutfrompoint(params, region, 10, tilted, {150, 150}), nullptr);
  ideleteitem_impl(&tilted);
}

TEST_F(CornerCuts, SlantedEndsOnlyWithASlantAndRoomForIt) {
  polygon({{0, 0}, {100, 0}, {100, 50}, {200, 50}, {200, 300}, {0, 300}});
  for (float slant : {0.0f, 0.05f, 6.35f}) {
    SCOPED_TRACE(slant);
    params.slant = slant;
    // A cut not longer than twice the slant never gets one.
    zitem* cut = nullptr;
    appenditem(&cut, line(0, 150, 62, 150, 50, 96));
    EXPECT_EQ(slantcutend(params, region->items, 2, &cut), 0);
    EXPECT_EQ(countlist(cut), 1);
    idelitemlist_impl(&cut);
  }
  zcoord_tag d{0.3f, -0.2f};
  snaptoaxis(&d);
  EXPECT_FLOAT_EQ(d.x, 1);
  EXPECT_FLOAT_EQ(d.y, 0);
  d = {0.2f, -0.3f};
  snaptoaxis(&d);
  EXPECT_FLOAT_EQ(d.x, 0);
  EXPECT_FLOAT_EQ(d.y, -1);
}

TEST_F(CornerCuts, TheBoundaryGridGivesTheCutsOfTheWalk) {
  // A comb of 40 teeth, long enough for the grid, slanted teeth so that
  // lead-ins and slanted ends come into play; the answers with the grid
  // are those of the walk along the chain, bit for bit.
  freepathlist(&region);
  region = newpathnode();
  std::vector<std::pair<float, float>> v{{0, 0}, {400, 0}, {400, 100}};
  for (int t = 39; t >= 0; --t) {
    const float x = 10.0f * t;
    v.insert(v.end(), {{x + 8, 100}, {x + 6 + 0.1f * (t % 7), 70 - (t % 5)}, {x + 3, 70}, {x + 2, 100}});
  }
  v.push_back({0, 100});
  for (size_t k = 0; k < v.size(); ++k) {
    const auto a = v[k], b = v[(k + 1) % v.size()];
    // Some earlier cuts among the items: a cut ending on one is dropped.
    appenditem(&region->items, line(0, a.first, a.second, b.first, b.second, k % 3 == 1 ? 96 : 1));
  }
  itemlistextent(region->items, &region->extent);
  auto allcuts = [&]() {
    std::vector<float> out;
    for (const zitem* i = region->items; i != nullptr; i = i->next)
      for (int mode : {1, 2}) {
        int thin = 0;
        float other = 0;
        zitem* cut = findcornercut(nullptr, params, 1000, region, i, mode, &thin, &other);
        out.push_back(cut != nullptr ? 1.0f : 0.0f);
        for (const zitem* c = cut; c != nullptr; c = c->next) {
          const zgeomline& g = asline(c)->geom;
          out.insert(out.end(), {g.startx, g.starty, g.endx, g.endy, other});
        }
        idelitemlist_impl(&cut);
      }
    // Segments from points across the comb, trimmed where they first meet it.
    uint32_t seed = 12345;
    auto next = [&]() { return (seed = seed * 1664525u + 1013904223u) / 4294967296.0f; };
    for (int k = 0; k < 300; ++k) {
      zitem* seg = line(0, 400 * next(), 100 * next(), 400 * next() - 50, 200 * next() - 50);
      out.push_back(trimcutatboundary(region->items, seg) ? 1.0f : 0.0f);
      out.insert(out.end(), {asline(seg)->geom.endx, asline(seg)->geom.endy});
      ideleteitem_impl(&seg);
    }
    return out;
  };
  const std::vector<float> walked = allcuts();
  std::vector<float> gridded;
  {
    const zboundarygrid grid(region->items);
    gridded = allcuts();
  }
  EXPECT_GT(std::count(walked.begin(), walked.end(), 1.0f), 40);
  ASSERT_EQ(walked.size(), gridded.size());
  for (size_t k = 0; k < walked.size(); ++k) ASSERT_EQ(walked[k], gridded[k]) << k;
}

}  // namespace
