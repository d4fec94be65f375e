// Faces with many holes cut into strips (21, 200 and 2,000 square holes in
// a grid) and crease grooves of 10^3 and 10^4 crease items: the time per hole
// and per item should stay about level as the counts grow.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/fold/creasegrooves.h"
#include "core/fold/manyholes.h"
#include "core/mfg/loops.h"
#include "foldfixture.h"

namespace {

using foldbench::perunit;

// Makes the input lists anew in every pass with the timer stopped, times a single call, then stops
// the timer again to free the results, so building and release stay out of the figures. The hole
// grid is about twice as wide as high: 21 holes give ceil(6.48) = 7 columns and 3 rows, on a face
// of 104 by 56. The two benchmarks share no data, as each sets up its own document.
zholesec* holegrid(int n, float* width, float* height) {
  const int columns = static_cast<int>(std::ceil(std::sqrt(2.0 * n)));
  const int rows = (n + columns - 1) / columns;
  zholesec* first = nullptr;
  zholesec** link = &first;
  for (int k = 0; k < n; ++k) {
    const float x = 10.0f + 12.0f * static_cast<float>(k % columns), y = 10.0f + 12.0f * static_cast<float>(k / columns);
    zholesec* h = nullptr;
    newloop(&h);
    h->items = foldbench::box(x, y, x + 5, y + 5);
    buildlooptree(&h->items, &h->tree);
    *link = h;
    // Appending through link keeps the holes in grid order without walking the list.
    link = &h->next;
  }
  *width = 20.0f + 12.0f * static_cast<float>(columns);
  *height = 20.0f + 12.0f * static_cast<float>(rows);
  return first;
}

void BM_SplitManyHoleFace(benchmark::State& state) {
  foldbench::document doc;
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    float w = 0, h = 0;
    zholesec* holes = holegrid(n, &w, &h);
    zitemgroup* face = allocitemgroup();
    face->items = foldbench::box(0, 0, w, h);
    face->next = nullptr;
    state.ResumeTiming();
    splitmanyholeface(&holes, face);
    state.PauseTiming();
    // The release follows the chain from face, so groups linked behind it by the split are freed
    // too; next is read before the node goes.
    while (face != nullptr) {
      zitemgroup* next = face->next;
      idelitemlist_impl(&face->items);
      freeitemgroup(&face);
      face = next;
    }
    deletelooplist(&holes);
    state.ResumeTiming();
  }
  perunit(state, "per_hole", n);
}
BENCHMARK(BM_SplitManyHoleFace)->Arg(21)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_CreaseGrooves(benchmark::State& state) {
  foldbench::document doc;
  zfolddesign* design = newfolddesign();
  design->reals3[1] = 0.5f;
  appenddesign(doc.doc->foldmodel, design);
  const int n = static_cast<int>(state.range(0));
  // Chains of ten items each, side by side.
  for (auto _ : state) {
    state.PauseTiming();
    zitemgroup* chains = nullptr;
    zitemgroup** link = &chains;
    // The registered sizes are multiples of ten, so 1000 gives 100 full chains and the time per
    // item divides by the true item count.
    for (int c = 0; c < n / 10; ++c) {
      zitem* items = nullptr;
      for (int i = 0; i < 10; ++i) {
        zlineitem* l = newlinexy(10.0f * i, 3.0f * c, 10.0f * (i + 1), 3.0f * c + (i % 2 == 0 ? 0.5f : 0.0f));
        l->typecode = 3;
        appenditem(&items, l);
      }
      zitemgroup* g = allocitemgroup();
      g->items = items;
      g->next = nullptr;
      *link = g;
      link = &g->next;
    }
    zitemgroup* quads = nullptr;
    state.ResumeTiming();
    zholesec* grooves = creasegrooves(design, &chains, &quads);
    state.PauseTiming();
    deletelooplist(&grooves);
    // Both heads are read after the call, which got their addresses. Items go before their groups,
    // since the loop still needs the nodes.
    for (zitemgroup* list : {chains, quads}) {
      for (zitemgroup* g = list; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
      freeitemgroups(list);
    }
    state.ResumeTiming();
  }
  perunit(state, "per_item", n);
}
BENCHMARK(BM_CreaseGrooves)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
