// Save and restore of a large design (10^6 line items in 100 sections)
// beside a plain read+write copy of the same file.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

namespace {

constexpr int kSections = 100;
constexpr int kLinesPerSection = 10000;

std::string benchpath(const char* what) {
  return "/tmp/wsfile_bench_" + std::to_string(::getpid()) + "_" + what + ".QRD";
}

zdoc_tag* newdoc() {
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  return doc;
}

void dropdoc(zdoc_tag* doc) {
  if (getcurdoc() == doc) setcurdoc(nullptr);
  freedoc(doc);
  std::free(doc);
}

zdoc_tag* bigdesign() {
  zdoc_tag* doc = newdoc();
  zitem* top = newsectionitem();
  std::memset(assection(top)->name, ' ', 10);
  zitem* slot = top;
  doc->rootsection = makeitemnode(doc, &slot);
  doc->loaded = 1;
  for (int s = 0; s < kSections; ++s) {
    zitem* sec = newsectionitem();
    std::memset(assection(sec)->name, ' ', 10);
    std::snprintf(assection(sec)->name, 10, "S%d", s + 1);
    assection(sec)->name[std::strlen(assection(sec)->name)] = ' ';
    assection(sec)->itemnum = static_cast<uint16_t>(100 * (s + 1));
    zitemtree* node = nullptr;
    additemnode(doc, sec, doc->rootsection, &node);
    node->header->parentnode = doc->rootsection;
    float x = 0.0f;
    for (int i = 0; i < kLinesPerSection; ++i) {
      zitem* it = nullptr;
      allocitem(&it, ITEM_LINE);
      zlineitem* l = asline(it);
      // Numbers step by 1 past the 16-bit range of 100-steps: one number record each.
      l->itemnum = static_cast<uint16_t>(i + 1);
      l->typecode = 1;
      l->geom = {1.0f, -1.0f, x, 0.0f, x + 0.5f, 0.5f, 0.0f, 0.0f, 0.0f};
      x += 0.5f;
      additemnode(doc, it, node, nullptr);
    }
  }
  clearmsg();
  return doc;
}

double filemb(const std::string& path) {
  struct stat sb;
  if (::stat(path.c_str(), &sb) != 0) return 0.0;
  return static_cast<double>(sb.st_size) / 1e6;
}

zdoc_tag* gbig = nullptr;

void ensurecore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
  if (gbig == nullptr) gbig = bigdesign();
}

void BM_WsSave(benchmark::State& state) {
  ensurecore();
  std::string path = benchpath("save");
  for (auto _ : state) {
    clearmsg();
    if (savedesignfile(gbig, path.c_str(), 0) != 1) state.SkipWithError("save failed");
  }
  double mb = filemb(path);
  state.counters["MB/s"] = benchmark::Counter(mb * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
  state.counters["MB"] = mb;
}
BENCHMARK(BM_WsSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Restores of the big design's file; with warm set, one untimed restore and
// release first, as in a process that has opened a design before, so that
// the timed ones reuse released records.
void runrestores(benchmark::State& state, const char* name, bool warm) {
  ensurecore();
  std::string path = benchpath(name);
  clearmsg();
  if (savedesignfile(gbig, path.c_str(), 0) != 1) {
    state.SkipWithError("save failed");
    return;
  }
  auto restoreonce = [&](bool timed) {
    zdoc_tag* doc = newdoc();
    if (restoredesignfile(doc, path.c_str()) != 1) state.SkipWithError("restore failed");
    if (timed) state.PauseTiming();
    dropdoc(doc);
    if (timed) state.ResumeTiming();
  };
  if (warm) restoreonce(false);
  for (auto _ : state) restoreonce(true);
  double mb = filemb(path);
  state.counters["MB/s"] = benchmark::Counter(mb * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
  ::unlink(path.c_str());
}

void BM_WsRestore(benchmark::State& state) { runrestores(state, "restore", false); }
BENCHMARK(BM_WsRestore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_WsRestoreWarm(benchmark::State& state) { runrestores(state, "restorewarm", true); }
BENCHMARK(BM_WsRestoreWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same file copied with a plain read+write loop: the speed to compare with.
void BM_WsPlainCopy(benchmark::State& state) {
  ensurecore();
  std::string path = benchpath("copysrc");
  std::string dest = benchpath("copydst");
  clearmsg();
  if (savedesignfile(gbig, path.c_str(), 0) != 1) {
    state.SkipWithError("save failed");
    return;
  }
  std::vector<char> buf(1 << 16);
  for (auto _ : state) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::FILE* out = std::fopen(dest.c_str(), "wb");
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0) std::fwrite(buf.data(), 1, n, out);
    std::fclose(in);
    std::fclose(out);
  }
  double mb = filemb(path);
  state.counters["MB/s"] = benchmark::Counter(mb * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
  ::unlink(path.c_str());
  ::unlink(dest.c_str());
}
BENCHMARK(BM_WsPlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
