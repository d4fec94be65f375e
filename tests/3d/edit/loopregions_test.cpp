// Loops united into regions: new holes joining the holes they lie over, and
// the drag region grown by bands around obstacles.
#include <gtest/gtest.h>

#include <cmath>

#include "../../core/fold/foldfixture.h"
#include "3d/edit/loopregions.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zitem* rect(float x0, float y0, float x1, float y1) {
  return foldtest::outline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

zholesec* loopof(zitem* items) {
  zholesec* rec = nullptr;
  newloop(&rec);
  rec->items = items;
  return rec;
}

zholesec* listof(std::initializer_list<zitem*> loops) {
  zholesec* list = nullptr;
  zholesec** end = &list;
  for (zitem* l : loops) {
    *end = loopof(l);
    end = &(*end)->next;
  }
  return list;
}

std::vector<float> areas(const zholesec* list) {
  std::vector<float> a;
  for (; list != nullptr; list = list->next) a.push_back(calcchainarea(list->items));
  return a;
}

void expectareas(const zholesec* list, std::vector<float> want) {
  const std::vector<float> got = areas(list);
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 0.01f) << k;
}

class LoopRegions : public FoldDocTest {};

TEST_F(LoopRegions, ANewHoleJoinsTheHolesHoldingItsMiddle) {
  // The hole at 0..10 holds the new hole's middle (the middle of its first
  // longest item, 8.5, 5); the one at 12..30 only overlaps it, and runs
  // clockwise until it is turned.
  zitem* cw = rect(12, 0, 30, 10);
  reverseitemlist(&cw);
  zholesec* holes = listof({rect(0, 0, 10, 10), cw});
  zitem* items = rect(5, 5, 12, 12);
  EXPECT_EQ(mergeholes(&items, &holes), 1);
  EXPECT_EQ(items, nullptr);
  expectareas(holes, {180, 124});
  // With no holes the items are only freed.
  zholesec* none = nullptr;
  items = rect(0, 0, 1, 1);
  EXPECT_EQ(mergeholes(&items, &none), 0);
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(none, nullptr);
  deletelooplist(&holes);
}

TEST_F(LoopRegions, ItemsUniteWithTheLoopsTheyMeet) {
  zholesec* region = listof({rect(0, 0, 10, 10), rect(50, 0, 60, 10)});
  zitem* items = rect(8, 2, 20, 8);
  EXPECT_EQ(mergeloopsinto(&items, &region), 1);
  expectareas(region, {100, 172 - 12});
  // Apart from every loop they stand on their own.
  items = rect(100, 0, 101, 1);
  EXPECT_EQ(mergeloopsinto(&items, &region), 1);
  expectareas(region, {100, 160, 1});
  deletelooplist(&region);
}

TEST_F(LoopRegions, ASegmentAddsARectangleFromItsMiddleAcrossThePush) {
  struct {
    float b[2], dir[2], h;
    bool added;
    float area, minx, maxx;
  } cases[] = {
      // Across 10 less 0.4, along 2 (0.6 x 5 + 1); from the middle to one side.
      {{10, 0}, {0, 1}, 5, true, 9.6f * 8, 5, 14.6f},
      {{10, 0}, {0, -3}, 5, true, 9.6f * 8, -4.6f, 5},
      {{10, 0}, {1, 0}, 5, false, 0, 0, 0},  // pushed along itself: no reach across
      {{0.3f, 0}, {0, 1}, 5, false, 0, 0, 0},
      {{10, 0}, {0, 0}, 5, false, 0, 0, 0},
  };
  const float a[2] = {0, 0};
  for (const auto& c : cases) {
    zholesec* region = nullptr;
    EXPECT_EQ(addregionboundary(a, c.b, c.dir, c.h, &region), c.added) << c.dir[0] << c.dir[1];
    if (c.added) {
      expectareas(region, {c.area});
      zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
      loopextent(region, &e);
      EXPECT_NEAR(e.xmin, c.minx, 1e-3f);
      EXPECT_NEAR(e.xmax, c.maxx, 1e-3f);
    } else {
      EXPECT_EQ(region, nullptr);
    }
    deletelooplist(&region);
  }
}

TEST_F(LoopRegions, EdgeChainsTouchingTheRegionAddTheirBands) {
  struct {
    std::vector<std::array<float, 4>> edges;
    float width;
    bool added;
    std::vector<float> area;
  } cases[] = {
      // One chain up the square's right side, in two pieces: a band 2 wide.
      {{{10, 0, 10, 5}, {10, 5, 10, 10}}, 2, true, {120}},
      // Too short for the width: 5 is not above 2 / 2 + 4... 6 is.
      {{{10, 0, 10, 5}}, 2, false, {100}},
      {{{10, 0, 10, 6}}, 2, true, {112}},
      // Away from the region.
      {{{20, 0, 20, 10}}, 2, false, {100}},
      // Two chains with a gap: only the touching one counts.
      {{{10, 0, 10, 10}, {30, 0, 30, 10}}, 2, true, {120}},
  };
  for (const auto& c : cases) {
    zholesec* region = listof({rect(0, 0, 10, 10)});
    zitem* edges = nullptr;
    for (const auto& e : c.edges) appenditem(&edges, newlinexy(e[0], e[1], e[2], e[3]));
    EXPECT_EQ(addedgeboundaries(edges, c.width, &region), c.added) << c.edges.size() << " " << c.edges[0][3];
    expectareas(region, c.area);
    idelitemlist_impl(&edges);
    deletelooplist(&region);
  }
  EXPECT_FALSE(addchainboundary(nullptr, 2, nullptr));
}

TEST_F(LoopRegions, BandsGatherApartFromTheLoopsTheirChainsTouch) {
  // The square's right side pushed in by 2 (left of its way up): the band
  // goes to a list of its own, the square is only touched.
  zholesec* square = listof({rect(0, 0, 10, 10)});
  zholesec* bands = nullptr;
  zitem* side = newlinexy(10, 0, 10, 10);
  EXPECT_TRUE(addedgeboundaries(side, -2, &bands, square));
  expectareas(square, {100});
  expectareas(bands, {20});
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  loopextent(bands, &e);
  EXPECT_NEAR(e.xmin, 8, 1e-3f);
  // A chain away from the touched loops adds nothing.
  zitem* away = newlinexy(30, 0, 30, 10);
  EXPECT_FALSE(addedgeboundaries(away, -2, &bands, square));
  idelitemlist_impl(&side);
  idelitemlist_impl(&away);
  deletelooplist(&bands);
  deletelooplist(&square);
}

TEST_F(LoopRegions, TidyingMergesStraightRunsAndDropsSlivers) {
  // A square whose bottom edge is cut in three, a speck and a thin band
  // that merging would flatten.
  zholesec* region = listof({foldtest::outline({{0, 0}, {3, 0}, {6, 0.05f}, {10, 0}, {10, 10}, {0, 10}}),
                             rect(20, 0, 20.1f, 0.1f), rect(0, 20, 10, 20.1f)});
  simplifyregion(0.2f, 0.2f, &region);
  ASSERT_NE(region, nullptr);
  int items = 0;
  for (const zitem* i = region->items; i != nullptr; i = i->next) ++items;
  EXPECT_EQ(items, 4);
  expectareas(region, {100.0f, 1.0f});
  deletelooplist(&region);
  // Specks alone are all the region has: they stay.
  region = listof({rect(0, 0, 0.1f, 0.1f)});
  simplifyregion(0.2f, 0.2f, &region);
  expectareas(region, {0.01f});
  deletelooplist(&region);
}

}  // namespace
