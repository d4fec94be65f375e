// The path orderer on 1,000, 10,000 and 100,000 closed loops: a grid of
// carton outlines with about 20 holes each, and circles scattered between
// them. The counter airmove_ratio is the travel between the ordered paths
// over that of a plain nearest-neighbour order of the same loops (always to
// the nearest unvisited entry point), which is to stay at most 1.0; the time
// per loop at 100,000 is to stay within three times that at 1,000.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <unordered_map>
#include <vector>

#include "core/geom/primitives.h"
#include "core/mfg/toolpaths.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zitem* polygon(const std::vector<zcoord_tag>& p) {
  zitem* l = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k < p.size(); ++k) appenditemtail(newlineitem(&p[k], &p[(k + 1) % p.size()]), &l, &tail);
  return l;
}

// The loops of the fixed-seed layout, about `count` of them.
std::vector<zitem*> layout(int count) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> jitter(-0.5f, 0.5f);
  const int cartons = std::max(1, count / 24);
  const int cols = static_cast<int>(std::ceil(std::sqrt(double(cartons))));
  std::vector<zitem*> loops;
  const float pw = 130, ph = 100;
  for (int c = 0; c < cartons; ++c) {
    const float x = float(c % cols) * pw, y = float(c / cols) * ph;
    // The outline with its tabs.
    loops.push_back(polygon({{x, y + 10}, {x + 20, y}, {x + 100, y}, {x + 120, y + 10}, {x + 120, y + 80},
                             {x + 100, y + 90}, {x + 20, y + 90}, {x, y + 80}}));
    // Holes in rows: small squares and circles.
    for (int h = 0; h < 20; ++h) {
      const float hx = x + 12 + float(h % 5) * 22 + jitter(rng), hy = y + 12 + float(h / 5) * 18 + jitter(rng);
      if (h % 3 == 0) {
        const zcoord_tag centre{hx + 3, hy + 3};
        loops.push_back(newcircle(&centre, 5, 1));
      } else {
        loops.push_back(polygon({{hx, hy}, {hx + 6, hy}, {hx + 6, hy + 5}, {hx, hy + 5}}));
      }
    }
  }
  std::uniform_real_distribution<float> ux(0, float(cols) * pw), uy(0, float((cartons + cols - 1) / cols) * ph);
  while (static_cast<int>(loops.size()) < count) {
    const zcoord_tag centre{ux(rng), uy(rng)};
    loops.push_back(newcircle(&centre, 3, 1));
  }
  // Handed over in no useful order.
  std::shuffle(loops.begin(), loops.end(), rng);
  return loops;
}

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

zcoord_tag firstpoint(const zitem* l) { return itemstartpoint(l); }
zcoord_tag lastpoint(const zitem* l) {
  while (l->next != nullptr) l = l->next;
  zcoord_tag p;
  itemendpt(l, &p);
  return p;
}

double pathtravel(const zpathnode* list) {
  double t = 0;
  for (const zpathnode* n = list; n != nullptr && n->next != nullptr; n = n->next)
    t += dist(lastpoint(n->items), firstpoint(n->next->items));
  return t;
}

// Nearest neighbour over a grid of entry points: from the first loop, always
// to the nearest loop not yet visited.
double nearestneighbourtravel(const std::vector<zitem*>& loops) {
  const int n = static_cast<int>(loops.size());
  std::vector<zcoord_tag> pts(n);
  float xmin = 1e30f, ymin = 1e30f, xmax = -1e30f, ymax = -1e30f;
  for (int k = 0; k < n; ++k) {
    pts[k] = firstpoint(loops[k]);
    xmin = std::min(xmin, pts[k].x), xmax = std::max(xmax, pts[k].x);
    ymin = std::min(ymin, pts[k].y), ymax = std::max(ymax, pts[k].y);
  }
  const float cell = std::max(1.0f, std::sqrt((xmax - xmin) * (ymax - ymin) / float(n)));
  const int gx = static_cast<int>((xmax - xmin) / cell) + 1, gy = static_cast<int>((ymax - ymin) / cell) + 1;
  std::vector<std::vector<int>> grid(size_t(gx) * gy);
  auto cx = [&](float x) { return std::clamp(static_cast<int>((x - xmin) / cell), 0, gx - 1); };
  auto cy = [&](float y) { return std::clamp(static_cast<int>((y - ymin) / cell), 0, gy - 1); };
  for (int k = 0; k < n; ++k) grid[size_t(cy(pts[k].y)) * gx + cx(pts[k].x)].push_back(k);
  std::vector<char> seen(n, 0);
  auto visit = [&](int k) {
    seen[k] = 1;
    auto& v = grid[size_t(cy(pts[k].y)) * gx + cx(pts[k].x)];
    v.erase(std::find(v.begin(), v.end(), k));
  };
  double travel = 0;
  int at = 0;
  visit(at);
  for (int left = n - 1; left > 0; --left) {
    const zcoord_tag from = lastpoint(loops[at]);
    const int x0 = cx(from.x), y0 = cy(from.y);
    int best = -1;
    float bestd = 1e30f;
    for (int ring = 0;; ++ring) {
      // Everything beyond this ring lies at least ring * cell away.
      if (best >= 0 && bestd <= float(ring - 1) * cell) break;
      if (ring > gx + gy) break;
      for (int iy = y0 - ring; iy <= y0 + ring; ++iy)
        for (int ix = x0 - ring; ix <= x0 + ring; ++ix) {
          if (std::max(std::abs(ix - x0), std::abs(iy - y0)) != ring) continue;
          if (ix < 0 || iy < 0 || ix >= gx || iy >= gy) continue;
          for (int k : grid[size_t(iy) * gx + ix]) {
            const float d = dist(from, pts[k]);
            if (d < bestd) bestd = d, best = k;
          }
        }
    }
    travel += bestd;
    at = best;
    visit(at);
  }
  return travel;
}

void BM_OrderPathList(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  double ratio = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<zitem*> loops = layout(count);
    const double nn = nearestneighbourtravel(loops);
    zpathnode* list = nullptr;
    zpathnode** tail = &list;
    for (zitem* l : loops) {
      zpathnode* p = newpathnode(l);
      p->orderflag = 1;
      *tail = p;
      tail = &p->next;
    }
    state.ResumeTiming();
    orderpathlist(1, nullptr, &list);
    state.PauseTiming();
    ratio = pathtravel(list) / nn;
    freepathnodes(&list);
    state.ResumeTiming();
  }
  state.counters["airmove_ratio"] = ratio;
  state.counters["per_loop"] =
      benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OrderPathList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

// Single-line paths of the outlines of 10, 100 and 1,000 glyph-like shapes
// (a stem, a ring with its hole, a dot) set in lines of 50, as one outline.
// The time per glyph at 1,000 is to stay within twice that at 100.
#include "core/mfg/centrepaths.h"
#include "core/model/work.h"

namespace {

void glyphrow(int count, zitem** list) {
  for (int g = 0; g < count; ++g) {
    const float x = float(g % 50) * 6, y = float(g / 50) * 10;
    auto rect = [&](float x0, float y0, float x1, float y1, bool hole) {
      std::vector<zcoord_tag> p{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
      if (hole) std::reverse(p.begin(), p.end());
      iappitemlist_impl(polygon(p), list);
    };
    rect(x, y, x + 0.8f, y + 6, false);             // stem
    rect(x + 1.5f, y, x + 4.5f, y + 3, false);      // ring
    rect(x + 2.0f, y + 0.5f, x + 4.0f, y + 2.5f, true);
    rect(x + 1.5f, y + 4.5f, x + 2.1f, y + 5.1f, false);  // dot
  }
}

void BM_CentreLinePath(benchmark::State& state) {
  if (!gwork) {
    initcore();
    latedefaults();
  }
  const int count = static_cast<int>(state.range(0));
  zitem* outline = nullptr;
  glyphrow(count, &outline);
  for (auto _ : state) {
    zitem* path = centrelinepath(outline, 0.5f);
    benchmark::DoNotOptimize(path);
    idelitemlist_impl(&path);
  }
  idelitemlist_impl(&outline);
  state.counters["per_glyph"] =
      benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CentreLinePath)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
