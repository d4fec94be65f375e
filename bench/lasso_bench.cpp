// The lasso drag query on every pointer move: mode 1 (constrained stretch)
// over 10^2, 10^3 and 10^4 lines crossing the lasso, each with a connected
// inside line. Time per item at 10^4 must stay within twice that at 10^3.
#include <benchmark/benchmark.h>

#include "core/cmds/lasso.h"
#include "core/geom/primitives.h"
#include "core/lang/execloop.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"

namespace {

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

void BM_LassoDragItems(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  zdoc_tag doc{};
  zview_tag view{};
  iinitdoc_impl(&doc);
  iinitview_impl(&view);
  setcurdoc(&doc);
  setcurview(&view);
  newemptydoc(&doc, "");
  // Line i crosses the lasso with its end inside; an inside line goes on
  // from that end, so that the propagation has work on every item.
  zenviron env{};
  initenviron(&doc, doc.rootsection, &env);
  zselitemref* end = nullptr;
  zselitemref* inside = nullptr;
  zselitemref* endtail = nullptr;
  zselitemref* insidetail = nullptr;
  auto append = [](zselitemref* r, zselitemref** head, zselitemref** tail) {
    r->next = nullptr;
    if (*tail != nullptr)
      (*tail)->next = r;
    else
      *head = r;
    *tail = r;
  };
  int number = 1;
  for (int i = 0; i < n; ++i) {
    const float y = static_cast<float>(i);
    zlineitem* a = newlinexy(0.0f, y, 10.0f, y + 0.5f);
    a->itemnum = static_cast<uint16_t>(number);
    additemnode(&doc, a, doc.rootsection, nullptr);
    append(makeselitemref(&env, number++), &end, &endtail);
    zlineitem* b = newlinexy(10.0f, y + 0.5f, 12.0f, y + 0.5f);
    b->itemnum = static_cast<uint16_t>(number);
    additemnode(&doc, b, doc.rootsection, nullptr);
    append(makeselitemref(&env, number++), &inside, &insidetail);
  }
  float step = 0.0f;
  for (auto _ : state) {
    step += 0.25f;
    zitem* out = igetlassodragitems_impl(1, inside, nullptr, end, step, step * 0.5f);
    benchmark::DoNotOptimize(out);
    idelitemlist_impl(&out);
  }
  state.counters["per_item"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate |
                                                                          benchmark::Counter::kInvert);
  idelselitemlst_impl(&end);
  idelselitemlst_impl(&inside);
  setcurdoc(nullptr);
  setcurview(nullptr);
  freeview(&view);
  freedoc(&doc);
}

}  // namespace

BENCHMARK(BM_LassoDragItems)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
