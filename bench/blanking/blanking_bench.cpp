// The blanker frame rebuilt, a blanking part copied onto every congruent
// one-up, the stand-off pins of every pusher added and all blank holes
// rebuilt from the design loops, on layouts of 10,
// 100 and 1,000 one-ups. The time per
// one-up at 1,000 must stay within 1.5 times that at 100 (items processed
// per second are reported per one-up).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/plothints.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "mfg/blanking/blanking.h"

namespace {

// Times four blanking operations on generated layouts that grow with the one-up count n. Each
// benchmark builds its layout before the timed loop, so set-up stays out of the figures, then runs
// one operation per iteration, or one call per pusher for the pins. Reporting n items per
// iteration makes the rates at the three sizes comparable. The document is not rebuilt between
// iterations, so later passes work on what earlier ones left. The benchmarks other than the frame
// rebuild count their results after the loop and publish them as counters.
constexpr float kCell = 40.0f;

// The test on gwork lets every layout after the first skip both calls, as the core state is shared
// by the whole process.
void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

zitem* box(float x, float y, float w, float h, int16_t rule) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // The fifth point repeats the first, so side s can run from p[s] to p[s + 1] and the last side
  // closes exactly on the start.
  const float p[5][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
  for (int s = 0; s < 4; ++s) {
    zlineitem* l = newlinexy(p[s][0], p[s][1], p[s + 1][0], p[s + 1][1]);
    l->typecode = rule;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

// Holds the document, view, plot hints and congruence list of one benchmark run. The unique_ptr
// members bar copying, so two layouts can't free the same list.
struct layout {
  std::unique_ptr<zdoc_tag> doc = std::make_unique<zdoc_tag>();
  std::unique_ptr<zview_tag> view = std::make_unique<zview_tag>();
  zplothints hints{};
  zblkconginst* list = nullptr;

  explicit layout(int n) {
    startcore();
    initdoc(doc.get());
    doc->loaded = 1;
    doc->docmode = 3;
    doc->undo.undoon = 0;
    doc->unitscale = 1.0f;
    // The root section must exist first, since both initenviron calls below take it.
    doc->rootsection = newnamedtreenode("");
    initenviron(doc.get(), doc->rootsection, &doc->workenv);
    iinitview_impl(view.get());
    initenviron(doc.get(), doc->rootsection, &view->workenv);
    setcurdoc(doc.get());
    setcurview(view.get());
    // Side of the smallest square grid with room for n cells: n = 10 gives 4 and fills three rows,
    // n = 1,000 gives 32.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    int created = 0;
    zitemtree* l1 = GetOrCreateSection(doc.get(), ":L1", 0, &created);
    zitemtree* push = GetOrCreateSection(doc.get(), ":BLKPUSHER:PUSH", 0, &created);
    // Each cell gets a 30 by 20 design and a 20 by 10 pusher set in by 5 on every side. With side
    // 4, k = 5 lands at (40, 40) as D6 and N6.
    for (int k = 0; k < n; ++k) {
      const float x = kCell * static_cast<float>(k % side), y = kCell * static_cast<float>(k / side);
      char name[16];
      std::snprintf(name, sizeof name, "D%d", k + 1);
      zitemtree* t = nullptr;
      treeadditems(doc.get(), box(x, y, 30, 20, 1), 0, &t);
      addsectionnode(t, name, k + 1, l1);
      std::snprintf(name, sizeof name, "N%d", k + 1);
      // Cleared so that the second call starts from null as the first did, not with the design's
      // node still in t.
      t = nullptr;
      treeadditems(doc.get(), box(x + 5, y + 5, 20, 10, 235), 0, &t);
      addsectionnode(t, name, k + 1, push);
    }
    zitemtree* sheet = GetOrCreateSection(doc.get(), ":SHEET:EDGE", 0, &created);
    // The edge stays 50 clear of the grid: for side 4 it runs from -50 to 210 both ways.
    additemnode(doc.get(), box(-50, -50, kCell * side + 100, kCell * side + 100, 2), sheet, nullptr);
    GetOrCreateSection(doc.get(), ":BLKUTOOL:SOP", 0, &created);
    GetOrCreateSection(doc.get(), ":BLKUTOOL:SOP:N1", 0, &created);
    zitemtree* pin = GetOrCreateSection(doc.get(), ":BLKUTOOL:SOP:N1:PIN1", 0, &created);
    // The pin box spans 8 to 11 both ways, which lies inside pusher N1 (5 to 25 by 5 to 15).
    additemnode(doc.get(), box(8, 8, 3, 3, 233), pin, nullptr);
    char parent[] = ":BLKPUSHER:PUSH";
    char tmpl[] = "N1";
    // Has to follow the loop above, as the sisters of N1 are looked for among the pushers it
    // added.
    FindCongruentSisters(doc.get(), 3, parent, tmpl, &list);
    clearmsg();
  }
  // The current document and view are reset before the records are freed, so neither stays current
  // after its contents are gone. The unique_ptrs release the memory itself only after this body
  // ends.
  ~layout() {
    FreeCongList(&list);
    iclearplothints_impl(&hints);
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(view.get());
    freedoc(doc.get());
  }
};

void BM_RebuildFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  layout l(n);
  for (auto _ : state) benchmark::DoNotOptimize(RebuildFrame(l.doc.get(), l.view.get(), &l.hints));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RebuildFrame)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_CopyToOnCongList(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  layout l(n);
  char source[] = ":BLKUTOOL:SOP:N1";
  char target[] = ":BLKUTOOL:SOP:N%d";
  int made = 0;
  // Adds 1 only for a call that returns 1. The counter below then shows 1 if at least one pass did
  // so, not that all did.
  for (auto _ : state) made += CopyToOnCongList(l.doc.get(), l.view.get(), &l.hints, source, target, &l.list, 1, 0) == 1;
  int instances = 0;
  for (const zblkconginst* e = l.list; e != nullptr; e = e->next) ++instances;
  state.counters["instances"] = instances;
  state.counters["made"] = made > 0;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CopyToOnCongList)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Defines the prefixes from the outermost inwards before setting the value, and does so on every
// call, so callers can set their variables in any order.
void setreal(zdoc_tag* doc, const char* path, float v) {
  definevarbyname(doc, "BLK.");
  definevarbyname(doc, "BLK.SOP.");
  definevarbyname(doc, "BLK.SOP.PIN1.");
  setrealvarbyname(doc, path, v);
  clearmsg();
}

// Every pusher gets its pins anew; the pins per pusher must not depend on
// the size of the layout (congruent pushers get equal pins).
void BM_AddStandOffPins(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  layout l(n);
  zdoc_tag* doc = l.doc.get();
  setreal(doc, "BLK.SOP.DIST", 10);
  setreal(doc, "BLK.SOP.PNUM", 1);
  setreal(doc, "BLK.SOP.PIN1.SIZE", 1);
  setreal(doc, "BLK.SOP.PIN1.CLRN", 2);
  setreal(doc, "BLK.SOP.PIN1.MALE", 1.5f);
  setreal(doc, "BLK.SOP.PIN1.FMALE", 1.8f);
  // One iteration covers all n pushers; k starts at 1 to match the names N1 to Nn given by the
  // layout.
  for (auto _ : state)
    for (int k = 1; k <= n; ++k) benchmark::DoNotOptimize(AddStandOffPins(doc, l.view.get(), &l.hints, k));
  int first = -1;
  bool equal = true;
  for (int k = 1; k <= n; ++k) {
    char path[40];
    std::snprintf(path, sizeof path, ":BLKPUSHER:SOP:N%d", k);
    int pins = 0;
    // A pusher without a section counts as 0 pins. If all have none, equal_pins is still 1, so
    // read it together with pins_per_pusher.
    if (zitemtree* s = FindSectionByPath(doc, path)) foreachsectionentry(s, [&](zitemtree*) { ++pins; });
    if (first < 0) first = pins;
    equal = equal && pins == first;
  }
  state.counters["pins_per_pusher"] = first;
  state.counters["equal_pins"] = equal;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AddStandOffPins)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Every blank hole is built anew from the design loops; each one-up gets
// one hole.
void BM_RecalcAllBlankHoles(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  layout l(n);
  CIBlkHoleParams holes;
  // Read once before timing; every pass reuses the same parameters.
  holes.ReadParams(l.doc.get());
  for (auto _ : state) benchmark::DoNotOptimize(holes.RecalcAll(l.doc.get(), l.view.get(), &l.hints));
  int made = 0;
  if (zitemtree* s = FindSectionByPath(l.doc.get(), ":BLKLTOOL:LHOLE")) foreachsectionentry(s, [&](zitemtree*) { ++made; });
  // The cast keeps the fraction: 9 holes on 10 one-ups show as 0.9, not 0.
  state.counters["holes_per_oneup"] = static_cast<double>(made) / n;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RecalcAllBlankHoles)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
