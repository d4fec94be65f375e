// Merged outlines of the one-ups of an n x n sheet of one design, a 100 x
// 60 cut rectangle, at pitch 100 x 60 (touching: counter `outer` 1) and
// 110 x 70 (spaced: `outer` n^2), n = 5, 10, 17; `inner` counts the inner
// outlines. Targets: the time per one-up at n = 17 within 1.5 times that at
// n = 10; BM_DesignOutlines (the 289 one-ups at pitch 110 x 70) within 1.2
// times BM_CutRuleLoops (one design's loops).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "core/mfg/loops.h"
#include "core/mfg/oneupmerge.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/geom/primitives.h"
#include "korvid/context.h"
#include "geomloop.h"

namespace {

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

struct zgridsheet {
  zdoc_tag doc{};
  zview_tag view{};
  zdoc_tag* saveddoc = nullptr;
  zview_tag* savedview = nullptr;
  zdoc_tag* design = nullptr;
  zgridsheet(int n, float pitchx, float pitchy) {
    saveddoc = getcurdoc();
    savedview = getcurview();
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    iinitview_impl(&view);
    initenviron(&doc, doc.rootsection, &view.workenv);
    setcurdoc(&doc);
    setcurview(&view);
    zitemtree* l1 = newnamedtreenode("L1");
    l1->firstnum = l1->lastnum = 100;
    ijointree_impl(l1, doc.rootsection);
    int number = 0;
    for (int row = 0; row < n; ++row)
      for (int col = 0; col < n; ++col) {
        zitemtree* one = newnamedtreenode("N");
        one->kind = TREE_INCLUDE;
        one->firstnum = one->lastnum = static_cast<int16_t>(++number);
        const ztransform_tag t{col * pitchx, row * pitchy, 1, 0, 0, 1};
        makeincludeplacement(one, "RECT.QRD", &t, &doc);
        zdoc_tag* d = one->header->placement->document;
        if (d->rootsection == nullptr) {
          d->loaded = 1;
          d->rootsection = newnamedtreenode("");
          benchlayout::addgeomloop(d, {{0, 0}, {100, 0}, {100, 60}, {0, 60}});
          initenviron(d, d->rootsection, &d->workenv);
          design = d;
        }
        ijointree_impl(one, findsection(&doc, doc.rootsection, "L1"));
      }
  }
  ~zgridsheet() {
    freeview(&view);
    freedoc(&doc);
    setcurdoc(saveddoc);
    setcurview(savedview);
  }
  zenviron l1() {
    zenviron e{};
    initenviron(&doc, findsection(&doc, doc.rootsection, "L1"), &e);
    return e;
  }
};

int count(const zpathlist* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

void runoutlines(benchmark::State& state, float pitchx, float pitchy) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  zgridsheet sheet(n, pitchx, pitchy);
  int outer = 0, inner = 0;
  for (auto _ : state) {
    zenviron e = sheet.l1();
    zpathlist* in = nullptr;
    zpathlist* out = layoutoneupoutlines(&e, &in, false);
    outer = count(out);
    inner = count(in);
    freepathlist(&out);
    freepathlist(&in);
  }
  state.counters["outer"] = outer;
  state.counters["inner"] = inner;
  state.counters["per_oneup"] =
      benchmark::Counter(static_cast<double>(n) * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OneupOutlines_touching(benchmark::State& state) { runoutlines(state, 100, 60); }
void BM_OneupOutlines_spaced(benchmark::State& state) { runoutlines(state, 110, 70); }

void BM_DesignOutlines(benchmark::State& state) {
  startcore();
  zgridsheet sheet(17, 110, 70);
  int outlines = 0;
  for (auto _ : state) {
    zdesignoutline* d = designoutlines(&sheet.doc);
    outlines = d != nullptr ? 1 : 0;
    freedesignoutlines(&d);
  }
  state.counters["outlines"] = outlines;
}

void BM_CutRuleLoops(benchmark::State& state) {
  startcore();
  zgridsheet sheet(1, 110, 70);
  for (auto _ : state) {
    zholesec* loops = cutruleloops(sheet.design, 0, false);
    benchmark::DoNotOptimize(loops);
    deletelooplist(&loops);
  }
}

// Both sides in every iteration, in batches of calls one after the other,
// so that a spell of load on the shared machine meets both alike; the
// ratio is that of each side's fastest batch (counter "x_cutloops", the
// target is 1.2 at most). A third batch marks the sheet's section edited
// before every call, so that each call walks the section afresh
// ("x_edited": the first call after an edit).
void BM_DesignOutlinesVsCutRuleLoops(benchmark::State& state) {
  startcore();
  zgridsheet sheet(17, 110, 70);
  zgridsheet one(1, 110, 70);
  const zitemtree* l1 = findsection(&sheet.doc, sheet.doc.rootsection, "L1");
  constexpr int kBatch = 200;
  double bestd = 1e30, bestc = 1e30, beste = 1e30;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < kBatch; ++k) {
      zdesignoutline* d = designoutlines(&sheet.doc);
      benchmark::DoNotOptimize(d);
      freedesignoutlines(&d);
    }
    auto t1 = std::chrono::steady_clock::now();
    for (int k = 0; k < kBatch; ++k) {
      zholesec* loops = cutruleloops(one.design, 0, false);
      benchmark::DoNotOptimize(loops);
      deletelooplist(&loops);
    }
    auto t2 = std::chrono::steady_clock::now();
    for (int k = 0; k < kBatch; ++k) {
      touchtreenode(l1);
      zdesignoutline* d = designoutlines(&sheet.doc);
      benchmark::DoNotOptimize(d);
      freedesignoutlines(&d);
    }
    auto t3 = std::chrono::steady_clock::now();
    bestd = std::min(bestd, std::chrono::duration<double>(t1 - t0).count());
    bestc = std::min(bestc, std::chrono::duration<double>(t2 - t1).count());
    beste = std::min(beste, std::chrono::duration<double>(t3 - t2).count());
  }
  state.counters["us_design"] = bestd * 1e6 / kBatch;
  state.counters["us_cutloops"] = bestc * 1e6 / kBatch;
  state.counters["us_edited"] = beste * 1e6 / kBatch;
  state.counters["x_cutloops"] = bestd / bestc;
  state.counters["x_edited"] = beste / bestc;
}

}  // namespace

BENCHMARK(BM_OneupOutlines_touching)->Name("BM_OneupOutlines/touching")->Arg(5)->Arg(10)->Arg(17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneupOutlines_spaced)->Name("BM_OneupOutlines/spaced")->Arg(5)->Arg(10)->Arg(17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesignOutlines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CutRuleLoops)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DesignOutlinesVsCutRuleLoops)->Unit(benchmark::kMillisecond);
