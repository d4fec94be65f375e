// Box trees over the faces of generated cartons: square faces in a grid,
// gathered by least growth of volume. The per-face time at 10^5 faces is
// read against that at 10^4 (n log n keeps the ratio near 1.25).
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/fold/faceboxes.h"
#include "foldfixture.h"

namespace {

using foldbench::builder;
using foldbench::perunit;

void BM_FaceBoxTree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  foldbench::document doc;
  zfolddesign* design = newfolddesign();
  design->reals3[1] = 0.5f;
  appenddesign(doc.doc->foldmodel, design);
  builder b(design);
  const int columns = static_cast<int>(std::sqrt(static_cast<double>(n))) + 1;
  for (int k = 0; k < n; ++k) {
    const float x = 12.0f * static_cast<float>(k % columns), y = 12.0f * static_cast<float>(k / columns);
    b.face(foldbench::box(x, y, x + 10, y + 10));
  }
  countfoldsfaces(design);
  for (auto _ : state) {
    zboxtree* root = designboxtree(doc.doc, kIdentity3d, 0);
    benchmark::DoNotOptimize(root);
    freeboxnode(root);
  }
  perunit(state, "per_face", n);
}
BENCHMARK(BM_FaceBoxTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
