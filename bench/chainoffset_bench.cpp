// Chain offsets of large closed outlines: a star polygon of n sides (fixed
// seed, every third side an arc) and a carton outline whose cut edges carry
// zig-zags of lines and small arcs up to n items, offset by +-0.1, +-1 and
// +-10 with both corner styles, through the offset copy and the closed-chain
// offset. With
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
#include "core/model/work.h"

#ifdef QB_HAVE_POLYCLIPPING
#include <clipper.hpp>
#endif

namespace {

struct zvertex {
  double x, y;
};

// One side of an outline: straight, or an arc about (cx, cy) of radius r
// and signed sweep.
struct zside {
  zvertex p, q;
  bool arc = false;
  double cx = 0, cy = 0, r = 0, sweep = 0;
};

// Points alternate between two radii whose difference is about one side
// long, so the teeth stay as sharp at every size. The sides keep one length
// (about 0.79) at every n, as the carton keeps its zig-zag step: with a
// radius growing slower than n the teeth shrink as n grows, and an offset
// of fixed distance then reaches over more of them per item, so the work
// per item would grow with the shape, not with the method.
std::vector<zvertex> starpoints(int n) {
  std::mt19937 rng(27);
  std::uniform_real_distribution<double> jitter(0.0, 1.0);
  std::vector<zvertex> pts;
  const double rmax = 0.125 * n;
  const double side = 2.0 * M_PI * rmax / n;
  for (int k = 0; k < n; ++k) {
    const double a = 2.0 * M_PI * k / n;
    const double r = rmax - (k % 2 == 0 ? 0.0 : side * (0.5 + 0.5 * jitter(rng)));
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return pts;
}

// The arc from p to q of the sweep (positive: counter-clockwise, bulging to
// the right of travel).
zside arcside(const zvertex& p, const zvertex& q, double sweep) {
  zside s{p, q, true};
  const double mx = 0.5 * (p.x + q.x), my = 0.5 * (p.y + q.y);
  const double dx = q.x - p.x, dy = q.y - p.y;
  const double c = std::hypot(dx, dy);
  const double a = std::fabs(sweep);
  s.r = 0.5 * c / std::sin(0.5 * a);
  const double h = std::sqrt(std::max(0.0, s.r * s.r - 0.25 * c * c)) * (sweep > 0 ? 1.0 : -1.0);
  s.cx = mx - h * dy / c;
  s.cy = my + h * dx / c;
  s.sweep = sweep;
  return s;
}

// Every third side bulges outward as an arc of sweep 0.6.
std::vector<zside> starsides(int n) {
  const std::vector<zvertex> pts = starpoints(n);
  std::vector<zside> sides;
  for (int k = 0; k < n; ++k) {
    const zvertex& p = pts[static_cast<size_t>(k)];
    const zvertex& q = pts[static_cast<size_t>((k + 1) % n)];
    sides.push_back(k % 3 == 2 ? arcside(p, q, 0.6) : zside{p, q});
  }
  return sides;
}

// A tuck-end carton blank (four panels with a glue flap, tuck and dust
// flaps at both ends), counter-clockwise, scaled up with n. Its cut edges
// are cut into steps of 2 units so that the whole outline has about n
// items: each step is a zig out of the edge and a zag back (lines) or a
// small arc along it, the zig-zags 0.3 of a step deep.
std::vector<zside> cartonsides(int n) {
  const std::vector<zvertex> blank = {
      {0, 0},     {30, 0},    {30, -60},  {40, -70},  {90, -70},  {100, -60}, {100, 0},   {130, 0},
      {135, -30}, {195, -30}, {200, 0},   {230, 0},   {230, -60}, {240, -70}, {290, -70}, {300, -60},
      {300, 0},   {330, 0},   {335, -30}, {395, -30}, {400, 0},   {430, 10},  {430, 150}, {400, 160},
      {400, 180}, {395, 210}, {335, 210}, {330, 180}, {300, 180}, {300, 240}, {290, 250}, {240, 250},
      {230, 240}, {230, 180}, {200, 180}, {195, 210}, {135, 210}, {130, 180}, {100, 180}, {100, 240},
      {90, 250},  {40, 250},  {30, 240},  {30, 180},  {0, 180}};
  const size_t corners = blank.size();
  double perimeter = 0;
  for (size_t k = 0; k < corners; ++k) {
    const zvertex& p = blank[k];
    const zvertex& q = blank[(k + 1) % corners];
    perimeter += std::hypot(q.x - p.x, q.y - p.y);
  }
  // A zig-zag step gives two items, an arc step one: 5 items per 3 steps.
  // The blank grows with n so that every step stays 2 units long.
  const double steps = std::max(1.0, (n - static_cast<double>(corners)) * 3.0 / 5.0);
  const double steplength = 2.0;
  const double scale = steps * steplength / perimeter;
  std::vector<zside> sides;
  int kind = 0;
  for (size_t k = 0; k < corners; ++k) {
    const zvertex p{blank[k].x * scale, blank[k].y * scale};
    const zvertex q{blank[(k + 1) % corners].x * scale, blank[(k + 1) % corners].y * scale};
    const double len = std::hypot(q.x - p.x, q.y - p.y);
    const int m = std::max(1, static_cast<int>(std::lround(len / steplength)));
    const double ux = (q.x - p.x) / len, uy = (q.y - p.y) / len;
    const double depth = 0.3 * len / m;
    for (int i = 0; i < m; ++i) {
      const zvertex a{p.x + ux * len * i / m, p.y + uy * len * i / m};
      const zvertex b{p.x + ux * len * (i + 1) / m, p.y + uy * len * (i + 1) / m};
      if (kind++ % 3 == 2) {
        sides.push_back(arcside(a, b, 0.4));
      } else {
        // Out to the right of travel (outward) half way along, then back.
        const zvertex tip{0.5 * (a.x + b.x) + uy * depth, 0.5 * (a.y + b.y) - ux * depth};
        sides.push_back({a, tip});
        sides.push_back({tip, b});
      }
    }
  }
  return sides;
}

zitem* chainof(const std::vector<zside>& sides) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zside& s : sides) {
    zlineitem* l = newlinexy(static_cast<float>(s.p.x), static_cast<float>(s.p.y), static_cast<float>(s.q.x),
                             static_cast<float>(s.q.y));
    if (s.arc) {
      l->geom.radius = static_cast<float>(s.r);
      l->geom.centrex = static_cast<float>(s.cx);
      l->geom.centrey = static_cast<float>(s.cy);
      l->geom.sweep = static_cast<float>(s.sweep);
      l->geom.length = static_cast<float>(std::fabs(s.sweep) * s.r);
    }
    appenditemtail(l, &head, &tail);
  }
  return head;
}

zitem* starchain(int n) { return chainof(starsides(n)); }
zitem* cartonchain(int n) { return chainof(cartonsides(n)); }

const int kSizes[] = {1000, 10000, 100000};
const float kDistances[] = {0.1f, -0.1f, 1.0f, -1.0f, 10.0f, -10.0f};

void args(benchmark::internal::Benchmark* b) {
  for (int n : kSizes)
    for (int d = 0; d < 6; ++d)
      for (int style = 0; style < 2; ++style) b->Args({n, d, style});
}

template <zitem* (*Shape)(int)>
void offsetcopybench(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const float d = kDistances[state.range(1)];
  const int style = static_cast<int>(state.range(2));
  zitem* source = Shape(n);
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

template <zitem* (*Shape)(int)>
void closedchainbench(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const float d = kDistances[state.range(1)];
  const int style = static_cast<int>(state.range(2));
  zitem* source = Shape(n);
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

template <zitem* (*Shape)(int)>
void offsetloopsbench(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  zitem* source = Shape(n);
  for (auto _ : state) {
    zitem* out = nullptr;
    offsetloops(0, 0, 1.0f, source, &out);
    idelitemlist_impl(&out);
  }
  idelitemlist_impl(&source);
}

// The outline's sides shuffled and joined into chains again.
template <zitem* (*Shape)(int)>
void itemchainsbench(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  zitem* source = Shape(n);
  std::vector<zitem*> items;
  for (zitem* i = source; i != nullptr; i = i->next) items.push_back(i);
  std::mt19937 rng(110);
  std::shuffle(items.begin(), items.end(), rng);
  for (size_t k = 0; k + 1 < items.size(); ++k) items[k]->next = items[k + 1];
  items.back()->next = nullptr;
  source = items.front();
  // The chain search polls the work record for a user break.
  if (gwork == nullptr) initcore();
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

void BM_OffsetChainCopy(benchmark::State& s) { offsetcopybench<starchain>(s); }
void BM_OffsetClosedChain(benchmark::State& s) { closedchainbench<starchain>(s); }
void BM_OffsetLoops(benchmark::State& s) { offsetloopsbench<starchain>(s); }
void BM_MakeItemChains(benchmark::State& s) { itemchainsbench<starchain>(s); }
void BM_CartonOffsetChainCopy(benchmark::State& s) { offsetcopybench<cartonchain>(s); }
void BM_CartonOffsetClosedChain(benchmark::State& s) { closedchainbench<cartonchain>(s); }
void BM_CartonOffsetLoops(benchmark::State& s) { offsetloopsbench<cartonchain>(s); }
void BM_CartonMakeItemChains(benchmark::State& s) { itemchainsbench<cartonchain>(s); }
BENCHMARK(BM_OffsetChainCopy)->Apply(args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetClosedChain)->Apply(args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetLoops)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeItemChains)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CartonOffsetChainCopy)->Apply(args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CartonOffsetClosedChain)->Apply(args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CartonOffsetLoops)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CartonMakeItemChains)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

#ifdef QB_HAVE_POLYCLIPPING
// The outline in integers of 1e-3 units, arcs flattened within 1e-3.
ClipperLib::Path flatten(const std::vector<zside>& sides) {
  ClipperLib::Path path;
  auto add = [&](double x, double y) {
    path.push_back({static_cast<ClipperLib::cInt>(std::llround(x * 1000.0)),
                    static_cast<ClipperLib::cInt>(std::llround(y * 1000.0))});
  };
  for (const zside& s : sides) {
    add(s.p.x, s.p.y);
    if (!s.arc) continue;
    const double step = 2.0 * std::acos(1.0 - std::min(1.0, 1e-3 / s.r));
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(s.sweep) / step)));
    const double a0 = std::atan2(s.p.y - s.cy, s.p.x - s.cx);
    for (int k = 1; k < pieces; ++k) {
      const double a = a0 + s.sweep * k / pieces;
      add(s.cx + s.r * std::cos(a), s.cy + s.r * std::sin(a));
    }
  }
  return path;
}

template <std::vector<zside> (*Shape)(int)>
void clipperbench(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const float d = kDistances[state.range(1)];
  const int style = static_cast<int>(state.range(2));
  const ClipperLib::Path path = flatten(Shape(n));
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
void BM_ClipperOffset(benchmark::State& s) { clipperbench<starsides>(s); }
void BM_CartonClipperOffset(benchmark::State& s) { clipperbench<cartonsides>(s); }
BENCHMARK(BM_ClipperOffset)->Apply(args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CartonClipperOffset)->Apply(args)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
