// The region tracer over 8-bit images of random blobs, against a plain pass
// that splits every row into its runs and counts them: the tracer should
// stay within 3 times the plain pass, with a flat time per pixel.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

#include "core/model/itemlist.h"
#include "plot/regiontrace.h"

namespace {

const std::vector<uint8_t>& blobs(int32_t n) {
  static std::map<int32_t, std::vector<uint8_t>> made;
  auto at = made.find(n);
  if (at != made.end()) return at->second;
  std::vector<uint8_t>& img = made[n];
  img.assign(static_cast<size_t>(n) * n, 0);
  std::mt19937 rng(155);
  const int count = static_cast<int>(static_cast<int64_t>(n) * n / 4000);  // the same density at every size
  for (int b = 0; b < count; ++b) {
    const int32_t cx = rng() % n, cy = rng() % n, r = 2 + rng() % 40;
    const uint8_t v = static_cast<uint8_t>(16 * (1 + rng() % 3));
    for (int32_t y = std::max(0, cy - r); y < std::min(n, cy + r); ++y)
      for (int32_t x = std::max(0, cx - r); x < std::min(n, cx + r); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) img[static_cast<size_t>(y) * n + x] = v;
  }
  return img;
}

void BM_TraceRegions(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const std::vector<uint8_t>& img = blobs(n);
  for (auto _ : state) {
    zregiontracer t;
    for (int32_t y = 0; y < n; ++y) t.addrow(img.data() + static_cast<size_t>(y) * n, n, n, 8);
    t.finish();
    zitem* list = t.takeregions();
    benchmark::DoNotOptimize(list);
    idelitemlist_impl(&list);
  }
  state.SetItemsProcessed(state.iterations() * n * n);
}

void BM_CountRowRuns(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const std::vector<uint8_t>& img = blobs(n);
  std::vector<zrun> runs;
  for (auto _ : state) {
    size_t count = 0;
    for (int32_t y = 0; y < n; ++y) {
      rowruns(img.data() + static_cast<size_t>(y) * n, n, n, 8, &runs);
      count += runs.size();
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * n * n);
}

BENCHMARK(BM_TraceRegions)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountRowRuns)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
