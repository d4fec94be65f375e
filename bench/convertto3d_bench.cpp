// Flat cartons folded into a private 3D document: two panels creased in
// the middle whose top and bottom edges are zig-zags, 10^2, 10^3 and 10^4
// outline items in all. Each run reports the time per outline item
// ("per_item"); BM_ConvertTo3dGrowth times 10^3 and 10^4 items in the same
// run and reports the ratio of their times per item ("growth"; target: at
// most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "core/fold/convertto3d.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

struct zigzagcarton {
  zdoc_tag* doc = nullptr;
  int number = 1;
  void rule(float x0, float y0, float x1, float y1, int16_t code) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = code;
    l->itemnum = static_cast<uint16_t>(number);
    number = number < 29999 ? number + 1 : number;
    additemnode(doc, l, doc->rootsection, nullptr);
  }
};

// About items outline items: zig-zag top and bottom edges of teeth 1 wide.
zdoc_tag* makecarton(int items) {
  zdoc_tag* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(d);
  d->loaded = 1;
  d->unitscale = 1.0f;
  if (d->rootsection == nullptr) d->rootsection = newnamedtreenode("");
  zigzagcarton c{d};
  const int teeth = (items - 3) / 2 > 1 ? (items - 3) / 2 : 1;
  const float w = static_cast<float>(teeth), h = 100.0f, tooth = 0.4f;
  for (int k = 0; k < teeth; ++k)
    c.rule(w - k, (k % 2 == 0) ? 0.0f : -tooth, w - k - 1, (k % 2 == 0) ? -tooth : 0.0f, 1);
  c.rule(0, teeth % 2 == 0 ? 0.0f : -tooth, 0, h, 1);
  for (int k = 0; k < teeth; ++k) c.rule(k, h + ((k % 2) ? tooth : 0.0f), k + 1, h + ((k % 2) ? 0.0f : tooth), 1);
  c.rule(w, h + (teeth % 2 == 0 ? 0.0f : tooth), w, 0, 1);
  c.rule(w * 0.5f, 0, w * 0.5f, h, 2);
  return d;
}

void prepare() {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
}

// One conversion; its seconds, or a negative value when it failed.
double convertonce(zdoc_tag* flat) {
  zview_tag view{};
  iinitview_impl(&view);
  int result = -1;
  const auto start = std::chrono::steady_clock::now();
  zdoc_tag* t = convertto3d(flat, &view, 1, 1, &result);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  setcurdoc(flat);
  setcur3dstate(nullptr);
  setcurview(nullptr);
  destroydoc(t);
  std::free(t);
  freeview(&view);
  clearmsg();
  return result == kTo3dDone ? seconds : -1.0;
}

void BM_ConvertTo3d(benchmark::State& state) {
  prepare();
  const int items = static_cast<int>(state.range(0));
  zdoc_tag* flat = makecarton(items);
  for (auto _ : state) {
    const double s = convertonce(flat);
    if (s < 0.0) {
      state.SkipWithError("conversion failed");
      break;
    }
    state.SetIterationTime(s);
  }
  state.counters["per_item"] = benchmark::Counter(static_cast<double>(items) * state.iterations(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  freedoc(flat);
  std::free(flat);
}
BENCHMARK(BM_ConvertTo3d)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ConvertTo3dGrowth(benchmark::State& state) {
  prepare();
  zdoc_tag* small = makecarton(1000);
  zdoc_tag* large = makecarton(10000);
  double best[2] = {1e30, 1e30};
  for (auto _ : state) {
    const double a = convertonce(small);
    const double b = convertonce(large);
    if (a < 0.0 || b < 0.0) {
      state.SkipWithError("conversion failed");
      break;
    }
    best[0] = a < best[0] ? a : best[0];
    best[1] = b < best[1] ? b : best[1];
  }
  state.counters["growth"] = best[0] > 0.0 ? (best[1] / 10000.0) / (best[0] / 1000.0) : 0.0;
  freedoc(small);
  std::free(small);
  freedoc(large);
  std::free(large);
}
BENCHMARK(BM_ConvertTo3dGrowth)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
