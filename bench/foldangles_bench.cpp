// Fold angles of a generated carton of 200 and 2,000 faces: panels 30 x 20
// in a row, a flap on each, every tenth flap on two creases 0.2 apart, a
// square tube every 50 faces. BM_SetFoldAngle is one step of a drag (every
// fold selected, the angle stepping by a degree); BM_MakeBaseFace orders
// the folds and finds the joints again (a rebuild). BM_FoldPoseBound, one
// matrix product per face along the fold tree, is the yardstick: a drag
// step should stay within 3 times it, and the time per face ("per_face") at
// 2,000 faces within 1.5 times that at 200 for both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldsolver.h"
#include "core/geom/primitives.h"
#include "core/geom/vec3d.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "foldfixture.h"

namespace {

using namespace foldbench;

void perface(benchmark::State& state, int faces) { perunit(state, "per_face", faces); }

void BM_SetFoldAngle(benchmark::State& state) {
  carton c(static_cast<int>(state.range(0)));
  selectfolds(c.doc, c.design, nullptr, true);
  float angle = 10;
  for (auto _ : state) {
    angle = angle >= 170 ? 10 : angle + 1;
    iSetFoldAngle_impl(c.doc, 1, angle);
  }
  perface(state, c.faces);
}
BENCHMARK(BM_SetFoldAngle)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_MakeBaseFace(benchmark::State& state) {
  carton c(static_cast<int>(state.range(0)));
  for (auto _ : state) makebaseface(c.doc, c.design, c.design->facelist, 1);
  perface(state, c.faces);
}
BENCHMARK(BM_MakeBaseFace)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The rebuild's time per face at 2,000 faces over that at 200 in one run,
// each the best of five rounds of rebuilds (20 at 200, 2 at 2,000), the
// two sizes in turn.
void BM_MakeBaseFaceScaling(benchmark::State& state) {
  carton small(200), large(2000);
  auto perface = [](carton& c, int rebuilds) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < rebuilds; ++k) makebaseface(c.doc, c.design, c.design->facelist, 1);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / (rebuilds * c.faces);
  };
  double a = 1e30, b = 1e30;
  for (auto _ : state)
    for (int round = 0; round < 5; ++round) {
      a = std::min(a, perface(small, 20));
      b = std::min(b, perface(large, 2));
    }
  state.counters["ratio"] = b / a;
}
BENCHMARK(BM_MakeBaseFaceScaling)->Iterations(1)->Unit(benchmark::kMillisecond);

// The least a pose can cost: one product of 3D transforms per face along
// the fold tree.
void BM_FoldPoseBound(benchmark::State& state) {
  carton c(static_cast<int>(state.range(0)));
  std::vector<ztrans3d> place(static_cast<size_t>(c.faces) + 1);
  for (auto _ : state) plainpose(c.design, &place);
  perface(state, c.faces);
}
BENCHMARK(BM_FoldPoseBound)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A drag step of every fold against the plain pose in one run, at 200 and
// 2,000 faces ("ratio_200", "ratio_2000"), and the step per face at 2,000
// over 200 ("per_face_ratio"). Every side is the best of nine rounds of
// about a millisecond (100 calls at 200, 10 at 2,000), the sides in turn.
void BM_SetFoldAngleRatio(benchmark::State& state) {
  carton small(200), large(2000);
  selectfolds(small.doc, small.design, nullptr, true);
  selectfolds(large.doc, large.design, nullptr, true);
  std::vector<ztrans3d> psmall(static_cast<size_t>(small.faces) + 1), plarge(static_cast<size_t>(large.faces) + 1);
  besttime set200, set2000, pose200, pose2000;
  float asmall = 10, alarge = 10;
  auto steps = [](carton& c, float* angle, int count) {
    for (int k = 0; k < count; ++k) {
      *angle = *angle >= 170 ? 10 : *angle + 1;
      iSetFoldAngle_impl(c.doc, 1, *angle);
    }
  };
  for (auto _ : state)
    for (int round = 0; round < 9; ++round) {
      set200.round([&] { steps(small, &asmall, 100); }, 100.0 * small.faces);
      pose200.round([&] { for (int k = 0; k < 100; ++k) plainpose(small.design, &psmall); }, 100.0 * small.faces);
      set2000.round([&] { steps(large, &alarge, 10); }, 10.0 * large.faces);
      pose2000.round([&] { for (int k = 0; k < 10; ++k) plainpose(large.design, &plarge); }, 10.0 * large.faces);
    }
  state.counters["ratio_200"] = set200.best / pose200.best;
  state.counters["ratio_2000"] = set2000.best / pose2000.best;
  state.counters["per_face_ratio"] = set2000.best / set200.best;
}
BENCHMARK(BM_SetFoldAngleRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
