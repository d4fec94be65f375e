// The tube carton cut by 10 and 100 upright inserts standing through its
// front panel (counter "ms_per_insert": the time per insert with 100 is to
// stay within 1.5 times that with 10).
#include <benchmark/benchmark.h>

#include <vector>

#include "3d/render/intersectdesign.h"
#include "bench/foldfixture.h"
#include "core/fold/foldscene.h"

namespace {

// Placement b inside the frame of placement a.
zmatrix3d compose(const zmatrix3d& a, const zmatrix3d& b) {
  zmatrix3d m{};
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) {
      float v = 0;
      for (int k = 0; k < 3; ++k) v += a.m[3 * k + row] * b.m[3 * col + k];
      m.m[3 * col + row] = v;
    }
  for (int row = 0; row < 3; ++row) {
    float v = a.m[9 + row];
    for (int k = 0; k < 3; ++k) v += a.m[3 * k + row] * b.m[9 + k];
    m.m[9 + row] = v;
  }
  return m;
}

void BM_Intersect3D(benchmark::State& state) {
  foldbench::document d;
  zfolddesign* carton = foldbench::tubecarton(d.doc, 0.5f);
  const zfoldface* front = carton->facelist->next;  // 100 wide, from x 15
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    zfolddesign* insert = foldbench::foldedtube(d.doc, {40}, 20, 2.0f);
    const float at = 20.0f + 90.0f * static_cast<float>(i) / static_cast<float>(n);
    const zmatrix3d upright{{0, 0, 1, 0, 1, 0, -1, 0, 0, at, 10, -20}};
    insert->facelist->facetransform = compose(front->facetransform, upright);
  }
  std::vector<zcuttree> cuts;
  if (cutbydesigns(d.doc, nullptr, carton, 0.0f, 0, 0, &cuts) != 1 || cuts.size() < 2 ||
      cuts[1].secs.size() < static_cast<size_t>(n) / 2) {
    state.SkipWithError("the inserts do not cut the front panel");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(cutbydesigns(d.doc, nullptr, carton, 0.0f, 0, 0, &cuts));
    cuts.clear();
  }
  foldbench::perunit(state, "ms_per_insert", n / 1000.0);
}
BENCHMARK(BM_Intersect3D)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
