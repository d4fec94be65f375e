// The rubber of a layout from its die: grids of 1, 4, 16 and 64 one-ups of
// a carton outline with two inner holes. The time per one-up at 64 must
// stay within 1.5 times that at 16; the coverage counter (rubber area over
// the rule length beside waste times the strip width) must stay at least
// 0.9 on the grid of plain rectangles. The rubber check on 10^4 and 10^5
// rules: the time per rule within 1.5 times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/rubbercontext.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberregion.h"
#include "bench/mfg/rubberlayoutdoc.h"

namespace {

using rubberbench::layoutdoc;

void BM_MakeRegionRubber(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool holes = state.range(1) != 0;
  layoutdoc d(n, holes);
  zRubberType types[1]{};
  zRubberTypeSelect sels[1]{};
  sels[0].inUse = 1;
  sels[0].stripWidth = 3;
  sels[0].ruleOffset = 0.5f;
  for (int c = 0; c < kRubberEdgeClasses; ++c) sels[0].classOn[c] = 1;
  zRubberParams params{};
  params.separatorWidth = 0.2f;
  params.minPieceLength = 1;
  double area = 0;
  for (auto _ : state) {
    zrubbercontext layout;
    initrubbercontext(d.doc.get(), nullptr, 0, &layout);
    clearmsg();
    float table[kMaxRubberThicknesses]{};
    int entries = 0;
    zitemgroup* pieces = makeRegionRubber(d.doc.get(), types, 1, sels, 1, &params, &layout, table, &entries, nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    area = 0;
    for (zitemgroup* g = pieces; g != nullptr; g = g->next) area += std::fabs(calcchainarea(g->items));
    for (zitemgroup* g = pieces; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(pieces);
    freerubbercontext(&layout);
    clearmsg();
  }
  // Every rule lies beside waste on one side here.
  state.counters["coverage"] = area / (static_cast<double>(d.rulelength) * sels[0].stripWidth);
  state.counters["per_oneup_us"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_MakeRegionRubber)
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({16, 1})
    ->Args({64, 1})
    ->Args({16, 0})
    ->Unit(benchmark::kMillisecond);

void BM_CheckRubberErrors(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  layoutdoc d(0, false, n);
  for (auto _ : state) {
    zlaserprocesserrors report{};
    benchmark::DoNotOptimize(checkRubberErrors(d.doc.get(), nullptr, 0, &report));
    freelaserprocesserrors(&report);
  }
  state.counters["per_rule"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                             benchmark::Counter::kInvert);
}
BENCHMARK(BM_CheckRubberErrors)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
