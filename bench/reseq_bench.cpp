// Resequencing of tool paths: a grid of rectangles sharing their edges plus
// random stray lines over it (fixed seed), n items in all; the counter gives
// the time per item, to be compared between sizes in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>

#include "core/geom/primitives.h"
#include "core/mfg/reseq.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

zitem* grid(int n) {
  std::mt19937 rng(143);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const int gridlines = n * 4 / 5;
  const int side = static_cast<int>(std::sqrt(gridlines / 2.0)) + 1;
  // The stray lines lie over the grid, as densely at every size.
  std::uniform_real_distribution<float> at(0.0f, side * 10.0f);
  int made = 0;
  for (int r = 0; r <= side && made < gridlines; ++r)
    for (int c = 0; c < side && made < gridlines; ++c) {
      appenditemtail(newlinexy(c * 10.0f, r * 10.0f, c * 10.0f + 10, r * 10.0f), &head, &tail);
      appenditemtail(newlinexy(r * 10.0f, c * 10.0f, r * 10.0f, c * 10.0f + 10), &head, &tail);
      made += 2;
    }
  for (; made < n; ++made) {
    const float x = at(rng), y = at(rng);
    appenditemtail(newlinexy(x, y, x + 3, y + 1), &head, &tail);
  }
  return head;
}

void BM_ReseqLines(benchmark::State& state) {
  if (!gwork) initcore();
  const int n = static_cast<int>(state.range(0));
  zitem* input = grid(n);
  for (auto _ : state) {
    state.PauseTiming();
    zitem* list = icopyitemlist_impl(input, nullptr);
    state.ResumeTiming();
    reseqlines(0, 25.4f, &list);
    state.PauseTiming();
    idelitemlist_impl(&list);
    state.ResumeTiming();
  }
  state.counters["per_item"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  idelitemlist_impl(&input);
}
BENCHMARK(BM_ReseqLines)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The shortest of the runs: on a shared machine other work only ever makes
// a run longer, so the shortest is the one nearest the code's own time.
double reseqseconds(zitem* input, int repeats) {
  double best = 0;
  for (int k = 0; k < repeats; ++k) {
    zitem* list = icopyitemlist_impl(input, nullptr);
    const auto start = std::chrono::steady_clock::now();
    reseqlines(0, 25.4f, &list);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (k == 0 || t < best) best = t;
    idelitemlist_impl(&list);
  }
  return best;
}

// The target: time per item at 10^5 within 1.5 times that at 10^4.
void BM_ReseqLinesScaling(benchmark::State& state) {
  if (!gwork) initcore();
  zitem* small = grid(10000);
  zitem* large = grid(100000);
  double ratio = 0;
  for (auto _ : state) ratio = (reseqseconds(large, 3) / 100000.0) / (reseqseconds(small, 10) / 10000.0);
  state.counters["ratio"] = ratio;
  idelitemlist_impl(&small);
  idelitemlist_impl(&large);
}
BENCHMARK(BM_ReseqLinesScaling)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
