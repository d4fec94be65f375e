// Special-rule expansion of 10^3 to 10^5 perforation lines (the time per
// output piece must stay flat) and plot style lookups with and without the
// answer cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/plotstyles.h"
#include "core/style/ruletypes.h"
#include "core/style/specialrules.h"
#include "core/style/stylesel.h"

namespace {

// Has to run before a Design is made, since that constructor sets up its document without checking
// gwork itself.
void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

// Document with a single rule type, code 41, cutting 1 and leaving 1. It is never made current
// here; the calls that need it get it as an argument.
struct Design {
  std::unique_ptr<zdoc_tag> doc = std::make_unique<zdoc_tag>();
  Design() {
    initdoc(doc.get());
    doc->loaded = 1;
    doc->rootsection = newnamedtreenode("");
    initenviron(doc.get(), doc->rootsection, &doc->workenv);
    deftypesrecord(doc.get());
    // The order matters: the record first, then this sub-record, then the values of its members.
    definevarbyname(doc.get(), "TYPES.TP1.");
    for (auto m : {std::make_pair("TCODE", 41.0f), std::make_pair("GENTP", 3.0f), std::make_pair("CUT", 1.0f),
                   std::make_pair("GAP", 1.0f), std::make_pair("LAND", 0.0f)}) {
      char path[40];
      std::snprintf(path, sizeof path, "TYPES.TP1.%s", m.first);
      setrealvarbyname(doc.get(), path, m.second);
    }
    settextvarbyname(doc.get(), "TYPES.TP1.NAME$", "Perf");
    setrealvarbyname(doc.get(), "TYPES.NTYPE", 1.0f);
    clearmsg();
  }
  ~Design() { freedoc(doc.get()); }
};

// Lines of 50 on separate rows: each is a chain of its own (25 cuts).
void BM_ExpandPerforations(benchmark::State& state) {
  startcore();
  Design d;
  const int n = static_cast<int>(state.range(0));
  int64_t pieces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The list is built anew in each iteration, because it is handed to expandrulelist and not
    // touched again afterwards; only the returned list is freed. Building, counting and freeing
    // all happen with the clock paused.
    zitem* list = nullptr;
    zitem* tail = nullptr;
    for (int i = 0; i < n; ++i) {
      zlineitem* l = newlinexy(0.0f, static_cast<float>(i), 50.0f, static_cast<float>(i));
      // Must equal the TCODE stored by Design, which ties the line to the perforation type. A
      // length of 50 at cut 1 and gap 1 gives 25 pieces.
      l->typecode = 41;
      appenditemtail(l, &list, &tail);
    }
    state.ResumeTiming();
    zitem* out = expandrulelist(d.doc.get(), false, list);
    state.PauseTiming();
    pieces += countlist(out);
    idelitemlist_impl(&out);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(pieces);
  // pieces is already the sum over all iterations, so the plain rate is used and not the
  // per-iteration one; inverting it gives the time per piece.
  state.counters["ns/piece"] = benchmark::Counter(static_cast<double>(pieces),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExpandPerforations)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// 20 simple styles (type codes 1..20) and lookups of five codes; with
// uncached set a style that tests an item kind goes first, so that every
// lookup runs the filters.
void findstyles(benchmark::State& state, bool uncached) {
  startcore();
  Design d;
  zplotstyle* map = nullptr;
  newstyle(&map);
  if (uncached) {
    char message[kStyleMessageSize];
    // The parsed selection is picked up from the global commandfilter, copied into the entry, and
    // the global is then initialised again so that it does not keep the same contents as the
    // entry.
    parsestylesel("TEXT TYPE 250", message, sizeof message);
    zstyleentry* e = newstyleentry();
    e->filter = commandfilter;
    iinitseldata_impl(&commandfilter);
    map->entries = e;
  }
  // Runs after the entry above is in place, so that the filtering style stays ahead of these
  // twenty.
  for (int code = 1; code <= 20; ++code) iaddpensel_impl(map, nullptr, code, code % 10, 0, code, 0);
  zitem* lines[5];
  for (int i = 0; i < 5; ++i) {
    zlineitem* l = newlinexy(0, 0, 1, 0);
    // Gives codes 3, 7, 11, 15 and 19, all within 1 to 20, so each line has a simple style of its
    // own.
    l->typecode = static_cast<int16_t>(4 * i + 3);
    lines[i] = l;
  }
  int16_t pen = 0, subtype = 0;
  int32_t colour = 0;
  for (auto _ : state) {
    for (zitem* l : lines) {
      findplotstyle(l, d.doc.get(), map, &pen, &colour, &subtype);
      // Keeps the compiler from treating the looked-up pen as unused.
      benchmark::DoNotOptimize(pen);
    }
  }
  state.SetItemsProcessed(state.iterations() * 5);
  // The lines were never linked into a list, so each is deleted singly. The call gets the address
  // of the loop's copy; the array keeps its old pointers and must not be read after this.
  for (zitem* l : lines) ideleteitem_impl(&l);
  freestyle(&map);
}
void BM_FindPlotStyleCached(benchmark::State& state) { findstyles(state, false); }
void BM_FindPlotStyleUncached(benchmark::State& state) { findstyles(state, true); }
BENCHMARK(BM_FindPlotStyleCached);
BENCHMARK(BM_FindPlotStyleUncached);

}  // namespace
