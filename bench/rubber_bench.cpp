// Picking rubber elements and adding rubber in a die loop on a grid of
// one-ups, each cell a loop of cut rules with one rubber element: 10^2,
// 10^3 and 10^4 elements. The time per call at 10^4 must stay within 12
// times the time at 10^3 (the work grows at most linearly).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "mfg/rubber/rubber.h"

namespace {

// Cell pitch of the grid. An element starts 5 inside its cell and is 20 wide, so 10 stays free
// between neighbours, and the cell's middle at 15 is also the middle of its element.
constexpr float kCell = 30.0f;

// Does nothing once gwork is set, so every grid can call it first, whichever benchmark happens to
// run earlier.
void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

// Document and view with the whole test die, built before timing starts. The unique_ptrs release
// just the two structs; what hangs on them is freed in the destructor body, which runs before the
// members go.
struct grid {
  std::unique_ptr<zdoc_tag> doc = std::make_unique<zdoc_tag>();
  std::unique_ptr<zview_tag> view = std::make_unique<zview_tag>();
  int side = 0;

  explicit grid(int n) {
    startcore();
    initdoc(doc.get());
    doc->loaded = 1;
    doc->docmode = 3;
    doc->undo.undoon = 0;
    doc->rootsection = newnamedtreenode("");
    initenviron(doc.get(), doc->rootsection, &doc->workenv);
    iinitview_impl(view.get());
    initenviron(doc.get(), doc->rootsection, &view->workenv);
    // Rounded up so that side * side is at least n: 1,000 elements give a side of 32 and 1,024
    // cells, of which the last 24 stay empty; 100 and 10,000 fill their squares exactly.
    side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    // The die: the grid's rules, each cell closed.
    zitem* rules = nullptr;
    zitem* tail = nullptr;
    // Captures rules and tail by reference, so each call extends the one list at its end without
    // walking it.
    auto rule = [&](float x0, float y0, float x1, float y1) {
      zlineitem* l = newlinexy(x0, y0, x1, y1);
      l->typecode = 1;
      l->pointage = 2;
      appenditemtail(l, &rules, &tail);
    };
    // The outer loop runs to side inclusive, since side cells need side + 1 grid lines. Each rule
    // is made once and shared by the cells on both sides: 2 * side * (side + 1) in all, or 220 for
    // a side of 10.
    for (int i = 0; i <= side; ++i) {
      for (int j = 0; j < side; ++j) {
        rule(kCell * static_cast<float>(i), kCell * static_cast<float>(j), kCell * static_cast<float>(i),
             kCell * static_cast<float>(j + 1));
        rule(kCell * static_cast<float>(j), kCell * static_cast<float>(i), kCell * static_cast<float>(j + 1),
             kCell * static_cast<float>(i));
      }
    }
    zitemtree* die = nullptr;
    treeadditems(doc.get(), rules, 0, &die);
    addsectionnode(die, "DIE", 50, doc->rootsection);
    // One rubber element in each of the first n cells.
    zitemtree* rubber = newnamedtreenode("RUBBER");
    rubber->firstnum = rubber->lastnum = 100;
    ijointree_impl(rubber, doc->rootsection);
    // Item numbers stay below the section limit of 29,900: the elements
    // are spread over type sections of at most 2,000 each.
    constexpr int kPerType = 2000;
    zitemtree* rt = nullptr;
    // A type section is joined to RUBBER when the next one starts, and the last one after the
    // loop. At 10,000 elements this gives RT1 to RT5, numbered 100 to 500.
    for (int k = 0; k < n; ++k) {
      if (k % kPerType == 0) {
        if (rt != nullptr) ijointree_impl(rt, rubber);
        char tname[16];
        std::snprintf(tname, sizeof tname, "RT%d", k / kPerType + 1);
        rt = newnamedtreenode(tname);
        rt->firstnum = rt->lastnum = static_cast<int16_t>(100 * (k / kPerType + 1));
      }
      // Column from the remainder, row from the quotient: with a side of 32, k = 33 is column 1,
      // row 1, so its box runs from 35 to 55 both ways inside the cell from 30 to 60.
      const float x = kCell * static_cast<float>(k % side) + 5, y = kCell * static_cast<float>(k / side) + 5;
      zitem* box = nullptr;
      zitem* bt = nullptr;
      // The first corner is repeated as the fifth, so that four plain segments s to s + 1 close
      // the box.
      const float p[5][2] = {{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}, {x, y}};
      for (int s = 0; s < 4; ++s) {
        zlineitem* l = newlinexy(p[s][0], p[s][1], p[s + 1][0], p[s + 1][1]);
        l->typecode = 220;
        appenditemtail(l, &box, &bt);
      }
      zitemtree* e = nullptr;
      treeadditems(doc.get(), box, 0, &e);
      char name[16];
      std::snprintf(name, sizeof name, "R%dN1", k % kPerType + 1);
      // Names and numbers restart in each type section, so the highest number is 10 * 2,000 =
      // 20,000. The node gets no parent here and is joined to rt below, after its class code is
      // set.
      addsectionnode(e, name, 10 * (k % kPerType + 1), nullptr);
      e->header->classcode = 1000;
      ijointree_impl(e, rt);
    }
    if (rt != nullptr) ijointree_impl(rt, rubber);
    setcurdoc(doc.get());
    setcurview(view.get());
    clearmsg();
  }
  // The current document and view are cleared before their contents are freed, so neither is left
  // pointing at released data. The view goes first, as its environment was set up on the
  // document's root section.
  ~grid() {
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(view.get());
    freedoc(doc.get());
  }
  // Draws from the full square, empty cells included. Cell 33 of a side of 32 gives (45, 45), the
  // middle of the box from 35 to 55.
  zcoord_tag cellcentre(std::mt19937& rng) const {
    std::uniform_int_distribution<int> cell(0, side * side - 1);
    const int c = cell(rng);
    return {kCell * static_cast<float>(c % side) + 15, kCell * static_cast<float>(c / side) + 15};
  }
};

// The grid is built outside the timed loop; drawing the point is inside it, at the same small cost
// for every size. The counter is the total of hits over all iterations, so it grows with their
// number.
void BM_SelectRubberElmt(benchmark::State& state) {
  grid g(static_cast<int>(state.range(0)));
  std::mt19937 rng(7);
  int found = 0;
  for (auto _ : state) {
    zcoord_tag p = g.cellcentre(rng);
    found += selectRubberElmt(g.doc.get(), g.view.get(), 1, &p, nullptr) > 0;
  }
  state.counters["picked"] = found;
}
BENCHMARK(BM_SelectRubberElmt)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One grid serves all iterations of a run, so whatever a call leaves in the document is there for
// the next. The rubber type and the parameters are all zero apart from the name.
void BM_AddRubberCoord(benchmark::State& state) {
  grid g(static_cast<int>(state.range(0)));
  std::mt19937 rng(11);
  zRubberType foam{};
  std::strcpy(foam.name, "foam");
  zRubberParams params{};
  int placed = 0;
  for (auto _ : state) {
    zcoord_tag p = g.cellcentre(rng);
    placed += addRubberCoord(g.doc.get(), g.view.get(), &params, 0, 0, &foam, &p, 1, 1);
  }
  state.counters["placed"] = placed;
}
BENCHMARK(BM_AddRubberCoord)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
