// Outline walks over a design of n line items: a large outer outline of
// short segments, square holes inside it and pairs of doubled lines. Each
// walk runs beside a plain pass over the same items (one near search that
// visits every item once), so the ratio of the two shows what the walk adds;
// every walk finds its next item through a near search or a grid of ends,
// so the time grows about as n log n. The chain from a point runs over an
// open chain of n shuffled items.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/geom/loopcalls.h"
#include "core/geom/outlines.h"
#include "core/geom/pointchains.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

zdoc_tag gdoc{};

void startcore() {
  if (gwork) return;
  initcore();
  latedefaults();
  initdoc(&gdoc);
  gdoc.loaded = 1;
  gdoc.rootsection = newnamedtreenode("");
  initenviron(&gdoc, gdoc.rootsection, &gdoc.workenv);
  setcurdoc(&gdoc);
}

void push(std::vector<zitem*>* out, float x0, float y0, float x1, float y1) { out->push_back(newlinexy(x0, y0, x1, y1)); }

// About n items: a quarter on the outer outline (counter-clockwise), half in
// square holes (clockwise), a quarter in doubled pairs, shuffled.
struct zdesignparts {
  std::vector<zitem*> outer, holes, doubles;
};

zdesignparts makedesign(int n) {
  zdesignparts d;
  const int side = n / 16;   // segments per side of the outline
  const float len = 1.0f;
  const float size = side * len;
  for (int i = 0; i < side; ++i) push(&d.outer, i * len, 0, (i + 1) * len, 0);
  for (int i = 0; i < side; ++i) push(&d.outer, size, i * len, size, (i + 1) * len);
  for (int i = 0; i < side; ++i) push(&d.outer, size - i * len, size, size - (i + 1) * len, size);
  for (int i = 0; i < side; ++i) push(&d.outer, 0, size - i * len, 0, size - (i + 1) * len);
  // Holes of side 0.5 and doubled pairs of length 0.5 on a grid of cells 1.
  const int holes = n / 8, pairs = n / 8;
  int cell = 0;
  const int perrow = std::max(1, side - 2);
  auto next = [&](float* x, float* y) {
    *x = 1.0f + static_cast<float>(cell % perrow);
    *y = 1.0f + static_cast<float>(cell / perrow);
    ++cell;
  };
  for (int h = 0; h < holes; ++h) {
    float x, y;
    next(&x, &y);
    push(&d.holes, x, y, x, y + 0.5f);
    push(&d.holes, x, y + 0.5f, x + 0.5f, y + 0.5f);
    push(&d.holes, x + 0.5f, y + 0.5f, x + 0.5f, y);
    push(&d.holes, x + 0.5f, y, x, y);
  }
  for (int p = 0; p < pairs; ++p) {
    float x, y;
    next(&x, &y);
    push(&d.doubles, x, y + 0.25f, x + 0.5f, y + 0.25f);
    push(&d.doubles, x + 0.5f, y + 0.25f, x, y + 0.25f);
  }
  return d;
}

zitemtree* treeof(std::vector<zitem*> items) {
  std::mt19937 random(11);
  std::shuffle(items.begin(), items.end(), random);
  for (size_t i = 0; i + 1 < items.size(); ++i) items[i]->next = items[i + 1];
  items.back()->next = nullptr;
  zitemtree* tree = nullptr;
  treeadditems(&gdoc, items.front(), 0, &tree);
  return tree;
}

std::vector<zitem*> all(const zdesignparts& d) {
  std::vector<zitem*> v = d.outer;
  v.insert(v.end(), d.holes.begin(), d.holes.end());
  v.insert(v.end(), d.doubles.begin(), d.doubles.end());
  return v;
}

// The plain pass: one near search over the whole tree.
void plainpass(zitemtree* tree) {
  zenviron env;
  initenviron(&gdoc, tree, &env);
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 1, &s);
  zitem* it = nullptr;
  int count = 0;
  while (s != nullptr) {
    nextnearitem(&s, &it);
    if (it == nullptr) break;
    ++count;
    ideleteitem_impl(&it);
  }
  if (s != nullptr) endsearch(&s);
  benchmark::DoNotOptimize(count);
}

template <class Walk>
void runwalk(benchmark::State& state, zitemtree* (*make)(int), Walk walk) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    zitemtree* tree = make(n);
    state.ResumeTiming();
    walk(&tree);
    state.PauseTiming();
    if (!msgok()) state.SkipWithError(gwork->messagecode);
    clearmsg();
    ideletetree_impl(&tree);
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}

zitemtree* wholedesign(int n) { return treeof(all(makedesign(n))); }
zitemtree* outlineandholes(int n) {
  zdesignparts d = makedesign(n);
  for (zitem*& i : d.doubles) ideleteitem_impl(&i);
  d.doubles.clear();
  return treeof(all(d));
}
zitemtree* holesonly(int n) {
  zdesignparts d = makedesign(n);
  for (zitem*& i : d.doubles) ideleteitem_impl(&i);
  for (zitem*& i : d.outer) ideleteitem_impl(&i);
  d.doubles.clear();
  d.outer.clear();
  return treeof(all(d));
}
// An open chain of n unit lines along a serpentine, shuffled.
zitemtree* openchain(int n) {
  std::vector<zitem*> v;
  const int row = 200;
  for (int i = 0; i < n; ++i) {
    const int r = i / row, c = i % row;
    const float y = static_cast<float>(r);
    if (r % 2 == 0) push(&v, static_cast<float>(c), y, static_cast<float>(c + 1), y);
    else push(&v, static_cast<float>(row - c), y, static_cast<float>(row - c - 1), y);
    if (c == row - 1 && i + 1 < n) {
      const float x = r % 2 == 0 ? static_cast<float>(row) : 0.0f;
      push(&v, x, y, x, y + 1.0f);
    }
  }
  return treeof(v);
}

// The overlap removal the walks hand their loops to: the loop's own items
// are taken out (the loop services' removal goes further).
void removeloop(zenviron*, zdoc_tag*, zitemtree** first, zitemtree* second, const zseldata*, float, int) {
  zitem* list = gettreeitems(second, nullptr);
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(list, &tail);
  removeoutlineitems(copy, first);
  idelitemlist_impl(&copy);
}

void BM_PlainPass(benchmark::State& state) {
  runwalk(state, wholedesign, [](zitemtree** t) { plainpass(*t); });
}
void BM_RemoveReversedDoubles(benchmark::State& state) {
  runwalk(state, wholedesign, [](zitemtree** t) {
    zitem* copies = removereverseddoubles(t);
    idelitemlist_impl(&copies);
  });
}
void BM_TightestTurnOutline(benchmark::State& state) {
  runwalk(state, outlineandholes, [](zitemtree** t) {
    zitem* outline = tightestturnoutline(*t);
    if (outline == nullptr) gwork->messagecode[0] = 'X';
    idelitemlist_impl(&outline);
  });
}
void BM_FindHolesWalk(benchmark::State& state) {
  const zloopcalls saved = gloopcalls;
  gloopcalls.checkoverlap = removeloop;
  runwalk(state, holesonly, [](zitemtree** t) {
    zitemgroup* groups = nullptr;
    findholes(kHolesAppend, t, &groups);
    for (zitemgroup* g = groups; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(groups);
  });
  gloopcalls = saved;
}
void BM_ChainFromPoint(benchmark::State& state) {
  runwalk(state, openchain, [](zitemtree** t) {
    zitem* chain = chainfrompoint({0, 0}, *t);
    if (chain == nullptr) gwork->messagecode[0] = 'X';
    idelitemlist_impl(&chain);
  });
}

#define QB_OUTLINE_BENCH(fn) \
  BENCHMARK(fn)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN)
QB_OUTLINE_BENCH(BM_PlainPass);
QB_OUTLINE_BENCH(BM_RemoveReversedDoubles);
QB_OUTLINE_BENCH(BM_TightestTurnOutline);
QB_OUTLINE_BENCH(BM_FindHolesWalk);
QB_OUTLINE_BENCH(BM_ChainFromPoint);

}  // namespace
