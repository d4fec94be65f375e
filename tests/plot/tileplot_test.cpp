// Tiled plots of a design: the tiles laid out over its blocks in the chosen
// order, shrunk to their content, and the page loop on the screen.
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/lang/consoleline.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "korvid/screendraw.h"
#include "plot/plotstate.h"
#include "plot/tileplot.h"
#include "plotfixture.h"

namespace {

std::string console;
void capture(const uint8_t* bytes, int length) {
  for (int i = 0; i < length; ++i)
    if (bytes[i] >= 32 && bytes[i] < 127) console += static_cast<char>(bytes[i]);
  console += '|';
}

class TilePlotTest : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    console.clear();
    savedsink_ = setconsolesink(capture);
  }
  void TearDown() override {
    freeboxes(&tiles);
    setconsolesink(savedsink_);
    PlotTest::TearDown();
  }
  // Four short lines near the corners of a 250 x 250 square.
  void corners() {
    addline(doc.rootsection, 100, 0, 0, 20, 0);
    addline(doc.rootsection, 101, 230, 0, 250, 0);
    addline(doc.rootsection, 102, 0, 250, 20, 250);
    addline(doc.rootsection, 103, 230, 250, 250, 250);
  }
  std::vector<zcoord_tag> corners(int order) {
    ztileparams p{};
    p.width = p.height = 100;
    freeboxes(&tiles);
    // The filter's window is left on the last tile of a layout.
    idelseldata_impl(&filter);
    iinitseldata_impl(&filter);
    layouttiles(&doc.workenv, &filter, &identity, &p, order, &tiles);
    std::vector<zcoord_tag> out;
    for (const zitem* t = tiles; t != nullptr; t = t->next) out.push_back({boxextent(t).xmin, boxextent(t).ymin});
    return out;
  }
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zitem* tiles = nullptr;

 private:
  consolesink savedsink_ = nullptr;
};

TEST_F(TilePlotTest, ADesignSmallerThanAPageIsOneTileShrunkToIt) {
  addline(doc.rootsection, 100, 10, 10, 40, 10);
  addline(doc.rootsection, 101, 10, 10, 10, 30);
  ztileparams p{};
  p.width = p.height = 100;
  layouttiles(&doc.workenv, &filter, &identity, &p, 1, &tiles);
  ASSERT_TRUE(msgok()) << code();
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles->next, nullptr);
  const zsize_tag& e = boxextent(tiles);
  EXPECT_FLOAT_EQ(e.xmin, 10);
  EXPECT_FLOAT_EQ(e.xmax, 40);
  EXPECT_FLOAT_EQ(e.ymin, 10);
  EXPECT_FLOAT_EQ(e.ymax, 30);
}

// Tiles are laid out only over what the plot draws: a layer left out of the
// filter's item numbers gets none.
TEST_F(TilePlotTest, NoTileLiesOverALayerTheFilterLeavesOut) {
  zitemtree* shown = addsection(doc.rootsection, "A", 300);
  addline(shown, 100, 10, 10, 40, 10);
  zitemtree* hidden = addsection(doc.rootsection, "B", 400);
  addline(hidden, 100, 200, 200, 230, 200);
  ztileparams p{};
  p.width = p.height = 100;
  for (bool blocked : {false, true}) {
    SCOPED_TRACE(blocked);
    freeboxes(&tiles);
    idelseldata_impl(&filter);
    iinitseldata_impl(&filter);
    if (blocked) appendselrange(&filter, SELK_ITEMS, 300, 300);
    layouttiles(&doc.workenv, &filter, &identity, &p, 1, &tiles);
    ASSERT_TRUE(msgok()) << code();
    int n = 0;
    bool overhidden = false;
    for (const zitem* t = tiles; t != nullptr; t = t->next, ++n) overhidden = overhidden || boxextent(t).xmax > 150;
    EXPECT_EQ(n, blocked ? 1 : 2);
    EXPECT_EQ(overhidden, !blocked);
  }
}

TEST_F(TilePlotTest, OrderCodesPlotFromTheirCorner) {
  corners();
  // 1: the bottom row first, left to right.
  const std::vector<zcoord_tag> one = corners(1);
  ASSERT_EQ(one.size(), 4u) << code();
  const float bottomfirst[4][2] = {{0, 0}, {230, 0}, {0, 250}, {230, 250}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(one[i].x, bottomfirst[i][0], 0.01) << i;
    EXPECT_NEAR(one[i].y, bottomfirst[i][1], 0.01) << i;
  }
  // 8: the right column first, top to bottom.
  const std::vector<zcoord_tag> eight = corners(8);
  ASSERT_EQ(eight.size(), 4u);
  const float rightfirst[4][2] = {{230, 250}, {230, 0}, {0, 250}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(eight[i].x, rightfirst[i][0], 0.01) << i;
    EXPECT_NEAR(eight[i].y, rightfirst[i][1], 0.01) << i;
  }
}

TEST_F(TilePlotTest, NoBlocksOrNoTileSizeGiveWilnon) {
  ztileparams p{};
  p.width = p.height = 100;
  layouttiles(&doc.workenv, &filter, &identity, &p, 1, &tiles);
  EXPECT_EQ(code(), "WILNON");
  EXPECT_EQ(tiles, nullptr);
  clearmsg();
  corners();
  for (float side : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
    p.width = p.height = side;
    layouttiles(&doc.workenv, &filter, &identity, &p, 1, &tiles);
    EXPECT_EQ(code(), "WILNON") << side;
    EXPECT_EQ(tiles, nullptr);
    clearmsg();
  }
}

TEST_F(TilePlotTest, OnTheScreenQAfterTheFirstTileEndsThePlot) {
  corners();
  raster(300, 300);
  zoutdevice* ch = viewchannel(&view);
  ASSERT_NE(ch, nullptr);
  settypeahead("q", 1);
  ztileparams p{};
  p.width = p.height = 100;
  tileplot(ch, false, &doc.workenv, &filter, &identity, nullptr, nullptr, 1, p);
  EXPECT_TRUE(msgok()) << code();
  // The console line follows the tiles while they are measured, then
  // counts the plotted ones: after the prompt nothing more.
  EXPECT_NE(console.find("Tile 4 of 4"), std::string::npos) << "the tiles measured: " << console;
  const size_t prompt = console.find(">");
  ASSERT_NE(prompt, std::string::npos) << console;
  EXPECT_NE(console.rfind("Tile 1 of 4", prompt), std::string::npos) << console;
  EXPECT_EQ(console.find("Tile", prompt), std::string::npos) << console;
  EXPECT_GT(darkpixels(), 0) << "the first tile is drawn with its frame";
}

// The step from the previous tile to this one carries the direction arrow
// of lines, its barbs at six tenths of the way, short of this tile's frame.
TEST_F(TilePlotTest, TheStepBetweenTilesCarriesADirectionArrow) {
  // The frame pen is the screen's light pen: drawn on a black background.
  setbackgroundcolorvalue(qb::rgbcolor(0, 0, 0));
  struct Restore {
    ~Restore() { resetbackgroundcolor(); }
  } restore;
  raster(300, 300);
  clearoutput();
  const qb::colorref black = qb::rgbcolor(0, 0, 0);
  auto ink = [&](int32_t x, int32_t y) { return dc->getpixel(x, y) != black; };
  zoutdevice* ch = viewchannel(&view);
  const zsize_tag previous{10, 30, 100, 120}, tile{200, 240, 100, 120};
  drawtileframe(&view, ch, false, 2, &previous, tile);
  flushpolyline();
  ASSERT_TRUE(msgok()) << code();
  // Left of the frame: the step's row, and the barbs off it.
  int row = -1, best = 0;
  for (int32_t y = 0; y < 300; ++y) {
    int n = 0;
    for (int32_t x = 0; x < 195; ++x) n += ink(x, y);
    if (n > best) {
      best = n;
      row = y;
    }
  }
  ASSERT_GT(best, 150);
  int barbs = 0, nearend = 0;
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 0; x < 195; ++x)
      if (y != row && ink(x, y)) {
        ++barbs;
        nearend += x > 150;
      }
  EXPECT_GT(barbs, 0);
  EXPECT_EQ(nearend, 0);
}

TEST_F(TilePlotTest, OutlinesOnlyDrawEveryTileFrameWithoutPrompting) {
  corners();
  raster(300, 300);
  zoutdevice* ch = viewchannel(&view);
  ztileparams p{};
  p.width = p.height = 100;
  tileplot(ch, true, &doc.workenv, &filter, &identity, nullptr, nullptr, 1, p);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_NE(console.find("Tile 4 of 4"), std::string::npos) << console;
  EXPECT_EQ(console.find(">"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(TilePlotTest, WildDesignsAndTileSizesGiveTilesOrWilnonNeverAHang) {
  std::mt19937 rng(155);
  const float pick[] = {0, 1, -7, 50, 250, 1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(), 1e-20f};
  for (int round = 0; round < 30; ++round) {
    for (int i = 0; i < 6; ++i)
      addline(doc.rootsection, 100 + round * 10 + i, pick[rng() % 9], pick[rng() % 9], pick[rng() % 9],
              pick[rng() % 9]);
    ztileparams p{};
    p.width = pick[rng() % 9];
    p.height = pick[rng() % 9];
    p.xoverlap = pick[rng() % 5];
    idelseldata_impl(&filter);
    iinitseldata_impl(&filter);
    freeboxes(&tiles);
    layouttiles(&doc.workenv, &filter, &identity, &p, 1 + static_cast<int>(rng() % 8), &tiles);
    for (const zitem* t = tiles; t != nullptr; t = t->next) {
      const zsize_tag& e = boxextent(t);
      EXPECT_TRUE(std::isfinite(e.xmin) && std::isfinite(e.xmax) && std::isfinite(e.ymin) && std::isfinite(e.ymax));
    }
    clearmsg();
  }
}

}  // namespace

#include "core/graphics/images.h"
#include "core/model/itemlist.h"

namespace {

// An image's content in a tile is what its outline covers of the tile, not
// its box: a turned image leaves the corners of its box empty.
TEST(TileContent, AnImageCoversThePartOfTheTileItsOutlineMeets) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_IMAGE);
  ASSERT_NE(item, nullptr);
  zimageitem* im = static_cast<zimageitem*>(item);
  im->fourcorner = 1;
  struct row {
    zcoord_tag corners[4];
    zsize_tag tile, want;  // an empty want: no content
  } cases[] = {
      // A diamond over (0, 0) to (10, 10).
      {{{0, 5}, {5, 0}, {10, 5}, {5, 10}}, {0, 2, 0, 2}, {1, 0, 1, 0}},
      {{{0, 5}, {5, 0}, {10, 5}, {5, 10}}, {0, 4, 0, 4}, {1, 4, 1, 4}},
      {{{0, 5}, {5, 0}, {10, 5}, {5, 10}}, {-5, 20, -5, 20}, {0, 10, 0, 10}},
      // Clockwise corners and a corner not finite.
      {{{5, 10}, {10, 5}, {5, 0}, {0, 5}}, {6, 20, 6, 20}, {6, 9, 6, 9}},
      {{{0, 0}, {NAN, 0}, {10, 10}, {0, 10}}, {0, 20, 0, 20}, {1, 0, 1, 0}},
  };
  for (const row& c : cases) {
    for (int i = 0; i < 4; ++i) im->corners[i] = c.corners[i];
    const zsize_tag e = quadcontentextent(item, c.tile);
    if (c.want.xmin > c.want.xmax) {
      EXPECT_TRUE(isextentempty(&e)) << c.tile.xmax << " " << e.xmin << " " << e.xmax;
      continue;
    }
    EXPECT_NEAR(e.xmin, c.want.xmin, 1e-4) << c.tile.xmax;
    EXPECT_NEAR(e.xmax, c.want.xmax, 1e-4) << c.tile.xmax;
    EXPECT_NEAR(e.ymin, c.want.ymin, 1e-4) << c.tile.xmax;
    EXPECT_NEAR(e.ymax, c.want.ymax, 1e-4) << c.tile.xmax;
  }
  // Without corners the pixel rectangle placed by the transform: 100 by 50
  // pixels at 254 dots an inch are 10 by 5 below the origin.
  im->fourcorner = 0;
  im->width = 100;
  im->height = 50;
  im->xres = im->yres = 254;
  im->unitflag = 0;
  im->trans = ztransform_tag{0, 0, 1, 0, 0, 1};
  const zsize_tag e = quadcontentextent(item, zsize_tag{5, 20, -10, 10});
  EXPECT_NEAR(e.xmin, 5, 1e-4);
  EXPECT_NEAR(e.xmax, 10, 1e-4);
  EXPECT_NEAR(e.ymin, -5, 1e-4);
  EXPECT_NEAR(e.ymax, 0, 1e-4);
  ideleteitem_impl(&item);
}

}  // namespace

namespace {

// A clip area counts in a tile by the part of its outline's inside that
// lies there, not by its box: a tile over the box but off the outline goes,
// a tile inside the outline keeps all of itself.
TEST_F(TilePlotTest, AClipAreaCountsByItsOutlineInsideTheTile) {
  zitemtree* area = addsection(doc.rootsection, "CA", 200, 992);
  zitemtree* outline = addsection(area, "CO", 100, 991);
  addline(outline, 100, 0, 0, 100, 0);
  addline(outline, 101, 100, 0, 0, 100);
  addline(outline, 102, 0, 100, 0, 0);
  struct zcase {
    zsize_tag tile;
    bool kept;
    zsize_tag shrunk;
  };
  const zcase cases[] = {
      {{60, 100, 60, 100}, false, {}},                 // over the box, beyond the slope
      {{50, 100, 0, 100}, true, {50, 100, 0, 50}},     // the slope cuts it down
      {{10, 30, 10, 30}, true, {10, 30, 10, 30}},      // wholly inside, no outline line in it
  };
  for (const zcase& c : cases) {
    freeboxes(&tiles);
    tiles = newbox(c.tile);
    shrinktiles(&doc.workenv, &filter, &identity, &tiles);
    ASSERT_TRUE(msgok()) << code();
    ASSERT_EQ(tiles != nullptr, c.kept) << c.tile.xmin << "," << c.tile.ymin;
    if (!c.kept) continue;
    const zsize_tag& e = boxextent(tiles);
    EXPECT_NEAR(e.xmin, c.shrunk.xmin, 1e-3) << c.tile.xmin;
    EXPECT_NEAR(e.xmax, c.shrunk.xmax, 1e-3) << c.tile.xmin;
    EXPECT_NEAR(e.ymin, c.shrunk.ymin, 1e-3) << c.tile.xmin;
    EXPECT_NEAR(e.ymax, c.shrunk.ymax, 1e-3) << c.tile.xmin;
  }
}

}  // namespace
