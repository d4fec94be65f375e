// The overlap list of a flat strip of creased panels, 100 and 1,000 faces:
// the folded copy is made, its faces grouped into stacks and the stacks
// cut against one another. "per_face" is the time per face of one build;
// BM_OverlapPanelsGrowth builds both strips in the same run and reports the
// ratio of their times per face ("growth"; target: at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "core/fold/overlappanels.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

void rule(zdoc_tag* doc, int* number, float x0, float y0, float x1, float y1, int16_t code) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = code;
  l->itemnum = static_cast<uint16_t>(*number);
  *number = *number < 29999 ? *number + 1 : *number;
  additemnode(doc, l, doc->rootsection, nullptr);
}

// panels panels 10 wide and 50 high side by side, creased between, folded
// once.
zdoc_tag* makestrip(int panels) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  zdoc_tag* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(d);
  d->loaded = 1;
  d->unitscale = 1.0f;
  if (d->rootsection == nullptr) d->rootsection = newnamedtreenode("");
  int number = 1;
  const float w = 10.0f * static_cast<float>(panels);
  for (int k = 0; k < panels; ++k) {
    const float x = 10.0f * static_cast<float>(k);
    rule(d, &number, x, 0, x + 10, 0, 1);
    rule(d, &number, x + 10, 50, x, 50, 1);
    if (k > 0) rule(d, &number, x, 0, x, 50, 2);
  }
  rule(d, &number, 0, 50, 0, 0, 1);
  rule(d, &number, w, 0, w, 50, 1);
  definevarbyname(d, "FOLDA.");
  setrealvarbyname(d, "FOLDA.NFOLDS", static_cast<float>(panels - 1));
  setcurdoc(d);
  return d;
}

void freestrip(zdoc_tag* d) {
  setcurdoc(nullptr);
  freedoc(d);
  std::free(d);
}

// One build's seconds and its entries; a negative time when it failed.
double buildonce(zdoc_tag* flat, int* entries) {
  zpanelset set;
  const auto start = std::chrono::steady_clock::now();
  const int ok = buildoverlappanels(flat, nullptr, 0, &set);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *entries = set.count;
  iDelOverlapPanels_impl(&set);
  clearmsg();
  return ok == 1 ? seconds : -1.0;
}

void BM_OverlapPanels(benchmark::State& state) {
  const int panels = static_cast<int>(state.range(0));
  zdoc_tag* flat = makestrip(panels);
  int entries = 0;
  for (auto _ : state) {
    const double s = buildonce(flat, &entries);
    if (s < 0.0) {
      state.SkipWithError("the overlap list was not built");
      break;
    }
    state.SetIterationTime(s);
  }
  state.counters["entries"] = entries;
  state.counters["per_face"] = benchmark::Counter(static_cast<double>(panels) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  freestrip(flat);
}
BENCHMARK(BM_OverlapPanels)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OverlapPanelsGrowth(benchmark::State& state) {
  zdoc_tag* small = makestrip(100);
  zdoc_tag* large = makestrip(1000);
  double best[2] = {1e30, 1e30};
  int entries = 0;
  for (auto _ : state) {
    setcurdoc(small);
    const double a = buildonce(small, &entries);
    setcurdoc(large);
    const double b = buildonce(large, &entries);
    if (a < 0.0 || b < 0.0) {
      state.SkipWithError("the overlap list was not built");
      break;
    }
    best[0] = a < best[0] ? a : best[0];
    best[1] = b < best[1] ? b : best[1];
  }
  state.counters["growth"] = best[0] > 0.0 ? (best[1] / 1000.0) / (best[0] / 100.0) : 0.0;
  freestrip(small);
  freestrip(large);
}
BENCHMARK(BM_OverlapPanelsGrowth)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
