// The sample-table output over a layout of 10, 100 and 1,000 one-ups of a
// carton (cuts, creases, perforations, nicks), and the counter milling paths
// of a plate of 10^3 and 10^4 creases. The targets are a time per one-up at
// 1,000 and per crease at 10^4 within 1.5 times that of the next smaller
// size (the ratio counters of the scaling runs).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "core/geom/primitives.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/millpaths.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/sampleoutput.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/geom/transform.h"
#include "korvid/context.h"

namespace {

// Document for one timed run, current while the object lives; the earlier current document is put
// back before this one is freed.
struct zplate {
  zdoc_tag doc{};
  zdoc_tag* saved = nullptr;
  zplate() {
    if (!gwork) initcore();
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    saved = getcurdoc();
    setcurdoc(&doc);
  }
  ~zplate() {
    setcurdoc(saved);
    freedoc(&doc);
  }
  // Hangs the node directly under the root section. Deeper nodes, such as the one-ups, are made
  // and joined by layout itself.
  zitemtree* section(const char* name, int number) {
    zitemtree* n = newnamedtreenode(name);
    n->firstnum = n->lastnum = static_cast<int16_t>(number);
    ijointree_impl(n, doc.rootsection);
    return n;
  }
  // Completes the line before it goes into the section: number, rule and, if given, nicks. The
  // number is narrowed to 16 bits, which holds the 10,000 of the largest plate.
  void add(zitemtree* s, int number, float x0, float y0, float x1, float y1, int rule, zbridgedata* nicks = nullptr) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->itemnum = static_cast<uint16_t>(number);
    l->typecode = static_cast<int16_t>(rule);
    l->pointage = 2;
    if (nicks != nullptr) setitembridges(nicks, l);
    additemnode(&doc, l, s, nullptr);
  }
};

// One-ups of a carton blank: its outline in cuts (one nicked), two creases
// across it and a perforation.
zitemtree* layout(zplate& p, int count) {
  zitemtree* out = p.section("OUT", 100);
  // Static, so that the record outlives this call while the items it was given to are still in
  // use. The assignment below resets it each time, as a static is initialised only once.
  static zbridgedata nick;
  nick = zbridgedata{};
  nick.nickcount = 1;
  nick.nickwidth = 0.5f;
  nick.nickcentres[0] = 30;
  nick.nickwidths[0] = 0.5f;
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  for (int k = 0; k < count; ++k) {
    const std::string name = "U" + std::to_string(k + 1);
    zitemtree* up = newnamedtreenode(name.c_str());
    // Numbers run from 10 to 10,000 for 1,000 one-ups, which still fits 16 bits signed.
    up->firstnum = up->lastnum = static_cast<int16_t>(10 + k * 10);
    ijointree_impl(up, out);
    // The pitch of 200 by 150 leaves 40 and 30 between blanks of 160 by 120. With 10 columns,
    // one-up 11 lies at (200, 150).
    const float x = static_cast<float>(k % columns) * 200.0f, y = static_cast<float>(k / columns) * 150.0f;
    int n = 0;
    // The four cuts go round the blank, each starting where the one before ends, and the first
    // alone carries the nick. Item numbers restart in each one-up and run from 10 to 70.
    p.add(up, ++n * 10, x, y, x + 160, y, 1, &nick);
    p.add(up, ++n * 10, x + 160, y, x + 160, y + 120, 1);
    p.add(up, ++n * 10, x + 160, y + 120, x, y + 120, 1);
    p.add(up, ++n * 10, x, y + 120, x, y, 1);
    p.add(up, ++n * 10, x + 60, y, x + 60, y + 120, 2);
    p.add(up, ++n * 10, x + 100, y, x + 100, y + 120, 2);
    // Stops 10 short of both the outline at x and the crease at x + 60, so it touches no other
    // line.
    p.add(up, ++n * 10, x + 10, y + 60, x + 50, y + 60, 3);
  }
  return out;
}

zsampleparams sampleparams() {
  zsampleparams s{};
  // Every line type gets the same value first; the entry for rule 1 is set after the loop, which
  // would otherwise overwrite it.
  for (int& v : s.LineType) v = 1000;
  s.LineType[1] = 9;
  s.GPerfCutLen = 3;
  s.GPerfGapLen = 1;
  s.nickgaps = 1;
  s.looptolerance = 0.1;
  s.CreaseCutBack = 0.5f;
  s.CutStrippingRules = 1;
  for (auto& c : s.counterclasses) c.CreaseType = 3;
  return s;
}

// Each call works on a new plate, so the output of one run is never the input of the next. The
// clock stops before the plate is freed.
double sampleseconds(int count) {
  zplate p;
  zitemtree* out = layout(p, count);
  zsampleparams s = sampleparams();
  const auto start = std::chrono::steady_clock::now();
  makesampleoutput(&s, out, nullptr);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

zitemtree* counterplate(zplate& p, int creases) {
  zitemtree* out = p.section("OUT", 100);
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(creases))));
  for (int k = 0; k < creases; ++k) {
    const float x = static_cast<float>(k % columns) * 30.0f, y = static_cast<float>(k / columns) * 30.0f;
    // Even creases lie along x with rule 100, odd ones along y with rule 101. Being 20 long on a
    // pitch of 30, they never meet. In 32 columns, crease 33 runs from (30, 30) to (30, 50).
    if (k % 2 == 0) p.add(out, k + 1, x, y, x + 20, y, 100);
    else p.add(out, k + 1, x, y, x, y + 20, 101);
  }
  return out;
}

zmillsettings millparams() {
  zmillsettings m{};
  // Identity order: each position holds its own index.
  for (int k = 0; k < 11; ++k) m.ToolOrderPosition[k] = k;
  m.CreaseMultiPass = 1;
  return m;
}

// Same scheme as sampleseconds: a new plate for each call, with only makemillpaths inside the
// clock.
double millseconds(int creases) {
  zplate p;
  zitemtree* out = counterplate(p, creases);
  const zmillsettings m = millparams();
  const auto start = std::chrono::steady_clock::now();
  makemillpaths(&m, out);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SampleOutput(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  double total = 0;
  for (auto _ : state) total += sampleseconds(count);
  // Uses the inner clock's total, so building the layout is left out here, though the library's
  // own time for the benchmark includes it.
  state.counters["us_per_oneup"] = total / static_cast<double>(state.iterations()) / count * 1e6;
}
BENCHMARK(BM_SampleOutput)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SampleOutputScaling(benchmark::State& state) {
  double ratio = 0;
  // Compares times per one-up, not total times: if 100 take 10 ms and 1,000 take 120 ms, the ratio
  // is 1.2. The second iteration replaces the first one's value.
  for (auto _ : state) ratio = (sampleseconds(1000) / 1000.0) / (sampleseconds(100) / 100.0);
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_SampleOutputScaling)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_MillPaths(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  double total = 0;
  for (auto _ : state) total += millseconds(count);
  state.counters["us_per_crease"] = total / static_cast<double>(state.iterations()) / count * 1e6;
}
BENCHMARK(BM_MillPaths)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_MillPathsScaling(benchmark::State& state) {
  double ratio = 0;
  // Ten times the creases at ten times the time gives 1; anything above that is growth faster than
  // linear.
  for (auto _ : state) ratio = (millseconds(10000) / 10000.0) / (millseconds(1000) / 1000.0);
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_MillPathsScaling)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
