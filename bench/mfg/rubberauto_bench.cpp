// Automatic rubbering of whole layouts: grids of 1, 4, 16 and 64 one-ups of
// a carton outline. The time per one-up at 64 must stay within 1.5 times
// that at 16; the counters give the coverage (rubber area over the rule
// length beside waste times the strip width) and the pieces per one-up,
// which on the grid of plain rectangles must stay at least 0.9 and the
// same at 16 and 64. The plastic cover of the same grids is held to the
// same bound per one-up.
//
// The rubber goes on both sides of a rule beside waste, so a coverage of 1
// per side is 2 in all. On the plain rectangles it is 2.0, two pieces a
// one-up: a ring inside the outline and one outside it, whose areas are
// 4 s (L - 2 c - s) and 4 s (L + 2 c + s) for a side L, clearance c and
// strip width s, 8 s L together against a rule length of 4 L. The carton
// with holes reaches 1.75.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/mfg/rubberlayoutdoc.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubbertree.h"

namespace {

using rubberbench::layoutdoc;

// The stored rubber's area and element count.
void measure(zdoc_tag* doc, double* area, int* pieces) {
  *area = 0;
  *pieces = 0;
  foreachsectionentry(rubbertree::rubber(doc), [&](zitemtree* t) {
    if (t->header == nullptr || rubbertree::nameof(t).rfind("RT", 0) != 0) return;
    foreachsectionentry(t, [&](zitemtree* e) {
      if (e->header == nullptr) return;
      ++*pieces;
      zitem* items = nullptr;
      gettreeitems(e, &items);
      *area += std::fabs(calcchainarea(items));
    });
  });
}

void BM_MakeAllRubber(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool holes = state.range(1) != 0;
  layoutdoc d(n, holes, 0, true);
  zRubberType types[1]{};
  types[0].index = -1;
  zRubberTypeSelect sels[1]{};
  sels[0].inUse = 1;
  sels[0].stripWidth = 3;
  sels[0].ruleOffset = 0.5f;
  for (int c = 0; c < kRubberEdgeClasses; ++c) sels[0].classOn[c] = 1;
  zRubberParams params{};
  params.separatorWidth = 0.2f;
  params.minPieceLength = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(makeAllRubber(d.doc.get(), d.view.get(), types, 1, sels, 1, &params, nullptr));
    clearmsg();
  }
  double area = 0;
  int pieces = 0;
  measure(d.doc.get(), &area, &pieces);
  state.counters["coverage"] = area / (static_cast<double>(d.rulelength) * sels[0].stripWidth);
  state.counters["pieces_per_oneup"] = static_cast<double>(pieces) / static_cast<double>(n);
  state.counters["per_oneup_us"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_MakeAllRubber)
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({16, 1})
    ->Args({64, 1})
    ->Args({16, 0})
    ->Args({64, 0})
    ->Unit(benchmark::kMillisecond);

// The plastic cover of the same grids, each run replacing the last; the
// time per one-up at 64 must stay within 1.5 times that at 16.
void BM_MakePlasticCover(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  layoutdoc d(n, true, 0, true);
  zRubberCoverParams cover{};
  cover.coverMode = 1;
  cover.coverRuleOffset = 0.5f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(makePlasticCover(d.doc.get(), d.view.get(), &cover));
    clearmsg();
  }
  state.counters["per_oneup_us"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_MakePlasticCover)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
