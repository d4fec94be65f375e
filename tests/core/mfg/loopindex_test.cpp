// The end-point index against a plain scan of every filed point: the same
// entries, cell by cell in the order of the cells and within a cell in the
// order of filing, for points on cell borders, far out and not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "core/mfg/loopindex.h"

namespace {

using zfound = std::vector<std::pair<int, zcoord_tag>>;

zfound plainnear(const std::vector<zcoord_tag>& points, const std::vector<int>& ids, zcoord_tag p) {
  int64_t x0, x1, y0, y1;
  zpointcells::cellspan(p, &x0, &x1, &y0, &y1);
  zfound out;
  for (int64_t y = y0; y <= y1; ++y)
    for (int64_t x = x0; x <= x1; ++x)
      for (size_t i = 0; i < points.size(); ++i)
        if (zpointcells::key(zpointcells::cellof(points[i].x), zpointcells::cellof(points[i].y)) == zpointcells::key(x, y))
          out.push_back({ids[i], points[i]});
  return out;
}

TEST(EndIndex, FindsWhatAPlainScanFindsInTheSameOrder) {
  std::mt19937 random(20);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (int round = 0; round < 6; ++round) {
    // Points on a coarse grid shaken by about the join tolerance, so that
    // cells hold several points and many lie near a cell border; a few
    // exactly on borders, far out, and not numbers.
    std::uniform_int_distribution<int> grid(0, 12);
    std::uniform_real_distribution<float> shake(-0.008f, 0.008f);
    const float border = static_cast<float>(3 * zpointcells::kCell);
    std::vector<zcoord_tag> points;
    std::vector<int> ids;
    const int n = 50 + 400 * round;
    for (int i = 0; i < n; ++i) {
      zcoord_tag p{0.1f * static_cast<float>(grid(random)) + shake(random), 0.1f * static_cast<float>(grid(random)) + shake(random)};
      switch (i % 37) {
        case 1: p = {border, border + shake(random)}; break;
        case 2: p = {3e18f, -2e19f}; break;
        case 3: p = {nan, 1.0f}; break;
        case 4: p = {1.0f, -inf}; break;
        default: break;
      }
      points.push_back(p);
      ids.push_back(i / 2);
    }
    zendindex index;
    index.build(points, ids);
    std::vector<zcoord_tag> queries = points;
    for (int i = 0; i < 200; ++i) queries.push_back({0.1f * static_cast<float>(grid(random)) + shake(random), 0.1f * static_cast<float>(grid(random)) + shake(random)});
    for (const zcoord_tag& q : queries) {
      zfound got;
      index.near(q, [&](int id, zcoord_tag at) { got.push_back({id, at}); });
      const zfound want = plainnear(points, ids, q);
      ASSERT_EQ(got.size(), want.size()) << q.x << " " << q.y;
      for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].first, want[k].first);
        EXPECT_EQ(std::memcmp(&got[k].second, &want[k].second, sizeof(zcoord_tag)), 0);
      }
      // Every point within the reach is among them.
      if (std::isfinite(q.x) && std::isfinite(q.y) && std::fabs(q.x) < 1e6f && std::fabs(q.y) < 1e6f)
        for (size_t i = 0; i < points.size(); ++i)
          if (std::fabs(points[i].x - q.x) < 0.005f && std::fabs(points[i].y - q.y) < 0.005f) {
            bool seen = false;
            for (const auto& g : got) seen = seen || (g.first == ids[i] && std::memcmp(&g.second, &points[i], sizeof(zcoord_tag)) == 0);
            EXPECT_TRUE(seen) << i;
          }
    }
  }
  zendindex empty;
  int calls = 0;
  empty.near({0, 0}, [&](int, zcoord_tag) { ++calls; });
  empty.build({}, {});
  empty.near({0, 0}, [&](int, zcoord_tag) { ++calls; });
  EXPECT_EQ(calls, 0);
}

}  // namespace
