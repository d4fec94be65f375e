// Rules of a die to laser tool paths: cartons on a sheet (fixed seed), each
// with its cut outline, creases, a slot, round holes and a cut-out, through
// rulestotoolpaths with a laser tooling record whose filters burn the cuts
// along their centre lines, the creases as slot outlines, the holes by an
// inward outline and the cut-outs as pockets. us_per_item is the time per
// rule item; BM_LaserDieGrowth runs 10^4 and 10^5 items in one run and gives
// the ratio of their times per item (target at most 1.5). offset_share is
// the share of the conversion that the plain inward offsets of the same
// loops take when timed alone, beside the chain-offset benchmark's figures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/outputfilters.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/toolpaths.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

zitem* rule(float x1, float y1, float x2, float y2, int code, int pointage = 2) {
  zlineitem* l = newlinexy(x1, y1, x2, y2);
  l->typecode = static_cast<int16_t>(code);
  l->pointage = static_cast<int16_t>(pointage);
  return l;
}

zitem* ring(float cx, float cy, float r, int code, int sides) {
  zitem* head = nullptr;
  for (int k = 0; k < sides; ++k) {
    const double a0 = 2 * M_PI * k / sides, a1 = 2 * M_PI * (k + 1) / sides;
    iappitemlist_impl(rule(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1), cy + r * std::sin(a1), code),
                      &head);
  }
  return head;
}

// About n rule items: cartons of 40 items in rows.
zitem* die(int n) {
  std::mt19937 rng(110);
  std::uniform_real_distribution<float> jit(-0.5f, 0.5f);
  zitem* list = nullptr;
  zitem* tail = nullptr;
  auto add = [&](zitem* more) {
    while (more != nullptr) {
      zitem* next = more->next;
      more->next = nullptr;
      appenditemtail(more, &list, &tail);
      more = next;
    }
  };
  const int cartons = std::max(1, n / 40);
  const int perrow = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(cartons))));
  for (int c = 0; c < cartons; ++c) {
    const float x = (c % perrow) * 120.0f, y = (c / perrow) * 90.0f;
    const float w = 100 + jit(rng), h = 70 + jit(rng);
    // Cut outline: 16 items.
    for (int k = 0; k < 4; ++k) add(rule(x + w * k / 4, y, x + w * (k + 1) / 4, y, 1));
    for (int k = 0; k < 4; ++k) add(rule(x + w, y + h * k / 4, x + w, y + h * (k + 1) / 4, 1));
    for (int k = 0; k < 4; ++k) add(rule(x + w * (4 - k) / 4, y + h, x + w * (3 - k) / 4, y + h, 1));
    for (int k = 0; k < 4; ++k) add(rule(x, y + h * (4 - k) / 4, x, y + h * (3 - k) / 4, 1));
    // Creases: 4 items.
    add(rule(x + 25, y + 5, x + 25, y + 65, 2));
    add(rule(x + 50, y + 5, x + 50, y + 65, 2));
    add(rule(x + 75, y + 5, x + 75, y + 65, 2));
    add(rule(x + 5, y + 35, x + 20, y + 35, 2));
    // A slot cut-out: 4 items; two holes: 12 items; a pocket cut-out: 4.
    add(makerectitems(x + 30, y + 10, x + 45, y + 13, 100));
    add(ring(x + 60, y + 20, 2.0f, 101, 6));
    add(ring(x + 60, y + 50, 1.5f, 101, 6));
    add(makerectitems(x + 80, y + 40, x + 92, y + 52, 101));
  }
  return list;
}

struct zlaserbench {
  zdoc_tag doc{};
  zoutputtooling tooling{};
  std::vector<zoutputfilter> filters;
  std::vector<zpassrecord> passes;
  zlaserbench() {
    if (!gwork) {
      initcore();
      latedefaults();
    }
    clearmsg();
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    setcurdoc(&doc);
    auto setup = [&](int n, int kind, float beam, int passcount, float overlap) {
      ztoolentry& t = tooling.tools[n - 1];
      t.kind = kind;
      std::memcpy(&t.value, &beam, sizeof beam);
      t.passes = passcount;
      t.overlap = overlap;
    };
    setup(1, 0, 0.2f, 1, 0.0f);   // cuts: centre line
    setup(2, 1, 0.2f, 1, 0.0f);   // creases: slot outline
    setup(3, 1, 0.2f, 1, 0.0f);   // holes: inward outline
    setup(4, 5, 0.3f, 3, 0.1f);   // cut-out pockets
    const struct {
      const char* text;
      int tool;
    } f[] = {{"TYPES 1", 1}, {"TYPES 2", 2}, {"TYPES 101", 4}, {"TYPES 100", 3}};
    filters.assign(4, zoutputfilter{});
    for (int k = 0; k < 4; ++k) {
      std::strcpy(filters[k].text, f[k].text);
      iinitseldata_impl(&filters[k].filter);
      filters[k].paircount = 1;
      filters[k].pairs[0].tool = f[k].tool;
    }
    tooling.filters = filters.data();
    tooling.filtercount = 4;
    parseoutputfilters(&tooling);
    clearmsg();
  }
  ~zlaserbench() {
    for (zoutputfilter& f : filters) idelseldata_impl(&f.filter);
    setcurdoc(nullptr);
    freedoc(&doc);
  }
  double convert(int n, int* nodes) {
    zitem* items = die(n);
    zlaserprocesserrors errors{};
    initlaserprocesserrors(&errors);
    const auto t0 = std::chrono::steady_clock::now();
    zpathnode* paths = rulestotoolpaths(&doc, &tooling, 2, nullptr, 0, 0, nullptr, items, 0, 0, 0, &errors);
    const auto t1 = std::chrono::steady_clock::now();
    *nodes = countpathlist(paths);
    freepathnodes(&paths);
    freelaserprocesserrors(&errors);
    return std::chrono::duration<double>(t1 - t0).count();
  }
  // The plain inward offsets of the die's closed loops, timed alone.
  static double offsets(int n) {
    zitem* items = die(n);
    std::vector<zitem*> loops;
    zitem* cur = items;
    while (cur != nullptr) {
      zitem* start = cur;
      zitem* last = cur;
      while (last->next != nullptr && ashdr(last->next)->typecode == ashdr(start)->typecode &&
             ashdr(start)->typecode >= 100)
        last = last->next;
      cur = last->next;
      last->next = nullptr;
      if (ashdr(start)->typecode >= 100) loops.push_back(start);
      else idelitemlist_impl(&start);
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (zitem*& l : loops) {
      offsetanychain(-0.1f, 1, &l);
      clearmsg();
    }
    const auto t1 = std::chrono::steady_clock::now();
    for (zitem*& l : loops) idelitemlist_impl(&l);
    return std::chrono::duration<double>(t1 - t0).count();
  }
};

void BM_LaserDie(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  zlaserbench b;
  double total = 0, offs = 0;
  int nodes = 0, runs = 0;
  for (auto _ : state) {
    const double t = b.convert(n, &nodes);
    state.SetIterationTime(t);
    total += t;
    offs += zlaserbench::offsets(n);
    ++runs;
  }
  state.counters["us_per_item"] = total / runs / n * 1e6;
  state.counters["paths"] = nodes;
  state.counters["offset_share"] = total > 0 ? offs / total : 0;
}

void BM_LaserDieGrowth(benchmark::State& state) {
  zlaserbench b;
  double ratio = 0;
  for (auto _ : state) {
    int nodes = 0;
    const double small = b.convert(10000, &nodes) / 10000;
    const double large = b.convert(100000, &nodes) / 100000;
    ratio = large / small;
  }
  state.counters["per_item_ratio"] = ratio;
}

}  // namespace

BENCHMARK(BM_LaserDie)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaserDieGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);
