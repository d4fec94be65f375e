// Log optimisation over logs of 1,000, 10,000 and 100,000 single-step
// translations in runs of five (each run moving other objects): every run
// folds into its first step. The time per step should stay about the same
// from one size to the next.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "core/ws/cmdlog.h"
#include "core/ws/cmdlogoptimise.h"

void initcore();
void latedefaults();

namespace {

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

void BM_OptimiseLog(benchmark::State& state) {
  startcore();
  const int count = static_cast<int>(state.range(0));
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "TRANS (:S:U,%d.00) BY %d 0", (i / 5) % 200 + 1, i % 5 + 1);
    texts.emplace_back(text);
  }
  auto* doc = new zdoc_tag;
  int merges = 0;
  for (auto _ : state) {
    state.PauseTiming();
    initdoc(doc);
    doc->loaded = 1;
    for (const std::string& t : texts) iaddundocmd_impl(doc, nullptr, kLogBlockOnly, t.c_str());
    doc->undo.stepopen = 0;
    state.ResumeTiming();
    merges = ioptimiselogfile_impl(doc);
    state.PauseTiming();
    freedoc(doc);
    state.ResumeTiming();
  }
  if (merges != count / 5) state.SkipWithError("not every run was merged");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
  delete doc;
  clearmsg();
}

}  // namespace

BENCHMARK(BM_OptimiseLog)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
