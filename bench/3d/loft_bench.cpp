// The surface of a bottle-like lofted body of eight sections (round,
// oval and rounded-square contours of changing widths) at 100 and 10,000
// points a contour (counter "ns_per_point": the time per point at 10,000
// is to stay within 1.5 times that at 100).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "3d/render/lofttriangulate.h"

namespace {

std::vector<zloftsection> bottle(int points) {
  std::vector<zloftsection> secs;
  const float radii[8] = {30, 32, 33, 31, 20, 12, 11, 11};
  for (int k = 0; k < 8; ++k) {
    zloftsection s;
    s.height = 15.0f * k;
    // Rounder towards the neck, squarer and wider towards the shoulder.
    const double squareness = k < 4 ? 0.3 : 0.0;
    const double oval = k % 2 == 0 ? 1.0 : 1.15;
    for (int p = 0; p < points; ++p) {
      const double a = 2 * M_PI * p / points;
      const double c = std::cos(a), si = std::sin(a);
      const double r = radii[k] * (1 + squareness * (std::pow(std::fabs(c), 4) + std::pow(std::fabs(si), 4) - 0.75));
      s.contour.push_back(static_cast<float>(r * c * oval));
      s.contour.push_back(static_cast<float>(r * si));
    }
    secs.push_back(std::move(s));
  }
  return secs;
}

void BM_LoftTriangulate(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  const std::vector<zloftsection> shape = bottle(points);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<zloftsection> secs = shape;
    state.ResumeTiming();
    int32_t nv = 0, nt = 0;
    std::vector<float> v;
    std::vector<zlofttriangle> t;
    // Resolution 0 keeps every point of these contours.
    triangulateloft(0.0f, &secs, &nv, &nt, &v, &t);
    benchmark::DoNotOptimize(t.data());
  }
  state.counters["ns_per_point"] = benchmark::Counter(
      static_cast<double>(points) * 8 * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_LoftTriangulate)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
