// The model services that most walks lean on, each alone, at 10^4 and 10^5
// line items: a tree built from an item chain, a tree released with its
// items, a tree's items gathered into a list, and an item list copied and
// deleted. The items are made and then linked in shuffled order, as a
// design's items lie after editing, so at 10^5 (beyond a core's cache) each
// service shows what its memory walk costs per item, beside 10^4 (within
// it). Each reports its time per item.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"

namespace {

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

// n short lines on a grid, chained in shuffled order.
zitem* shuffledchain(int n) {
  std::vector<zitem*> v;
  v.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i % 300), y = static_cast<float>(i / 300);
    v.push_back(newlinexy(x, y, x + 0.5f, y + 0.25f));
  }
  std::mt19937 random(7);
  std::shuffle(v.begin(), v.end(), random);
  for (size_t i = 0; i + 1 < v.size(); ++i) v[i]->next = v[i + 1];
  v.back()->next = nullptr;
  return v.front();
}

zitemtree* shuffledtree(int n) {
  zitemtree* tree = nullptr;
  treeadditems(nullptr, shuffledchain(n), 0, &tree);
  return tree;
}

void peritem(benchmark::State& state, int n) {
  // Seconds per item (shown with a prefix: 26.7n is 26.7 ns).
  state.counters["per_item"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ModelTreeAddItems(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    zitem* chain = shuffledchain(n);
    state.ResumeTiming();
    zitemtree* tree = treeadditems(nullptr, chain, 0, nullptr);
    state.PauseTiming();
    benchmark::DoNotOptimize(tree);
    ideletetree_impl(&tree);
    state.ResumeTiming();
  }
  peritem(state, n);
}

void BM_ModelDeleteTree(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    zitemtree* tree = shuffledtree(n);
    state.ResumeTiming();
    ideletetree_impl(&tree);
  }
  peritem(state, n);
}

void BM_ModelGatherItems(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  zitemtree* tree = shuffledtree(n);
  for (auto _ : state) {
    zitem* list = gettreeitems(tree, nullptr);
    benchmark::DoNotOptimize(list);
  }
  ideletetree_impl(&tree);
  peritem(state, n);
}

void BM_ModelCopyList(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  zitemtree* tree = shuffledtree(n);
  zitem* list = gettreeitems(tree, nullptr);
  for (auto _ : state) {
    zitem* tail = nullptr;
    zitem* copy = icopyitemlist_impl(list, &tail);
    state.PauseTiming();
    idelitemlist_impl(&copy);
    state.ResumeTiming();
  }
  ideletetree_impl(&tree);
  peritem(state, n);
}

void BM_ModelDeleteList(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    zitem* list = shuffledchain(n);
    state.ResumeTiming();
    idelitemlist_impl(&list);
  }
  peritem(state, n);
}

#define QB_MODEL_BENCH(fn) BENCHMARK(fn)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
QB_MODEL_BENCH(BM_ModelTreeAddItems);
QB_MODEL_BENCH(BM_ModelDeleteTree);
QB_MODEL_BENCH(BM_ModelGatherItems);
QB_MODEL_BENCH(BM_ModelCopyList);
QB_MODEL_BENCH(BM_ModelDeleteList);

}  // namespace
