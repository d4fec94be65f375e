// Outline simplification of 10^4 and 10^5 short segments and box clipping of
// 10^5 items: both must grow linearly with the number of items.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/geom/boxclip.h"
#include "core/geom/outlinefit.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"

namespace {

// Times simplifylist and cliplist on the same generated wavy chain. In each round the chain is
// built and the result freed with the clock paused, so only the call under test is measured. Both
// benchmarks run startcore before they make items; it does its setup only while gwork is unset, so
// either one can run first or alone.
void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

// A wavy traced edge: n segments of about 0.05 along a slow sine.
zitem* tracededge(int n) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  zcoord_tag prev{0, 0};
  for (int i = 1; i <= n; ++i) {
    zcoord_tag p{i * 0.05f, (float)(3 * std::sin(i * 0.002))};
    // Each segment starts at prev, the end of the one before, so the chain has no gaps; the first
    // runs from the origin to x = 0.05.
    zitem* l = newlineitem(&prev, &p);
    if (head == nullptr) {
      head = l;
    } else {
      tail->next = l;
    }
    tail = l;
    prev = p;
  }
  return head;
}

void BM_SimplifyList(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    zfitrec rec{};
    rec.items = tracededge(n);
    state.ResumeTiming();
    simplifylist(0.0508f, &rec);
    state.PauseTiming();
    // The result is read back from rec.items, so each round needs a newly built chain.
    idelitemlist_impl(&rec.items);
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_SimplifyList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_ClipList(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  const zsize_tag box{100, 400, 0, 2};
  for (auto _ : state) {
    state.PauseTiming();
    zitem* list = tracededge(n);
    state.ResumeTiming();
    zitem* out = cliplist(list, &box);
    state.PauseTiming();
    // Only out is freed; list is not used again once cliplist has had it.
    idelitemlist_impl(&out);
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_ClipList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
