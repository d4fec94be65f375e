// Painting a section of 10^3, 10^4 and 10^5 lines of 20 to 60 pixels into a
// 2,000 x 2,000 raster, beside a plain loop that draws the same segments
// with the raster's own moveto / lineto in the same run: the paint's time
// per item must stay flat and within twice the loop's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/outdevices.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"
#include "plot/channels.h"
#include "plot/paint.h"
#include "plot/plotstate.h"

namespace {

constexpr int32_t kSide = 2000;

struct zsegment {
  int32_t x0, y0, x1, y1;
};

struct zpaintdesign {
  std::unique_ptr<zdoc_tag> doc = std::make_unique<zdoc_tag>();
  std::vector<zsegment> segments;
  explicit zpaintdesign(int n) {
    if (gwork == nullptr) {
      initcore();
      latedefaults();
    }
    initdoc(doc.get());
    doc->loaded = 1;
    doc->rootsection = newnamedtreenode("");
    initenviron(doc.get(), doc->rootsection, &doc->workenv);
    zitem* chain = nullptr;
    zitem* tail = nullptr;
    std::mt19937 rng(4711);
    std::uniform_real_distribution<float> pos(70.0f, kSide - 70.0f), len(20.0f, 60.0f), turn(0.0f, 6.2831853f);
    for (int i = 0; i < n; ++i) {
      const float x = pos(rng), y = pos(rng), l = len(rng), a = turn(rng);
      const float x1 = x + l * std::cos(a), y1 = y + l * std::sin(a);
      zlineitem* line = newlinexy(x, y, x1, y1);
      line->typecode = 1;
      appenditemtail(line, &chain, &tail);
      // Device kind 4: one unit a pixel, rows counted down from the top.
      segments.push_back({static_cast<int32_t>(std::lround(x)), kSide - static_cast<int32_t>(std::lround(y)),
                          static_cast<int32_t>(std::lround(x1)), kSide - static_cast<int32_t>(std::lround(y1))});
    }
    // As a design holds them: one section over a tree of grouped items.
    addsectionnode(treeofgroups(doc.get(), chain), "L1", 100, doc->rootsection);
    clearmsg();
  }
};

// Designs live to the end of the process: the core's pools are gone by the
// time static objects are destroyed.
zpaintdesign& design(int n) {
  static std::map<int, zpaintdesign*> designs;
  zpaintdesign*& d = designs[n];
  if (d == nullptr) d = new zpaintdesign(n);
  return *d;
}

void BM_PaintSection(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  zpaintdesign& d = design(n);
  qb::RasterDC dc(kSide, kSide);
  zwnddata_tag window{};
  window.dc = &dc;
  window.width = kSide;
  window.height = kSide;
  zview_tag view{};
  iinitview_impl(&view);
  zscreenstate* s = viewscreenstate(&view);
  s->wnd.width = kSide;
  s->wnd.height = kSide;
  setcurdoc(d.doc.get());
  setcurview(&view);
  setoutputtarget(&window, &dc);
  const int16_t kind = gwork->devicekind;
  gwork->devicekind = 4;
  newscreendevicefor(&view);
  zseldata filter;
  iinitseldata_impl(&filter);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  int drawn = 0;
  for (auto _ : state) {
    drawn = paintsection(&view, viewchannel(&view), d.doc->workenv, &filter, true, nullptr, &identity, nullptr,
                         &view.plot.options, false);
    flushpolyline();
  }
  if (!msgok() || drawn < n) {
    std::fprintf(stderr, "drawn %d of %d, code %.6s\n", drawn, n, gwork->messagecode);
    state.SkipWithError("the paint failed");
  }
  state.counters["ns/item"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                             benchmark::Counter::kInvert);
  gwork->devicekind = kind;
  setoutputtarget(nullptr, nullptr);
  setcurview(nullptr);
  setcurdoc(nullptr);
  freeview(&view);
}

void BM_PlainLines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  zpaintdesign& d = design(n);
  qb::RasterDC dc(kSide, kSide);
  for (auto _ : state) {
    for (const zsegment& g : d.segments) {
      dc.moveto(g.x0, g.y0);
      dc.lineto(g.x1, g.y1);
    }
    benchmark::ClobberMemory();
  }
  state.counters["ns/item"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                             benchmark::Counter::kInvert);
}

BENCHMARK(BM_PaintSection)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLines)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

}  // namespace
