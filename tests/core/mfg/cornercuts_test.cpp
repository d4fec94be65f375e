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
  // The cuts of every corner of the region (modes 1 and 2) and segments from
  // random points trimmed where they first meet its boundary, as numbers.
  std::vector<float> allcuts(float w, float h) {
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
    uint32_t seed = 12345;
    auto next = [&]() { return (seed = seed * 1664525u + 1013904223u) / 4294967296.0f; };
    for (int k = 0; k < 300; ++k) {
      zitem* seg = line(0, w * next(), h * next(), w * next() - 50, 2 * h * next() - 50);
      out.push_back(trimcutatboundary(region->items, seg) ? 1.0f : 0.0f);
      out.insert(out.end(), {asline(seg)->geom.endx, asline(seg)->geom.endy});
      ideleteitem_impl(&seg);
    }
    return out;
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

TEST(GridCell, FloorKeptToTheGrid) {
  // Origin 10, cells of 2.5, four of them.
  const struct {
    float v;
    int cell;
  } cases[] = {{10, 0},     {12.4999f, 0}, {12.5f, 1}, {17.5f, 3},   {19.99f, 3}, {20, 3},
               {1e9f, 3},   {9.999f, 0},   {-1e9f, 0}, {1e30f, 0},   {-1e30f, 0}, {NAN, 0},
               {INFINITY, 0}, {-INFINITY, 0}};
  for (const auto& c : cases) EXPECT_EQ(gridcell(c.v, 10, 2.5f, 4), c.cell) << c.v;
  // Between the ends the floor of the float quotient, as it was worked out.
  for (float v = 10; v < 20; v += 0.0371f)
    EXPECT_EQ(gridcell(v, 10, 2.5f, 4), std::clamp(static_cast<int>(std::floor((v - 10) / 2.5f)), 0, 3)) << v;
}

TEST_F(CornerCuts, TheBoundaryGridGivesTheCutsOfTheWalk) {
  // Combs long enough for the grid, slanted teeth so that lead-ins and
  // slanted ends come into play: one of 40 teeth, and a long strip with
  // teeth from both sides, where searches run far across the grid. The
  // answers with the grid are those of the walk along the chain, bit for
  // bit. Square teeth line up from side to side, with a sheet edge on
  // the left: many items lie on the lines the slanted ends search behind.
  struct Case {
    int teeth;
    bool twosided;
    float pitch, depth, height;
    bool square = false;
  } cases[] = {{40, false, 10, 30, 100},
               {150, true, 10, 30, 100},
               {50, true, 40, 250, 600},
               {60, true, 20, 40, 120, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.teeth);
    freepathlist(&region);
    region = newpathnode();
    const float w = c.pitch * static_cast<float>(c.teeth + (c.square ? 3 : 0)), h = c.height, d = c.depth;
    const float sc = c.pitch / 10;
    std::vector<std::pair<float, float>> v{{0, 0}};
    if (c.twosided)
      for (int t = 0; t < c.teeth; ++t) {
        const float x = c.pitch * t;
        if (c.square)
          v.insert(v.end(), {{x + 2 * sc, 0}, {x + 2 * sc, d}, {x + 8 * sc, d}, {x + 8 * sc, 0}});
        else
          v.insert(v.end(),
                   {{x + 2 * sc, 0}, {x + 3 * sc, d + (t % 4)}, {x + (6 + 0.1f * (t % 7)) * sc, d}, {x + 8 * sc, 0}});
      }
    v.insert(v.end(), {{w, 0}, {w, h}});
    for (int t = c.teeth - 1; t >= 0; --t) {
      const float x = c.pitch * t;
      if (c.square)
        v.insert(v.end(), {{x + 8 * sc, h}, {x + 8 * sc, h - d}, {x + 2 * sc, h - d}, {x + 2 * sc, h}});
      else
        v.insert(v.end(), {{x + 8 * sc, h},
                           {x + (6 + 0.1f * (t % 7)) * sc, h - d - (t % 5)},
                           {x + 3 * sc, h - d},
                           {x + 2 * sc, h}});
    }
    v.push_back({0, h});
    for (size_t k = 0; k < v.size(); ++k) {
      const auto a = v[k], b = v[(k + 1) % v.size()];
      // Some earlier cuts among the items: a cut ending on one is dropped.
      const int16_t rule = c.square && k + 1 == v.size() ? 14 : k % 3 == 1 ? 96 : 1;
      appenditem(&region->items, line(0, a.first, a.second, b.first, b.second, rule));
    }
    itemlistextent(region->items, &region->extent);
    const std::vector<float> walked = allcuts(w, h);
    std::vector<float> gridded;
    {
      const zboundarygrid grid(region->items);
      EXPECT_TRUE(grid.active());
      gridded = allcuts(w, h);
    }
    EXPECT_GT(std::count(walked.begin(), walked.end(), 1.0f), 40);
    ASSERT_EQ(walked.size(), gridded.size());
    for (size_t k = 0; k < walked.size(); ++k) ASSERT_EQ(walked[k], gridded[k]) << k;
    // The grid carried over to pieces, twice running, as a split hands it
    // on: each piece runs on from after a stretch taken out and closes by
    // new items across it; the pieces' answers are those of their walks.
    std::vector<float> carried;
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      std::vector<zitem*> old;
      for (zitem* i = region->items; i != nullptr; i = i->next) old.push_back(i);
      const size_t n = old.size(), a = n / 3 + 7 * round, b = a + n / 12;
      std::vector<const zitem*> pieceitems;
      std::vector<int32_t> from;
      for (size_t k = b; k < n + a; ++k) {
        pieceitems.push_back(old[k % n]);
        from.push_back(static_cast<int32_t>(k % n));
      }
      zcoord_tag p, q;
      itemendpt(old[a - 1], &p);
      itemstartpt(old[b], &q);
      const zcoord_tag m{(p.x + q.x) / 2, (p.y + q.y) / 2 + 1};
      pieceitems.push_back(line(0, p.x, p.y, m.x, m.y, 96));
      pieceitems.push_back(line(0, m.x, m.y, q.x, q.y, 96));
      from.insert(from.end(), {-1, -1});
      {
        const zboundarygrid grid(region->items);
        ASSERT_TRUE(grid.active());
        ASSERT_TRUE(zboundarygrid::carry(n, pieceitems, from));
      }
      for (size_t k = a; k < b; ++k) ideleteitem_impl(&old[k]);
      for (size_t k = 0; k < pieceitems.size(); ++k)
        const_cast<zitem*>(pieceitems[k])->next = k + 1 < pieceitems.size() ? const_cast<zitem*>(pieceitems[k + 1]) : nullptr;
      region->items = const_cast<zitem*>(pieceitems[0]);
      itemlistextent(region->items, &region->extent);
      const std::vector<float> walk = allcuts(w, h);
      {
        const zboundarygrid grid(region->items, &pieceitems, true);
        ASSERT_TRUE(grid.adopted());
        carried = allcuts(w, h);
      }
      EXPECT_GT(std::count(walk.begin(), walk.end(), 1.0f), 20);
      ASSERT_EQ(walk.size(), carried.size());
      for (size_t k = 0; k < walk.size(); ++k) ASSERT_EQ(walk[k], carried[k]) << k;
    }
  }
}

TEST_F(CornerCuts, LongCutsAcrossALargeGridStopWhereTheWalkDoes) {
  // A strip with square teeth on both sides, so many items that the grid
  // is fine and a cut across it meets the boundary long before its end.
  // Cuts along both axes and slanted ones, some running through corners
  // (where two items are crossed at one distance) or along items: with
  // the grid each ends where the walk along the chain ends it, and notes
  // the item the search over every cell of its box notes.
  const int teeth = 200;
  const float w = 10.0f * teeth, h = 100, d = 30;
  std::vector<std::pair<float, float>> v{{0, 0}};
  for (int t = 0; t < teeth; ++t)
    v.insert(v.end(), {{10.0f * t + 2, 0}, {10.0f * t + 2, d}, {10.0f * t + 8, d}, {10.0f * t + 8, 0}});
  v.insert(v.end(), {{w, 0}, {w, h}});
  for (int t = teeth - 1; t >= 0; --t)
    v.insert(v.end(), {{10.0f * t + 8, h}, {10.0f * t + 8, h - d}, {10.0f * t + 2, h - d}, {10.0f * t + 2, h}});
  v.push_back({0, h});
  freepathlist(&region);
  region = newpathnode();
  for (size_t k = 0; k < v.size(); ++k) {
    const auto a = v[k], b = v[(k + 1) % v.size()];
    appenditem(&region->items, line(0, a.first, a.second, b.first, b.second));
  }
  itemlistextent(region->items, &region->extent);
  struct Seg {
    float x0, y0, x1, y1;
  };
  std::vector<Seg> segs;
  for (int t = 0; t < teeth; t += 7) {
    const float x = 10.0f * t;
    for (float dx : {0.0f, 2.0f, 5.0f, 8.0f, 9.5f}) {
      segs.push_back({x + dx, 1, x + dx, 1000});             // up, through corners at 2 and 8
      segs.push_back({x + dx, h - 1, x + dx, -1000});        // down
      segs.push_back({x + dx, 50, x + dx + 3000, 50.5f});    // nearly along x
    }
    segs.push_back({x + 5, 50, w + 500, 50});                 // right along the middle
    segs.push_back({x + 5, 50, -500, 50});                    // left
    segs.push_back({x + 1, d, x + 2000, d});                  // along the teeth's tops
    segs.push_back({x + 5, 50, x + 5 + 40, 50 + 60});         // slanted
    segs.push_back({x + 28, 50, x + 8 - 40, d - 40});         // through a corner at 45 degrees
    segs.push_back({x + 2 - 20, d + 20, x + 2 + 40, d - 40});  // and the other way
  }
  auto trims = [&](bool noted) {
    std::vector<float> out;
    for (const Seg& s : segs) {
      zitem* seg = line(0, s.x0, s.y0, s.x1, s.y1);
      zcutfootprint fp;
      bool cut;
      {
        const zfootprintscope scope(&fp);
        cut = trimcutatboundary(region->items, seg);
      }
      out.push_back(cut ? 1.0f : 0.0f);
      out.insert(out.end(), {asline(seg)->geom.endx, asline(seg)->geom.endy});
      // The noted item, by its place in the chain.
      float place = -1;
      int k = 0;
      for (const zitem* i = region->items; i != nullptr; i = i->next, ++k)
        if (!fp.used.empty() && i == fp.used.front()) place = static_cast<float>(k);
      if (noted) out.push_back(place);
      ideleteitem_impl(&seg);
    }
    return out;
  };
  const std::vector<float> walked = trims(false);
  std::vector<float> gridded, everycell, ends;
  {
    const zboundarygrid grid(region->items);
    ASSERT_TRUE(grid.active());
    gridded = trims(true);
    ends = trims(false);
    // Every cell of each cut's box visited: which of two items crossed at
    // one distance is noted follows the order of the cells.
    setgridfarskips(false);
    everycell = trims(true);
    setgridfarskips(true);
  }
  EXPECT_GT(std::count(walked.begin(), walked.end(), 1.0f), 100);
  ASSERT_EQ(walked, ends);
  ASSERT_EQ(everycell.size(), gridded.size());
  for (size_t k = 0; k < everycell.size(); ++k) ASSERT_EQ(everycell[k], gridded[k]) << k;
}

}  // namespace
