// Outline walks over a design of n line items: a large outer outline of
// short segments, square holes inside it and pairs of doubled lines. Each
// walk runs beside a plain pass over the same items (one near search that
// visits every item once), so the ratio of the two shows what the walk adds;
// every walk finds its next item through a near search or a grid of ends,
// so the time grows about as n log n. The chain from a point runs over an
// open chain of n shuffled items. End to end, the outline with its holes
// appended (with the real loop services) and the AREa verb run through the
// console over the same design. Each runs on one design of 10^4 items, on
// ten of them in turn, and on one of 10^5 (see runwalk); bench/growth.py
// prints the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/geom/loopcalls.h"
#include "core/geom/outlines.h"
#include "core/geom/pointchains.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"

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

// A walk is timed over `designs` designs of n items made beforehand, one
// after the other, and the time given per design. One design of 10^4 items
// fits in the caches of a usual machine and one of 10^5 does not: ten of
// 10^4 fill the memory one of 10^5 does, so their walks meet the memory
// hierarchy as the large one's do, and what is left of the ratio is the
// work. Making the designs takes longer than most walks: the iterations
// are fixed.
template <class Walk>
void runwalk(benchmark::State& state, zitemtree* (*make)(int), Walk walk) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  const int designs = static_cast<int>(state.range(1));
  std::vector<zitemtree*> trees(static_cast<size_t>(designs));
  for (auto _ : state) {
    for (zitemtree*& t : trees) t = make(n);
    const auto start = std::chrono::steady_clock::now();
    for (zitemtree*& t : trees) walk(&t);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count() / designs);
    const bool failed = !msgok();
    if (failed) state.SkipWithError(gwork->messagecode);
    clearmsg();
    for (zitemtree*& t : trees) ideletetree_impl(&t);
    if (failed) break;
  }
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

// The walks are measured alone: the fold model's re-chaining of an outline
// with holes is left out, and the list stays as it comes.
void keepchain(zitem**) {}

// The whole outline with its holes appended: the doubled lines go, the
// items are split where they cross and the walks run, with the real loop
// services throughout.
void BM_OutlineOfTree(benchmark::State& state) {
  const zloopcalls saved = gloopcalls;
  gloopcalls = realloopcalls();
  gloopcalls.rechainitems = keepchain;
  runwalk(state, wholedesign, [](zitemtree** t) {
    int status = 0;
    zitem* outline = outlineoftree(t, true, kHolesAppend, &status);
    if (outline == nullptr || status != 2) gwork->messagecode[0] = 'X';
    idelitemlist_impl(&outline);
  });
  gloopcalls = saved;
}

// The design in a document of its own, filed in sub-sections of at most
// 25,000 items (numbers run to 30,000) in shuffled order; its view works at
// the root.
constexpr int kPerSection = 25000;

struct zareadesign {
  zdoc_tag doc{};
  zview_tag view{};
  explicit zareadesign(int n) {
    iinitdoc_impl(&doc);
    iinitview_impl(&view);
    setcurdoc(&doc);
    setcurview(&view);
    newemptydoc(&doc, "");
    std::vector<zitem*> items = all(makedesign(n));
    std::mt19937 random(11);
    std::shuffle(items.begin(), items.end(), random);
    const int count = static_cast<int>(items.size());
    for (int first = 0, s = 1; first < count; first += kPerSection, ++s) {
      zitemtree* section = newtreenode();
      const std::string name = "P" + std::to_string(s);
      addsectionnode(section, name.c_str(), s * 100, doc.rootsection);
      section->header->parentnode = doc.rootsection;
      for (int i = first; i < count && i < first + kPerSection; ++i) {
        asline(items[static_cast<size_t>(i)])->itemnum = static_cast<uint16_t>(i - first + 1);
        additemnode(&doc, items[static_cast<size_t>(i)], section, nullptr);
      }
    }
    resetdocworksection(&doc, &view);
    doc.undo.undoon = 0;
  }
  ~zareadesign() {
    freevarlist(&doc, 0, &gwork->varlevels[0].chain);
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(&view);
    freedoc(&doc);
    setcurdoc(&gdoc);
  }
};

void dropoutput(const uint8_t*, int) {}

// AREa through the console: the outline of the design's items followed by
// the loop services, and its area. (With FILL or SELection the loops are
// formed only below 10,000 crossings, which these designs reach: that mode
// answers an area of 0 at these sizes.)
void BM_AreaCommand(benchmark::State& state) {
  startcore();
  const zloopcalls saved = gloopcalls;
  gloopcalls = realloopcalls();
  const consolesink sink = setconsolesink(dropoutput);
  const int n = static_cast<int>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  const float side = static_cast<float>(n / 16);
  std::vector<zareadesign*> designs(static_cast<size_t>(count));
  for (auto _ : state) {
    for (zareadesign*& d : designs) d = new zareadesign(n);
    clearmsg();
    bool failed = false;
    std::chrono::duration<double> took{0.0};
    for (zareadesign* d : designs) {
      char code[7] = "      ";
      setcurdoc(&d->doc);
      setcurview(&d->view);
      const auto start = std::chrono::steady_clock::now();
      iruncommand_impl(&d->doc, &d->view, nullptr, "AREa VARiable A1", code);
      took += std::chrono::steady_clock::now() - start;
      float area = 0.0f;
      failed = failed || code[0] != ' ' || getrealvarbyname(&d->doc, "A1", &area) != 1 ||
               std::fabs(area - side * side) > 1e-4f * side * side;
    }
    state.SetIterationTime(took.count() / count);
    if (failed) state.SkipWithError("AREa failed or measured another area");
    clearmsg();
    for (zareadesign*& d : designs) {
      delete d;
      d = nullptr;
    }
    if (failed) break;
  }
  setconsolesink(sink);
  gloopcalls = saved;
}

#define QB_OUTLINE_BENCH(fn)                                                                          \
  BENCHMARK(fn)                                                                                       \
      ->ArgNames({"n", "designs"})                                                                    \
      ->Args({10000, 1})                                                                              \
      ->Args({10000, 10})                                                                             \
      ->Args({100000, 1})                                                                             \
      ->Iterations(10)                                                                                \
      ->UseManualTime()                                                                               \
      ->Unit(benchmark::kMillisecond)
QB_OUTLINE_BENCH(BM_PlainPass);
QB_OUTLINE_BENCH(BM_RemoveReversedDoubles);
QB_OUTLINE_BENCH(BM_TightestTurnOutline);
QB_OUTLINE_BENCH(BM_FindHolesWalk);
QB_OUTLINE_BENCH(BM_ChainFromPoint);
QB_OUTLINE_BENCH(BM_OutlineOfTree);
QB_OUTLINE_BENCH(BM_AreaCommand);

}  // namespace
