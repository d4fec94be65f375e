// The interpreter on command files, run through the execution loop like any
// EXEcute (the run-command service drives the steps until the file's level
// has ended).
//
// BM_InterpLoop: statements per second of a loop of a million passes over a
// few SET statements with arithmetic and an IF.
//
// BM_InterpShape: five loop shapes as users write them (arithmetic only; a
// block IF/ELSe; built-in function calls; text variables and joins; a loop
// that EXEcutes a small command file with values), each timed beside the
// same work in a tclsh proc (bench/interp_shapes.tcl) in the same run. Each
// side runs five times and keeps its best; "x Tcl" is how many times faster
// the interpreter is, and BM_InterpShapeMean gives the geometric mean of the
// shapes that ran before it. Without tclsh only the interpreter is timed.
// On a shared machine, run it pinned to one core (taskset -c N core_bench
// ...): tclsh runs as the benchmark's child and inherits the core, so both
// sides meet the same load; unpinned, the two sides' best runs fall in
// different spells of load and a shape's ratio swings by half.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "buildpaths.h"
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

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

void BM_InterpLoop(benchmark::State& state) {
  startcore();
  static zdoc_tag doc{};
  iinitdoc_impl(&doc);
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

// ---------------------------------------------------------------- shapes

struct zshape {
  const char* name;
  long passes;
  const char* body;  // the loop's statements between LABel 10 and the test
  const char* setup; // statements before the loop
};

const zshape kShapes[] = {
    {"arith", 1000000, "SET I=I+1\nSET A=I*2+3\nSET B=A/2-I\n", "SET I = 0\n"},
    {"block", 1000000, "SET I=I+1\nSET P=1-P\nIF P=1\nSET A=A+I\nELSe\nSET B=B+1\nENDIf\n",
     "SET I = 0\nSET P = 0\nSET A = 0\nSET B = 0\n"},
    {"func", 1000000, "SET I=I+1\nSET A=MOD(I,7)\nSET B=SQRT(I)+ABSolute(A-3)\nSET C=INT(B*2)\n",
     "SET I = 0\n"},
    {"text", 1000000, "SET I=I+1\nSET U$ = T$ 'def'\nSET V$ = U$,T$,'x'\nSET W$ = 'ghi'\n",
     "SET I = 0\nSET T$ = 'abc'\n"},
    {"exec", 100000, "SET I=I+1\nEXEcute SUB.CMD I 2\n", "SET I = 0\nSET R = 0\n"},
};

std::map<std::string, double> gratios;

// A folder of its own for the command files of a shape (made again by each).
std::string shapedir() {
  const std::string dir = "/tmp/qb_interp_shapes_" + std::to_string(getpid());
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

void writetext(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The best of runs timings of the same loop in tclsh, in seconds; 0 when
// tclsh cannot be run.
double tcltime(const zshape& s, int runs, const std::string& tclsub) {
  const std::string script = std::string(QB_BENCH_SOURCE_DIR) + "/interp_shapes.tcl";
  const std::string cmd = "tclsh " + script + " " + s.name + " " + std::to_string(s.passes) + " " +
                          std::to_string(runs) + " " + tclsub + " 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return 0.0;
  char line[64] = {};
  const bool got = std::fgets(line, sizeof line, p) != nullptr;
  const int status = ::pclose(p);
  if (!got || status != 0) return 0.0;
  return std::atof(line) / 1e6;
}

void BM_InterpShape(benchmark::State& state) {
  startcore();
  const zshape& s = kShapes[state.range(0)];
  state.SetLabel(s.name);
  static zdoc_tag doc{};
  iinitdoc_impl(&doc);
  doc.loaded = 1;
  zdoc_tag* saved = getcurdoc();
  setcurdoc(&doc);
  const std::string dir = shapedir();
  // The files are run from their folder by names spelled as on disk, as a
  // user runs the command files of a folder.
  std::string name;
  for (const char* c = s.name; *c != '\0'; ++c) name += static_cast<char>(*c - 'a' + 'A');
  name += ".CMD";
  writetext(dir + "/" + name, std::string(s.setup) + "LABel 10\n" + s.body + "IF I<" + std::to_string(s.passes) +
                                  "\nGOTo 10\nENDIf\n");
  writetext(dir + "/SUB.CMD", "PARameter &A,&B\nSET R=R+&A*&B\n");
  const std::string tclsub = dir + "/sub.tcl";
  writetext(tclsub, "set R [expr {$R + $A * $B}]\n");
  char cwd[4096] = {};
  if (::getcwd(cwd, sizeof cwd) == nullptr || ::chdir(dir.c_str()) != 0) {
    state.SkipWithError("no folder for the command files");
    return;
  }
  const std::string command = "EXEcute " + name;
  // The sides take turns, a run each, so that a burst of load on the shared
  // machine slows both rather than one; each side's best run counts.
  constexpr int kRounds = 7;
  for (auto _ : state) {
    double best = 0.0, tcl = 0.0;
    bool havetcl = true;
    for (int r = 0; r < kRounds; ++r) {
      char code[7] = {};
      const auto t0 = std::chrono::steady_clock::now();
      const int ok = iruncommand_impl(&doc, nullptr, nullptr, command.c_str(), code);
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (ok != 1) {
        state.SkipWithError((std::string("loop failed: ") + std::string(code, 6)).c_str());
        break;
      }
      if (r == 0 || t < best) best = t;
      if (!havetcl) continue;
      const double tt = tcltime(s, 1, tclsub);
      havetcl = tt > 0.0;
      if (r == 0 || tt < tcl) tcl = tt;
    }
    if (!havetcl) tcl = 0.0;
    state.SetIterationTime(best);
    state.counters["passes/s"] = static_cast<double>(s.passes) / best;
    if (tcl > 0.0) {
      state.counters["tcl passes/s"] = static_cast<double>(s.passes) / tcl;
      state.counters["x Tcl"] = tcl / best;
      gratios[s.name] = tcl / best;
    }
  }
  std::remove(name.c_str());
  std::remove("SUB.CMD");
  std::remove(tclsub.c_str());
  if (::chdir(cwd) != 0) state.SkipWithError("cannot return to the working folder");
  ::rmdir(dir.c_str());
  setcurdoc(saved);
  freedoc(&doc);
}

void BM_InterpShapeMean(benchmark::State& state) {
  double logsum = 0.0;
  for (auto _ : state) {
    logsum = 0.0;
    for (const auto& r : gratios) logsum += std::log(r.second);
  }
  if (gratios.empty()) {
    state.SkipWithError("no shape ran beside tclsh");
    return;
  }
  state.counters["shapes"] = static_cast<double>(gratios.size());
  state.counters["x Tcl"] = std::exp(logsum / static_cast<double>(gratios.size()));
}

}  // namespace

BENCHMARK(BM_InterpLoop)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpShape)->DenseRange(0, 4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpShapeMean)->Iterations(1);
