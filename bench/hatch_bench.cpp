// Hatching: the line generator over grids of 10^3 and 10^4 square loops,
// and pattern tiles laid up to the 89,700-item cap; both report the time
// per laid item, which should stay flat as the work grows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "core/lang/message.h"
#include "core/mfg/hatchlines.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/hatching.h"
#include "core/ws/tempdocs.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

namespace {

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

// n squares of side 10 on a grid, as one loop tree.
zitemtree* squares(int n) {
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  zitem* all = nullptr;
  for (int k = 0; k < n; ++k) {
    const float x = 20.0f * static_cast<float>(k % columns), y = 20.0f * static_cast<float>(k / columns);
    iappitemlist_impl(makerectitems(x, y, x + 10, y + 10, 1), &all);
  }
  zitemtree* tree = nullptr;
  buildlooptree(&all, &tree);
  return tree;
}

zitemtree* emptysection() {
  zitemtree* node = newtreenode();
  addsectionnode(node, "B", 100, nullptr);
  return node;
}

void BM_hatchlinesinloops(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  double laid = 0;
  for (auto _ : state) {
    state.PauseTiming();
    zitemtree* loops = squares(n);
    zitemtree* target = emptysection();
    state.ResumeTiming();
    // One line through every other row of squares, none along an edge.
    hatchlinesinloops(&loops, target, 10.5f, 0.0f, 0.254f, false, true, 0, 0, 0);
    state.PauseTiming();
    laid += countlist(gettreeitems(target, nullptr));
    clearmsg();
    ideletetree_impl(&target);
    state.ResumeTiming();
  }
  state.counters["per_item"] =
      benchmark::Counter(laid, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_hatchlinesinloops)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A pattern of one small cross in a 1 x 1 tile (framed by rule type 0).
std::string patternfile() {
  static std::string name;
  if (!name.empty()) return name;
  name = "/tmp/hatch_bench_pattern_" + std::to_string(getpid()) + ".QRD";
  zdoc_tag doc{};
  iinitdoc_impl(&doc);
  newemptydoc(&doc, "");
  int number = 100;
  auto add = [&](zitem* list) {
    for (zitem* i = list; i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      ashdr(i)->itemnum = static_cast<uint16_t>(number);
      number += 100;
      additemnode(&doc, i, doc.rootsection, nullptr);
      i = next;
    }
  };
  add(makerectitems(0, 0, 1, 1, 0));
  add(makerectitems(0.3f, 0.3f, 0.7f, 0.7f, 1));
  savedesignfile(&doc, name.c_str(), 0);
  freedoc(&doc);
  return name;
}

void BM_patternhatch(benchmark::State& state) {
  startcore();
  const std::string file = patternfile();
  zdoc_tag doc{};
  iinitdoc_impl(&doc);
  newemptydoc(&doc, "");
  setcurdoc(&doc);
  // An outline whose tiles need range(0) pattern items (4 per tile).
  const float side = std::sqrt(static_cast<float>(state.range(0)) / 4.0f);
  double laid = 0;
  for (auto _ : state) {
    state.PauseTiming();
    zitem* outline = makerectitems(0, 0, side, side, 1);
    zitemtree* loops = nullptr;
    buildlooptree(&outline, &loops);
    zitemtree* target = emptysection();
    state.ResumeTiming();
    patternhatch(&loops, target, 1.0f, 0.254f, 0.0f, false, true, 0, 0, 0, file.c_str());
    state.PauseTiming();
    laid += countlist(gettreeitems(target, nullptr));
    clearmsg();
    ideletetree_impl(&target);
    state.ResumeTiming();
  }
  setcurdoc(nullptr);
  freedoc(&doc);
  state.counters["per_item"] =
      benchmark::Counter(laid, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_patternhatch)->Arg(10000)->Arg(40000)->Arg(89700)->Unit(benchmark::kMillisecond);

}  // namespace
