// The section output search (no stages, no window) against the plain near
// search of the same section, over designs of 10^5 and 10^6 line items. Both
// hand out copies; the section search may take at most 1.5 times the near
// search's time per item.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"

namespace {

// Builds grid designs of short lines and times two searches that walk a whole layer, each alone
// and then both side by side. The designs are made on first use and kept in a static map, so the
// benchmarks share them and building stays outside the timed loops. A benchmark sets up the core,
// gets its design, points an environment at the layer and then starts and drains one search per
// pass. The core must be set up before a design is built, as building one allocates items and a
// document.
constexpr int kPerSection = 25000;  // item numbers of one section stay below 30,000

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

zitem* gridline(int number, float x, float y) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->itemnum = static_cast<uint16_t>(number);
  l->typecode = 1;
  l->geom.radius = -1.0f;
  l->geom.startx = x;
  l->geom.starty = y;
  l->geom.endx = x + 0.5f;
  l->geom.endy = y;
  l->geom.length = 0.5f;
  return item;
}

// n short lines on a grid, in sub-sections of 25,000 items of one layer.
struct Design {
  std::unique_ptr<zdoc_tag> doc = std::make_unique<zdoc_tag>();
  zitemtree* layer = nullptr;

  explicit Design(int n) {
    initdoc(doc.get());
    doc->rootsection = newnamedtreenode("");
    // From 100,000 items on, a row holds 1,000 cells, so 100,000 items make 100 rows and 1,000,000
    // make 1,000.
    const int width = n >= 100000 ? 1000 : 100;
    layer = addsection(doc->rootsection, 100, "L1");
    zitemtree* section = nullptr;
    for (int i = 0; i < n; ++i) {
      // True at i = 0, so section is set before the first line is added. At i = 25,000 it opens
      // "S2" with number 2, and the line numbers start again at 1.
      if (i % kPerSection == 0) {
        char name[11];
        std::snprintf(name, sizeof name, "S%d", i / kPerSection + 1);
        section = addsection(layer, i / kPerSection + 1, name);
      }
      additemnode(doc.get(), gridline(i % kPerSection + 1, static_cast<float>(i % width),
                                      static_cast<float>(i / width)),
                  section, nullptr);
    }
  }
  // The destructor body runs before the members are destroyed, so freedoc still has the record
  // that doc owns.
  ~Design() { freedoc(doc.get()); }

  zitemtree* addsection(zitemtree* parent, int number, const char* name) {
    zitem* item = newsectionitem();
    zsectionitem* s = assection(item);
    s->itemnum = static_cast<uint16_t>(number);
    std::memcpy(s->name, name, std::strlen(name));
    zitemtree* node = nullptr;
    additemnode(doc.get(), item, parent, &node);
    return node;
  }
};

// The library may run a benchmark function several times for one argument; only the first call for
// a size pays for building. The map holds pointers, so a returned reference stays valid when other
// sizes are added.
Design& design(int n) {
  static std::map<int, std::unique_ptr<Design>> designs;
  auto& slot = designs[n];
  if (!slot) slot = std::make_unique<Design>(n);
  return *slot;
}

// Walks a search to its end and returns the number of lines. next gets the address of the local
// pointer and may null it, so the loop ends on a null search or a null item. Every item is
// deleted, section markers too, so this fits only searches that hand out copies.
template <typename Next>
int64_t drain(zsearch* s, Next next) {
  int64_t lines = 0;
  zitem* item = nullptr;
  while (s != nullptr) {
    next(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE) ++lines;
    ideleteitem_impl(&item);
  }
  return lines;
}

void BM_NearSearchCopies(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  Design& d = design(n);
  zenviron env;
  initenviron(d.doc.get(), d.layer, &env);
  int64_t lines = 0;
  for (auto _ : state) {
    zsearch* s = nullptr;
    // The 1 before the result pointer goes with drain deleting each item; the window benchmark
    // passes 0 there and leaves the lines alone.
    startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 1, &s);
    lines = drain(s, [](zsearch** s, zitem** item) { nextnearitem(s, item); });
    benchmark::DoNotOptimize(lines);
  }
  clearmsg();
  state.counters["items"] = static_cast<double>(lines);
  // The library multiplies the lines by the iterations, divides by the time and inverts, which
  // gives seconds per line. 100,000 lines in 20 ms per pass print as 200n.
  state.counters["ns_per_item"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_SectionSearch(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  Design& d = design(n);
  zenviron env;
  initenviron(d.doc.get(), d.layer, &env);
  int64_t lines = 0;
  for (auto _ : state) {
    zsearch* s = nullptr;
    // Starts from the same layer environment as the near search, so both cover the same lines.
    startsearch(&env, nullptr, nullptr, 0, &identitytrans, nullptr, 0, &s);
    lines = drain(s, [](zsearch** s, zitem** item) { nextsearchitem(s, item); });
    benchmark::DoNotOptimize(lines);
  }
  clearmsg();
  state.counters["items"] = static_cast<double>(lines);
  state.counters["ns_per_item"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// Both walks in each iteration, in turns, timed apart: the ratio of the
// section search's time to the near search's (the target is at most 1.5).
void BM_SectionSearchRatio(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  Design& d = design(n);
  zenviron env;
  initenviron(d.doc.get(), d.layer, &env);
  using clock = std::chrono::steady_clock;
  double neartime = 0.0, sectiontime = 0.0;
  int64_t lines = 0;
  // Flipped after each pass, so that neither search always gains from the memory the other has
  // just touched.
  bool sectionfirst = false;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      // With sectionfirst false, turn 0 gives false (near search) and turn 1 gives true (section
      // search). With it true the order is reversed.
      const bool section = (turn == 0) == sectionfirst;
      const auto t0 = clock::now();
      zsearch* s = nullptr;
      if (section) {
        startsearch(&env, nullptr, nullptr, 0, &identitytrans, nullptr, 0, &s);
        lines = drain(s, [](zsearch** s, zitem** item) { nextsearchitem(s, item); });
      } else {
        startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 1, &s);
        lines = drain(s, [](zsearch** s, zitem** item) { nextnearitem(s, item); });
      }
      // The span covers starting the search, walking it and deleting the copies.
      const double dt = std::chrono::duration<double>(clock::now() - t0).count();
      (section ? sectiontime : neartime) += dt;
    }
    sectionfirst = !sectionfirst;
    benchmark::DoNotOptimize(lines);
  }
  clearmsg();
  // lines comes from the last walk alone, so the per-item figures rely on both searches finding
  // the same number. Ten passes over 100,000 lines make 1,000,000 runs, and 0.2 s in total then
  // reads as 200 ns.
  const double runs = static_cast<double>(state.iterations()) * static_cast<double>(lines);
  state.counters["near_ns_per_item"] = neartime * 1e9 / runs;
  state.counters["section_ns_per_item"] = sectiontime * 1e9 / runs;
  state.counters["ratio"] = sectiontime / neartime;
}

BENCHMARK(BM_SectionSearchRatio)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearSearchCopies)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionSearch)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
