// Finishing imports of 10^3, 10^4 and 10^5 lines in 50 attributes: the
// attribute matching and the post-import (regrouping into layers, balancing,
// bridges). The regrouping looks its layers up and numbers the moved
// sections once each, so the time per line at 10^5 must stay within 1.5
// times that at 10^4.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "core/exchange/importforeign.h"
#include "core/exchange/importtuning.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"

void initcore();
void latedefaults();

namespace {

constexpr int kLayers = 50;

std::string drawing(int lines) {
  static std::map<int, std::string> made;
  auto at = made.find(lines);
  if (at != made.end()) return at->second;
  const std::string path = "/tmp/postimport_bench_" + std::to_string(::getpid()) + "_" + std::to_string(lines) + ".dxf";
  std::ofstream out(path, std::ios::binary);
  out << "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < lines; ++i) {
    // Runs of 20 lines per layer, as a drawing's entities come.
    const int layer = (i / 20) % kLayers;
    const float x = static_cast<float>(i % 1000), y = static_cast<float>(i / 1000) * 5.0f;
    out << "0\nLINE\n8\nL" << layer << "\n10\n" << x << "\n20\n" << y << "\n11\n" << x + 4 << "\n21\n" << y << "\n";
  }
  out << "0\nENDSEC\n0\nEOF\n";
  made[lines] = path;
  return path;
}

std::string tuningfile() {
  const std::string path = "/tmp/postimport_bench_" + std::to_string(::getpid()) + ".tun";
  std::ofstream out(path, std::ios::binary);
  out << "0\n";
  for (int k = 0; k < kLayers; ++k) out << "L" << k << " * *\n" << (k % 5 == 0 ? std::to_string(k / 5 + 1) : "0") << " " << (k % 10 + 1) << " 2\n";
  return path;
}

void run(benchmark::State& state, bool applyonly) {
  if (!gwork) {
    initcore();
    latedefaults();
  }
  const int lines = static_cast<int>(state.range(0));
  const std::string file = drawing(lines);
  static const std::string tune = tuningfile();
  for (auto _ : state) {
    state.PauseTiming();
    auto* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", file.c_str());
    clearmsg();
    importforeignfile(doc, 4, 0, "", 0);
    auto t = std::make_unique<zimporttune>();
    char error[200] = {};
    ireadimporttunefile_impl(tune.c_str(), "DXF", 3, t.get(), error);
    clearmsg();
    zimpattrlist list;
    state.ResumeTiming();
    iapplyimporttune1_impl(doc, 4, "DXF.", t.get(), &list);
    if (!applyonly) ipostimporttune_impl(doc, "DXF", t.get(), &list, 0, 0, 1.0f);
    state.PauseTiming();
    if (!msgok()) state.SkipWithError("the post-import failed");
    clearmsg();
    freeimpattrs(&list);
    freedoc(&t->doc);
    freedoc(doc);
    std::free(doc);
    state.ResumeTiming();
  }
  state.counters["ns/line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_PostImport(benchmark::State& state) { run(state, false); }
// The attribute matching alone, which the dialog runs before the rest.
void BM_ApplyTune(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_ApplyTune)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostImport)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
