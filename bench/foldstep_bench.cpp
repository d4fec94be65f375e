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

void BM_FoldStep(benchmark::State& state) {
  meshed m(static_cast<int>(state.range(0)), state.range(1) != 0);
  float angle = 10;
  for (auto _ : state) {
    angle = angle >= 170 ? 10 : angle + 1;
    iSetFoldAngle_impl(m.c.doc, 1, angle);
    for (auto& [face, node] : m.nodes) {
      face->curnode = node;
      facevertices(m.c.doc, m.c.design, face, node);
      face->reached = face == m.c.design->facelist ? 1 : 0;
    }
    closefoldseams(m.c.doc, m.c.design);
    averagesharedgroups(m.c.doc, m.c.design);
  }
  perunit(state, "per_face", m.c.faces);
}
BENCHMARK(BM_FoldStep)->Args({200, 0})->Args({2000, 0})->Args({200, 1})->Args({2000, 1})->Unit(benchmark::kMicrosecond);

void BM_FoldStepBound(benchmark::State& state) {
  meshed m(static_cast<int>(state.range(0)), state.range(1) != 0);
  float sink = 0;
  for (auto _ : state) {
    for (auto& [face, node] : m.nodes) {
      const int n = face->mesh->nvertices;
      for (int i = 0; i < n; ++i) {
        const float* p = node->positions + 3 * i;
        const zpt3 q = xformpt3d({p[0], p[1], p[2]}, face->facetransform);
        sink += q.x + q.y + q.z;
      }
    }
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

}  // namespace
