// Chain offsets of large closed outlines: a star polygon of n sides (fixed
// seed, every third side an arc) offset by +-0.1, +-1 and +-10 with both
// corner styles, through the offset copy and the closed-chain offset. With
// the polygon clipping library installed its integer offset of the same
// outline (flattened once, untimed) runs as the yardstick; the counters
// give each result's area.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/geom/primitives.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

#ifdef QB_HAVE_POLYCLIPPING
#include <clipper.hpp>
#endif

namespace {

struct zvertex {
  double x, y;
};

// Points alternate between two radii whose difference is about one side
// long, so the teeth stay as sharp at every size.
std::vector<zvertex> starpoints(int n) {
  std::mt19937 rng(27);
  std::uniform_real_distribution<double> jitter(0.0, 1.0);
  std::vector<zvertex> pts;
  const double rmax = 40.0 * std::sqrt(static_cast<double>(n));
  const double side = 2.0 * M_PI * rmax / n;
  for (int k = 0; k < n; ++k) {
    const double a = 2.0 * M_PI * k / n;
    const double r = rmax - (k % 2 == 0 ? 0.0 : side * (0.5 + 0.5 * jitter(rng)));
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return pts;
}

// Every third side bulges outward as an arc of sweep 0.6.
constexpr double kSweep = 0.6;

void arcbetween(const zvertex& p, const zvertex& q, double* cx, double* cy, double* r) {
  const double mx = 0.5 * (p.x + q.x), my = 0.5 * (p.y + q.y);
  const double dx = q.x - p.x, dy = q.y - p.y;
  const double c = std::hypot(dx, dy);
  *r = 0.5 * c / std::sin(0.5 * kSweep);
  const double h = std::sqrt(*r * *r - 0.25 * c * c);
  // Centre to the left of travel: a counter-clockwise arc bulging right.
  *cx = mx - h * dy / c;
  *cy = my + h * dx / c;
}

zitem* starchain(int n) {
  const std::vector<zvertex> pts = starpoints(n);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int k = 0; k < n; ++k) {
    const zvertex& p = pts[static_cast<size_t>(k)];
    const zvertex& q = pts[static_cast<size_t>((k + 1) % n)];
    zlineitem* l = newlinexy(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(q.x),
                             static_cast<float>(q.y));
    if (k % 3 == 2) {
      double cx, cy, r;
      arcbetween(p, q, &cx, &cy, &r);
      l->geom.radius = static_cast<float>(r);
      l->geom.centrex = static_cast<float>(cx);
      l->geom.centrey = static_cast<float>(cy);
      l->geom.sweep = static_cast<float>(kSweep);
      l->geom.length = static_cast<float>(kSweep * r);
    }
    appenditemtail(l, &head, &tail);
  }
  return head;
}

const int kSizes[] = {1000, 10000, 100000};
const float kDistances[] = {0.1f, -0.1f, 1.0f, -1.0f, 10.0f, -10.0f};

void args(benchmark::internal::Benchmark* b) {
  for (int n : kSizes)
    for (int d = 0; d < 6; ++d)
      for (int style = 0; style < 2; ++style) b->Args({n, d, style});
}

void BM_OffsetChainCopy(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const float d = kDistances[state.range(1)];
  const int style = static_cast<int>(state.range(2));
  zitem* source = starchain(n);
  double area = 0;
  for (auto _ : state) {
    zitem* out = offsetchaincopy(d, style, 0, source);
    area = calcchainarea(out);
    idelitemlist_impl(&out);
  }
  state.counters["area"] = area;
  state.counters["us_per_item"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  idelitemlist_impl(&source);
}
BENCHMARK(BM_OffsetChainCopy)->Apply(args)->Unit(benchmark::kMillisecond);

void BM_OffsetClosedChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const float d = kDistances[state.range(1)];
  const int style = static_cast<int>(state.range(2));
  zitem* source = starchain(n);
  double area = 0;
  for (auto _ : state) {
    state.PauseTiming();
    zitem* chain = icopyitemlist_impl(source, nullptr);
    state.ResumeTiming();
    offsetclosedchain(d, style, &chain);
    area = calcchainarea(chain);
    idelitemlist_impl(&chain);
  }
  state.counters["area"] = area;
  idelitemlist_impl(&source);
}
BENCHMARK(BM_OffsetClosedChain)->Apply(args)->Unit(benchmark::kMillisecond);

void BM_OffsetLoops(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  zitem* source = starchain(n);
  for (auto _ : state) {
    zitem* out = nullptr;
    offsetloops(0, 0, 1.0f, source, &out);
    idelitemlist_impl(&out);
  }
  idelitemlist_impl(&source);
}
BENCHMARK(BM_OffsetLoops)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The star's sides shuffled and joined into chains again.
void BM_MakeItemChains(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  zitem* source = starchain(n);
  std::vector<zitem*> items;
  for (zitem* i = source; i != nullptr; i = i->next) items.push_back(i);
  std::mt19937 rng(110);
  std::shuffle(items.begin(), items.end(), rng);
  for (size_t k = 0; k + 1 < items.size(); ++k) items[k]->next = items[k + 1];
  items.back()->next = nullptr;
  source = items.front();
  for (auto _ : state) {
    state.PauseTiming();
    zitem* copy = icopyitemlist_impl(source, nullptr);
    state.ResumeTiming();
    zitemgroup* groups = makeitemchains(nullptr, 1, copy);
    state.PauseTiming();
    zitem* all = mergeitemgroups(&groups);
    idelitemlist_impl(&all);
    state.ResumeTiming();
  }
  state.counters["us_per_item"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  idelitemlist_impl(&source);
}
BENCHMARK(BM_MakeItemChains)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

#ifdef QB_HAVE_POLYCLIPPING
// The outline in integers of 1e-3 units, arcs flattened within 1e-3.
ClipperLib::Path flatten(int n) {
  const std::vector<zvertex> pts = starpoints(n);
  ClipperLib::Path path;
  auto add = [&](double x, double y) {
    path.push_back({static_cast<ClipperLib::cInt>(std::llround(x * 1000.0)),
                    static_cast<ClipperLib::cInt>(std::llround(y * 1000.0))});
  };
  for (int k = 0; k < n; ++k) {
    const zvertex& p = pts[static_cast<size_t>(k)];
    const zvertex& q = pts[static_cast<size_t>((k + 1) % n)];
    add(p.x, p.y);
    if (k % 3 != 2) continue;
    double cx, cy, r;
    arcbetween(p, q, &cx, &cy, &r);
    const double step = 2.0 * std::acos(1.0 - 1e-3 / r);
    const int pieces = std::max(1, static_cast<int>(std::ceil(kSweep / step)));
    const double a0 = std::atan2(p.y - cy, p.x - cx);
    for (int s = 1; s < pieces; ++s) {
      const double a = a0 + kSweep * s / pieces;
      add(cx + r * std::cos(a), cy + r * std::sin(a));
    }
  }
  return path;
}

void BM_ClipperOffset(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const float d = kDistances[state.range(1)];
  const int style = static_cast<int>(state.range(2));
  const ClipperLib::Path path = flatten(n);
  double area = 0;
  for (auto _ : state) {
    ClipperLib::ClipperOffset co(2.0, 1.0);
    co.AddPath(path, style == 0 ? ClipperLib::jtRound : ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths out;
    co.Execute(out, d * 1000.0);
    area = 0;
    for (const ClipperLib::Path& p : out)
      if (ClipperLib::Orientation(p)) area += ClipperLib::Area(p) * 1e-6;
  }
  state.counters["area"] = area;
}
BENCHMARK(BM_ClipperOffset)->Apply(args)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
