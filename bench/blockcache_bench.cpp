// Block-cache reads of a 50 MB compiled file: a sequential pass (every block
// a miss), a sequential pass in 6-byte records, and re-reads of a working set
// that fits in the cache (every block a hit).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/lang/blockstore.h"
#include "core/lang/message.h"
#include "core/model/work.h"

namespace {

// Measures block and record reads through the block store, which all benchmarks here share.
// openbench readies the core, resets the store and opens the temporary file; each benchmark then
// reads it in timed passes and resets the store again at the end. A file code of 0 counts as
// failure and skips the benchmark before its loop. The sums handed to DoNotOptimize keep the
// compiler from dropping the reads.
constexpr int kFileBlocks = 50 * 1024;  // 50 MB

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

// The temporary file, made once and removed at exit.
struct benchfile {
  std::string dir;
  std::string path;
  // If mkdtemp fails, dir and path stay empty and the destructor removes nothing.
  benchfile() {
    char tmpl[] = "/tmp/blockcachebenchXXXXXX";
    if (mkdtemp(tmpl) == nullptr) return;
    dir = tmpl;
    path = dir + "/big.i";
    std::ofstream out(path, std::ios::binary);
    std::string block(kBlockSize, '\0');
    std::memcpy(block.data(), "I-code CM ", 10);
    for (int b = 1; b <= kFileBlocks; ++b) {
      // Only the last byte differs between blocks. It holds the low eight bits of the block
      // number, so block 257 stores 1.
      block[1023] = static_cast<char>(b);
      out.write(block.data(), kBlockSize);
    }
  }
  ~benchfile() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

const std::string& filepath() {
  // Built on the first call, which openbench makes before the timed loop, so writing the file is
  // not measured.
  static benchfile f;
  return f.path;
}

uint8_t openbench() {
  startcore();
  resetstore();
  return getfilecode(kFileBlockRead, kCmdFileRead, filepath().c_str(), "");
}

void BM_BlockCacheSequentialMisses(benchmark::State& state) {
  uint8_t fc = openbench();
  if (fc == 0) {
    state.SkipWithError("file not opened");
    return;
  }
  // Needs 64 bits: a pass reads 52,428,800 bytes, so the byte total below would overflow a 32-bit
  // int after 41 passes.
  int64_t blocks = 0;
  for (auto _ : state) {
    unsigned sum = 0;
    for (int b = 1; b <= kFileBlocks; ++b) {
      int16_t p = getblock(fc, b);
      sum += pagedata(p)[1023];
    }
    benchmark::DoNotOptimize(sum);
    blocks += kFileBlocks;
  }
  state.counters["file_MB"] = 50;
  state.counters["blocks"] = benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(blocks * kBlockSize);
  resetstore();
}
BENCHMARK(BM_BlockCacheSequentialMisses)->Unit(benchmark::kMillisecond);

void BM_BlockCacheRecords(benchmark::State& state) {
  uint8_t fc = openbench();
  if (fc == 0) {
    state.SkipWithError("file not opened");
    return;
  }
  // Counts whole records per block: 1,024 / 6 gives 170, so a pass reads 51,200 * 170 - 1 =
  // 8,703,999 records.
  const int64_t records = static_cast<int64_t>(kFileBlocks) * (kBlockSize / 6) - 1;
  int64_t total = 0;
  for (auto _ : state) {
    // Restarts the reader for each pass. nextrecord takes no arguments and leaves its value in
    // gwork->store.reader.
    beginrecords(fc, 6, kBlockSize);
    int64_t sum = 0;
    for (int64_t i = 0; i < records; ++i) {
      nextrecord();
      sum += gwork->store.reader.value32;
    }
    benchmark::DoNotOptimize(sum);
    total += records;
  }
  state.counters["records"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  state.counters["file_MB"] = 50;
  resetstore();
}
BENCHMARK(BM_BlockCacheRecords)->Unit(benchmark::kMillisecond);

void BM_BlockCacheHits(benchmark::State& state) {
  uint8_t fc = openbench();
  if (fc == 0) {
    state.SkipWithError("file not opened");
    return;
  }
  const int working = static_cast<int>(state.range(0));
  // Loads the working set before timing, so that the first timed pass finds it cached like the
  // later ones.
  for (int b = 1; b <= working; ++b) getblock(fc, b);
  int64_t reads = 0;
  for (auto _ : state) {
    unsigned sum = 0;
    for (int b = 1; b <= working; ++b) sum += pagedata(getblock(fc, b))[1023];
    benchmark::DoNotOptimize(sum);
    reads += working;
  }
  state.counters["working_set_blocks"] = working;
  state.counters["reads"] = benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kIsRate);
  resetstore();
}
BENCHMARK(BM_BlockCacheHits)->Arg(8)->Arg(51);

}  // namespace
