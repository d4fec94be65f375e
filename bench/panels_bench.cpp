// Panels of gangs of 10^2 to 10^4 two-panel cartons: the panel-line tree
// must grow about linearly with the items, and the fill-panel point of a
// point in one carton must stay within a few times a plain near search
// along the same horizontal line.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "core/geom/primitives.h"
#include "core/graphics/fillpanel.h"
#include "core/graphics/panellines.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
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

// n cartons of 200 x 100 with a crease at the middle, in a square grid.
struct Gang {
  zdoc_tag doc{};
  int width = 1;
  explicit Gang(int n) {
    iinitdoc_impl(&doc);
    newemptydoc(&doc, "");
    setcurdoc(&doc);
    width = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    // Each carton in a sub-section of its own, as a gang of placed one-ups.
    for (int c = 0; c < n; ++c) {
      const float x = static_cast<float>(c % width) * 300.0f, y = static_cast<float>(c / width) * 200.0f;
      const float pts[7][4] = {{0, 0, 100, 0},     {100, 0, 200, 0},     {200, 0, 200, 100}, {200, 100, 100, 100},
                               {100, 100, 0, 100}, {0, 100, 0, 0},       {100, 0, 100, 100}};
      zitem* chain = nullptr;
      zitem* tail = nullptr;
      for (int k = 0; k < 7; ++k) {
        zlineitem* l = newlinexy(x + pts[k][0], y + pts[k][1], x + pts[k][2], y + pts[k][3]);
        l->typecode = static_cast<int16_t>(k == 6 ? 2 : 1);
        appenditemtail(l, &chain, &tail);
      }
      zitemtree* t = nullptr;
      treeadditems(&doc, chain, 0, &t);
      char name[16];
      std::snprintf(name, sizeof name, "C%d", c + 1);
      addsectionnode(t, name, 20000 + c, nullptr);
      ijointree_impl(t, doc.rootsection);
    }
  }
  ~Gang() {
    setcurdoc(nullptr);
    freedoc(&doc);
  }
};

void BM_PanelLineTree(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  Gang g(n);
  zseldata filter;
  panellinefilter(&g.doc, nullptr, &filter);
  for (auto _ : state) {
    zitemtree* tree = buildpanellinetree(&g.doc, &filter, true);
    benchmark::DoNotOptimize(tree);
    if (tree != nullptr) ideletetree_impl(&tree);
    clearmsg();
  }
  idelseldata_impl(&filter);
  state.SetComplexityN(n * 7);
}
BENCHMARK(BM_PanelLineTree)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The middle carton of the gang.
zcoord_tag middlepoint(const Gang& g, int n) {
  const int c = n / 2;
  return {static_cast<float>(c % g.width) * 300.0f + 50.0f, static_cast<float>(c / g.width) * 200.0f + 30.0f};
}

void BM_FillPanelPoint(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  Gang g(n);
  char text[kFillRefSize];
  zfillpanelrequest r;
  r.doc = &g.doc;
  r.point = middlepoint(g, n);
  r.text = text;
  for (auto _ : state) {
    benchmark::DoNotOptimize(igetfillpanelpoint_impl(r));
    clearmsg();
  }
}
BENCHMARK(BM_FillPanelPoint)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Every item near the horizontal through the same point.
void BM_NearSearchAlongLine(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  Gang g(n);
  const zcoord_tag p = middlepoint(g, n);
  zitem* probe = nullptr;
  allocitem(&probe, ITEM_CONLINE);
  ascon(probe)->point = p;
  ascon(probe)->vector = {1.0f, 0.0f};
  zenviron env;
  initenviron(&g.doc, g.doc.rootsection, &env);
  for (auto _ : state) {
    zsearch* s = nullptr;
    startnearsearch(&env, probe, 0.005f, nullptr, 0, nullptr, 0, &s);
    zitem* it = nullptr;
    int count = 0;
    while (s != nullptr && nextnearitem(&s, &it) != nullptr && it != nullptr) ++count;
    if (s != nullptr) endsearch(&s);
    benchmark::DoNotOptimize(count);
  }
  ideleteitem_impl(&probe);
}
BENCHMARK(BM_NearSearchAlongLine)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
