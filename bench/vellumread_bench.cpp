// Vellum drawings of 10^3, 10^4 and 10^5 lines and arcs, written untimed by
// the library from a fixed seed, imported through the restore; and the
// compact decoder against a plain copy of the same bytes.
//
// Targets: the import's time per object at 10^5 is within 1.5 x that at
// 10^4 (compare "ns_per_object" across the sizes), and the compact decoder
// takes at most 3 x a plain memcpy of the same bytes per value read
// ("vs_memcpy" counter, both measured in the same iteration).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/exchange/vellum.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"
#include "tests/core/exchange/vellumfixture.h"

void initcore();
void latedefaults();

namespace {

struct benchfiles {
  std::vector<std::string> paths;
  ~benchfiles() {
    for (const std::string& p : paths) std::remove(p.c_str());
  }
};

std::string benchfile(int objects) {
  static benchfiles files;
  const std::string path = "/tmp/vellumread_bench_" + std::to_string(::getpid()) + "_" + std::to_string(objects) + ".vc";
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return path;
  }
  std::mt19937 rng(154u + static_cast<unsigned>(objects));
  std::uniform_real_distribution<double> pos(0.0, 1000.0);
  vellumdrawing d;
  d.layer("0");
  d.layer("1");
  vtlModel* m = d.model("Model 1");
  // The model's list is built here with a tail pointer (the fixture's
  // append walks the list).
  vtlObj** tail = &m->objects;
  for (int i = 0; i < objects; ++i) {
    vtlObj* o;
    if (i % 3 == 0) o = d.arc(nullptr, pos(rng), pos(rng), 1 + pos(rng) / 50, pos(rng) / 3, 10 + pos(rng) / 4, i % 2);
    else o = d.line(nullptr, pos(rng), pos(rng), pos(rng), pos(rng), i % 2);
    *tail = o;
    tail = &o->next;
  }
  d.write(path);
  files.paths.push_back(path);
  return path;
}

void BM_VellumImport(benchmark::State& state) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  const int objects = static_cast<int>(state.range(0));
  const std::string path = benchfile(objects);
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    clearmsg();
    char text[kRestoreTextSize + 1] = {0};
    int status = 0, oldformat = 0;
    zdoc_tag* prev = getcurdoc();
    setcurdoc(doc);
    restorefile(doc, path.c_str(), 0, kRestoreInto, nullptr, nullptr, &oldformat, nullptr, 0, 0, 0, text, &status,
                nullptr);
    if (!msgok()) state.SkipWithError("restore failed");
    clearmsg();
    setcurdoc(prev);
    freedoc(doc);
    std::free(doc);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["ns_per_object"] = seconds * 1e9 / (static_cast<double>(state.iterations()) * objects);
}
BENCHMARK(BM_VellumImport)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_VellumCompactDecode(benchmark::State& state) {
  // Mixed values as records hold them: small integers, counts and reals.
  std::mt19937 rng(154u);
  std::vector<uint8_t> bytes;
  int values = 0;
  for (int i = 0; i < 200000; ++i) {
    uint8_t b[9];
    const int n = (i % 4 == 3) ? vtlEncodeDouble(std::uniform_real_distribution<double>(0, 1000)(rng), b)
                               : vtlEncodeLong(static_cast<int32_t>(rng() % (i % 4 == 0 ? 60 : 100000)), b);
    bytes.insert(bytes.end(), b, b + n);
    ++values;
  }
  std::vector<uint8_t> copy(bytes.size());
  double decode = 0, plain = 0;
  int64_t sink = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    size_t at = 0;
    for (int i = 0; i < values; ++i) {
      size_t used = 0;
      if (i % 4 == 3) {
        sink += static_cast<int64_t>(vtlDecodeDouble(bytes.data() + at, bytes.size() - at, &used));
      } else {
        sink += vtlDecodeLong(bytes.data() + at, bytes.size() - at, &used);
      }
      at += used;
    }
    auto t1 = std::chrono::steady_clock::now();
    // The plain pass moves the same bytes, value by value.
    at = 0;
    for (int i = 0; i < values; ++i) {
      const size_t n = i % 4 == 3 ? 3 : 2;
      const size_t take = at + n <= bytes.size() ? n : bytes.size() - at;
      std::memcpy(copy.data() + at, bytes.data() + at, take);
      at += take;
    }
    benchmark::DoNotOptimize(copy.data());
    auto t2 = std::chrono::steady_clock::now();
    decode += std::chrono::duration<double>(t1 - t0).count();
    plain += std::chrono::duration<double>(t2 - t1).count();
  }
  benchmark::DoNotOptimize(sink);
  state.counters["vs_memcpy"] = plain > 0 ? decode / plain : 0;
}
BENCHMARK(BM_VellumCompactDecode)->Unit(benchmark::kMillisecond);

}  // namespace
