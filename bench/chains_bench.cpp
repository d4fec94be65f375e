// Chains of 10^4 and 10^5 items (straight runs of collinear pieces, arcs
// split into pieces, bridged pieces, corners and stretches that merge
// differently forwards and backwards) through the chain geometry: offsets,
// merging in modes 1 and 2, merging both ways and grouping a shuffled copy.
// Each reports its time per item; BM_ChainPlain is the plain pass over the
// same items (copy the list, sum the lengths) to set them against, and
// BM_ChainPlainShuffled the same over the shuffled copy the grouping gets.
// The shuffled runs come last: they leave the item pool's free records
// scattered, which slows every list made after them.
//
// Every step is linear in its work; what grows beyond 10 times from 10^4 to
// 10^5 is memory: the larger lists no longer fit the caches and their
// records lie scattered, so each record visited costs a miss. The plain
// pass over the shuffled copy shows how much of that the walk alone pays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/geom/arcsplit.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"

namespace {

constexpr float kTol = 0.01f;
constexpr double kPi = 3.14159265358979323846;

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

// Draws a path: pieces in the local frame (x along the heading) at the pen.
struct zpen {
  double x = 0, y = 0, heading = 0;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  int count = 0;

  zcoord_tag at(double along, double across) const {
    const double c = std::cos(heading), s = std::sin(heading);
    return {static_cast<float>(x + along * c - across * s), static_cast<float>(y + along * s + across * c)};
  }
  zitem* add(zitem* i) {
    appenditemtail(i, &head, &tail);
    ++count;
    return i;
  }
  // A straight piece from the pen to (along, across) of the frame; the pen
  // moves there but keeps its heading.
  zitem* straight(double along, double across = 0) {
    const zcoord_tag p = at(0, 0), q = at(along, across);
    zlineitem* l = newlinexy(p.x, p.y, q.x, q.y);
    l->typecode = 1;
    l->pointage = 2;
    x = q.x;
    y = q.y;
    return add(l);
  }
  // An arc turning left by the angle on the radius.
  void arc(double radius, double turn) {
    const zcoord_tag c = at(0, radius);
    const double a0 = heading - kPi / 2;
    zlineitem* l = newlinexy(0, 0, 0, 0);
    l->typecode = 1;
    l->pointage = 2;
    zgeomline& g = l->geom;
    g.radius = static_cast<float>(radius);
    g.centrex = c.x;
    g.centrey = c.y;
    g.startx = static_cast<float>(x);
    g.starty = static_cast<float>(y);
    g.endx = static_cast<float>(c.x + radius * std::cos(a0 + turn));
    g.endy = static_cast<float>(c.y + radius * std::sin(a0 + turn));
    g.sweep = static_cast<float>(turn);
    g.length = static_cast<float>(radius * turn);
    x = g.endx;
    y = g.endy;
    heading += turn;
    add(l);
  }
};

void bridge(zitem* item) {
  static zbridgedata rec;
  rec = zbridgedata{};
  rec.kind = 1;
  rec.count = 1;
  rec.width = 0.5f;
  setitembridges(&rec, item);
  asline(item)->bridgekind = 1;
}

// About n items in chains of some 1,000 items each.
zitem* makechains(int n) {
  zpen pen;
  int inchain = 0;
  while (pen.count < n) {
    pen.straight(5);
    pen.straight(5);
    pen.straight(5);
    pen.arc(10, kPi / 4);
    pen.arc(10, kPi / 4);
    bridge(pen.straight(10));
    bridge(pen.straight(5));
    // Merged forwards the first two join; backwards the last two.
    pen.straight(10);
    pen.straight(5, 0.009);
    pen.straight(5, 0.016);
    pen.heading -= kPi / 2;  // a corner back to the first heading
    inchain += 11;
    // A new chain in the next row keeps the coordinates small enough for
    // their float precision.
    if (inchain >= 1000) {
      inchain = 0;
      pen.x = 0;
      pen.y = 0.2 * pen.count;
    }
  }
  return pen.head;
}

zitem* copyof(const zitem* list) {
  zitem* tail = nullptr;
  return icopyitemlist_impl(list, &tail);
}

// A copy of the list in a random order, some items turned round.
zitem* shuffledcopy(const zitem* list) {
  std::vector<zitem*> items;
  for (const zitem* i = list; i != nullptr; i = i->next) items.push_back(icopyitem_impl(i));
  std::mt19937 rng(12345);
  std::shuffle(items.begin(), items.end(), rng);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k < items.size(); ++k) {
    if (k % 3 == 0) reverseitem(items[k]);
    items[k]->next = nullptr;
    appenditemtail(items[k], &head, &tail);
  }
  return head;
}

void peritem(benchmark::State& state, int items) {
  state.counters["per item"] = benchmark::Counter(static_cast<double>(items) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

bool failed(benchmark::State& state, const char* what) {
  if (msgok()) return false;
  state.SkipWithError((std::string(what) + ": " + std::string(gwork->messagecode, 6)).c_str());
  clearmsg();
  return true;
}

void BM_ChainPlain(benchmark::State& state) {
  startcore();
  zitem* chain = makechains(static_cast<int>(state.range(0)));
  const int n = countlist(chain);
  for (auto _ : state) {
    zitem* copy = copyof(chain);
    benchmark::DoNotOptimize(listlength(copy));
    idelitemlist_impl(&copy);
  }
  idelitemlist_impl(&chain);
  peritem(state, n);
}
BENCHMARK(BM_ChainPlain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ChainOffset(benchmark::State& state) {
  startcore();
  zitem* chain = makechains(static_cast<int>(state.range(0)));
  const int n = countlist(chain);
  for (auto _ : state) {
    zitem* out = offsetitemlist(nullptr, chain, 1.0f, 0.01f);
    benchmark::DoNotOptimize(out);
    idelitemlist_impl(&out);
  }
  idelitemlist_impl(&chain);
  if (failed(state, "offset")) return;
  peritem(state, n);
}
BENCHMARK(BM_ChainOffset)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ChainMerge(benchmark::State& state) {
  startcore();
  zitem* chain = makechains(static_cast<int>(state.range(0)));
  const int n = countlist(chain);
  const int mode = static_cast<int>(state.range(1));
  for (auto _ : state) {
    zitem* copy = copyof(chain);
    mergechain(copy, mode, kTol);
    idelitemlist_impl(&copy);
  }
  zitem* merged = copyof(chain);
  mergechain(merged, mode, kTol);
  const int left = countlist(merged);
  idelitemlist_impl(&merged);
  idelitemlist_impl(&chain);
  if (failed(state, "merge")) return;
  state.counters["items left"] = left;
  peritem(state, n);
}
BENCHMARK(BM_ChainMerge)->Args({10000, 1})->Args({100000, 1})->Args({10000, 2})->Args({100000, 2})
    ->Unit(benchmark::kMillisecond);

void BM_ChainMergeBoth(benchmark::State& state) {
  startcore();
  zitem* chain = makechains(static_cast<int>(state.range(0)));
  const int n = countlist(chain);
  for (auto _ : state) {
    zitem* copy = copyof(chain);
    mergechainboth(copy, kTol);
    idelitemlist_impl(&copy);
  }
  zitem* merged = copyof(chain);
  mergechainboth(merged, kTol);
  const int left = countlist(merged);
  idelitemlist_impl(&merged);
  idelitemlist_impl(&chain);
  if (failed(state, "merge both")) return;
  state.counters["items left"] = left;
  peritem(state, n);
}
BENCHMARK(BM_ChainMergeBoth)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The plain pass over the items the grouping gets: a shuffled copy.
void BM_ChainPlainShuffled(benchmark::State& state) {
  startcore();
  zitem* chain = makechains(static_cast<int>(state.range(0)));
  zitem* shuffled = shuffledcopy(chain);
  const int n = countlist(chain);
  for (auto _ : state) {
    zitem* copy = copyof(shuffled);
    benchmark::DoNotOptimize(listlength(copy));
    idelitemlist_impl(&copy);
  }
  idelitemlist_impl(&shuffled);
  idelitemlist_impl(&chain);
  peritem(state, n);
}
BENCHMARK(BM_ChainPlainShuffled)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ChainGroup(benchmark::State& state) {
  startcore();
  zitem* chain = makechains(static_cast<int>(state.range(0)));
  const int n = countlist(chain);
  int groups = 0;
  for (auto _ : state) {
    state.PauseTiming();
    zitem* shuffled = shuffledcopy(chain);
    state.ResumeTiming();
    zitemgroup* g = groupitemchains(nullptr, &shuffled, 0, 0.0f, 0.0f);
    state.PauseTiming();
    groups = countitemgroups(g);
    freeitemgroups(g);
    idelitemlist_impl(&shuffled);
    state.ResumeTiming();
  }
  idelitemlist_impl(&chain);
  if (failed(state, "grouping")) return;
  state.counters["groups"] = groups;
  peritem(state, n);
}
BENCHMARK(BM_ChainGroup)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
