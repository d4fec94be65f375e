// The command-log scan, oldest command first, over logs of 10^4 and 10^5
// commands in two shapes: steps of one command with every tenth step a
// block of three (as commands typed one by one leave it), and one block
// holding every command (as a log file without block marks reads back).
// BM_LogScanScaling prints the time per command at 10^5 over that at 10^4,
// both measured in the same run, in turn (best of nine each), by the clock
// (`ratio`) and by the thread's processor time (`cpu_ratio`): about 1 when
// the scan is linear.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "core/ws/cmdlog.h"

void initcore();
void latedefaults();

namespace {

enum Shape { kSteps = 0, kOneBlock = 1 };

struct Logged {
  Logged(int commands, int shape) {
    static const bool started = [] {
      if (!gwork) {
        initcore();
        latedefaults();
      }
      return true;
    }();
    (void)started;
    initdoc(&doc);
    doc.loaded = 1;
    doc.undo.maxundosteps = commands + 10;
    for (int i = 0; i < commands;) {
      const std::string at = std::to_string(i);
      if (shape == kOneBlock) {
        const int code = i == 0 ? kLogBlockFirst : i == commands - 1 ? kLogBlockLast : kLogBlockInner;
        iaddundocmd_impl(&doc, nullptr, code, ("FROM 0,0 TO " + at + ",50").c_str());
        ++i;
      } else if (i % 30 == 0 && i + 3 <= commands) {
        iaddundocmd_impl(&doc, nullptr, kLogBlockFirst, ("TO " + at + ",1").c_str());
        iaddundocmd_impl(&doc, nullptr, kLogBlockInner, ("TO " + at + ",2").c_str());
        iaddundocmd_impl(&doc, nullptr, kLogBlockLast, ("TO " + at + ",3").c_str());
        i += 3;
      } else {
        iaddundocmd_impl(&doc, nullptr, kLogBlockOnly, ("FROM 0,0 TO " + at + ",50").c_str());
        ++i;
      }
    }
    doc.undo.stepopen = 0;
    clearmsg();
  }
  ~Logged() { freedoc(&doc); }
  zdoc_tag doc{};
};

// Every command of the log read once, with its text.
size_t scanall(zdoc_tag* doc) {
  static char text[kLogTextSize];
  zlogscan scan{};
  size_t n = 0;
  if (beginlogscan(doc, &scan) != 0)
    while (igetnextresizecmd_impl(&scan, text) != kLogEnd) ++n;
  return n;
}

void BM_LogScan(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto log = std::make_unique<Logged>(count, static_cast<int>(state.range(1)));
  size_t n = 0;
  for (auto _ : state) {
    n = scanall(&log->doc);
    benchmark::DoNotOptimize(n);
  }
  if (n != static_cast<size_t>(count)) state.SkipWithError("the scan missed commands");
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LogScan)
    ->ArgNames({"commands", "oneblock"})
    ->ArgsProduct({{10000, 100000}, {kSteps, kOneBlock}})
    ->Unit(benchmark::kMillisecond);

// The scan's time on the clock and on the thread's own processor time (a
// loaded machine takes the processor away now and then, most often from the
// longer scan, which the clock counts and the thread's time does not).
struct Timed {
  double wall;
  double cpu;
};

double threadseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

Timed timescan(Logged* log) {
  const double cpu = threadseconds();
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(scanall(&log->doc));
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), threadseconds() - cpu};
}

void BM_LogScanScaling(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0));
  auto small = std::make_unique<Logged>(10000, shape);
  auto large = std::make_unique<Logged>(100000, shape);
  // Both sizes in turn, best of nine each, so that both meet the same
  // moments of the machine's load: on a machine with more work than
  // processors a scan of 10^5 commands is often cut by another process,
  // and the best of a few rounds may still hold such a cut.
  Timed bestsmall{1e30, 1e30}, bestlarge{1e30, 1e30};
  for (auto _ : state) {
    for (int r = 0; r < 9; ++r) {
      const Timed l = timescan(large.get());
      const Timed s = timescan(small.get());
      bestlarge = {std::min(bestlarge.wall, l.wall), std::min(bestlarge.cpu, l.cpu)};
      bestsmall = {std::min(bestsmall.wall, s.wall), std::min(bestsmall.cpu, s.cpu)};
    }
  }
  state.counters["ratio"] = (bestlarge.wall / 100000) / (bestsmall.wall / 10000);
  state.counters["cpu_ratio"] = (bestlarge.cpu / 100000) / (bestsmall.cpu / 10000);
}
BENCHMARK(BM_LogScanScaling)->ArgName("oneblock")->Arg(kSteps)->Arg(kOneBlock)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
