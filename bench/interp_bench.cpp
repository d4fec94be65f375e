// Statements per second of the interpreter on a command file that loops one
// million times over a few SET statements with arithmetic and an IF, run
// through the execution loop like any EXEcute (the run-command service drives
// the steps until the file's level has ended). bench/interp_loop.tcl runs the
// same loop in tclsh so the two can be read side by side.
#include <benchmark/benchmark.h>
#include <unistd.h>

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

// Statements run per pass of the loop: three SETs, the IF and the GOTo.
constexpr int kStatementsPerPass = 5;

std::string writeloopfile(long passes) {
  std::string path = "/tmp/qb_interp_bench_" + std::to_string(getpid()) + ".cmd";
  std::ofstream out(path);
  out << "SET I = 0\n"
      << "LABel 10\n"
      << "SET I=I+1\n"
      << "SET A=I*2+3\n"
      << "SET B=A/2-I\n"
      << "IF I<" << passes << "\n"
      << "GOTo 10\n"
      << "ENDIf\n";
  return path;
}

void BM_InterpLoop(benchmark::State& state) {
  if (!gwork) {
    initcore();
    latedefaults();
  }
  static zdoc_tag doc{};
  iinitdoc(&doc);
  doc.loaded = 1;
  zdoc_tag* saved = getcurdoc();
  setcurdoc(&doc);
  const long passes = state.range(0);
  std::string path = writeloopfile(passes);
  std::string command = "EXEcute " + path;
  char code[7] = {};
  for (auto _ : state) {
    if (iruncommand_impl(&doc, nullptr, nullptr, command.c_str(), code) != 1) {
      state.SkipWithError((std::string("loop failed: ") + std::string(code, 6)).c_str());
      break;
    }
  }
  std::remove(path.c_str());
  setcurdoc(saved);
  freedoc(&doc);
  state.counters["statements/s"] = benchmark::Counter(
      static_cast<double>(passes) * kStatementsPerPass * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_InterpLoop)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
