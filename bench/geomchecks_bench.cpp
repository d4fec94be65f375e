// Geometry checks over designs of 10^2 to 10^4 copies of one small faulty
// figure placed 100 apart on a grid: the time per copy at 10^4 is to stay
// within 1.5 times that at 10^3 for every check, and the combined pass over
// every figure within the sum of the single checks' times in the same run.
// Counters: anomalies found, and anomalies found again after all were
// repaired (left).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "core/geom/primitives.h"
#include "core/mfg/geomchecks.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

void addseg(zitem** head, zitem** tail, float x0, float y0, float x1, float y1) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = 1;
  appenditemtail(l, head, tail);
}

// The faulty figure of a check at (ox, oy).
void figure(int code, float ox, float oy, zitem** head, zitem** tail) {
  switch (code) {
    case 82:
      addseg(head, tail, ox, oy, ox + 10, oy);
      addseg(head, tail, ox + 6, oy, ox + 16, oy);
      break;
    case 118:
      addseg(head, tail, ox, oy, ox + 10, oy);
      addseg(head, tail, ox + 10.1f, oy, ox + 20.1f, oy);
      addseg(head, tail, ox + 20.2f, oy, ox + 30.2f, oy);
      break;
    case 138: {
      const float a = 3.14159265f / 180.0f;
      addseg(head, tail, ox, oy, ox + 20 * std::cos(a), oy + 20 * std::sin(a));
      break;
    }
    case 144:
      addseg(head, tail, ox, oy, ox + 7.0710678f, oy + 7.0710678f);
      addseg(head, tail, ox, oy + 7.0710678f, ox + 7.0710678f, oy);
      break;
    case 197:
      addseg(head, tail, ox, oy, ox + 10, oy);
      addseg(head, tail, ox + 10.1f, oy, ox + 20, oy);
      break;
    case 250:
      addseg(head, tail, ox, oy, ox + 10, oy);
      addseg(head, tail, ox + 5, oy + 5, ox + 5, oy - 0.1f);
      break;
    case 328:
      addseg(head, tail, ox, oy, ox + 20, oy);
      addseg(head, tail, ox + 20, oy, ox + 20.2f, oy);
      break;
    case 366:
      for (int i = 0; i < 12; ++i) {
        const float p = 1.5707964f * i / 12, q = 1.5707964f * (i + 1) / 12;
        addseg(head, tail, ox + 10 * std::cos(p), oy + 10 * std::sin(p), ox + 10 * std::cos(q),
               oy + 10 * std::sin(q));
      }
      break;
    default:
      break;
  }
}

constexpr int kCodes[] = {82, 118, 138, 144, 197, 250, 328, 366};

struct zdesign {
  zdoc_tag doc{};
  // Copies of the figures of the codes, one grid cell of 100 per copy.
  zdesign(const std::vector<int>& codes, int copies) {
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    setcurdoc(&doc);
    setcurview(nullptr);
    zitem* head = nullptr;
    zitem* tail = nullptr;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(copies))));
    for (int c = 0; c < copies; ++c) {
      const float ox = 100.0f * (c % side), oy = 100.0f * (c / side);
      for (size_t k = 0; k < codes.size(); ++k)
        figure(codes[k], ox + 35.0f * (k % 2), oy + 15.0f * static_cast<float>(k / 2), &head, &tail);
    }
    zitemtree* tree = nullptr;
    treeadditems(&doc, head, 0, &tree);
    if (tree != nullptr) ijointree_impl(tree, doc.rootsection);
  }
  ~zdesign() {
    setcurdoc(nullptr);
    freedoc(&doc);
  }
};

void setup(zcommanddata* data, int code) {
  iGetFilterCommandData_impl(data, code);
  data->tolerance = code == 138 ? 0.5f : 0.25f;
  // The factory angles are degrees; the checks read radians, as the front
  // end hands them over.
  data->angle *= 3.14159265f / 180.0f;
  if (code == 138) data->angle = 0.1f;
  if (code == 250) data->angle = 1.0f;
}

int count(const zanomaly* a) {
  int n = 0;
  for (; a != nullptr; a = a->next) ++n;
  return n;
}

void BM_GeometryCheck(benchmark::State& state) {
  startcore();
  const int code = static_cast<int>(state.range(0));
  const int copies = static_cast<int>(state.range(1));
  zdesign d({code}, copies);
  zcommanddata data{};
  setup(&data, code);
  int found = 0;
  for (auto _ : state) {
    zanomaly* list = iGetAnomalies_impl(&d.doc, nullptr, &data);
    found = count(list);
    ideleteanomalies_impl(&list);
  }
  state.counters["anomalies"] = found;
  zanomaly* list = iGetAnomalies_impl(&d.doc, nullptr, &data);
  iFixAnomalies_impl(&d.doc, nullptr, &data, &list, true);
  ideleteanomalies_impl(&list);
  iResetFilterCommandData_impl(&data);
  list = iGetAnomalies_impl(&d.doc, nullptr, &data);
  state.counters["left"] = count(list);
  ideleteanomalies_impl(&list);
  iDeleteCommandData_impl(&data);
  state.SetItemsProcessed(state.iterations() * copies);
}

void BM_AllChecks(benchmark::State& state) {
  startcore();
  const int copies = static_cast<int>(state.range(0));
  zdesign d(std::vector<int>(std::begin(kCodes), std::end(kCodes)), copies);
  const int order[9] = {144, 197, 250, 138, 82, 328, 118, 366, 332};
  zcommanddata data[9] = {};
  for (int i = 0; i < 9; ++i) setup(&data[i], order[i]);
  int found = 0;
  for (auto _ : state) {
    zanomaly* lists[9] = {};
    iGetAllAnomalies_impl(&d.doc, nullptr, data, lists, true);
    found = 0;
    for (auto& l : lists) {
      found += count(l);
      ideleteanomalies_impl(&l);
    }
  }
  state.counters["anomalies"] = found;
  for (auto& r : data) iDeleteCommandData_impl(&r);
  state.SetItemsProcessed(state.iterations() * copies);
}

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The per-copy time at 10^4 copies over that at 10^3, both timed in every
// iteration one after the other, so that a change of the machine's load
// meets both alike (counter "growth"; the target is 1.5 at most).
void BM_GeometryCheckGrowth(benchmark::State& state) {
  startcore();
  const int code = static_cast<int>(state.range(0));
  zdesign small({code}, 1000);
  zdesign large({code}, 10000);
  zcommanddata ds{}, dl{};
  setcurdoc(&small.doc);
  setup(&ds, code);
  setcurdoc(&large.doc);
  setup(&dl, code);
  double ts = 0, tl = 0;
  for (auto _ : state) {
    setcurdoc(&small.doc);
    auto t0 = std::chrono::steady_clock::now();
    zanomaly* a = iGetAnomalies_impl(&small.doc, nullptr, &ds);
    ts += seconds(t0);
    ideleteanomalies_impl(&a);
    setcurdoc(&large.doc);
    t0 = std::chrono::steady_clock::now();
    a = iGetAnomalies_impl(&large.doc, nullptr, &dl);
    tl += seconds(t0);
    ideleteanomalies_impl(&a);
  }
  state.counters["growth"] = ts > 0 ? (tl / 10000.0) / (ts / 1000.0) : 0.0;
  setcurdoc(&small.doc);
  iDeleteCommandData_impl(&ds);
  setcurdoc(&large.doc);
  iDeleteCommandData_impl(&dl);
}

// The combined pass over every figure beside the single checks over their
// own figures, in every iteration (counter "x_singles": the combined time
// over the sum of the single times; the target is 1 at most). This stays
// above 1 by the design of the figures, not of the checks: the combined
// design's figures meet one another (merges, near-axis lines, splits and gap
// rows a single figure does not have), so the combined pass finds more
// anomalies than the singles together and each detector meets every item of
// a copy. BM_AllChecksVsSinglesOnOneDesign is the like-for-like reading.
void BM_AllChecksVsSingles(benchmark::State& state) {
  startcore();
  const int copies = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<zdesign>> singles;
  std::vector<zcommanddata> single(std::size(kCodes));
  for (size_t k = 0; k < std::size(kCodes); ++k) {
    singles.push_back(std::make_unique<zdesign>(std::vector<int>{kCodes[k]}, copies));
    setup(&single[k], kCodes[k]);
  }
  zdesign all(std::vector<int>(std::begin(kCodes), std::end(kCodes)), copies);
  const int order[9] = {144, 197, 250, 138, 82, 328, 118, 366, 332};
  zcommanddata data[9] = {};
  for (int i = 0; i < 9; ++i) setup(&data[i], order[i]);
  double tall = 0, tsum = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < singles.size(); ++k) {
      setcurdoc(&singles[k]->doc);
      const auto t0 = std::chrono::steady_clock::now();
      zanomaly* a = iGetAnomalies_impl(&singles[k]->doc, nullptr, &single[k]);
      tsum += seconds(t0);
      ideleteanomalies_impl(&a);
    }
    setcurdoc(&all.doc);
    zanomaly* lists[9] = {};
    const auto t0 = std::chrono::steady_clock::now();
    iGetAllAnomalies_impl(&all.doc, nullptr, data, lists, true);
    tall += seconds(t0);
    for (auto& l : lists) ideleteanomalies_impl(&l);
  }
  state.counters["x_singles"] = tsum > 0 ? tall / tsum : 0.0;
  for (auto& r : data) iDeleteCommandData_impl(&r);
  for (size_t k = 0; k < singles.size(); ++k) {
    setcurdoc(&singles[k]->doc);
    iDeleteCommandData_impl(&single[k]);
  }
  setcurdoc(&all.doc);
}

// The combined pass beside the nine single checks run one after the other
// on the same design of every figure, each with its own record (counter
// "x_singles": the combined time over the sum of the nine single times; the
// target is 1 at most). Here both sides meet the same items, so the figures'
// effects on one another's checks count on both sides alike.
void BM_AllChecksVsSinglesOnOneDesign(benchmark::State& state) {
  startcore();
  const int copies = static_cast<int>(state.range(0));
  zdesign all(std::vector<int>(std::begin(kCodes), std::end(kCodes)), copies);
  const int order[9] = {144, 197, 250, 138, 82, 328, 118, 366, 332};
  zcommanddata data[9] = {};
  zcommanddata single[9] = {};
  for (int i = 0; i < 9; ++i) {
    setup(&data[i], order[i]);
    setup(&single[i], order[i]);
  }
  double tall = 0, tsum = 0;
  int foundall = 0, foundsingles = 0;
  for (auto _ : state) {
    foundsingles = 0;
    for (auto& r : single) {
      const auto t0 = std::chrono::steady_clock::now();
      zanomaly* a = iGetAnomalies_impl(&all.doc, nullptr, &r);
      tsum += seconds(t0);
      foundsingles += count(a);
      ideleteanomalies_impl(&a);
    }
    zanomaly* lists[9] = {};
    const auto t0 = std::chrono::steady_clock::now();
    iGetAllAnomalies_impl(&all.doc, nullptr, data, lists, true);
    tall += seconds(t0);
    foundall = 0;
    for (auto& l : lists) {
      foundall += count(l);
      ideleteanomalies_impl(&l);
    }
  }
  state.counters["x_singles"] = tsum > 0 ? tall / tsum : 0.0;
  state.counters["ms_all"] = tall * 1e3 / static_cast<double>(state.iterations());
  state.counters["ms_singles"] = tsum * 1e3 / static_cast<double>(state.iterations());
  state.counters["anomalies"] = foundall;
  state.counters["anomalies_singles"] = foundsingles;
  for (auto& r : data) iDeleteCommandData_impl(&r);
  for (auto& r : single) iDeleteCommandData_impl(&r);
}

void checkargs(benchmark::internal::Benchmark* b) {
  for (int code : kCodes)
    for (int copies : {100, 1000, 10000}) b->Args({code, copies});
}

}  // namespace

BENCHMARK(BM_GeometryCheck)->Apply(checkargs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllChecks)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeometryCheckGrowth)->Arg(82)->Arg(118)->Arg(138)->Arg(144)->Arg(197)->Arg(250)->Arg(328)->Arg(366)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllChecksVsSingles)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllChecksVsSinglesOnOneDesign)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

namespace {

// The repair of every anomaly a check found in a design of that many copies
// of its figure, in one undo step (the design and the detection are made
// afresh, untimed, for each repair).
void BM_GeometryRepair(benchmark::State& state) {
  startcore();
  const int code = static_cast<int>(state.range(0));
  const int copies = static_cast<int>(state.range(1));
  int repaired = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto d = std::make_unique<zdesign>(std::vector<int>{code}, copies);
    zcommanddata data{};
    setup(&data, code);
    zanomaly* list = iGetAnomalies_impl(&d->doc, nullptr, &data);
    repaired = count(list);
    state.ResumeTiming();
    iFixAnomalies_impl(&d->doc, nullptr, &data, &list, true);
    state.PauseTiming();
    ideleteanomalies_impl(&list);
    iDeleteCommandData_impl(&data);
    d.reset();
    state.ResumeTiming();
  }
  state.counters["anomalies"] = repaired;
}

}  // namespace

BENCHMARK(BM_GeometryRepair)
    ->Args({82, 10000})
    ->Args({144, 10000})
    ->Args({197, 10000})
    ->Args({250, 10000})
    ->Args({366, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
