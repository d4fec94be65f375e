// Loop formation over grids of squares with square holes (8 items per
// cell, the items in shuffled order) at 10^4, 3·10^4 and 10^5 items, timed in
// one run: the per-item processor time of each size and its ratio to the
// smallest size (the target is at most 1.5 at 10^5). And the point-in-loop
// test on a loop of 10^4 items beside a plain crossing-number count over
// the same items.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <numbers>
#include <random>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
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

// The processor time of this thread: on a shared machine the wall clock
// also counts the time other work holds the core.
double threadseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

zitemtree* squareswithholes(int items) {
  const int cells = items / 8;
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cells))));
  std::vector<zitem*> all;
  for (int k = 0; k < cells; ++k) {
    const float x = 20.0f * static_cast<float>(k % columns), y = 20.0f * static_cast<float>(k / columns);
    for (zitem* sq : {makerectitems(x, y, x + 10, y + 10, 1), makerectitems(x + 3, y + 3, x + 7, y + 7, 1)}) {
      for (zitem* it = sq; it != nullptr;) {
        zitem* next = it->next;
        it->next = nullptr;
        all.push_back(it);
        it = next;
      }
    }
  }
  std::mt19937 random(11);
  std::shuffle(all.begin(), all.end(), random);
  for (size_t i = 0; i + 1 < all.size(); ++i) all[i]->next = all[i + 1];
  all.back()->next = nullptr;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, all.front(), 0, &tree);
  return tree;
}

double formseconds(int mode, int items) {
  zitemtree* tree = squareswithholes(items);
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  const double t0 = threadseconds();
  formloops(mode, 0.005f, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  const double t1 = threadseconds();
  clearmsg();
  CleanUpHoleSecStruct_impl(&loops);
  idelitemlist_impl(&gaps);
  if (tree != nullptr) ideletetree_impl(&tree);
  return t1 - t0;
}

void BM_FormLoopsScaling(benchmark::State& state) {
  startcore();
  const int mode = static_cast<int>(state.range(0));
  const int sizes[3] = {10000, 30000, 100000};
  double peritem[3] = {};
  for (auto _ : state) {
    // The best of five runs of each size, the sizes taking turns: a shared
    // machine adds noise, not speed, and a spell of heavy load then falls
    // on every size alike.
    double best[3] = {1e30, 1e30, 1e30};
    for (int r = 0; r < 5; ++r)
      for (int k = 0; k < 3; ++k) best[k] = std::min(best[k], formseconds(mode, sizes[k]));
    for (int k = 0; k < 3; ++k) peritem[k] = best[k] / sizes[k];
  }
  state.counters["us_per_item_1e4"] = peritem[0] * 1e6;
  state.counters["us_per_item_3e4"] = peritem[1] * 1e6;
  state.counters["us_per_item_1e5"] = peritem[2] * 1e6;
  state.counters["ratio_1e5_to_1e4"] = peritem[2] / peritem[0];
}
BENCHMARK(BM_FormLoopsScaling)->Arg(7)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// A star-shaped loop of n straight items around the origin.
zitem* starloop(int n) {
  zitem* list = nullptr;
  zitem* tail = nullptr;
  auto at = [n](int i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    const double r = (i % 2 == 0) ? 100.0 : 80.0;
    return zcoord_tag{static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))};
  };
  for (int i = 0; i < n; ++i) {
    const zcoord_tag p = at(i), q = at((i + 1) % n);
    zitem* l = newlineitem(&p, &q);
    if (list == nullptr) list = l;
    else tail->next = l;
    tail = l;
  }
  return list;
}

// The plain crossing-number count of a horizontal ray over the items.
int crossingnumber(const zitem* list, zcoord_tag p) {
  int c = 0;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    const zgeomline& g = asline(it)->geom;
    if ((g.starty > p.y) != (g.endy > p.y)) {
      const float x = g.startx + (p.y - g.starty) * (g.endx - g.startx) / (g.endy - g.starty);
      if (x > p.x) ++c;
    }
  }
  return c;
}

void BM_PointInLoopAgainstCrossingNumber(benchmark::State& state) {
  startcore();
  zitem* loop = starloop(10000);
  zitemtree* tree = nullptr;
  treeadditems(nullptr, loop, 0, &tree);
  zitem* items = nullptr;
  gettreeitems(tree, &items);
  const zcoord_tag points[4] = {{1, 2}, {50, -20}, {-70, 10}, {120, 0}};
  double ours = 0, plain = 0;
  int sink = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (const zcoord_tag& p : points) sink += pointinloop(&p, tree, 0.005f);
    const auto t1 = std::chrono::steady_clock::now();
    for (const zcoord_tag& p : points) sink += crossingnumber(items, p);
    const auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    plain += std::chrono::duration<double>(t2 - t1).count();
  }
  benchmark::DoNotOptimize(sink);
  state.counters["ratio_to_crossing_number"] = plain > 0 ? ours / plain : 0;
  // Nanoseconds per item and point of each side, to tell which one moved.
  const double visits = static_cast<double>(state.iterations()) * 4 * 10000;
  state.counters["ns_per_item_ours"] = visits > 0 ? ours * 1e9 / visits : 0;
  state.counters["ns_per_item_plain"] = visits > 0 ? plain * 1e9 / visits : 0;
  ideletetree_impl(&tree);
}
BENCHMARK(BM_PointInLoopAgainstCrossingNumber)->Unit(benchmark::kMicrosecond);

}  // namespace
