// The region tracer: outlines of blocks, dropped short outlines, runs and
// classes of rows, the relation classes, and wide or wild images.
#include "plot/regiontrace.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/graphics/images.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

using image8 = std::vector<std::vector<uint8_t>>;

// Flat copy of one trace result. The two vectors grow together, one entry for each section item,
// so codes[i] and edges[i] describe the same region.
struct traced {
  int regions = 0;
  std::vector<std::vector<std::pair<float, float>>> edges;  // per region, edge starts then the last end
  std::vector<int> codes;
};

// Feeds the rows top to bottom, finishes the tracer, then reads the item list it hands over. A
// section item opens a region and the line items after it belong to that region, so a line before
// the first section would call back() on an empty vector. Pass a tracer of your own to query its
// chain or count afterwards.
traced trace(const image8& rows, int32_t width, zregiontracer* t = nullptr) {
  zregiontracer own;
  zregiontracer& tr = t != nullptr ? *t : own;
  for (const auto& r : rows) tr.addrow(r.data(), width, static_cast<int32_t>(r.size()), 8);
  tr.finish();
  zitem* list = tr.takeregions();
  traced out;
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type == ITEM_SECTION) {
      ++out.regions;
      out.codes.push_back(ashdr(i)->typecode);
      out.edges.emplace_back();
    } else if (i->type == ITEM_LINE) {
      const zgeomline& g = asline(i)->geom;
      // The start is stored for the first line alone, so n lines give n + 1 points. Later starts
      // are not compared with the end before them.
      if (out.edges.back().empty()) out.edges.back().push_back({g.startx, g.starty});
      out.edges.back().push_back({g.endx, g.endy});
    }
  }
  // The results are plain copies by now, so the list can go before they are returned.
  idelitemlist_impl(&list);
  return out;
}

// Both bounds are inclusive: columns 2 to 5 make four pixels. Nothing is checked against the image
// size, so the caller keeps c1 below width and r1 below rows.
image8 block(int32_t width, int32_t rows, int32_t c0, int32_t c1, int32_t r0, int32_t r1, uint8_t v = 1) {
  image8 img(rows, std::vector<uint8_t>(width, 0));
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c) img[r][c] = v;
  return img;
}

TEST(RegionTracer, ABlockGivesItsChainAndThreeEdges) {
  zregiontracer t;
  const traced r = trace(block(8, 3, 2, 5, 0, 2), 8, &t);
  ASSERT_EQ(r.regions, 1);
  EXPECT_EQ(r.codes[0], 1001);
  // Pairs are column and row. The chain starts at the bottom right pixel, climbs the right side,
  // crosses the top and comes down the left.
  const std::vector<std::pair<int32_t, int32_t>> chain{{5, 2}, {5, 1}, {5, 0}, {2, 0}, {2, 1}, {2, 2}};
  EXPECT_EQ(t.lastchain(), chain);
  // Rows count downwards but y grows upwards, so row 2 becomes -2. The middle pixels (5, 1) and
  // (2, 1) lie on straight sides and vanish, leaving four corners and three edges; the bottom edge
  // is not emitted.
  const std::vector<std::pair<float, float>> ends{{5, -2}, {5, 0}, {2, 0}, {2, -2}};
  EXPECT_EQ(r.edges[0], ends);
}

TEST(RegionTracer, ShortOutlinesAreDroppedAndGiveTheirNumberOn) {
  // One step up, two across and one down make 4. The open bottom side does not count, or it would
  // be 6.
  EXPECT_EQ(trace(block(8, 2, 2, 4, 0, 1), 8).regions, 0) << "perimeter 4";
  EXPECT_EQ(trace(block(8, 1, 3, 3, 0, 0), 8).regions, 0) << "a single pixel";
  image8 img = block(20, 6, 2, 4, 0, 1);          // dropped
  for (int r = 3; r <= 5; ++r)
    for (int c = 10; c <= 14; ++c) img[r][c] = 1;  // kept
  zregiontracer t;
  trace(img, 20, &t);
  // Two outlines were closed but one was kept, so the count must not include the dropped one.
  EXPECT_EQ(t.regioncount(), 1) << "the dropped region's number goes to the next";
}

TEST(RegionTracer, RowsSplitIntoRunsByClass) {
  std::vector<zrun> runs;
  const uint8_t alternating[] = {1, 2, 1, 2, 1, 2};
  rowruns(alternating, 6, 6, 8, &runs);
  ASSERT_EQ(runs.size(), 6u);
  // Neighbours of different classes split even with no background pixel between them.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(runs[i].start, i);
  EXPECT_EQ(pixelclass(1, 8), 1);
  // Values 1 and 17 share a class, which is why the next row joins them into one run from 1 to 2.
  // Run ends are inclusive.
  EXPECT_EQ(pixelclass(17, 8), 1);
  const uint8_t same[] = {0, 1, 17, 0};
  rowruns(same, 4, 4, 8, &runs);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].start, 1);
  EXPECT_EQ(runs[0].end, 2);
  // The highest bit is the leftmost pixel. The same vector is passed again, and the sizes expected
  // show that each call replaces what it held.
  const uint8_t packed[] = {0x6C};  // 0 1 1 0 1 1 0 0
  rowruns(packed, 8, 1, 1, &runs);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].start, 4);
  EXPECT_EQ(runs[1].end, 5);
  // Two and four bits a pixel, whatever raster width was in force before.
  setrasterwidth(1);
  // The run of class 3 starts in the last pixel of the first byte and goes on in the second, so
  // runs must survive a byte boundary. Width 6 leaves the last two pixels of the second byte
  // unread.
  const uint8_t twobit[] = {0x1B, 0xC0};  // 0 1 2 3 | 3 0 0 0
  rowruns(twobit, 6, 2, 2, &runs);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[2].klass, 3);
  EXPECT_EQ(runs[2].start, 3);
  EXPECT_EQ(runs[2].end, 4);
  const uint8_t fourbit[] = {0x0F, 0xF2};  // 0 15 15 2
  rowruns(fourbit, 4, 2, 4, &runs);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].klass, 15);
  EXPECT_EQ(runs[0].end, 2);
  EXPECT_EQ(runs[1].klass, 2);
}

// Each class from 0 to 19 appears once. Touching counts diagonally: against 5 to 9 above, a run 2
// to 4 meets the corner and is class 6, while 1 to 3 leaves column 4 free and is class 10. A
// single pixel has classes of its own, as 4 to 4 gives 7.
TEST(RegionTracer, RelationClassesOfRunPairs) {
  struct row {
    zrun prev, cur;
    int klass;
  } cases[] = {
      {{5, 9, 1}, {3, 11, 1}, 0},  {{5, 9, 1}, {5, 9, 1}, 1},   {{5, 5, 1}, {5, 5, 1}, 2},
      {{5, 5, 1}, {3, 5, 1}, 3},   {{5, 5, 1}, {5, 7, 1}, 4},   {{5, 9, 1}, {3, 7, 1}, 5},
      {{5, 9, 1}, {2, 4, 1}, 6},   {{5, 9, 1}, {4, 4, 1}, 7},   {{5, 9, 1}, {5, 7, 1}, 8},
      {{5, 9, 1}, {5, 11, 1}, 9},  {{5, 9, 1}, {1, 3, 1}, 10},  {{5, 9, 1}, {11, 13, 1}, 11},
      {{5, 9, 1}, {7, 11, 1}, 12}, {{5, 9, 1}, {10, 12, 1}, 13}, {{5, 9, 1}, {7, 9, 1}, 15},
      {{5, 9, 1}, {3, 9, 1}, 16},  {{5, 9, 1}, {6, 8, 1}, 17},  {{5, 9, 1}, {5, 5, 1}, 18},
      {{5, 9, 1}, {9, 9, 1}, 19},  {{5, 9, 1}, {10, 10, 1}, 14},
  };
  for (const row& c : cases) EXPECT_EQ(classifyruns(c.prev, c.cur), c.klass) << c.cur.start << " " << c.cur.end;
}

TEST(RegionTracer, ShapesCloseIntoOutlinesWithTheirHoles) {
  // A ring: its outer outline and the outline of its hole.
  image8 ring = block(12, 7, 1, 9, 0, 6);
  // The hole leaves walls two pixels thick on all sides.
  for (int r = 2; r <= 4; ++r)
    for (int c = 3; c <= 7; ++c) ring[r][c] = 0;
  EXPECT_EQ(trace(ring, 12).regions, 2);
  // A U and an inverted U: one outline each.
  image8 u = block(10, 5, 1, 2, 0, 4);
  // The arms start as two separate areas and meet only in the bottom row, so the tracer has to
  // join two open outlines. Turned over, one area splits into two arms instead.
  for (int r = 0; r <= 4; ++r) u[r][7] = u[r][8] = 1;
  for (int c = 1; c <= 8; ++c) u[4][c] = 1;
  EXPECT_EQ(trace(u, 10).regions, 1);
  image8 n(u.rbegin(), u.rend());
  EXPECT_EQ(trace(n, 10).regions, 1);
  // Pixels touching at a corner are one area; classes apart are two.
  image8 diagonal(4, std::vector<uint8_t>(8, 0));
  for (int r = 0; r < 4; ++r) diagonal[r][r] = diagonal[r][r + 1] = 1;
  EXPECT_EQ(trace(diagonal, 8).regions, 1);
  // Columns 3 and 4 are adjacent with no background between, so the class alone keeps the areas
  // apart.
  image8 two = block(10, 3, 0, 3, 0, 2, 1);
  for (int r = 0; r < 3; ++r)
    for (int c = 4; c <= 8; ++c) two[r][c] = 2;
  const traced t = trace(two, 10);
  ASSERT_EQ(t.regions, 2);
  EXPECT_NE(t.codes[0], t.codes[1]);
}

TEST(RegionTracer, RandomImagesCloseEveryOutlineOnItsStart) {
  // Every emitted outline lacks only its closing edge: along its bottom row
  // for an outer outline, one pixel step for a hole.
  std::mt19937 rng(155);
  // The seed is fixed, so a failing round comes back on the next run.
  for (int round = 0; round < 200; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 40), h = 1 + static_cast<int32_t>(rng() % 40);
    image8 img(h, std::vector<uint8_t>(w, 0));
    const int classes = 1 + static_cast<int>(rng() % 3);
    // Zero comes up by both branches. With one class about two thirds of the pixels are
    // background, which gives many small areas and holes.
    for (auto& r : img)
      for (auto& p : r) p = rng() % 3 == 0 ? 0 : static_cast<uint8_t>(rng() % (classes + 1));
    const traced t = trace(img, w);
    for (const auto& e : t.edges) {
      ASSERT_GE(e.size(), 2u);
      const float dx = std::abs(e.front().first - e.back().first), dy = std::abs(e.front().second - e.back().second);
      EXPECT_TRUE(dy == 0.0f || (dx <= 1.0f && dy <= 1.0f)) << dx << " " << dy;
    }
  }
}

TEST(RegionTracer, ImagesWiderThanTheOldRowBufferTraceWhole) {
  const int32_t w = 60000;
  zimageitem* im = newimage(w, 3, 8, 100, 0);
  ASSERT_NE(im, nullptr);
  std::vector<uint8_t> row(w, 0);
  // Sets columns 59990 to 59997 and leaves the last two empty, so the right side is a real edge
  // and not the image border.
  for (int32_t c = w - 10; c < w - 2; ++c) row[c] = 1;
  for (int32_t r = 0; r < 3; ++r) putimagerow(im, r, row.data(), w);
  void* regions = nullptr;
  zitem* list = static_cast<zitem*>(nextimageruns(im, &regions));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list, regions);
  int lines = 0;
  float maxx = 0;
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) {
      ++lines;
      maxx = std::max(maxx, asline(i)->geom.startx);
    }
  EXPECT_EQ(lines, 3);
  // Starts alone are enough for the maximum, as the chain begins at the bottom right. A float
  // holds 59997 exactly, so the comparison can be exact.
  EXPECT_EQ(maxx, static_cast<float>(w - 3));
  idelitemlist_impl(&list);
  EXPECT_EQ(nextimageruns(im, &regions), nullptr) << "the image is done";
  nextimageruns(nullptr, nullptr);
  zitem* item = im;
  ideleteitem_impl(&item);
}

}  // namespace
