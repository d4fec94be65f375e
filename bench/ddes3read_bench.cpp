// Checking DDES3 files of 10^3, 10^4 and 10^5 records (LINE, ARC, CIRCLE,
// TEXT with its line, BRIDGE lists and perforation lines after a TABLE),
// written untimed from a fixed seed, against a plain pass that reads the
// same lines and splits their fields.
//
// Targets: the check's time per record at 10^5 is within 1.5 x that at 10^4
// (compare "ns_per_record" across the two sizes), and at most 4 x the plain
// pass ("vs_split" counter, measured in the same iteration).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/exchange/drawingexchange.h"
#include "core/lang/message.h"
#include "core/model/work.h"

void initcore();
void latedefaults();

namespace {

struct benchfiles {
  std::vector<std::string> paths;
  ~benchfiles() {
    for (const std::string& p : paths) std::remove(p.c_str());
  }
};

std::string benchfile(int records) {
  static benchfiles files;
  const std::string path = "/tmp/ddes3read_bench_" + std::to_string(::getpid()) + "_" + std::to_string(records) + ".ds3";
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return path;
  }
  std::mt19937 rng(4711u + static_cast<unsigned>(records));
  std::uniform_real_distribution<float> pos(0.0f, 1000.0f);
  std::uniform_int_distribution<int> kind(0, 9);
  std::string s = "DDES3.0\nM\nSIZE 0 0 1000 1000\nTABLE\n1 1 103 Perf\n1 5 6\n1 6 1\n2 1 101 Cut\n2 2 R\nEND\n";
  s += "DESIGN D O U Y\n";
  char line[256];
  for (int i = 0; i < records; ++i) {
    const float x = pos(rng), y = pos(rng);
    switch (kind(rng)) {
      case 0:
        std::snprintf(line, sizeof line, "ARC L%d %.3f %.3f %.3f %.3f %.3f %.3f 90 101 0 P2 0\n", i % 7, x + 10, y, x,
                      y + 10, x, y);
        break;
      case 1:
        std::snprintf(line, sizeof line, "CIRCLE L%d %.3f %.3f 5 0 102 0 P3 2 0.5\n", i % 7, x, y);
        break;
      case 2:
        std::snprintf(line, sizeof line, "TEXT T %.3f %.3f 10 0 %d\nLabel %d\n", x, y, i % 9 + 1, i);
        break;
      case 3:
        // Each perforation line makes a rule type of its own: a file holds
        // few of them, most perforations being plain.
        if (i % 1000 == 3)
          std::snprintf(line, sizeof line, "LINE P %.3f %.3f %.3f %.3f 103 1 P2 0\n0.5 3\n", x, y, x + 40, y);
        else
          std::snprintf(line, sizeof line, "LINE P %.3f %.3f %.3f %.3f 103 0 P2 0\n", x, y, x + 40, y);
        break;
      case 4:
        std::snprintf(line, sizeof line, "LINE B %.3f %.3f %.3f %.3f 101 -2 P2 -2\nBRIDGE C 0.25 1\nBRIDGE L 0.75 1\n",
                      x, y, x, y + 30);
        break;
      default:
        std::snprintf(line, sizeof line, "LINE L%d %.3f %.3f %.3f %.3f 101 0 P2 0\n", i % 7, x, y, pos(rng), pos(rng));
        break;
    }
    s += line;
  }
  s += "END\nEOF\n";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return path;
  std::fwrite(s.data(), 1, s.size(), f);
  std::fclose(f);
  files.paths.push_back(path);
  return path;
}

// The yardstick: every line read and cut into its blank-separated fields.
double splitseconds(const std::string& path, size_t* fields) {
  const auto t0 = std::chrono::steady_clock::now();
  FILE* f = std::fopen(path.c_str(), "rb");
  std::vector<std::string> parts;
  char buf[4200];
  *fields = 0;
  while (f != nullptr && std::fgets(buf, sizeof buf, f) != nullptr) {
    parts.clear();
    const char* p = buf;
    while (*p != '\0' && *p != '\n') {
      while (*p == ' ' || *p == '\t') ++p;
      const char* s = p;
      while (*p != '\0' && *p != '\n' && *p != ' ' && *p != '\t') ++p;
      if (p > s) parts.emplace_back(s, p);
    }
    *fields += parts.size();
  }
  if (f != nullptr) std::fclose(f);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Ddes3Check(benchmark::State& state) {
  if (!gwork) {
    initcore();
    latedefaults();
  }
  const int n = static_cast<int>(state.range(0));
  const std::string path = benchfile(n);
  double ours = 0, plain = 0;
  for (auto _ : state) {
    clearmsg();
    const auto t0 = std::chrono::steady_clock::now();
    const int bad = iddes3checkfile_impl(path.c_str(), nullptr);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (bad != 0 || !msgok()) {
      state.SkipWithError(("the file did not check clean: " + std::to_string(bad) + " " + std::string(gwork->messagecode, 6)).c_str());
      return;
    }
    state.SetIterationTime(t);
    ours += t;
    size_t fields = 0;
    plain += splitseconds(path, &fields);
    benchmark::DoNotOptimize(fields);
  }
  state.counters["ns_per_record"] = benchmark::Counter(ours * 1e9 / n / static_cast<double>(state.iterations()));
  if (plain > 0) state.counters["vs_split"] = ours / plain;
}
BENCHMARK(BM_Ddes3Check)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
