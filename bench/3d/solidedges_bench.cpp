// The edges a placed model shows in the edge pass: each polygon's edges
// looked up among its neighbours through a table addressed by the edge's
// lower vertex. The time a polygon at 20,000 polygons is to stay within
// 1.5 times that at 2,000.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "3d/render/edgepass.h"
#include "core/fold/foldscene.h"

namespace {

// A rolling surface of n quads (a square grid), seen from above: every
// polygon faces the eye and neighbours meet at many angles.
struct surface {
  z3dmesh part;
  std::vector<float> pixels;
  std::vector<uint8_t> placed;
  explicit surface(int quads) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(quads))));
    for (int y = 0; y <= side; ++y)
      for (int x = 0; x <= side; ++x) {
        const float z = 3.0f * std::sin(0.7f * x) * std::cos(0.9f * y);
        part.vertices.insert(part.vertices.end(), {static_cast<float>(x), static_cast<float>(y), z});
        pixels.insert(pixels.end(), {10.0f * x, 10.0f * (side - y)});
        placed.push_back(1);
      }
    part.offsets.push_back(0);
    for (int y = 0, n = 0; y < side && n < quads; ++y)
      for (int x = 0; x < side && n < quads; ++x, ++n) {
        const int32_t a = y * (side + 1) + x;
        part.indices.insert(part.indices.end(), {a, a + 1, a + side + 2, a + side + 1});
        part.offsets.push_back(static_cast<int32_t>(part.indices.size()));
      }
  }
};

void BM_SolidEdgeLookup(benchmark::State& state) {
  const int quads = static_cast<int>(state.range(0));
  surface s(quads);
  std::vector<int32_t> edges;
  for (auto _ : state) {
    solidpartedges(s.part, s.part.vertices.data(), s.pixels.data(), s.placed.data(), 0, &edges);
    benchmark::DoNotOptimize(edges.data());
  }
  state.counters["polygons"] = quads;
  state.counters["per_polygon"] =
      benchmark::Counter(static_cast<double>(quads), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_SolidEdgeLookup)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
