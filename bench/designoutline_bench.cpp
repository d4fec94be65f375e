// The outline of a carton's cut rules (zig-zag edges of 10^3 to 10^5 items)
// and the side profile of a zig-zag chain:
// the time per item at 10^5 is to stay within 1.5 times that at 10^4, and the
// outline's traced loop within twice one plain loop formation pass (mode 7)
// over the same items in the same run.
//
// Teeth finer than the outline search's first gap (0.127) send it down its
// tolerance ladder, several failing traces before the one that closes, so
// the cartons grow with the count and keep the shape of their teeth: a
// carton of fixed size would measure the ladder, not the growth.
#include <benchmark/benchmark.h>

#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/mfg/designoutline.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/selfilter.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"

namespace {

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

// An outline of cut rules whose edges zig-zag by 1 in n items: a 1000 by
// 600 carton at 10^4 items, grown with n so that every size has teeth of
// one shape. Teeth finer than the first gap of the outline search's ladder
// send the search down the ladder, which is more searches, not slower ones.
zitem* cartonedges(int n) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const float k = n / 10000.0f;
  const float corners[5][2] = {{0, 0}, {1000 * k, 0}, {1000 * k, 600 * k}, {0, 600 * k}, {0, 0}};
  const int per = n / 4;
  for (int side = 0; side < 4; ++side) {
    const float x0 = corners[side][0], y0 = corners[side][1];
    const float dx = (corners[side + 1][0] - x0) / per, dy = (corners[side + 1][1] - y0) / per;
    // The zig-zag leans outwards: left of a counter-clockwise edge is in.
    const float nx = dy != 0 ? (dy > 0 ? 1.0f : -1.0f) : 0.0f, ny = dx != 0 ? (dx > 0 ? -1.0f : 1.0f) : 0.0f;
    zcoord_tag prev{x0, y0};
    for (int i = 1; i <= per; ++i) {
      const float out = (i % 2 == 1 && i != per) ? 1.0f : 0.0f;
      zcoord_tag p{x0 + dx * i + nx * out, y0 + dy * i + ny * out};
      zlineitem* l = newlineitem(&prev, &p);
      l->typecode = 1;
      appenditemtail(l, &head, &tail);
      prev = p;
    }
  }
  return head;
}

struct zcarton {
  zdoc_tag doc{};
  explicit zcarton(int n) {
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    zitemtree* tree = nullptr;
    treeadditems(&doc, cartonedges(n), 0, &tree);
    zitemtree* geom = newnamedtreenode("GEOM");
    addsectionnode(geom, "GEOM", 100, doc.rootsection);
    ijointree_impl(tree, geom);
    updateancestors(geom);
  }
  ~zcarton() { freedoc(&doc); }
};

void BM_DesignOutline(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  zcarton carton(n);
  for (auto _ : state) {
    zitem* outline = nullptr;
    designoutlinechain(&carton.doc, 0.0f, &outline);
    if (outline == nullptr) state.SkipWithError("no outline");
    idelitemlist_impl(&outline);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}
BENCHMARK(BM_DesignOutline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The traced loop alone: the outline search's first pass over the candidate
// tree the outline search builds (merged chains, the gap of the first
// rung), as the yardstick below takes its tree ready made.
void BM_OutlineTrace(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  zdoc_tag doc{};
  initdoc(&doc);
  zitem* items = cartonedges(n);
  mergechain(items, 0, 0.006f);
  zitemtree* tree = nullptr;
  treeadditems(&doc, items, 0, &tree);
  zenviron env;
  initenviron(nullptr, tree, &env);
  zseldata all;
  iinitseldata_impl(&all);
  for (auto _ : state) {
    zitem* outline = selectionoutline(&env, &all, 0.127f);
    if (outline == nullptr) state.SkipWithError("no outline");
    idelitemlist_impl(&outline);
  }
  idelseldata_impl(&all);
  ideletetree_impl(&tree);
  freedoc(&doc);
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}
BENCHMARK(BM_OutlineTrace)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The side profile bands of a zig-zag side chain of n items.
void BM_ProfileStrips(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  zitem* chain = nullptr;
  zitem* tail = nullptr;
  zcoord_tag prev{0, 0};
  for (int i = 1; i <= n; ++i) {
    zcoord_tag p{(i % 2) * 1.0f, i * 0.05f};
    appenditemtail(newlineitem(&prev, &p), &chain, &tail);
    prev = p;
  }
  for (auto _ : state) {
    zstripband* table = profilestrips(nullptr, chain);
    benchmark::DoNotOptimize(table);
    freestripbands(&table);
  }
  idelitemlist_impl(&chain);
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}
BENCHMARK(BM_ProfileStrips)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The yardstick: one loop formation pass (mode 7) over the same items.
void BM_FormLoopsPass(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  zdoc_tag doc{};
  initdoc(&doc);
  for (auto _ : state) {
    state.PauseTiming();
    zitemtree* tree = nullptr;
    treeadditems(&doc, cartonedges(n), 0, &tree);
    state.ResumeTiming();
    zholesec* loops = nullptr;
    zitem* gaps = nullptr;
    float gross = 0, net = 0;
    int32_t open = 0;
    int16_t count = 0, stroke = 0;
    formloops(7, 0.005f, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
    state.PauseTiming();
    idelitemlist_impl(&gaps);
    ikillhseclist_impl(&loops);
    if (tree != nullptr) ideletetree_impl(&tree);
    state.ResumeTiming();
  }
  freedoc(&doc);
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}
BENCHMARK(BM_FormLoopsPass)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
