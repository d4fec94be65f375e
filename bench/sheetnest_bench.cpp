// A design nested with itself over a 1,000 x 700 sheet, margins 10, gaps
// 0 (NESTDESIGN of the layout's file): a 100 x 60 rectangle laid plainly
// (mode 0) and a right triangle of legs 100 x 60 with its partner beside it
// turned (mode 2). Counters `placed` and `yield` (outline area of the
// one-ups over the sheet area) beside `grid_placed`/`grid_yield` of a plain
// grid of the boxes in the same usable area. Targets: the rectangle places
// what the grid does (99); the triangle's yield is 1.5 times the grid's.
// BM_CalcNest/n: the nest of a design whose edges zig-zag in n items
// (10^3, 10^4), as a fresh placement on the sheet; the time per outline item
// at 10^4 is to stay within 1.5 times that at 10^3. The design (100 x 60 at
// 10^3) and the sheet grow with n so that its teeth keep one shape:
// BM_CalcNestFine keeps the 100 x 60 design, whose teeth at 10^4 are finer
// than the outline search's first gap, so that search steps down its
// tolerance ladder (several traces where one did).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/sheetestimating.h"
#include "core/mfg/sheetnests.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "geomloop.h"

namespace {

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

struct zsheetcase {
  zdoc_tag doc{};
  zview_tag view{};
  zdoc_tag* saveddoc = nullptr;
  zview_tag* savedview = nullptr;
  explicit zsheetcase(const std::vector<zcoord_tag>& corners) {
    saveddoc = getcurdoc();
    savedview = getcurview();
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    iinitview_impl(&view);
    initenviron(&doc, doc.rootsection, &view.workenv);
    view.numberingon = 1;
    view.curitem = 100;
    view.itemstep = 100;
    setcurdoc(&doc);
    setcurview(&view);
    newlayoutdoc(&doc);
    initenviron(&doc, doc.rootsection, &view.workenv);
    const char* names[] = {"LAY.SHT1.SIZEX", "LAY.SHT1.SIZEY", "LAY.SHT1.LEFT",
                           "LAY.SHT1.RIGHT", "LAY.SHT1.TOP",   "LAY.SHT1.BOTTOM"};
    const float values[] = {1000, 700, 10, 10, 10, 10};
    for (int k = 0; k < 6; ++k) setrealvarbyname(&doc, names[k], values[k]);
    zdoc_tag* d = addembeddoc(&doc, "SHAPE.QRD");
    d->usecount = 0;
    d->loaded = 1;
    d->rootsection = newnamedtreenode("");
    benchlayout::addgeomloop(d, corners);
    initenviron(d, d->rootsection, &d->workenv);
    setrealvarbyname(&doc, "LAY.N1UPS", 1);
    definevarbyname(&doc, "LAY.FIL1.");
    settextvarbyname(&doc, "LAY.FIL1.NAME$", "SHAPE.QRD");
  }
  ~zsheetcase() {
    freeview(&view);
    freedoc(&doc);
    setcurdoc(saveddoc);
    setcurview(savedview);
  }
};

void runnest(benchmark::State& state, const std::vector<zcoord_tag>& corners, float area, int mode) {
  startcore();
  int placed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      zsheetcase sheet(corners);
      state.ResumeTiming();
      iNestDesign(&sheet.doc, 1, 0, mode, 0, 0, 0, 0, 0, 0, 0);
      state.PauseTiming();
      placed = countl1includes(&sheet.doc, "SHAPE.QRD", 0);
    }
    state.ResumeTiming();
  }
  const int grid = (980 / 100) * (680 / 60);
  state.counters["placed"] = placed;
  state.counters["yield"] = placed * area / (1000.0 * 700.0);
  state.counters["grid_placed"] = grid;
  state.counters["grid_yield"] = grid * area / (1000.0 * 700.0);
}

void BM_SheetNest_rect(benchmark::State& state) {
  runnest(state, {{0, 0}, {100, 0}, {100, 60}, {0, 60}}, 6000.0f, 0);
}
void BM_SheetNest_triangle(benchmark::State& state) { runnest(state, {{0, 0}, {100, 0}, {0, 60}}, 3000.0f, 2); }

// The corners of a 100 k x 60 k rectangle whose edges zig-zag outwards by
// 0.2 k in n items in all.
std::vector<zcoord_tag> zigzagrectangle(int n, float k = 1.0f) {
  std::vector<zcoord_tag> out;
  const float corners[5][2] = {{0, 0}, {100 * k, 0}, {100 * k, 60 * k}, {0, 60 * k}, {0, 0}};
  const int per = n / 4;
  for (int side = 0; side < 4; ++side) {
    const float x0 = corners[side][0], y0 = corners[side][1];
    const float dx = (corners[side + 1][0] - x0) / per, dy = (corners[side + 1][1] - y0) / per;
    const float a = 0.2f * k;
    const float nx = dy != 0 ? (dy > 0 ? a : -a) : 0.0f, ny = dx != 0 ? (dx > 0 ? -a : a) : 0.0f;
    for (int i = 0; i < per; ++i) {
      const float o = i % 2 == 1 ? 1.0f : 0.0f;
      out.push_back(zcoord_tag{x0 + dx * i + nx * o, y0 + dy * i + ny * o});
    }
  }
  return out;
}

void calcnest(benchmark::State& state, bool grow) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  const float k = grow ? static_cast<float>(n) / 1000.0f : 1.0f;
  zsheetcase sheet(zigzagrectangle(n, k));
  zdoc_tag* design = sheet.doc.docchainnext;
  auto nest = std::make_unique<znestrecord>();
  const zsize_tag box{10 * k, 990 * k, 10 * k, 690 * k};
  int found = 0;
  for (auto _ : state) found = icalcnest_impl(&sheet.doc, nullptr, design, 0, box, 0, 0, 0, 0, 0, nest.get());
  if (found == 0) state.SkipWithError("no nest");
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

void BM_CalcNest(benchmark::State& state) { calcnest(state, true); }
void BM_CalcNestFine(benchmark::State& state) { calcnest(state, false); }

}  // namespace

BENCHMARK(BM_SheetNest_rect)->Name("BM_SheetNest/rect")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SheetNest_triangle)->Name("BM_SheetNest/triangle")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CalcNest)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CalcNestFine)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
