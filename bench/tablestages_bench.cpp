// The cutting-table stages over growing streams (fixed seed): tool paths
// through TOOl, creases through CC1, CC4 and CC5, regions through FILl and
// INSIDE. Each reports the time per input item, which should stay flat as
// the stream grows (the largest size within 1.5 times the next smaller).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/tablefilters.h"
#include "core/mfg/toolstages.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/outstages.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

zdoc_tag* benchdoc() {
  static zdoc_tag* doc = nullptr;
  if (doc != nullptr) return doc;
  if (!gwork) {
    initcore();
    latedefaults();
  }
  doc = new zdoc_tag;
  initdoc(doc);
  doc->loaded = 1;
  doc->unitscale = 1.0f;
  doc->rootsection = newnamedtreenode("");
  initenviron(doc, doc->rootsection, &doc->workenv);
  setcurdoc(doc);
  for (const char* v : {"TW1", "TW2", "TW5"}) setrealvarbyname(doc, v, 2.0f);
  setrealvarbyname(doc, "SB5", 0.5f);
  setrealvarbyname(doc, "PKW", 2.0f);
  setrealvarbyname(doc, "PKOL", 0.5f);
  setrealvarbyname(doc, "PFW", 1.0f);
  setrealvarbyname(doc, "TW4", 2.0f);
  setrealvarbyname(doc, "CGAP", 8.0f);
  clearmsg();
  return doc;
}

zitem* line(float x0, float y0, float x1, float y1, int16_t rule, int16_t pointage) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = rule;
  l->pointage = pointage;
  return l;
}

zitem* marker(int type) {
  zitem* i = type == ITEM_SECTION ? newsectionitem() : nullptr;
  if (i == nullptr) allocitem(&i, ITEM_SECEND);
  return i;
}

// Runs one stream through a stage of the kind; the count of output items.
long runstream(int kind, const std::vector<zitem*>& items) {
  zstageholder holder{};
  insertstage(kind, &holder);
  initstages(&holder.first);
  long n = 0;
  // Fed one at a time, as the item search feeds what it finds.
  for (zitem* i : items) {
    stageappend(holder.first, i);
    for (;;) {
      zitem* r = nullptr;
      runstage(nullptr, nullptr, holder.first, &r);
      if (r == nullptr) break;
      ++n;
    }
  }
  clearmsg();
  freestages(benchdoc(), &holder.first);
  return n;
}

// Short tool paths on a grid, each its own path.
std::vector<zitem*> toolpaths(int n) {
  std::mt19937 rng(112);
  std::uniform_real_distribution<float> len(1.0f, 8.0f);
  std::vector<zitem*> v{marker(ITEM_SECTION)};
  const int columns = static_cast<int>(std::sqrt(static_cast<double>(n))) + 1;
  for (int k = 0; k < n; ++k) {
    const float x = 20.0f * static_cast<float>(k % columns), y = 20.0f * static_cast<float>(k / columns);
    v.push_back(line(x, y, x + len(rng), y + (k % 3 == 0 ? len(rng) : 0.0f), 40, 1));
  }
  v.push_back(marker(ITEM_SECEND));
  return v;
}

// Creases along and across on a grid, with a cut beside each and (for the
// channel plate) a tool path crossing every tenth.
std::vector<zitem*> creases(int n, bool plate) {
  std::mt19937 rng(112);
  std::uniform_real_distribution<float> len(5.0f, 15.0f);
  std::vector<zitem*> v{marker(ITEM_SECTION)};
  const int columns = static_cast<int>(std::sqrt(static_cast<double>(n))) + 1;
  for (int k = 0; k < n; ++k) {
    const float x = 30.0f * static_cast<float>(k % columns), y = 30.0f * static_cast<float>(k / columns);
    const bool across = k % 2 == 1;
    const float l = len(rng);
    if (plate) {
      v.push_back(line(x, y, across ? x : x + l, across ? y + l : y, 40, 1));
      if (k % 10 == 0) v.push_back(line(x + 2, y - 10, x + 2, y + 10, 40, 3));
    } else {
      v.push_back(line(x, y, across ? x : x + l, across ? y + l : y, 2, 2));
      v.push_back(line(x + 20, y, x + 20, y + 5, 1, 2));
    }
  }
  v.push_back(marker(ITEM_SECEND));
  return v;
}

// A closed region of n edges round a circle of radius 200.
std::vector<zitem*> region(int n) {
  std::vector<zitem*> v{marker(ITEM_SECTION)};
  const double step = 2.0 * 3.14159265358979323846 / n;
  for (int k = 0; k < n; ++k) {
    const double a = step * k, b = step * (k + 1);
    v.push_back(line(static_cast<float>(200 * std::cos(a)), static_cast<float>(200 * std::sin(a)),
                     static_cast<float>(200 * std::cos(b)), static_cast<float>(200 * std::sin(b)), 1, 2));
  }
  v.push_back(marker(ITEM_SECEND));
  return v;
}

void report(benchmark::State& state, double items) {
  state.counters["per_item"] = benchmark::Counter(items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Streams of n items made afresh (untimed) for every pass through the stage.
template <class Make>
void timestage(benchmark::State& state, int kind, Make make) {
  const int n = static_cast<int>(state.range(0));
  double items = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<zitem*> v = make(n);
    state.ResumeTiming();
    benchmark::DoNotOptimize(runstream(kind, v));
    items += n;
  }
  report(state, items);
}

void BM_toolstage(benchmark::State& state) {
  benchdoc();
  timestage(state, TOOL_TOOL, [](int k) { return toolpaths(k); });
}
BENCHMARK(BM_toolstage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_cc1stage(benchmark::State& state) {
  benchdoc();
  timestage(state, TOOL_CC1, [](int k) { return creases(k, false); });
}
BENCHMARK(BM_cc1stage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_cc5stage(benchmark::State& state) {
  benchdoc();
  timestage(state, TOOL_CC5, [](int k) { return creases(k, true); });
}
BENCHMARK(BM_cc5stage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_fillstage(benchmark::State& state) {
  benchdoc();
  timestage(state, TOOL_FILL, [](int k) { return region(k); });
}
BENCHMARK(BM_fillstage)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A strip of cuts crossed by n creases, each meeting both long sides.
std::vector<zitem*> counterstrip(int n) {
  const float w = 10.0f * static_cast<float>(n);
  std::vector<zitem*> v{marker(ITEM_SECTION), line(w, 0, w, 60, 1, 2), line(w, 60, 0, 60, 1, 2),
                        line(0, 60, 0, 0, 1, 2), line(0, 0, w, 0, 1, 2)};
  for (int k = 0; k < n; ++k) {
    const float x = 5.0f + 10.0f * static_cast<float>(k);
    v.push_back(line(x, 0, x, 60, 2, 2));
  }
  v.push_back(marker(ITEM_SECEND));
  return v;
}

void BM_cc4stage(benchmark::State& state) {
  benchdoc();
  timestage(state, TOOL_CC4, [](int k) { return counterstrip(k); });
}
BENCHMARK(BM_cc4stage)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_insidestage(benchmark::State& state) {
  zdoc_tag* doc = benchdoc();
  static zitemtree* clip = nullptr;
  if (clip == nullptr) {
    clip = newnamedtreenode("CLIP");
    zitem* square = nullptr;
    zitem* tail = nullptr;
    const float c[5][2] = {{-150, -150}, {150, -150}, {150, 150}, {-150, 150}, {-150, -150}};
    for (int i = 0; i < 4; ++i) appenditemtail(line(c[i][0], c[i][1], c[i + 1][0], c[i + 1][1], 1, 2), &square, &tail);
    int num = 100;
    for (zitem* s = square; s != nullptr;) {
      zitem* next = s->next;
      s->next = nullptr;
      asline(s)->itemnum = static_cast<uint16_t>(num);
      num += 100;
      additemnode(doc, s, clip, nullptr);
      s = next;
    }
  }
  setclipenvironment(doc, clip);
  timestage(state, TOOL_INSIDE, [](int k) { return region(k); });
  setclipenvironment(nullptr, nullptr);
}
BENCHMARK(BM_insidestage)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
