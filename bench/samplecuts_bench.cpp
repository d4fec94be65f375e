// The cutting order of the sample table and its cut-line groups, fixed seed:
// "CUTS" of 100, 1,000 and 1,900 hole loops inside one outline through
// ordercutloops, and "SCUT" sections of 10^3, 10^4 and 10^5 single cut lines
// (dashed rows that join across their gaps) through groupcutlines.
// per_loop and per_line are the times per loop and per line; the growth
// benchmarks time the middle and the largest size in one run and give their
// ratio per loop or line as `growth` (target at most 1.5). airmove_ratio is
// the travel between the ordered holes over that of a plain nearest-neighbour
// order of the same holes (target at most 1.0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/samplecuts.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "core/ws/tempdocs.h"

namespace {

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

zitem* cut(float x0, float y0, float x1, float y1, int rule = 1) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = static_cast<int16_t>(rule);
  return l;
}

zitem* square(float x, float y, float s) {
  zitem* l = nullptr;
  iappitemlist_impl(cut(x, y, x + s, y), &l);
  iappitemlist_impl(cut(x + s, y, x + s, y + s), &l);
  iappitemlist_impl(cut(x + s, y + s, x, y + s), &l);
  iappitemlist_impl(cut(x, y + s, x, y), &l);
  return l;
}

struct zbenchdoc {
  zdoc_tag doc{};
  zview_tag view{};
  zbenchdoc() {
    startcore();
    iinitdoc_impl(&doc);
    iinitview_impl(&view);
    setcurdoc(&doc);
    setcurview(&view);
    newemptydoc(&doc, "");
    doc.undo.undoon = 0;
  }
  ~zbenchdoc() {
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(&view);
    freedoc(&doc);
  }
};

struct zholes {
  zitemtree* cuts;
  std::vector<zcoord_tag> starts;  // the holes' start points
};

// An outline with n square holes placed at random in it (no overlaps).
zholes holecuts(zdoc_tag* doc, int n) {
  std::mt19937 rng(113);
  const int cols = static_cast<int>(std::ceil(std::sqrt(double(n) * 1.3)));
  std::vector<int> cells(static_cast<size_t>(cols * cols));
  for (size_t k = 0; k < cells.size(); ++k) cells[k] = static_cast<int>(k);
  std::shuffle(cells.begin(), cells.end(), rng);
  zitemtree* cuts = newtreenode();
  addsectionnode(cuts, "CUTS", 300, doc->rootsection);
  zitemtree* outside = newtreenode();
  addsectionnode(outside, "OUTSIDE", 100, cuts);
  addlistsection(doc, square(0, 0, 10.0f * cols + 10), "F1", 100, outside);
  zitemtree* inside = newtreenode();
  addsectionnode(inside, "INSIDE", 200, cuts);
  zholes out{cuts, {}};
  const int step = samplesectionstep(n);
  for (int k = 0; k < n; ++k) {
    const float x = 10.0f * static_cast<float>(cells[k] % cols) + 7, y = 10.0f * static_cast<float>(cells[k] / cols) + 7;
    char name[16];
    std::snprintf(name, sizeof name, "H%d", k + 1);
    addlistsection(doc, square(x, y, 4), name, 100 + k * step, inside);
    out.starts.push_back({x, y});
  }
  return out;
}

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Travel of a plain nearest-neighbour order over the holes (each hole is
// left where it was entered, being closed).
double nearesttravel(const std::vector<zcoord_tag>& pts) {
  std::vector<char> seen(pts.size(), 0);
  size_t at = 0;
  seen[0] = 1;
  double t = 0;
  for (size_t left = pts.size() - 1; left > 0; --left) {
    size_t best = 0;
    float bd = 1e30f;
    for (size_t k = 0; k < pts.size(); ++k)
      if (!seen[k] && dist(pts[at], pts[k]) < bd) bd = dist(pts[at], pts[k]), best = k;
    t += bd;
    seen[best] = 1;
    at = best;
  }
  return t;
}

double orderedtravel(zitemtree* cuts) {
  zitemtree* inside = samplesubsection(cuts, "INSIDE");
  std::vector<std::pair<zcoord_tag, zcoord_tag>> paths;
  foreachsectionentry(inside, [&](zitemtree* n) {
    zitem* items = gettreeitems(n, nullptr);
    zcoord_tag s = itemstartpoint(items), e;
    zitem* last = items;
    while (last->next != nullptr) last = last->next;
    itemendpt(last, &e);
    paths.push_back({s, e});
  });
  double t = 0;
  for (size_t k = 1; k < paths.size(); ++k) t += dist(paths[k - 1].second, paths[k].first);
  return t;
}

zsampleparams settingsfor() {
  zsampleparams s{};
  s.cos25 = std::cos(0.4363323);
  s.cornerwidth = 1.0;
  return s;
}

double timeordercutloops(int n, double* ratio) {
  zbenchdoc d;
  zholes h = holecuts(&d.doc, n);
  const zsampleparams s = settingsfor();
  zenviron env;
  initenviron(&d.doc, h.cuts, &env);
  const auto t0 = std::chrono::steady_clock::now();
  ordercutloops(&s, &env);
  const auto t1 = std::chrono::steady_clock::now();
  if (ratio != nullptr) *ratio = orderedtravel(h.cuts) / nearesttravel(h.starts);
  clearmsg();
  return std::chrono::duration<double>(t1 - t0).count();
}

void BM_OrderCutLoops(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double ratio = 0;
  for (auto _ : state) state.SetIterationTime(timeordercutloops(n, &ratio));
  state.counters["airmove_ratio"] = ratio;
  state.counters["per_loop"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OrderCutLoops)->Arg(100)->Arg(1000)->Arg(1900)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OrderCutLoopsGrowth(benchmark::State& state) {
  double growth = 0;
  for (auto _ : state) {
    const double mid = timeordercutloops(1000, nullptr) / 1000;
    const double large = timeordercutloops(1900, nullptr) / 1900;
    growth = large / mid;
  }
  state.counters["growth"] = growth;
}
BENCHMARK(BM_OrderCutLoopsGrowth)->Iterations(2)->Unit(benchmark::kMillisecond);

// n single cut lines in dashed rows: dashes of 2 with gaps of 0.5, rows on
// a grid of 5 with random lengths, and some short cross cuts.
zitemtree* cutlines(zdoc_tag* doc, int n) {
  std::mt19937 rng(1130);
  std::uniform_int_distribution<int> run(5, 60);
  zitem* list = nullptr;
  zitem* tail = nullptr;
  int made = 0;
  float y = 0;
  while (made < n) {
    float x = 0;
    const int dashes = run(rng);
    for (int k = 0; k < dashes && made < n; ++k, ++made) {
      appenditemtail(cut(x, y, x + 2, y, 120), &list, &tail);
      x += 2.5f;
      if (x > 500) break;
    }
    y += 5;
  }
  zitemtree* section = newtreenode();
  addsectionnode(section, "SCUT", 100, doc->rootsection);
  addlistsection(doc, list, "G0", 100, section);
  return section;
}

double timegroupcutlines(int n) {
  zbenchdoc d;
  zitemtree* section = cutlines(&d.doc, n);
  const auto t0 = std::chrono::steady_clock::now();
  groupcutlines(&d.doc, nullptr, 1.0f, section);
  const auto t1 = std::chrono::steady_clock::now();
  clearmsg();
  return std::chrono::duration<double>(t1 - t0).count();
}

void BM_GroupCutLines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) state.SetIterationTime(timegroupcutlines(n));
  state.counters["per_line"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GroupCutLines)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GroupCutLinesGrowth(benchmark::State& state) {
  double growth = 0;
  for (auto _ : state) growth = (timegroupcutlines(100000) / 100000) / (timegroupcutlines(10000) / 10000);
  state.counters["growth"] = growth;
}
BENCHMARK(BM_GroupCutLinesGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
