// Counter mode of the loop offset on carton outlines of growing size with
// creases in proportion: the time per item should stay about flat.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/geom/primitives.h"
#include "core/mfg/counterloops.h"
#include "core/mfg/countertune.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

zitem* cut(float x0, float y0, float x1, float y1, int16_t rule) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = rule;
  l->pointage = 2;
  return l;
}

// A long carton strip: its bottom edge in teeth of n - 3 items, one crease
// across it for every 20 items.
zitem* cartonwithcreases(int n) {
  const int teeth = n - 3;
  const float step = 4.0f;
  const float w = teeth * step, h = 60;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int k = 0; k < teeth; ++k) {
    const float y = (k % 2) == 0 ? 0.0f : -0.5f;
    const float y2 = (k % 2) == 0 ? -0.5f : 0.0f;
    appenditemtail(cut(k * step, y, (k + 1) * step, y2, 1), &head, &tail);
  }
  const float end = (teeth % 2) == 0 ? 0.0f : -0.5f;
  appenditemtail(cut(w, end, w, h, 1), &head, &tail);
  appenditemtail(cut(w, h, 0, h, 1), &head, &tail);
  appenditemtail(cut(0, h, 0, 0, 1), &head, &tail);
  for (int k = 1; k * 20 < n; ++k) {
    const float x = k * 20 * step - 1.3f;
    if (x >= w) break;
    appenditemtail(cut(x, 8, x, h, 2), &head, &tail);
  }
  return head;
}

void settings() {
  if (!gwork) initcore();
  zcountertune& t = countertune();
  clearcounterlists(&t);
  t = zcountertune{};
  t.cutoffset = 2;
  t.creaseoffset = 1.5f;
  t.chwwg = 1.0f;
  t.pgap = 0.1f;
  t.comfac = 1;
  t.addoffset = 0.5f;
}

void BM_CounterModeCarton(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  zitem* source = cartonwithcreases(n);
  int made = 0;
  for (auto _ : state) {
    settings();
    zitem* out = nullptr;
    offsetloops(1, 0, -1, source, &out);
    made = countlist(out);
    idelitemlist_impl(&out);
  }
  state.counters["items_out"] = made;
  state.counters["us_per_item"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  idelitemlist_impl(&source);
}

BENCHMARK(BM_CounterModeCarton)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
