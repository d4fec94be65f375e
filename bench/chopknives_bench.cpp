// Chop knives over sheets of 10, 100 and 1,000 one-ups: knives laid from
// every one-up's corners through the waste between them. The target is a time per
// one-up at 1,000 within 2 times that at 100 (the ratio counter of
// BM_ChopKnivesScaling).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "core/geom/primitives.h"
#include "core/mfg/chopknives.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

struct zdie {
  zdoc_tag doc{};
  zview_tag view{};
  zdoc_tag* saved = nullptr;
  zview_tag* savedview = nullptr;
  // With windows each one-up has a U-shaped window cut out of it, whose
  // inside corners send knives along the window's rules.
  explicit zdie(int count, bool windows = false) {
    if (!gwork) initcore();
    initdoc(&doc);
    doc.loaded = 1;
    doc.docmode = 3;
    doc.unitscale = 1;
    doc.rootsection = newnamedtreenode("");
    iinitview_impl(&view);
    initenviron(&doc, doc.rootsection, &view.workenv);
    initenviron(&doc, doc.rootsection, &doc.workenv);
    saved = getcurdoc();
    savedview = getcurview();
    setcurdoc(&doc);
    setcurview(&view);
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    int number = 100;
    for (int k = 0; k < count; ++k) {
      const float ox = static_cast<float>(k % columns) * 200.0f, oy = static_cast<float>(k / columns) * 200.0f;
      const float c[5][2] = {{ox, oy}, {ox + 160, oy}, {ox + 160, oy + 160}, {ox, oy + 160}, {ox, oy}};
      for (int i = 0; i < 4; ++i) {
        zlineitem* l = newlinexy(c[i][0], c[i][1], c[i + 1][0], c[i + 1][1]);
        l->itemnum = static_cast<uint16_t>(number++);
        l->typecode = 1;
        additemnode(&doc, l, doc.rootsection, nullptr);
      }
      if (!windows) continue;
      const float u[8][2] = {{ox + 15, oy + 15}, {ox + 130, oy + 15}, {ox + 130, oy + 145}, {ox + 100, oy + 145},
                             {ox + 100, oy + 65}, {ox + 75, oy + 65},  {ox + 75, oy + 145},  {ox + 15, oy + 145}};
      for (int i = 0; i < 8; ++i) {
        zlineitem* l = newlinexy(u[i][0], u[i][1], u[(i + 1) % 8][0], u[(i + 1) % 8][1]);
        l->itemnum = static_cast<uint16_t>(number++);
        l->typecode = 1;
        additemnode(&doc, l, doc.rootsection, nullptr);
      }
    }
  }
  ~zdie() {
    setcurview(savedview);
    setcurdoc(saved);
    freeview(&view);
    freedoc(&doc);
  }
};

zchopsettings settings() {
  zchopsettings s{};
  s.stepx = s.stepy = 76.2f;
  s.slant = 6.35f;
  s.corneroffset = 6.35f;
  s.gap = 5;
  s.fixedstep = 152.4f;
  s.stripwidth = 19.05f;
  s.bridgemode = 1;
  return s;
}

double secondsfor(int count, int rounds, bool windows = false) {
  double total = 0;
  zchopsettings s = settings();
  if (windows) s.stepy = 25;  // the windows' knives down are refused and break the window from its far side
  for (int r = 0; r < rounds; ++r) {
    zdie die(count, windows);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ichop_knives_impl(&die.doc, &die.view, &s));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return total / rounds;
}

void BM_ChopKnives(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const zchopsettings s = settings();
  for (auto _ : state) {
    state.PauseTiming();
    auto die = std::make_unique<zdie>(count);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ichop_knives_impl(&die->doc, &die->view, &s));
    state.PauseTiming();
    die.reset();
    state.ResumeTiming();
  }
  state.counters["per_oneup"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChopKnives)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Time per one-up at 1,000 over that at 100, measured side by side.
void BM_ChopKnivesScaling(benchmark::State& state) {
  double ratio = 0;
  for (auto _ : state) {
    const double a = secondsfor(100, 2) / 100.0;
    const double b = secondsfor(1000, 1) / 1000.0;
    ratio = b / a;
  }
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_ChopKnivesScaling)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same with a window in every one-up.
void BM_ChopKnivesWindowsScaling(benchmark::State& state) {
  double ratio = 0;
  for (auto _ : state) {
    const double a = secondsfor(100, 2, true) / 100.0;
    const double b = secondsfor(1000, 1, true) / 1000.0;
    ratio = b / a;
  }
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_ChopKnivesWindowsScaling)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
