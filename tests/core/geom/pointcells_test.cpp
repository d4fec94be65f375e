// The flat grid of end points: every point within the tolerance of a query
// is offered, across cell borders and on both sides of zero, in the order
// the points were added; far and non-finite points do not break the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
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
  int run[9];
  g.nearruns({0.0101f, 0.0f}, run);
  std::vector<int> order;
  for (size_t k = g.first(run[4]); k < g.last(run[4]); ++k) order.push_back(g.index(k));
  EXPECT_EQ(order, (std::vector<int>{1, 4}));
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

}  // namespace
