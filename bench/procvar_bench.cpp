// Process variables are read in every expression: a command file that loops
// one million times over "SET A=#I+#M" beside the same loop over
// "SET A=B+C", both in one run. The counter "ratio" is the time of the
// first over the time of the second; it must stay below 2.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"

void initcore();
void latedefaults();

namespace {

std::string writeloop(const char* tag, const char* statement, long passes) {
  const std::string path = "/tmp/qb_procvar_bench_" + std::to_string(getpid()) + tag + ".cmd";
  std::ofstream out(path);
  out << "SET I = 0\nSET B = 1\nSET C = 2\nLABel 10\nSET I=I+1\n"
      << statement << "\nIF I<" << passes << "\nGOTo 10\nENDIf\n";
  return path;
}

// Seconds one run of the file takes; negative when it fails.
double timefile(zdoc_tag* doc, const std::string& path) {
  const std::string command = "EXEcute " + path;
  char code[7] = {};
  const auto start = std::chrono::steady_clock::now();
  if (iruncommand_impl(doc, nullptr, nullptr, command.c_str(), code) != 1) return -1.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ProcVarLoop(benchmark::State& state) {
  if (!gwork) {
    initcore();
    latedefaults();
  }
  static zdoc_tag doc{};
  iinitdoc_impl(&doc);
  doc.loaded = 1;
  zdoc_tag* saved = getcurdoc();
  setcurdoc(&doc);
  const long passes = state.range(0);
  const std::string procvars = writeloop("p", "SET A=#I+#M", passes);
  const std::string variables = writeloop("v", "SET A=B+C", passes);
  double tp = 0, tv = 0;
  for (auto _ : state) {
    const double p = timefile(&doc, procvars);
    const double v = timefile(&doc, variables);
    if (p < 0 || v < 0) {
      state.SkipWithError("loop failed");
      break;
    }
    tp += p;
    tv += v;
  }
  std::remove(procvars.c_str());
  std::remove(variables.c_str());
  setcurdoc(saved);
  freedoc(&doc);
  state.counters["procvar_s"] = tp;
  state.counters["variable_s"] = tv;
  state.counters["ratio"] = tv > 0 ? tp / tv : 0;
}

}  // namespace

BENCHMARK(BM_ProcVarLoop)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
