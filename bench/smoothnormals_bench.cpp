// Vertex normals of a tessellated solid: a sphere of n triangles. The
// per-triangle time at 10^5 triangles is read against that at 10^4; the
// work is linear in the triangles, so the ratio stays near 1.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/fold/foldscene.h"
#include "core/fold/smoothnormals.h"
#include "foldfixture.h"

namespace {

using foldbench::perunit;

// About n triangles: rings of a sphere, two triangles a quad.
z3dmesh sphere(int n) {
  z3dmesh m;
  const int rings = static_cast<int>(std::sqrt(n / 2.0)) + 2;
  const int around = rings;
  for (int r = 0; r <= rings; ++r) {
    const double t = M_PI * r / rings;
    for (int a = 0; a < around; ++a) {
      const double p = 2 * M_PI * a / around;
      m.vertices.push_back(static_cast<float>(std::sin(t) * std::cos(p)));
      m.vertices.push_back(static_cast<float>(std::sin(t) * std::sin(p)));
      m.vertices.push_back(static_cast<float>(std::cos(t)));
    }
  }
  m.offsets.push_back(0);
  for (int r = 0; r < rings; ++r)
    for (int a = 0; a < around; ++a) {
      const int v0 = r * around + a, v1 = r * around + (a + 1) % around;
      const int v2 = v0 + around, v3 = v1 + around;
      m.indices.insert(m.indices.end(), {v0, v2, v3});
      m.offsets.push_back(static_cast<int32_t>(m.indices.size()));
      m.indices.insert(m.indices.end(), {v0, v3, v1});
      m.offsets.push_back(static_cast<int32_t>(m.indices.size()));
    }
  return m;
}

void BM_SmoothNormals(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const z3dmesh base = sphere(n);
  for (auto _ : state) {
    state.PauseTiming();
    z3dmesh m = base;
    state.ResumeTiming();
    smoothnormals(&m);
    benchmark::DoNotOptimize(m.vectors.data());
  }
  perunit(state, "per_triangle", static_cast<double>(base.offsets.size() - 1));
}
BENCHMARK(BM_SmoothNormals)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
