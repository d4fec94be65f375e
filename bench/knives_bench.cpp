// Double knives of a layout: grids of 10 x 10 and 30 x 30 one-ups of a
// carton outline placed edge to edge, searched for their double knives. The
// target is a time per one-up at 900 within 2 times that at 100 (the ratio
// counter of BM_KnivesScaling).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/doubleknives.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// A tuck-end carton blank whose side panels meet their neighbours' 160 apart.
const float kCarton[][2] = {{0, 0},     {60, 0},    {60, -20},  {100, -20}, {100, 0},  {160, 0},  {160, 90},
                            {150, 110}, {110, 110}, {100, 90},  {60, 90},   {55, 130}, {5, 130},  {0, 90}};
constexpr int kCorners = sizeof kCarton / sizeof kCarton[0];

// A layout document that is current for as long as the object lives. Construction saves the
// document that was current before and destruction restores it, so several layouts must be
// destroyed in the reverse order of their creation, as local variables are.
struct zlayout {
  zdoc_tag doc{};
  zitemtree* l1 = nullptr;
  explicit zlayout(int side) {
    if (!gwork) initcore();
    initdoc(&doc);
    doc.loaded = 1;
    doc.unitscale = 1;
    doc.rootsection = newnamedtreenode("");
    zitemtree* layer = newnamedtreenode("L1");
    layer->firstnum = layer->lastnum = 100;
    ijointree_impl(layer, doc.rootsection);
    int number = 0;
    for (int row = 0; row < side; ++row) {
      for (int col = 0; col < side; ++col) {
        // Looked up again for each placement, and once more after the loops, so that no pointer is
        // carried across the tree joins.
        l1 = findsection(&doc, doc.rootsection, "L1");
        zitemtree* n = newnamedtreenode("N");
        n->kind = TREE_INCLUDE;
        // Numbers step by 10 and must fit int16_t: 900 one-ups end at 9,000, and a side of 57
        // (32,490) is the largest that fits.
        number += 10;
        n->firstnum = n->lastnum = static_cast<int16_t>(number);
        // The column pitch equals the carton width, so the right edge at x = 160 lies on the next
        // one-up's left edge, both from y = 0 to 90. Rows are 170 apart while the outline spans
        // -20 to 130, which leaves a gap of 20 between them.
        const ztransform_tag t{160.0f * static_cast<float>(col), 170.0f * static_cast<float>(row), 1, 0, 0, 1};
        makeincludeplacement(n, "CARTON", &t, &doc);
        zdoc_tag* d = n->header->placement->document;
        // The outline is added only to a document without a root section, so placements sharing
        // one document do not add its 14 lines twice.
        if (d->rootsection == nullptr) {
          d->rootsection = newnamedtreenode("");
          for (int i = 0; i < kCorners; ++i) {
            const float* a = kCarton[i];
            // The modulus closes the outline: the line from corner 13 ends at corner 0.
            const float* b = kCarton[(i + 1) % kCorners];
            zlineitem* l = newlinexy(a[0], a[1], b[0], b[1]);
            l->itemnum = static_cast<uint16_t>(100 * (i + 1));
            l->typecode = 1;
            additemnode(d, l, d->rootsection, nullptr);
          }
        }
        ijointree_impl(n, l1);
      }
    }
    l1 = findsection(&doc, doc.rootsection, "L1");
    saved = getcurdoc();
    setcurdoc(&doc);
  }
  ~zlayout() {
    // Restored before the free, so the current document does not point at freed memory.
    setcurdoc(saved);
    freedoc(&doc);
  }
  // Messages are cleared on both sides of the search so that they do not pile up over repeated
  // calls on the same layout; the clearing is part of the measured time.
  int knives() {
    clearmsg();
    const int n = runknives(&doc, l1, zknifemode::variable, false, nullptr);
    clearmsg();
    return n;
  }
  zdoc_tag* saved = nullptr;
};

// Mean time of one search over the given number of rounds, which must be above zero because it is
// the divisor.
double secondsfor(zlayout& layout, int rounds) {
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) benchmark::DoNotOptimize(layout.knives());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_Knives(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  zlayout layout(side);
  int found = 0;
  for (auto _ : state) found = layout.knives();
  state.counters["knives"] = found;
  state.counters["per_oneup"] = benchmark::Counter(static_cast<double>(side * side),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_Knives)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

// The whole fix: knives kept, knife sections written, copies removed (a
// fresh layout each round, built outside the timing).
void BM_KnivesFix(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto layout = std::make_unique<zlayout>(side);
    clearmsg();
    state.ResumeTiming();
    // Called directly rather than through knives(), since it needs the command mode and keeps the
    // message clearing out of the timing.
    benchmark::DoNotOptimize(runknives(&layout->doc, layout->l1, zknifemode::command, false, nullptr));
    state.PauseTiming();
    clearmsg();
    layout.reset();
    state.ResumeTiming();
  }
  state.counters["per_oneup"] = benchmark::Counter(static_cast<double>(side * side),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_KnivesFix)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

// Time per one-up at 900 over that at 100, measured side by side.
void BM_KnivesScaling(benchmark::State& state) {
  zlayout small(10), large(30);
  double ratio = 0;
  for (auto _ : state) {
    // Nine rounds of 100 one-ups handle as many one-ups as a single round of 900, so the two timed
    // spans cover comparable work. The divisors are the squares of the sides 10 and 30 and must
    // change with them.
    const double a = secondsfor(small, 9) / 100.0;
    const double b = secondsfor(large, 1) / 900.0;
    // Only the last iteration's ratio is reported; 2 us per one-up against 3 us would give 1.5.
    ratio = b / a;
  }
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_KnivesScaling)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
