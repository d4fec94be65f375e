// Waste regions of layouts of 10, 100 and 1,000 one-ups (a carton outline
// with tabs, laid in a grid, strip lines joining the columns from border to
// border): the time per one-up at 1,000 is to stay within twice that at 100.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/geom/primitives.h"
#include "core/mfg/chop.h"
#include "core/mfg/wasteregions.h"
#include "core/model/sectionpath.h"
#include "core/model/doc.h"
#include "core/lang/message.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

zitemtree* section(zitemtree* parent, const char* name, int number) {
  zitemtree* n = newnamedtreenode(name);
  addsectionnode(n, name, number, parent);
  return n;
}

void addline(zdoc_tag* doc, zitemtree* sec, int num, float x0, float y0, float x1, float y1, int16_t rule) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->itemnum = static_cast<uint16_t>(num);
  l->typecode = rule;
  additemnode(doc, l, sec, nullptr);
}

struct zlayoutdoc {
  zdoc_tag doc{};
  zview_tag view{};
  explicit zlayoutdoc(int oneups) {
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    setcurdoc(&doc);
    iinitview_impl(&view);
    initenviron(&doc, doc.rootsection, &view.workenv);
    setcurview(&view);
    const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(oneups))));
    const int rows = (oneups + cols - 1) / cols;
    const float pitchx = 120, pitchy = 90;
    const float w = cols * pitchx + 20, h = rows * pitchy + 20;
    zitemtree* l1 = section(doc.rootsection, "L1", 100);
    zitemtree* sheet = section(doc.rootsection, "SHEET", 50);
    addline(&doc, sheet, 100, 0, 0, w, 0, 14);
    addline(&doc, sheet, 200, w, 0, w, h, 14);
    addline(&doc, sheet, 300, w, h, 0, h, 14);
    addline(&doc, sheet, 400, 0, h, 0, 0, 14);
    section(doc.rootsection, "STRIP", 300);
    // Joining sections to the root may move the nodes: looked up again.
    l1 = findsection(&doc, doc.rootsection, "L1");
    zitemtree* strip = findsection(&doc, doc.rootsection, "STRIP");
    int stripnum = 0;
    for (int k = 0; k < oneups; ++k) {
      const int c = k % cols, r = k / cols;
      zitemtree* n = newnamedtreenode("N");
      n->kind = TREE_INCLUDE;
      n->firstnum = n->lastnum = static_cast<int16_t>(10 * (k + 1));
      const ztransform_tag t{20 + c * pitchx, 20 + r * pitchy, 1, 0, 0, 1};
      makeincludeplacement(n, "CARTON", &t, &doc);
      zdoc_tag* d = n->header->placement->document;
      if (d->rootsection == nullptr) {
        d->rootsection = newnamedtreenode("");
        zitemtree* g = section(d->rootsection, "GEOM", 100);
        // A 100 x 70 body with glue tabs on both ends.
        const float pts[][2] = {{0, 10}, {10, 0}, {90, 0}, {100, 10}, {100, 25}, {95, 30}, {95, 40}, {100, 45},
                                {100, 60}, {90, 70}, {10, 70}, {0, 60}, {0, 45}, {5, 40}, {5, 30}, {0, 25}};
        const int m = static_cast<int>(std::size(pts));
        for (int p = 0; p < m; ++p)
          addline(d, g, 100 + 10 * p, pts[p][0], pts[p][1], pts[(p + 1) % m][0], pts[(p + 1) % m][1], 1);
        includeextent(d, n, n->header->placement);
      }
      ijointree_impl(n, l1);
      // A strip line from each one-up down to the next row (or the border).
      const float x = 20 + c * pitchx + 50;
      const float y = 20 + r * pitchy;
      addline(&doc, strip, stripnum += 10, x, y, x, r == 0 ? 0 : y - 20, 93);
      if (r == rows - 1) addline(&doc, strip, stripnum += 10, x, y + 70, x, h, 93);
    }
  }
  ~zlayoutdoc() {
    freeview(&view);
    freedoc(&doc);
    setcurview(nullptr);
    setcurdoc(nullptr);
  }
};

void BM_WasteRegions(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  zlayoutdoc layout(n);
  for (auto _ : state) {
    zpathlist* list = getwasteregions(&layout.doc, 1, -1);
    if (list == nullptr) state.SkipWithError("no regions");
    freepathlist(&list);
  }
  state.SetItemsProcessed(state.iterations() * n);
  zpathlist* list = getwasteregions(&layout.doc, 1, -1);
  int regions = 0;
  for (zpathlist* r = list; r != nullptr; r = r->next) ++regions;
  state.counters["regions"] = regions;
  freepathlist(&list);
}
BENCHMARK(BM_WasteRegions)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// CHOP over the same layouts: the result of the run before is taken out
// first, so every iteration does the whole work.
//
// CHOP numbers its rule paths' sub-sections 100, 110, ... and item numbers
// stop at 30,000, so one CHOP stores at most 2,991 paths; past that it
// answers "UILSPA" and stores nothing. With the default step of 76.2 these
// cartons give about five paths each, and the 1,000 one-up layout would
// outgrow the numbering. The runs chop with a step of 101.6 both ways (as
// "CHOP STEp 101.6"), which leaves about 2.2 paths a one-up: every size,
// 1,000 one-ups too, stores its rules. Every run reports "stored" (1 when
// the rules went into the document, 0 on "UILSPA"), "paths" (the
// sub-sections stored) and "bits", a hash of the stored rules'
// coordinates, to compare the output of two builds bit for bit.
constexpr float kChopStep = 101.6f;

void choponce(zlayoutdoc* layout, const float box[4]) {
  zchopparams params;
  initchopparams(25.4f, &params);
  params.stepx = params.stepy = kChopStep;
  clearmsg();
  buildchoptools(&layout->doc, &params, box);
  freechopparams(&params);
}

void sheetbox(zlayoutdoc* layout, float box[4]) {
  zitemtree* sheet = findsection(&layout->doc, layout->doc.rootsection, "SHEET");
  box[0] = sheet->extent.xmin;
  box[1] = sheet->extent.xmax;
  box[2] = sheet->extent.ymin;
  box[3] = sheet->extent.ymax;
}

void BM_Chop(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  zlayoutdoc layout(n);
  float box[4];
  sheetbox(&layout, box);
  for (auto _ : state) choponce(&layout, box);
  const bool full = msgis("UILSPA");
  clearmsg();
  state.SetItemsProcessed(state.iterations() * n);
  int paths = 0;
  uint32_t bits = 2166136261u;
  zitemtree* chop = findsection(&layout.doc, layout.doc.rootsection, "STRIP:CHOP");
  if (chop != nullptr)
    foreachsectionentry(chop, [&](zitemtree* e) {
      ++paths;
      foreachsectionentry(e, [&](zitemtree* leaf) {
        if (leaf->item == nullptr || leaf->item->type != ITEM_LINE) return;
        const zgeomline& g = asline(leaf->item)->geom;
        for (float v : {g.startx, g.starty, g.endx, g.endy}) {
          uint32_t b;
          std::memcpy(&b, &v, sizeof b);
          bits = (bits ^ b) * 16777619u;
        }
      });
    });
  state.counters["paths"] = paths;
  state.counters["stored"] = chop != nullptr && !full ? 1 : 0;
  state.counters["bits"] = bits;
}
BENCHMARK(BM_Chop)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The target in one run: time per one-up at 1,000 one-ups over that at 100
// (the best of three runs at 100 against one at 1,000), to stay within 2.
double chopsecondsfor(int oneups, int runs) {
  zlayoutdoc layout(oneups);
  float box[4];
  sheetbox(&layout, box);
  double best = 1e30;
  for (int k = 0; k < runs; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    choponce(&layout, box);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  clearmsg();
  return best;
}

void BM_ChopScaling(benchmark::State& state) {
  startcore();
  double ratio = 0;
  for (auto _ : state) {
    // Best of three at both sizes: on a shared machine one slow run of the
    // larger layout alone would swing the ratio by half.
    const double a = chopsecondsfor(100, 3) / 100.0;
    const double b = chopsecondsfor(1000, 3) / 1000.0;
    ratio = b / a;
  }
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_ChopScaling)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
