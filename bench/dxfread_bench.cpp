// Importing DXF drawings of 10^3, 10^4 and 10^5 entities (LINE, ARC,
// CIRCLE, LWPOLYLINE, TEXT, INSERT of one block), written untimed from a
// fixed seed, into a document with its items stored, against the Debian
// DXF library reading the same file into vectors of its entity records.
//
// Targets: the import takes at most 0.5 x the library's time on the same
// file ("vs_dxflib" counter of BM_DxfImport, measured in the same
// iteration), and its time per entity at 10^5 is within 1.5 x that at 10^4
// (compare "ns_per_entity" across the two sizes).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/exchange/importforeign.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"

#ifdef QB_HAVE_DXFLIB
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#endif

// Both must have run before importseconds makes a document. BM_DxfImport calls them when gwork is
// still null; BM_DxfLibRead works through the library alone and needs neither.
void initcore();
void latedefaults();

namespace {

// The drawings go when the program ends.
struct benchfiles {
  // Filled by benchfile with the paths it wrote. The one instance is a static there, so its
  // destructor runs at program exit, after the last benchmark has read the files.
  std::vector<std::string> paths;
  ~benchfiles() {
    for (const std::string& p : paths) std::remove(p.c_str());
  }
};

// Returns the path of a drawing with this many entities, writing it on the first call only. The
// name holds the process id and the count, so later calls, from either benchmark, find the file
// and time the very same bytes.
std::string benchfile(int entities) {
  static benchfiles files;
  const std::string path = "/tmp/dxfread_bench_" + std::to_string(::getpid()) + "_" + std::to_string(entities) + ".dxf";
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f != nullptr) {
    std::fclose(f);
    return path;
  }
  // The seed depends on the count alone, so a size gives the same random sequence in each run.
  std::mt19937 rng(12345u + static_cast<unsigned>(entities));
  std::uniform_real_distribution<float> pos(0.0f, 1000.0f);
  std::uniform_real_distribution<float> small(1.0f, 50.0f);
  std::string s;
  s.reserve(static_cast<size_t>(entities) * 120);
  // Appends one DXF group: the code on a line, its value on the next. g(8, "CUT") gives
  // "8\nCUT\n".
  auto g = [&](int code, const std::string& v) {
    s += std::to_string(code);
    s += '\n';
    s += v;
    s += '\n';
  };
  // Writes a coordinate or size with four decimals, so 2.5 becomes "2.5000".
  auto gf = [&](int code, float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v));
    g(code, buf);
  };
  // Entities take the first three in runs of 40: 0 to 39 go on CUT, 40 to 79 on CREASE, 80 to 119
  // on PERF, then CUT again. The fourth is for TEXT entities alone, and INSERT uses layer 0.
  const char* layers[] = {"CUT", "CREASE", "PERF", "TEXT"};
  g(0, "SECTION");
  g(2, "HEADER");
  // In DXF a $MEASUREMENT of 1 marks the drawing as metric.
  g(9, "$MEASUREMENT");
  g(70, "1");
  g(0, "ENDSEC");
  g(0, "SECTION");
  g(2, "TABLES");
  g(0, "TABLE");
  g(2, "LAYER");
  for (int i = 0; i < 4; ++i) {
    g(0, "LAYER");
    g(2, layers[i]);
    g(70, "0");
    g(62, std::to_string(i + 1));
    g(6, "CONTINUOUS");
  }
  g(0, "ENDTAB");
  g(0, "ENDSEC");
  g(0, "SECTION");
  g(2, "BLOCKS");
  // The block has to bear the name the INSERT entities below refer to. It holds four separate
  // slanted lines; the one for k = 2 runs from (2, 0) to (3, 1).
  g(0, "BLOCK");
  g(8, "0");
  g(2, "HOLE");
  g(70, "0");
  gf(10, 0);
  gf(20, 0);
  for (int k = 0; k < 4; ++k) {
    g(0, "LINE");
    g(8, "CUT");
    gf(10, static_cast<float>(k));
    gf(20, 0);
    gf(11, static_cast<float>(k + 1));
    gf(21, 1);
  }
  g(0, "ENDBLK");
  g(0, "ENDSEC");
  g(0, "SECTION");
  g(2, "ENTITIES");
  for (int i = 0; i < entities; ++i) {
    // Layers come in runs, as drawing programs write them.
    const char* layer = layers[(i / 40) % 3];
    const float x = pos(rng), y = pos(rng);
    // Twelve entities in a row make up the mix: four lines, two arcs, two circles, two polylines,
    // one text and one insert.
    switch (i % 6) {
      case 0:
      case 1:
        g(0, "LINE");
        g(8, layer);
        gf(10, x);
        gf(20, y);
        gf(30, 0);
        gf(11, x + small(rng));
        gf(21, y + small(rng));
        gf(31, 0);
        break;
      case 2:
        g(0, "ARC");
        g(8, layer);
        gf(10, x);
        gf(20, y);
        gf(40, small(rng));
        gf(50, 0);
        gf(51, 90);
        break;
      case 3:
        g(0, "CIRCLE");
        g(8, layer);
        gf(10, x);
        gf(20, y);
        gf(40, small(rng));
        break;
      case 4:
        g(0, "LWPOLYLINE");
        g(8, layer);
        // Group 90 announces the number of vertices and must match the loop below; 1 in group 70
        // closes the outline.
        g(90, "4");
        g(70, "1");
        for (int k = 0; k < 4; ++k) {
          // Walks round a square of side 10: (x, y), (x + 10, y), (x + 10, y + 10), (x, y + 10).
          gf(10, x + (k == 1 || k == 2 ? 10.0f : 0.0f));
          gf(20, y + (k >= 2 ? 10.0f : 0.0f));
        }
        break;
      default:
        // Remainder 5 of 6 is shared out by twelves: entity 5 is a text, entity 11 an insert.
        if (i % 12 == 5) {
          g(0, "TEXT");
          g(8, "TEXT");
          g(1, "PANEL " + std::to_string(i));
          gf(10, x);
          gf(20, y);
          gf(40, 2.5f);
        } else {
          g(0, "INSERT");
          g(8, "0");
          g(2, "HOLE");
          gf(10, x);
          gf(20, y);
          gf(50, 90);
        }
        break;
    }
  }
  g(0, "ENDSEC");
  g(0, "EOF");
  f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return path;
  std::fwrite(s.data(), 1, s.size(), f);
  std::fclose(f);
  // Recorded only once written, so the destructor has each path a single time.
  files.paths.push_back(path);
  return path;
}

#ifdef QB_HAVE_DXFLIB
// Keeps every entity the library hands over, as a reader must.
class keeper : public DL_CreationAdapter {
 public:
  std::vector<DL_LineData> lines;
  std::vector<DL_ArcData> arcs;
  std::vector<DL_CircleData> circles;
  std::vector<DL_PolylineData> polylines;
  // The corners of all polylines share this one vector, in the order they arrive.
  std::vector<DL_VertexData> vertices;
  std::vector<DL_TextData> texts;
  std::vector<DL_InsertData> inserts;
  void addLine(const DL_LineData& d) override { lines.push_back(d); }
  void addArc(const DL_ArcData& d) override { arcs.push_back(d); }
  void addCircle(const DL_CircleData& d) override { circles.push_back(d); }
  void addPolyline(const DL_PolylineData& d) override { polylines.push_back(d); }
  void addVertex(const DL_VertexData& d) override { vertices.push_back(d); }
  void addText(const DL_TextData& d) override { texts.push_back(d); }
  void addInsert(const DL_InsertData& d) override { inserts.push_back(d); }
};

// Times the reading and the filling of the vectors. The keeper is destroyed after t1 is taken, so
// freeing the records is not counted, just as freedoc is left out in importseconds.
double libseconds(const std::string& path) {
  const auto t0 = std::chrono::steady_clock::now();
  keeper k;
  DL_Dxf dxf;
  dxf.in(path, &k);
  benchmark::DoNotOptimize(k.lines.data());
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(t1 - t0).count();
}
#endif

double importseconds(const std::string& path, bool* ok) {
  // The memory is zeroed before initdoc sees it. freedoc releases what the document holds and
  // std::free the structure itself, in that order.
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  // The import is given no path argument; it finds the drawing through the document's file name.
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", path.c_str());
  // Clears old messages so that msgok below speaks for this import only.
  clearmsg();
  const auto t0 = std::chrono::steady_clock::now();
  importforeignfile(doc, 4, 0, "", 0);
  const auto t1 = std::chrono::steady_clock::now();
  *ok = msgok() && doc->rootsection != nullptr;
  // The outcome has been read by now; clearing the messages or freeing the document any earlier
  // would lose it.
  clearmsg();
  freedoc(doc);
  std::free(doc);
  return std::chrono::duration<double>(t1 - t0).count();
}

void BM_DxfImport(benchmark::State& state) {
  if (!gwork) {
    initcore();
    latedefaults();
  }
  const int n = static_cast<int>(state.range(0));
  const std::string path = benchfile(n);
  double ours = 0, lib = 0;
  for (auto _ : state) {
    bool ok = false;
    const double t = importseconds(path, &ok);
    if (!ok) {
      state.SkipWithError("the drawing was not imported");
      return;
    }
    // The loop also runs the library, so the time to report is handed over by hand; UseManualTime
    // below makes it count.
    state.SetIterationTime(t);
    ours += t;
#ifdef QB_HAVE_DXFLIB
    lib += libseconds(path);
#endif
  }
  // Total seconds to nanoseconds, per entity and pass: 0.5 s over 10 passes of 10,000 entities
  // gives 5000.
  state.counters["ns_per_entity"] = benchmark::Counter(ours * 1e9 / n / static_cast<double>(state.iterations()));
  // Without the library lib stays 0 and the counter is left out, which also avoids dividing by
  // zero.
  if (lib > 0) state.counters["vs_dxflib"] = ours / lib;
}
BENCHMARK(BM_DxfImport)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef QB_HAVE_DXFLIB
void BM_DxfLibRead(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = benchfile(n);
  for (auto _ : state) state.SetIterationTime(libseconds(path));
}
BENCHMARK(BM_DxfLibRead)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace
