// Importing 10^4 and 10^5 lines one at a time through the imported-drawing
// line service. A design's main layer takes at most 149 blocks of 295 lines,
// so the larger run fills designs of 40,000 lines in turn. Finding the
// current block walks down the layer's ordered tree once and never rescans
// the layer: the time per line must grow no faster than log n.
#include <benchmark/benchmark.h>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/importitems.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"

void initcore();
void latedefaults();

namespace {

constexpr int kPerDesign = 40000;

struct zimportdesign {
  zdoc_tag doc{};
  zview_tag view{};
  zimportdesign() {
    iinitdoc_impl(&doc);
    iinitview_impl(&view);
    setcurdoc(&doc);
    setcurview(&view);
    newemptydoc(&doc, "");
    resetdocworksection(&doc, &view);
  }
  ~zimportdesign() {
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(&view);
    freedoc(&doc);
  }
};

void BM_ImportLines(benchmark::State& state) {
  if (!gwork) {
    initcore();
    latedefaults();
  }
  const int lines = static_cast<int>(state.range(0));
  for (auto _ : state) {
    int placed = 0;
    while (placed < lines) {
      state.PauseTiming();
      auto* design = new zimportdesign();
      clearmsg();
      state.ResumeTiming();
      const int count = lines - placed < kPerDesign ? lines - placed : kPerDesign;
      for (int i = 0; i < count; ++i) {
        const float y = static_cast<float>(i % 1000);
        const float x = static_cast<float>(i / 1000) * 20.0f;
        if (idwb_makeline_impl(&design->doc, {x, y}, {x + 10.0f, y}, nullptr, nullptr, 0, 1, 2, 0, 0.0f) != 1) {
          state.SkipWithError("a line was not placed");
          break;
        }
      }
      placed += count;
      state.PauseTiming();
      delete design;
      state.ResumeTiming();
    }
  }
  state.counters["ns/line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

BENCHMARK(BM_ImportLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
