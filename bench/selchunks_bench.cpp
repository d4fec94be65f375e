// The selection commands' text path for 10^3, 10^4 and 10^5 selected items
// in sections of 250: each section's text written into the blocks, then read
// back as command-sized chunks, against copying the same text once. The
// targets: within 3 times the copy, and per item at 10^5 within 1.5 times
// the cost per item at 10^4 (compare the items_per_second counters).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/selcommand.h"

namespace {

// Section texts as the core writes them: "(:S:P<n>,<ranges>)", the items
// in runs of four with gaps between.
std::vector<std::string> sections(int items) {
  std::vector<std::string> out;
  for (int first = 0; first < items; first += 250) {
    std::string g = "(:S:P" + std::to_string(first / 250 + 1);
    for (int i = first; i < items && i < first + 250; i += 4) {
      const int n = (i - first) * 2 + 1;
      g += "," + std::to_string(n) + ".." + std::to_string(n + 3);
    }
    out.push_back(g + ")");
  }
  return out;
}

void BM_Chunks(benchmark::State& state) {
  const std::vector<std::string> texts = sections(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    CSelCommand cmd(nullptr);
    for (const std::string& t : texts) cmd.Append(t);
    cmd.Rewind();
    std::string chunk;
    while (cmd.NextChunk(chunk)) bytes += chunk.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The yardstick: the whole text copied once into one string.
void BM_CopyOnce(benchmark::State& state) {
  const std::vector<std::string> texts = sections(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string all;
    for (const std::string& t : texts) {
      if (!all.empty()) all += ' ';
      all += t;
    }
    benchmark::DoNotOptimize(all.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_Chunks)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_CopyOnce)->Arg(1000)->Arg(10000)->Arg(100000);
