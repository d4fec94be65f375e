// Tile layout: the grid's columns and order, cuts moved past boxes, merging
// of near boxes, margins, and bad tile sizes.
#include <cmath>
#include <random>
#include <vector>

#include "core/model/extent.h"
#include "core/model/item.h"
#include "plot/tilelayout.h"
#include "plotfixture.h"

namespace {

class TileLayoutTest : public PlotTest {
 protected:
  void TearDown() override {
    freeboxes(&boxes);
    freeboxes(&tiles);
    PlotTest::TearDown();
  }
  void add(float x0, float x1, float y0, float y1) {
    zitem* b = newbox(zsize_tag{x0, x1, y0, y1});
    b->next = boxes;
    boxes = b;
  }
  std::vector<zsize_tag> extents(const zitem* list) const {
    std::vector<zsize_tag> out;
    for (const zitem* t = list; t != nullptr; t = t->next) out.push_back(boxextent(t));
    return out;
  }
  ztileparams params(float w, float h) const {
    ztileparams p{};
    p.width = w;
    p.height = h;
    p.xascending = p.yascending = p.rowsfirst = true;
    return p;
  }
  zitem* boxes = nullptr;
  zitem* tiles = nullptr;
};

TEST_F(TileLayoutTest, ColumnsCountTheWidthLessFiveThousandths) {
  const struct {
    float width;
    size_t columns;
  } cases[] = {{10.0f, 1}, {10.004f, 1}, {10.011f, 2}, {20.0f, 2}, {20.02f, 3}};
  for (const auto& c : cases) {
    freeboxes(&boxes);
    freeboxes(&tiles);
    add(0, c.width, 0, 5);
    tilegrid(zsize_tag{0, c.width, 0, 5}, params(10, 10), boxes, &tiles);
    EXPECT_EQ(extents(tiles).size(), c.columns) << c.width;
  }
}

TEST_F(TileLayoutTest, OrdersRunFromTheCornerTheFlagsName) {
  add(0, 20, 0, 20);  // a 2 x 2 grid of 10
  const zsize_tag all{0, 20, 0, 20};
  tilegrid(all, params(10, 10), boxes, &tiles);
  std::vector<zsize_tag> t = extents(tiles);
  ASSERT_EQ(t.size(), 4u);
  // From the bottom row, left to right.
  EXPECT_EQ(t[0].xmin, 0);
  EXPECT_EQ(t[0].ymin, 0);
  EXPECT_EQ(t[1].xmin, 10);
  EXPECT_EQ(t[1].ymin, 0);
  EXPECT_EQ(t[2].ymin, 10);
  freeboxes(&tiles);
  // The right column first, top to bottom.
  ztileparams p = params(10, 10);
  p.xascending = p.yascending = p.rowsfirst = false;
  tilegrid(all, p, boxes, &tiles);
  t = extents(tiles);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].xmin, 10);
  EXPECT_EQ(t[0].ymin, 10);
  EXPECT_EQ(t[1].xmin, 10);
  EXPECT_EQ(t[1].ymin, 0);
  EXPECT_EQ(t[2].xmin, 0);
  EXPECT_EQ(t[2].ymin, 10);
}

TEST_F(TileLayoutTest, CellsShrinkToTheirContentAndEmptyOnesAreLeftOut) {
  add(1, 3, 1, 2);
  add(15, 16, 15, 18);
  tilegrid(zsize_tag{0, 20, 0, 20}, params(10, 10), boxes, &tiles);
  const std::vector<zsize_tag> t = extents(tiles);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].xmin, 1);
  EXPECT_EQ(t[0].xmax, 3);
  EXPECT_EQ(t[1].ymax, 18);
}

TEST_F(TileLayoutTest, ACutMovesPastTheBoxesItReachesAndFindsTheNextStart) {
  add(0, 4, 0, 1);
  add(3.5f, 6, 0, 1);
  add(6.2f, 7, 0, 1);
  add(9, 12, 0, 1);
  float cut = 4;
  bool more = false;
  float next = 0;
  movetilecut(boxes, true, 0.5f, &cut, &more, &next);
  EXPECT_EQ(cut, 7);  // 3.5 is within reach of 4, then 6.2 of 6
  EXPECT_TRUE(more);
  EXPECT_EQ(next, 9);
  cut = 12;
  movetilecut(boxes, true, 0.5f, &cut, &more, &next);
  EXPECT_FALSE(more);
  EXPECT_EQ(next, 1e10f);
}

TEST_F(TileLayoutTest, HalfTileBoxesMergeOnlyWithEnoughMarginAndLittleEmptyArea) {
  // Two boxes of 4.95 x 10 side by side, 0.1 apart, on tiles of 10 x 10.
  const struct {
    float overlap;
    float height2;
    size_t left;
  } cases[] = {{0.1f, 10, 1}, {0.05f, 10, 2}, {0.1f, 8.6f, 1}, {0.1f, 6, 2}};
  for (const auto& c : cases) {
    freeboxes(&boxes);
    add(0, 4.95f, 0, 10);
    add(5.05f, 10, 0, c.height2);
    ztileparams p = params(10, 10);
    p.xoverlap = p.yoverlap = c.overlap;
    mergenearboxes(p, &boxes);
    EXPECT_EQ(extents(boxes).size(), c.left) << c.overlap << " " << c.height2;
  }
}

TEST_F(TileLayoutTest, OverlappingBoxesBecomeOne) {
  add(0, 2, 0, 2);
  add(1, 3, 1, 3);
  add(2.5f, 4, 2.5f, 4);
  add(10, 11, 10, 11);
  mergeoverlappingboxes(&boxes);
  const std::vector<zsize_tag> b = extents(boxes);
  ASSERT_EQ(b.size(), 2u);
}

TEST_F(TileLayoutTest, MarginsNeverLeaveATileNarrowerThanTheMinimum) {
  ztileparams p = params(10, 10);
  p.xextension = 1;
  p.yextension = 1;
  p.xminimum = 5;
  p.yminimum = 0.5f;
  zsize_tag out;
  tilemargins(p, zsize_tag{2, 3, 2, 3}, &out);
  EXPECT_EQ(out.xmax, 7);
  EXPECT_EQ(out.ymax, 4);
  p.xascending = p.yascending = false;
  tilemargins(p, zsize_tag{2, 3, 2, 3}, &out);
  EXPECT_EQ(out.xmin, -2);
  EXPECT_EQ(out.ymin, 1);
}

TEST_F(TileLayoutTest, BadSizesAndExtentsGiveNoTilesAndNoEndlessLoop) {
  std::mt19937 rng(155);
  const float odd[] = {0.0f, -1.0f, NAN, INFINITY, 1e30f, 1e-30f, 3.0f};
  for (int i = 0; i < 200; ++i) {
    freeboxes(&boxes);
    freeboxes(&tiles);
    const float a = odd[rng() % 7], b = odd[rng() % 7], w = odd[rng() % 7], h = odd[rng() % 7];
    add(std::min(a, b), std::max(a, b), 0, 1);
    add(0, 1, a, 1e30f);
    tilegrid(zsize_tag{0, a, 0, b}, params(w, h), boxes, &tiles);
    splittiles(boxes, true, a, tiles);
    fixtilesplits(params(w, h), boxes, &tiles);
    sorttiles(params(w, h), tiles);
    for (const zsize_tag& t : extents(tiles)) EXPECT_FALSE(std::isnan(t.xmin));
    ztileparams p = params(w, h);
    p.xoverlap = p.yoverlap = a;
    mergenearboxes(p, &boxes);
    float cut = b;
    bool more = false;
    float next = 0;
    movetilecut(boxes, true, w, &cut, &more, &next);
  }
  // A tile of size 0 gives nothing.
  add(0, 5, 0, 5);
  tilegrid(zsize_tag{0, 5, 0, 5}, params(0, 10), boxes, &tiles);
  EXPECT_EQ(tiles, nullptr);
}

}  // namespace

namespace {

TEST_F(TileLayoutTest, OrderCodesSortTilesFromTheirCorner) {
  add(0, 20, 0, 20);
  const zsize_tag all{0, 20, 0, 20};
  const struct {
    int code;
    float firstx, firsty, secondx, secondy;
  } cases[] = {{1, 0, 0, 10, 0}, {8, 10, 10, 10, 0}, {2, 0, 10, 10, 10}, {5, 0, 0, 0, 10}};
  for (const auto& c : cases) {
    freeboxes(&tiles);
    ztileparams p = params(10, 10);
    p.xextension = p.yextension = 1;
    settileorder(c.code, &p);
    tilegrid(all, p, boxes, &tiles);
    // Two neighbours out of order are put back by the sort.
    std::swap(assection(tiles)->extent, assection(tiles->next)->extent);
    sorttiles(p, tiles);
    const std::vector<zsize_tag> t = extents(tiles);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].xmin, c.firstx) << c.code;
    EXPECT_EQ(t[0].ymin, c.firsty) << c.code;
    EXPECT_EQ(t[1].xmin, c.secondx) << c.code;
    EXPECT_EQ(t[1].ymin, c.secondy) << c.code;
  }
}

TEST_F(TileLayoutTest, TilesAreCutBetweenBlocksNotThroughThem) {
  add(0, 3, 0, 1);
  add(2.5f, 4, 0, 1);  // overlaps the first: never cut apart
  add(6, 9, 0, 1);
  tiles = newbox(zsize_tag{0, 9, 0, 1});
  splittiles(boxes, true, 0.1f, tiles);
  const std::vector<zsize_tag> t = extents(tiles);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].xmin, 0);
  EXPECT_EQ(t[0].xmax, 4);
  EXPECT_EQ(t[1].xmin, 6);
  EXPECT_EQ(t[1].xmax, 9);
}

}  // namespace

namespace {

TEST_F(TileLayoutTest, ATileWidensOverABlockItSplitsWhenThePageHoldsIt) {
  add(15, 16, 0, 2);
  add(8, 12, 0, 2);  // split by the grid at 10
  add(0, 3, 0, 2);
  const ztileparams p = params(10, 10);
  tilegrid(zsize_tag{0, 16, 0, 2}, p, boxes, &tiles);
  ASSERT_EQ(extents(tiles).size(), 2u);
  fixtilesplits(p, boxes, &tiles);
  const std::vector<zsize_tag> t = extents(tiles);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].xmin, 0);
  EXPECT_EQ(t[0].xmax, 3);
  EXPECT_EQ(t[1].xmin, 8);
  EXPECT_EQ(t[1].xmax, 16);
  // A block wider than a page stays split.
  freeboxes(&boxes);
  freeboxes(&tiles);
  add(2, 19, 0, 2);
  tilegrid(zsize_tag{2, 19, 0, 2}, p, boxes, &tiles);
  fixtilesplits(p, boxes, &tiles);
  EXPECT_EQ(extents(tiles).size(), 2u);
}

}  // namespace
