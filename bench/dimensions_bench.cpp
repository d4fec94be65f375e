// Exploding annotations for plotting (igetplottextitem) over 10^3, 10^4 and
// 10^5 distance dimensions and texts: the time per item must stay flat. The
// automatic arrangement (arrangedims) over 10^2, 10^3 and 4 x 10^3
// dimensions, its growth reported: no worse than quadratic.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/textitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/lang/message.h"
#include "core/style/dimchains.h"
#include "core/style/dimdraw.h"
#include "core/style/dimfields.h"
#include "core/style/dimsettings.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"

namespace {

// The set-up runs only while gwork is null, so the benchmarks share one core whichever of them
// runs first.
void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

// A horizontal distance dimension measuring 20 at (x, y), its feet 8 below.
zitem* distance(float x, float y, int number) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_DIM1);
  auto* d = static_cast<zdimitem*>(item);
  d->itemnum = static_cast<uint16_t>(number);
  d->typecode = 20;
  d->pts.kind = ITEM_DIM1;
  d->pts.a = {x, y};
  d->pts.b = {x + 20.0f, y};
  d->pts.g = {x, y - 8.0f};
  d->pts.h = {x + 20.0f, y - 8.0f};
  d->pts.e1 = d->pts.e2 = 9.0f;
  // Must agree with the ends set above: x + 20 less x is 20.
  d->value = 20.0f;
  // The text sits at x + 10, halfway along the 20 of the dimension, and 1 above its line.
  d->cell = ztextcell{2.0f, 0.0f, 0.0f, x + 10.0f, y + 1.0f, 5.0f, 2.0f};
  d->format = 2;
  return item;
}

zitem* text(float x, float y) {
  zitem* item = nullptr;
  const char t[] = "PANEL 12";
  // sizeof counts the closing zero, so the length passed is 9 - 1 = 8 characters.
  newtextitem(nullptr, 0.0f, 1.0f, t, sizeof t - 1, zcoord_tag{x, y}, ztextsas{2.0f, 0.0f, 0.0f}, 20, &item);
  return item;
}

// Makes its document and view the current ones for as long as it lives. As the current document
// and view are shared state, keep only one of these alive at a time.
struct benchdoc {
  zdoc_tag doc;
  zview_tag view;
  benchdoc() {
    iinitdoc_impl(&doc);
    doc.loaded = 1;
    iinitview_impl(&view);
    setcurdoc(&doc);
    setcurview(&view);
    newemptydoc(&doc, "");
    resetdocworksection(&doc, &view);
  }
  ~benchdoc() {
    // The current pointers are cleared first, so that they never refer to a view or document
    // already freed.
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(&view);
    freedoc(&doc);
  }
};

void BM_PlotTextItems(benchmark::State& state) {
  startcore();
  benchdoc b;
  const int n = static_cast<int>(state.range(0));
  std::vector<zitem*> items;
  for (int i = 0; i < n; ++i) {
    // A grid of 100 to the row: item 250 lands at x = 50 * 40 = 2000, y = 2 * 30 = 60.
    const float x = static_cast<float>(i % 100) * 40.0f, y = static_cast<float>(i / 100) * 30.0f;
    items.push_back(i % 2 == 0 ? distance(x, y, 100) : text(x, y));
  }
  for (auto _ : state) {
    for (zitem* item : items) {
      zitem* out = nullptr;
      igetplottextitem(&b.doc, &b.view, false, item, &out);
      benchmark::DoNotOptimize(out);
      // Freeing the exploded copy is part of the measured time. The source item stays as it is for
      // the next pass.
      idelitemlist_impl(&out);
    }
    freedimlines(&b.doc);
    clearmsg();
  }
  state.SetItemsProcessed(state.iterations() * n);
  // These items were never added to the document, so freeing b does not reach them.
  for (zitem* item : items) ideleteitem_impl(&item);
}
BENCHMARK(BM_PlotTextItems)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ArrangeDims(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Each pass builds a new document off the clock, so arrangedims gets dimensions that no
    // earlier pass has arranged.
    state.PauseTiming();
    benchdoc b;
    // Rows of dimensions whose texts collide, above a drawing line each.
    for (int i = 0; i < n; ++i) {
      // The step of 15 is shorter than the 20 a dimension spans, so neighbours in a row overlap by
      // 5. Item 51 starts the second row's second place, x = 15, y = 25.
      const float x = static_cast<float>(i % 50) * 15.0f, y = static_cast<float>(i / 50) * 25.0f;
      // The dimension now belongs to the document's tree, so no loop deletes it here.
      additemnode(&b.doc, distance(x, y, 100 + i), b.doc.rootsection, nullptr);
    }
    zenviron env;
    initenviron(&b.doc, b.doc.rootsection, &env);
    zarrangeoptions options;
    options.arrange = true;
    options.shorten = true;
    options.extlength = 5.0f;
    zdimplotformat format{};
    state.ResumeTiming();
    benchmark::DoNotOptimize(arrangedims(&env, &options, &format));
    state.PauseTiming();
    clearmsg();
    state.ResumeTiming();
  }
  // Gives Complexity() the size to fit the growth against.
  state.SetComplexityN(n);
}
BENCHMARK(BM_ArrangeDims)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
