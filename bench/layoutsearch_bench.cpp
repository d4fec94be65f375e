// The automatic layout search of a layout's estimator over designs of 100
// by 60 (a rectangle, a right triangle, and with them an L shape), sheets of
// 500 x 350 up to 1,000 x 700, margins 10, no gutters, board 500 per 1,000
// square metres and one cutting centre. Besides the time, counters give the
// best layout's one-ups and yield (outline area times one-ups over its
// sheet area) and, for comparison in the same run, those of a plain grid of
// the designs' boxes on the largest sheet cut down to what it uses. The
// search is to reach 0.98 times the grid's yield for rect and mixed and
// 1.4 times for triangle; /stop signals a stop 100 ms after the start, the
// search is to end within 150 ms of the start.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "geomloop.h"
#include "platform/base/crossthread.h"

namespace {

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

struct zshape {
  const char* file;
  std::vector<zcoord_tag> corners;
  float area;
};

const zshape kRect{"RECT.ARD", {{0, 0}, {100, 0}, {100, 60}, {0, 60}}, 6000};
const zshape kTriangle{"TRI.ARD", {{0, 0}, {100, 0}, {0, 60}}, 3000};
const zshape kEll{"ELL.ARD", {{0, 0}, {100, 0}, {100, 30}, {50, 30}, {50, 60}, {0, 60}}, 4500};

struct zorder {
  const zshape* shape;
  int quantity;
};

struct zlayoutcase {
  zdoc_tag doc{};
  zdoc_tag* saved = nullptr;
  explicit zlayoutcase(const std::vector<zorder>& orders) {
    saved = getcurdoc();
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    setcurdoc(&doc);
    newlayoutdoc(&doc);
    for (const zorder& o : orders) {
      zdoc_tag* d = addembeddoc(&doc, o.shape->file);
      d->docmode = 1;
      d->loaded = 1;
      d->rootsection = newnamedtreenode("");
      benchlayout::addgeomloop(d, o.shape->corners);
    }
    for (const char* r : {"LAYP.", "LAYP.SHT.", "LAYP.DIE."}) definevarbyname(&doc, r);
    setrealvarbyname(&doc, "LAYP.SHT.MAXW", 1000);
    setrealvarbyname(&doc, "LAYP.SHT.MAXH", 700);
    setrealvarbyname(&doc, "LAYP.SHT.MINW", 500);
    setrealvarbyname(&doc, "LAYP.SHT.MINH", 350);
    setrealvarbyname(&doc, "LAYP.DIE.CMM", 0);
    setrealvarbyname(&doc, "LAYP.DIE.CSQM", 0);
    setrealvarbyname(&doc, "LAYP.BRDC", 500);
    setrealvarbyname(&doc, "LAY.USEGUT", 0);
    for (const char* m : {"LAY.SHT1.LEFT", "LAY.SHT1.RIGHT", "LAY.SHT1.TOP", "LAY.SHT1.BOTTOM"})
      setrealvarbyname(&doc, m, 10);
    iILInitStatus(&doc);
    iILInitialise(&doc, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    const int n = iILGetNumOfCostCenters(&doc);
    iILAddCostCenter(&doc, n, "Cutter", 1, -1);
    iILSetCostCenterItemParameter(&doc, n, -1, 12, "0.05");
    zlayestim* c = getestimatecontext(&doc);
    for (size_t k = 0; k < orders.size() && static_cast<int>(k) < c->nitems; ++k) {
      c->items[k]->ordered = orders[k].quantity;
      c->items[k]->target = static_cast<float>(orders[k].quantity);
      c->groups[c->items[k]->group]->total = static_cast<float>(orders[k].quantity);
    }
    ordergroups(&doc);
  }
  ~zlayoutcase() {
    releaseestimcontext(&doc);
    setcurdoc(saved);
    freedoc(&doc);
  }
};

// The one-ups and yield of the plain grid: the boxes (all 100 x 60) laid
// bottom-left on the largest sheet in either orientation, the designs
// shared out by their quantities, and the sheet cut down to the used size
// plus margins.
void gridfigures(const std::vector<zorder>& orders, int* ups, double* yield) {
  int best = 0;
  double sheet = 0.0;
  for (bool turned : {false, true}) {
    const float w = turned ? 60.0f : 100.0f, h = turned ? 100.0f : 60.0f;
    const int across = static_cast<int>(980.0f / w), along = static_cast<int>(680.0f / h);
    if (across * along > best) {
      best = across * along;
      sheet = (across * w + 20.0) * (along * h + 20.0);
    }
  }
  double total = 0.0;
  for (const zorder& o : orders) total += o.quantity;
  double area = 0.0;
  for (const zorder& o : orders) area += o.shape->area * best * (o.quantity / total);
  *ups = best;
  *yield = sheet > 0.0 ? area / sheet : 0.0;
}

double layoutyield(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  const zlayout* r = c != nullptr ? c->layouts : nullptr;
  if (r == nullptr || r->sizeacross <= 0.0f || r->sizealong <= 0.0f) return 0.0;
  double area = 0.0;
  for (int k = 0; k < r->nups; ++k) {
    const zlaydesign* d = c->groups[r->positions[k].group]->design;
    if (d != nullptr) area += d->outlinearea;
  }
  return area / (static_cast<double>(r->sizeacross) * r->sizealong);
}

void runsearch(benchmark::State& state, const std::vector<zorder>& orders) {
  startcore();
  int ups = 0;
  double yield = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      zlayoutcase lay(orders);
      state.ResumeTiming();
      iILRebuildLayouts(qb::kNoWindow, nullptr, &lay.doc, 0);
      state.PauseTiming();
      zlayestim* c = getestimatecontext(&lay.doc);
      ups = c != nullptr && c->layouts != nullptr ? c->layouts->nups : 0;
      yield = layoutyield(&lay.doc);
    }
    state.ResumeTiming();
  }
  int gridups = 0;
  double gridyield = 0.0;
  gridfigures(orders, &gridups, &gridyield);
  state.counters["ups"] = ups;
  state.counters["yield"] = yield;
  state.counters["grid_ups"] = gridups;
  state.counters["grid_yield"] = gridyield;
  state.counters["yield_ratio"] = gridyield > 0.0 ? yield / gridyield : 0.0;
}

void BM_LayoutSearch_rect(benchmark::State& state) { runsearch(state, {{&kRect, 20000}}); }
void BM_LayoutSearch_triangle(benchmark::State& state) { runsearch(state, {{&kTriangle, 20000}}); }
void BM_LayoutSearch_mixed(benchmark::State& state) {
  runsearch(state, {{&kRect, 5000}, {&kTriangle, 10000}, {&kEll, 20000}});
}

void BM_LayoutSearch_stop(benchmark::State& state) {
  startcore();
  const std::vector<zorder> orders{{&kRect, 5000}, {&kTriangle, 10000}, {&kEll, 20000}};
  double ended = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    zlayoutcase lay(orders);
    qb::syncevent stop;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    std::thread signal([&stop] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      stop.set();
    });
    iILRebuildLayouts(qb::kNoWindow, &stop, &lay.doc, 0);
    ended = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    signal.join();
  }
  state.counters["ended_ms"] = ended;
}

}  // namespace

BENCHMARK(BM_LayoutSearch_rect)->Name("BM_LayoutSearch/rect")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LayoutSearch_triangle)->Name("BM_LayoutSearch/triangle")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LayoutSearch_mixed)->Name("BM_LayoutSearch/mixed")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LayoutSearch_stop)->Name("BM_LayoutSearch/stop")->Unit(benchmark::kMillisecond)->Iterations(1);
