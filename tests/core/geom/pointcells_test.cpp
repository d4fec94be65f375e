// The flat grid of end points: every point within the tolerance of a query
// is offered, across cell borders and on both sides of zero, in the order
// the points were added; far and non-finite points do not break the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/geom/pointcells.h"

namespace {

std::vector<int> near(const zpointcells& g, zcoord_tag p) {
  std::vector<int> out;
  g.near(p, [&](int i) { out.push_back(i); });
  return out;
}

bool has(const std::vector<int>& v, int i) { return std::find(v.begin(), v.end(), i) != v.end(); }

TEST(PointCells, NeighboursAcrossCellBordersAndZero) {
  zpointcells g(0.01f);
  const zcoord_tag points[] = {{0.0099f, 0.0f}, {0.0101f, 0.0f}, {-0.001f, -0.001f}, {5.0f, 5.0f}, {0.0101f, 0.0f}};
  for (int i = 0; i < 5; ++i) g.add(points[i], i);
  g.build();
  const std::vector<int> at = near(g, {0.0102f, 0.0f});
  EXPECT_TRUE(has(at, 0) && has(at, 1) && has(at, 4));
  EXPECT_FALSE(has(at, 3));
  EXPECT_TRUE(has(near(g, {0.001f, 0.001f}), 2));
  EXPECT_TRUE(near(g, {-3.0f, 7.0f}).empty());
  // Within one cell the points come in the order they were added.
  zpointcells::zspan runs[9];
  const int n = g.nearspans({0.0101f, 0.0f}, runs);
  std::vector<std::vector<int>> orders;
  for (int r = 0; r < n; ++r) {
    orders.emplace_back();
    for (size_t k = runs[r].first; k < runs[r].last; ++k) orders.back().push_back(g.index(k));
  }
  EXPECT_TRUE(std::find(orders.begin(), orders.end(), std::vector<int>{1, 4}) != orders.end());
}

// Only the cells the tolerance square touches are read: every point that
// meets a query within the tolerance is still offered, also just inside
// the tolerance across a cell's edge and at large coordinates, with cells
// twice the tolerance wide and wider.
TEST(PointCells, EveryPointWithinToleranceIsOffered) {
  const float tol = 0.005f;
  std::mt19937 random(5);
  for (float origin : {0.0f, -0.0149f, 1234.5f, -98765.4f, 3.0e4f}) {
    for (float width : {2.0f * tol, 8.0f * tol}) {
      std::uniform_real_distribution<float> spread(-0.03f, 0.03f);
      std::vector<zcoord_tag> points;
      zpointcells g(width, tol);
      for (int i = 0; i < 600; ++i) {
        points.push_back({origin + spread(random), origin + spread(random)});
        g.add(points.back(), i);
      }
      // Points just inside the tolerance of a query on a cell edge.
      const zcoord_tag edge{origin + width, origin};
      points.push_back({std::nextafter(edge.x - tol, edge.x), edge.y});
      g.add(points.back(), 600);
      points.push_back({edge.x, std::nextafter(edge.y + tol, edge.y)});
      g.add(points.back(), 601);
      g.build();
      std::vector<zcoord_tag> queries(points.begin(), points.begin() + 100);
      queries.push_back(edge);
      for (const zcoord_tag q : queries) {
        // Every cell lists its points in the order they were added.
        zpointcells::zspan runs[9];
        const int n = g.nearspans(q, runs);
        for (int r = 0; r < n; ++r)
          for (size_t k = runs[r].first + 1; k < runs[r].last; ++k) EXPECT_LT(g.index(k - 1), g.index(k));
        const std::vector<int> got = near(g, q);
        for (int i = 0; i < static_cast<int>(points.size()); ++i) {
          const bool meets = std::fabs(points[i].x - q.x) < tol && std::fabs(points[i].y - q.y) < tol;
          if (meets) {
            EXPECT_TRUE(has(got, i)) << origin << " " << i;
          }
        }
      }
    }
  }
}

TEST(PointCells, FarAndNonFinitePoints) {
  zpointcells g(0.01f);
  g.add({1e30f, -1e30f}, 0);
  g.add({std::numeric_limits<float>::quiet_NaN(), 0.0f}, 1);
  g.add({1.0f, 1.0f}, 2);
  g.build();
  EXPECT_TRUE(has(near(g, {1e30f, -1e30f}), 0));
  EXPECT_EQ(near(g, {1.0f, 1.0f}), std::vector<int>{2});
  zpointcells empty(0.01f);
  empty.build();
  EXPECT_TRUE(near(empty, {0, 0}).empty());
}


// The sorts by key keep equal keys in their order and agree with a plain
// stable sort, whatever the spread of the keys' x and y halves (so whatever
// the number and width of the digits), including keys all alike.
TEST(PointCells, SortsByKeyAsAStableSortDoes) {
  struct zrecord {
    uint64_t key;
    int order;
  };
  std::mt19937_64 random(3);
  for (int xbits : {0, 1, 7, 18, 32})
    for (int ybits : {0, 5, 13, 32})
      for (size_t n : {size_t{200}, size_t{300}, size_t{5000}}) {
        const uint64_t xbase = random() & 0xFFFFFFFFu, ybase = random() & 0xFFFFFFFFu;
        std::vector<zrecord> records;
        for (size_t i = 0; i < n; ++i) {
          const uint64_t x = (xbase + (xbits == 0 ? 0 : random() >> (64 - xbits))) & 0xFFFFFFFFu;
          // Few distinct values so that equal keys are common.
          const uint64_t y = (ybase + (ybits == 0 ? 0 : (random() % 7) << (ybits - 1))) & 0xFFFFFFFFu;
          records.push_back({x << 32 | y, static_cast<int>(i)});
        }
        std::vector<zrecord> expected = records;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const zrecord& a, const zrecord& b) { return a.key < b.key; });
        std::vector<zrecord> own = records, byvalue = records;
        zpointcells::sortbyownkey(&own, [](zrecord& r) -> uint64_t& { return r.key; });
        zpointcells::sortbykey(&byvalue, [](const zrecord& r) { return r.key; });
        zscratchvec<uint64_t> keys;
        for (const zrecord& r : records) keys.push_back(r.key);
        zscratchvec<uint32_t> order;
        zpointcells::sortcells(&keys, &order);
        for (size_t i = 0; i < n; ++i) {
          ASSERT_EQ(keys[i], expected[i].key) << xbits << " " << ybits << " " << n;
          ASSERT_EQ(static_cast<int>(order[i]), expected[i].order);
        }
        for (size_t i = 0; i < n; ++i) {
          ASSERT_EQ(own[i].key, expected[i].key) << xbits << " " << ybits << " " << n;
          ASSERT_EQ(own[i].order, expected[i].order);
          ASSERT_EQ(byvalue[i].key, expected[i].key);
          ASSERT_EQ(byvalue[i].order, expected[i].order);
        }
      }
}

// The pairs of points found in one pass over the grid's order are every
// two points within the reach of each other, each pair once, across cell
// edges in all directions, on both sides of zero and at large coordinates.
TEST(PointCells, NearPairsAreEveryPairWithinReachOnce) {
  const float tol = 0.005f;
  struct zpoint {
    uint64_t key;
    double x, y;
  };
  std::mt19937 random(9);
  for (double origin : {0.0, -0.0149, 1234.5, -98765.4}) {
    zpointcells g(8.0f * tol, tol);
    std::uniform_real_distribution<double> spread(-0.1, 0.1), jitter(-0.0049, 0.0049);
    std::vector<zpoint> points;
    for (int i = 0; i < 700; ++i) {
      double x = origin + spread(random), y = origin + spread(random);
      // Many near a cell's corner, so that pairs straddle both edges.
      if (i % 3 == 0) {
        x = origin + 0.04 * std::round(spread(random) / 0.04) + jitter(random);
        y = origin + 0.04 * std::round(spread(random) / 0.04) + jitter(random);
      }
      if (i % 5 == 0 && !points.empty()) {
        x = points.back().x + jitter(random);
        y = points.back().y + jitter(random);
      }
      points.push_back({g.keyat(x, y), x, y});
    }
    zpointcells::sortbyownkey(&points, [](zpoint& p) -> uint64_t& { return p.key; });
    std::vector<std::vector<int>> seen(points.size(), std::vector<int>(points.size(), 0));
    g.eachnearpair(
        points.size(), [&](size_t m) { return points[m].key; },
        [&](size_t m, double* x, double* y) {
          *x = points[m].x;
          *y = points[m].y;
        },
        [&](size_t a, size_t b) {
          EXPECT_LT(a, b);
          ++seen[a][b];
          return true;
        });
    int close = 0;
    for (size_t a = 0; a < points.size(); ++a)
      for (size_t b = a + 1; b < points.size(); ++b) {
        const bool within = std::fabs(points[a].x - points[b].x) < tol && std::fabs(points[a].y - points[b].y) < tol;
        close += within ? 1 : 0;
        EXPECT_LE(seen[a][b], 1);
        if (within) {
          EXPECT_EQ(seen[a][b], 1) << origin << " " << a << " " << b;
        }
      }
    EXPECT_GT(close, 100);
  }
}

}  // namespace
