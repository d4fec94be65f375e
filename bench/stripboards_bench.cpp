// The male stripping board repair over sheets of 10, 100 and 1,000 one-ups:
// every one-up has a hole in the female board and a block on the male
// board that was drawn outside the holes' section, so each repair moves
// every block. The target is a time per one-up at 1,000 within 2 times
// that at 100 (the ratio counter of BM_UpperBoardScaling).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "core/geom/primitives.h"
#include "core/mfg/upperboard.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Makes a named section, gives it a single number as both first and last, and hangs it under
// parent. The number is narrowed to int16_t: the largest passed here is 100 + 10 * 999 = 10090,
// which fits, but about 3,270 holes would overflow it.
zitemtree* addsection(zitemtree* parent, const char* name, int number, int16_t cls = 0) {
  zitemtree* n = newnamedtreenode(name);
  n->firstnum = n->lastnum = static_cast<int16_t>(number);
  n->header->classcode = cls;
  ijointree_impl(n, parent);
  return n;
}

// Adds four rules head to tail. The first corner is repeated as c[4], so the side at k = 3 can
// read c[k + 1] and closes the outline. The items get the numbers 100, 110, 120 and 130.
void rect(zdoc_tag* doc, zitemtree* s, float x0, float y0, float x1, float y1, int16_t rule) {
  const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  for (int k = 0; k < 4; ++k) {
    zlineitem* l = newlinexy(c[k][0], c[k][1], c[k + 1][0], c[k + 1][1]);
    l->itemnum = static_cast<uint16_t>(100 + 10 * k);
    l->typecode = rule;
    additemnode(doc, l, s, nullptr);
  }
}

// A sheet of count one-ups that makes its own document the current one for as long as it lives.
// The earlier current document is kept in saved, so sheets must be destroyed in the reverse order
// of their making.
struct zboards {
  zdoc_tag doc{};
  zdoc_tag* saved = nullptr;
  explicit zboards(int count) {
    if (!gwork) initcore();
    initdoc(&doc);
    doc.loaded = 1;
    doc.docmode = 3;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    saved = getcurdoc();
    setcurdoc(&doc);
    // A near-square grid: 10 one-ups give ceil(3.16) = 4 columns. The pitch of 120 leaves 20
    // between holes 100 wide.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    zitemtree* fs = addsection(doc.rootsection, "FSTRIP", 100);
    addsection(addsection(fs, "STRIPOUT", 100), "DIE", 100);
    addsection(findsection(&doc, doc.rootsection, "FSTRIP"), "STRIPIN", 200);
    zitemtree* stripin = findsection(&doc, doc.rootsection, "FSTRIP:STRIPIN");
    zitemtree* ms = addsection(doc.rootsection, "MSTRIP", 200);
    addsection(addsection(ms, "STRIPOUT", 100), "GUL", 100);
    zitemtree* gul = findsection(&doc, doc.rootsection, "MSTRIP:STRIPOUT:GUL");
    for (int k = 0; k < count; ++k) {
      const float ox = static_cast<float>(k % columns) * 120.0f, oy = static_cast<float>(k / columns) * 120.0f;
      const std::string h = "H" + std::to_string(k + 1);
      // With 10 one-ups, k = 5 falls in column 1, row 1: its hole spans 120 to 220 both ways and
      // its block 140 to 200, so each block lies 20 inside its own hole.
      rect(&doc, addsection(stripin, h.c_str(), 100 + 10 * k), ox, oy, ox + 100, oy + 100, 176);
      const std::string b = "BLK" + std::to_string(100 + k);
      zitemtree* blk = addsection(gul, b.c_str(), 100 + k, 1000);
      // The block's lines go into an inner section of class 950, not into the class 1000 section
      // around it.
      rect(&doc, addsection(blk, "BLK", 100, 950), ox + 20, oy + 20, ox + 80, oy + 80, 184);
    }
  }
  ~zboards() {
    // The current document is put back before this one is freed, so it never refers to freed
    // memory.
    setcurdoc(saved);
    freedoc(&doc);
  }
};

double secondsfor(int count, int rounds) {
  double total = 0;
  for (int r = 0; r < rounds; ++r) {
    // Each round needs a new sheet, because a repair leaves the blocks already moved. Building it
    // comes before the clock starts, and its destruction comes after the time is added.
    zboards boards(count);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ifixUpperBoard_impl(&boards.doc));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return total / rounds;
}

void BM_UpperBoard(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto boards = std::make_unique<zboards>(count);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ifixUpperBoard_impl(&boards->doc));
    state.PauseTiming();
    // Freed by hand while the timer is paused; left to the end of the scope, the destructor would
    // run with the timer on.
    boards.reset();
    state.ResumeTiming();
  }
  // The rate flag gives one-ups per second over all iterations and the invert flag turns that into
  // seconds per one-up: 1,000 one-ups at 20 ms an iteration read as 20 microseconds.
  state.counters["per_oneup"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpperBoard)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Time per one-up at 1,000 over that at 100, measured side by side.
void BM_UpperBoardScaling(benchmark::State& state) {
  double ratio = 0;
  for (auto _ : state) {
    const double a = secondsfor(100, 3) / 100.0;
    const double b = secondsfor(1000, 1) / 1000.0;
    // Each pass overwrites the ratio, so the counter shows the last one. The benchmark's own time
    // also holds the building of the sheets and says little about the repair.
    ratio = b / a;
  }
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_UpperBoardScaling)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
