// Face triangulation of star outlines of 10^2 to 10^4 points with 0, 4 and
// 16 holes joined by cut-ins, and welding of 10^5 points in the point tree.
// Each reports its time per point (the "per_point" counter);
// BM_FoldCopyPoints, the plain copy of the same points, is the yardstick to
// set them against. Growth: the time per point at 10^4 should stay within
// 12 times that at 10^3 for the triangulation (no worse than quadratic),
// and the welding's per point at 10^5 within twice that at 10^4.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/fold/pointtree.h"
#include "core/fold/triangulate.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct pt {
  double x, y;
};

// A star of n points between radii 100 and 80 (counter-clockwise) with
// square holes in a column left of the centre, each joined to the star's
// right side by a horizontal cut-in.
std::vector<float> star(int n, int holes) {
  std::vector<pt> ring(n);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n + 0.001;
    const double r = i % 2 == 0 ? 100.0 : 80.0;
    ring[i] = {r * std::cos(a), r * std::sin(a)};
  }
  struct cut {
    int edge;
    double t;
    pt at;
    int hole;
  };
  std::vector<cut> cuts;
  const double size = holes > 0 ? std::min(4.0, 80.0 / holes) : 0;
  std::vector<pt> corners;
  for (int h = 0; h < holes; ++h) {
    const double y = -40.0 + 80.0 * (h + 0.5) / holes;
    const pt corner{-20.0 + size, y};
    corners.push_back(corner);
    double best = 1e300;
    cut c{-1, 0, {}, h};
    for (int i = 0; i < n; ++i) {
      const pt a = ring[i], b = ring[(i + 1) % n];
      if ((a.y - y) * (b.y - y) > 0 || a.y == b.y) continue;
      const double t = (y - a.y) / (b.y - a.y);
      const double x = a.x + t * (b.x - a.x);
      if (x > corner.x && x < best) {
        best = x;
        c = {i, t, {x, y}, h};
      }
    }
    cuts.push_back(c);
  }
  std::sort(cuts.begin(), cuts.end(), [](const cut& a, const cut& b) { return a.edge != b.edge ? a.edge < b.edge : a.t < b.t; });
  std::vector<float> out;
  auto add = [&](pt p) {
    out.push_back(static_cast<float>(p.x));
    out.push_back(static_cast<float>(p.y));
  };
  size_t k = 0;
  for (int i = 0; i < n; ++i) {
    add(ring[i]);
    for (; k < cuts.size() && cuts[k].edge == i; ++k) {
      const pt c = corners[cuts[k].hole];
      add(cuts[k].at);
      add(c);
      add({c.x - size, c.y});
      add({c.x - size, c.y + size});
      add({c.x, c.y + size});
      add(c);
      add(cuts[k].at);
    }
  }
  return out;
}

void BM_FoldTriangulate(benchmark::State& state) {
  const std::vector<float> p = star(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const int32_t n = static_cast<int32_t>(p.size() / 2);
  for (auto _ : state) {
    int32_t count = 0;
    int32_t* t = splitpa(p.data(), n, 0, &count);
    benchmark::DoNotOptimize(t);
    std::free(t);
  }
  state.counters["per_point"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FoldTriangulate)
    ->ArgsProduct({{100, 1000, 10000}, {0, 4, 16}})
    ->Unit(benchmark::kMicrosecond);

// Points on a grid of 0.01 with a few repeated within the tolerance.
std::vector<float> weldpoints(int n) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> cell(0, 4 * n);
  std::uniform_real_distribution<float> jitter(-0.002f, 0.002f);
  std::vector<float> p(2 * static_cast<size_t>(n));
  const int side = static_cast<int>(std::sqrt(4.0 * n)) + 1;
  for (int i = 0; i < n; ++i) {
    const int c = cell(rng);
    p[2 * i] = 0.01f * static_cast<float>(c % side) + jitter(rng);
    p[2 * i + 1] = 0.01f * static_cast<float>(c / side) + jitter(rng);
  }
  return p;
}

void BM_FoldWeld(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> src = weldpoints(n);
  std::vector<float> pts(2 * static_cast<size_t>(n) + 2);
  for (auto _ : state) {
    pts[0] = src[0];
    pts[1] = src[1];
    zpointtree tree;
    initpointtree(pts.data(), 1, n + 1, &tree);
    for (int i = 1; i < n; ++i) benchmark::DoNotOptimize(weldpoint(&tree, &src[2 * i]));
    freepointtree(&tree);
  }
  state.counters["per_point"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FoldWeld)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_FoldCopyPoints(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> src = weldpoints(n);
  std::vector<float> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * sizeof(float));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_point"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FoldCopyPoints)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
