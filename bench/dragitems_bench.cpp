// Move previews of selections of 10^3, 10^4 and 10^5 lines: igetdragitems
// (a fresh copy moved to the cursor) against a plain copy of the same items
// in the same run. Time per item must stay flat and the preview within
// twice the copy.
#include <benchmark/benchmark.h>

#include <chrono>

#include "core/geom/primitives.h"
#include "core/lang/execloop.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "korvid/transformdrags.h"

namespace {

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

zitem* lines(int n) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int i = 0; i < n; ++i) {
    zlineitem* l = newlinexy(0.0f, static_cast<float>(i), 10.0f, static_cast<float>(i));
    l->typecode = 1;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

void BM_DragItemsMove(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  zdraginfo_tag drag{};
  iinitdraginfo_impl(&drag);
  isetmovedrag_impl(&drag, nullptr, {0, 0}, {1, 1});
  drag.items = lines(n);
  double previewns = 0, copyns = 0;
  float step = 0.0f;
  for (auto _ : state) {
    step += 0.25f;
    auto t0 = std::chrono::steady_clock::now();
    zitem* preview = igetdragitems_impl(&drag, {step, step});
    auto t1 = std::chrono::steady_clock::now();
    zitem* tail = nullptr;
    zitem* copy = icopyitemlist_impl(drag.items, &tail);
    auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(preview);
    benchmark::DoNotOptimize(copy);
    idelitemlist_impl(&preview);
    idelitemlist_impl(&copy);
    previewns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    copyns += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double per = static_cast<double>(state.iterations()) * n;
  state.counters["preview ns/item"] = previewns / per;
  state.counters["copy ns/item"] = copyns / per;
  state.counters["ratio"] = copyns > 0 ? previewns / copyns : 0.0;
  icleardraginfo_impl(&drag);
}

}  // namespace

BENCHMARK(BM_DragItemsMove)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
