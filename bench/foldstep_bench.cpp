// One drag step of a meshed carton (the fold angles' generated carton of 200
// and 2,000 faces): every fold turned (phase 1), then the vertices, the fold
// seams and the shared groups of every face, without and with thickness.
// BM_FoldStepBound, every mesh vertex through its face's transform once, is
// the yardstick: the step should stay within 4 times it without thickness
// and 8 times with it, the time per face at 2,000 within 1.5 times that at
// 200; BM_DesignExtent within 2 times the yardstick.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/fold/designextent.h"
#include "core/fold/displaydata.h"
#include "core/fold/facevertices.h"
#include "core/fold/foldseams.h"
#include "core/fold/foldsolver.h"
#include "core/fold/helpers3d.h"
#include "core/fold/sharedgroups.h"
#include "foldfixture.h"

namespace {

using namespace foldbench;

struct meshed {
  carton c;
  std::vector<std::pair<zfoldface*, zfacenode*>> nodes;
  explicit meshed(int n, bool thick) : c(n) {
    c.doc->foldmodel->thickflag = thick ? 1 : 0;
    for (zfoldface* f = c.design->facelist; f != nullptr; f = f->next) {
      zfacenode* node = makeref(c.doc, c.design, f, 1);
      ++node->refs;  // kept through the angle changes
      nodes.push_back({f, node});
    }
    c.design->pointgroupcount = 1;
    buildsharedgroups(c.design);
    selectfolds(c.doc, c.design, nullptr, true);
  }
  ~meshed() { freesharedgroups(c.design); }
};

// One drag step; the angle steps by a degree, back to 10 after 170.
void dragstep(meshed& m, float* angle) {
  *angle = *angle >= 170 ? 10 : *angle + 1;
  iSetFoldAngle_impl(m.c.doc, 1, *angle);
  for (auto& [face, node] : m.nodes) {
    face->curnode = node;
    facevertices(m.c.doc, m.c.design, face, node);
    face->reached = face == m.c.design->facelist ? 1 : 0;
  }
  closefoldseams(m.c.doc, m.c.design);
  averagesharedgroups(m.c.doc, m.c.design);
}

// Every mesh vertex through its face's transform once.
float boundpass(const meshed& m) {
  float sink = 0;
  for (auto& [face, node] : m.nodes) {
    const int n = face->mesh->nvertices;
    for (int i = 0; i < n; ++i) {
      const float* p = node->positions + 3 * i;
      const zpt3 q = xformpt3d({p[0], p[1], p[2]}, face->facetransform);
      sink += q.x + q.y + q.z;
    }
  }
  return sink;
}

void BM_FoldStep(benchmark::State& state) {
  meshed m(static_cast<int>(state.range(0)), state.range(1) != 0);
  float angle = 10;
  for (auto _ : state) dragstep(m, &angle);
  perunit(state, "per_face", m.c.faces);
}
BENCHMARK(BM_FoldStep)->Args({200, 0})->Args({2000, 0})->Args({200, 1})->Args({2000, 1})->Unit(benchmark::kMicrosecond);

void BM_FoldStepBound(benchmark::State& state) {
  meshed m(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    float sink = boundpass(m);
    benchmark::DoNotOptimize(sink);
  }
  perunit(state, "per_face", m.c.faces);
}
BENCHMARK(BM_FoldStepBound)->Args({200, 0})->Args({2000, 0})->Args({200, 1})->Args({2000, 1})->Unit(benchmark::kMicrosecond);

void BM_DesignExtent(benchmark::State& state) {
  meshed m(static_cast<int>(state.range(0)), false);
  for (auto& [face, node] : m.nodes) face->curnode = node;
  float b[6];
  for (auto _ : state) {
    designextent3d(m.c.doc, m.c.design, nullptr, true, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    benchmark::DoNotOptimize(b);
  }
  perunit(state, "per_face", m.c.faces);
}
BENCHMARK(BM_DesignExtent)->Args({200, 0})->Args({2000, 0})->Unit(benchmark::kMicrosecond);

// The figures the targets name, taken in one run: the drag step per face at
// 2,000 faces over 200 ("per_face_ratio"), the step at 2,000 over the
// vertex pass ("vs_bound") and the extent at 2,000 over the vertex pass
// ("extent_vs_bound"). Every side is the best of nine rounds, the sides in
// turn within each round, so that a slow moment of the loaded machine meets
// one round of one side and not the figure. A round takes both sizes through
// the same four angles (10 at 200, once at 2,000: about a millisecond
// each), the rounds 17 degrees apart from 10 to 149, so that the sizes meet
// the same poses.
void BM_FoldStepScaling(benchmark::State& state) {
  const bool thick = state.range(0) != 0;
  meshed small(200, thick), large(2000, thick);
  besttime step200, step2000, bound2000, extent2000;
  float b[6];
  float sink = 0;
  auto steps = [](meshed& m, float first, int repeats) {
    for (int r = 0; r < repeats; ++r)
      for (int k = 0; k < 4; ++k) {
        float angle = first + static_cast<float>(k) - 1;
        dragstep(m, &angle);
      }
  };
  for (auto _ : state)
    for (int round = 0; round < 9; ++round) {
      const float first = 10.0f + 17.0f * static_cast<float>(round);
      step200.round([&] { steps(small, first, 10); }, 40.0 * small.c.faces);
      step2000.round([&] { steps(large, first, 1); }, 4.0 * large.c.faces);
      bound2000.round(
          [&] {
            for (int k = 0; k < 4; ++k) {
              sink += boundpass(large);
              benchmark::ClobberMemory();
            }
          },
          4.0 * large.c.faces);
      extent2000.round(
          [&] {
            for (int k = 0; k < 4; ++k) {
              designextent3d(large.c.doc, large.c.design, nullptr, true, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4],
                             &b[5]);
              benchmark::DoNotOptimize(b);
            }
          },
          4.0 * large.c.faces);
    }
  benchmark::DoNotOptimize(sink);
  state.counters["per_face_ratio"] = step2000.best / step200.best;
  state.counters["vs_bound"] = step2000.best / bound2000.best;
  state.counters["extent_vs_bound"] = extent2000.best / bound2000.best;
}
BENCHMARK(BM_FoldStepScaling)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
