// The command-log editor's list of a design's log of 10^3, 10^4 and 10^5
// commands (every tenth step a group of three), against the bare scan of
// the same log through the core. The target: within 2 times the scan.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/cmdlog.h"
#include "iface/cmdlogs.h"
#include "iface/documents.h"
#include "iface/undo.h"
#include "ui/param/cmdlogmodel.h"

namespace {

struct Logged {
  explicit Logged(int commands) {
    static const bool started = [] {
      initcore();
      latedefaults();
      return true;
    }();
    (void)started;
    iinitdoc(&doc);
    iinitdocview(&doc, &view);
    doc.undo.maxundosteps = commands + 10;
    for (int i = 0; i < commands;) {
      if (i % 30 == 0 && i + 3 <= commands) {
        iaddundocmd(&doc, &view, 1, ("TO " + std::to_string(i) + ",1").c_str());
        iaddundocmd(&doc, &view, 4, ("TO " + std::to_string(i) + ",2").c_str());
        iaddundocmd(&doc, &view, 2, ("TO " + std::to_string(i) + ",3").c_str());
        i += 3;
      } else {
        iaddundocmd(&doc, &view, 3, ("FROM 0,0 TO " + std::to_string(i) + ",50").c_str());
        ++i;
      }
    }
  }
  ~Logged() { idestroydoc(&doc); }
  zdoc_tag doc{};
  zview_tag view{};
};

void BM_LogEditorFill(benchmark::State& state) {
  Logged log(static_cast<int>(state.range(0)));
  CCmdLogModel model(&log.doc, &log.view);
  for (auto _ : state) {
    model.Fill();
    benchmark::DoNotOptimize(model.Lines().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The yardstick: every command of the log read once.
void BM_BareScan(benchmark::State& state) {
  Logged log(static_cast<int>(state.range(0)));
  std::unique_ptr<char[]> text(new char[4097]);
  for (auto _ : state) {
    zlogscan scan{};
    size_t n = 0;
    if (ibeginresizescan(&log.doc, &log.view, 0, &scan) != 0)
      while (igetnextresizecmd(&log.doc, &log.view, &scan, text.get()) != kLogEnd) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_LogEditorFill)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareScan)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

}  // namespace
