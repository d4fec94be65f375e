// Writing a design of 10^3, 10^4 and 10^5 lines and arcs (fixed seed) as a
// DXF drawing (kind 4) and as a CFF2 file (kind 1), against a plain loop
// that writes the same LINE and ARC records with snprintf into a buffer and
// then to a file.
//
// Targets: the writer takes at most 2.5 x the loop's time ("vs_snprintf"
// counter, measured in the same iteration), and its time per item at 10^5
// is within 1.5 x that at 10^4 (compare "ns_per_item" across the sizes).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/cmds/exchange.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"

// Both must have run before design builds its first document, so BM_ExchangeWrite calls them ahead
// of it when gwork is null.
void initcore();
void latedefaults();

namespace {

// The same items twice over: as a document for the writer, and as bare geometry in the same order
// for the loop. Copying it copies only the document pointer, not the document.
struct benchdesign {
  zdoc_tag* doc = nullptr;
  std::vector<zgeomline> geometry;
};

// Builds the design for a size once and keeps it to the end of the program, so both file kinds
// write the same items. A call with a new size may move the vector's elements, so use the returned
// reference only until then.
benchdesign& design(int n) {
  static std::vector<std::pair<int, benchdesign>> made;
  for (auto& m : made)
    if (m.first == n) return m.second;
  benchdesign d;
  d.doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(d.doc);
  // The items below are hung on this section, so it has to exist before the loop.
  d.doc->rootsection = newnamedtreenode("");
  d.doc->loaded = 1;
  std::mt19937 rng(4242u + static_cast<unsigned>(n));
  std::uniform_real_distribution<float> pos(0.0f, 1000.0f);
  std::uniform_real_distribution<float> rad(1.0f, 50.0f);
  std::uniform_real_distribution<float> ang(0.1f, 3.0f);
  for (int i = 0; i < n; ++i) {
    zlineitem* l;
    if (i % 2 == 0) {
      l = newlinexy(pos(rng), pos(rng), pos(rng), pos(rng));
    } else {
      // The sweep stays below 3 radians, short of a half turn. With centre (100, 100), radius 10,
      // start angle and sweep both a quarter turn, the arc runs from (100, 110) to (90, 100).
      const float cx = pos(rng), cy = pos(rng), r = rad(rng), a0 = ang(rng), sw = ang(rng);
      l = newlinexy(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a0 + sw),
                    cy + r * std::sin(a0 + sw));
      // The radius, centre and sweep must describe the same arc as the end points above, because
      // loopseconds works from both.
      l->geom.radius = r;
      l->geom.centrex = cx;
      l->geom.centrey = cy;
      l->geom.sweep = sw;
      l->geom.length = r * sw;
    }
    l->typecode = 1;
    l->pointage = 2;
    // The remainder keeps the number within 16 bits: the highest is 60,099, and item 60,000 starts
    // again at 100.
    l->itemnum = static_cast<uint16_t>(100 + i % 60000);
    // Copied only after the arc fields are set, so the loop gets finished geometry.
    d.geometry.push_back(l->geom);
    additemnode(d.doc, l, d.doc->rootsection, nullptr);
  }
  made.emplace_back(n, d);
  return made.back().second;
}

std::string outpath(int kind) {
  return "/tmp/exchangewrite_bench_" + std::to_string(::getpid()) + "_" + std::to_string(kind);
}

// Times writeexchangefile alone: the environment is made before the clock starts and the file is
// removed after it stops. Success takes both a result of 1 and no error message.
double writerseconds(benchdesign& d, int kind, bool* ok) {
  zenviron env;
  initenviron(d.doc, d.doc->rootsection, &env);
  ztransform_tag t = {0, 0, 1, 0, 0, 1};
  const std::string path = outpath(kind);
  clearmsg();
  const auto t0 = std::chrono::steady_clock::now();
  const int r = writeexchangefile(&env, path.c_str(), "", "", kind, false, &t, "", false);
  const auto t1 = std::chrono::steady_clock::now();
  *ok = r == 1 && msgok();
  clearmsg();
  std::remove(path.c_str());
  return std::chrono::duration<double>(t1 - t0).count();
}

// The yardstick: the same records, formatted with snprintf into one buffer.
double loopseconds(const benchdesign& d) {
  // 99 is none of the kinds measured, so the loop's file never shares a name with the writer's.
  const std::string path = outpath(99);
  const auto t0 = std::chrono::steady_clock::now();
  std::string out;
  out.reserve(d.geometry.size() * 120);
  char buf[256];
  for (const zgeomline& g : d.geometry) {
    int n;
    // A negative radius marks a straight line; arcs have a radius of at least 1.
    if (g.radius < 0) {
      n = std::snprintf(buf, sizeof buf,
                        "  0\r\nLINE\r\n  8\r\n0\r\n  6\r\nCONTINUOUS\r\n 62\r\n1\r\n 10\r\n%.3f\r\n 20\r\n%.3f\r\n"
                        " 11\r\n%.3f\r\n 21\r\n%.3f\r\n",
                        g.startx, g.starty, g.endx, g.endy);
    } else {
      // The factor is 180 / pi, as DXF wants degrees. A sweep of 1.5 radians adds about 85.94 to
      // the start angle.
      const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex) * 57.29577951308232;
      n = std::snprintf(buf, sizeof buf,
                        "  0\r\nARC\r\n  8\r\n0\r\n  6\r\nCONTINUOUS\r\n 62\r\n1\r\n 10\r\n%.9f\r\n 20\r\n%.9f\r\n"
                        " 40\r\n%.9f\r\n 50\r\n%.9f\r\n 51\r\n%.9f\r\n",
                        g.centrex, g.centrey, g.radius, a0, a0 + g.sweep * 57.29577951308232);
    }
    // n is the length snprintf reports, so buf must be large enough for a whole record if the
    // formats grow.
    out.append(buf, static_cast<size_t>(n));
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f != nullptr) {
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
  }
  const auto t1 = std::chrono::steady_clock::now();
  std::remove(path.c_str());
  return std::chrono::duration<double>(t1 - t0).count();
}

void BM_ExchangeWrite(benchmark::State& state) {
  if (!gwork) {
    initcore();
    latedefaults();
  }
  const int kind = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  benchdesign& d = design(n);
  double ours = 0, loop = 0;
  for (auto _ : state) {
    bool ok = false;
    const double t = writerseconds(d, kind, &ok);
    if (!ok) {
      state.SkipWithError("the file was not written");
      return;
    }
    state.SetIterationTime(t);
    ours += t;
    // Run in the same pass but left out of the reported time. It writes DXF records whatever the
    // kind, so for kind 1 the ratio sets CFF2 output against DXF text.
    loop += loopseconds(d);
  }
  state.counters["ns_per_item"] = benchmark::Counter(ours * 1e9 / n / static_cast<double>(state.iterations()));
  if (loop > 0) state.counters["vs_snprintf"] = ours / loop;
}
// Six runs: each of the two kinds with each of the three sizes.
BENCHMARK(BM_ExchangeWrite)
    ->ArgsProduct({{4, 1}, {1000, 10000, 100000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
