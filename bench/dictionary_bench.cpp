// Reading a dictionary file and looking every one of its phrases up.
//
// Entries are found through the dictionary's 10,000 hash buckets: the cost
// of reading should grow linearly with the entries, and a lookup should cost
// about the same at 1,000, 10,000 and 100,000 entries.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/lang/consoleline.h"
#include "core/lang/dictionaries.h"
#include "core/lang/message.h"
#include "core/model/work.h"

void initcore();
void latedefaults();

namespace {

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

std::string phraseof(int i) { return "Phrase number " + std::to_string(i) + " of the menu"; }

// A dictionary of n entries of one translation, in four command files.
std::string writedictionary(int n) {
  const std::string path = "/tmp/dictionary_bench_" + std::to_string(getpid()) + "_" + std::to_string(n) + ".DIC";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  for (int i = 0; i < n; ++i)
    std::fprintf(f, "--- (MENU%d.CMD,%d)\r\n%s\r\nTranslation %d\r\n", i % 4, i % 32000 + 1, phraseof(i).c_str(), i);
  std::fclose(f);
  return path;
}

void BM_DictionaryRead(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  const std::string path = writedictionary(n);
  for (auto _ : state) {
    resetdictionaries();
    gdictionary.mainfile = path;
    readdictionaries(0);
    if (!msgok()) state.SkipWithError("the dictionary was not read");
  }
  state.SetItemsProcessed(state.iterations() * n);
  resetdictionaries();
  std::remove(path.c_str());
}
BENCHMARK(BM_DictionaryRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DictionaryLookup(benchmark::State& state) {
  startcore();
  const int n = static_cast<int>(state.range(0));
  const std::string path = writedictionary(n);
  resetdictionaries();
  gdictionary.mainfile = path;
  readdictionaries(0);
  std::vector<std::string> phrases;
  std::vector<std::string> files;
  for (int i = 0; i < n; ++i) {
    phrases.push_back(phraseof(i));
    files.push_back("C:\\STD\\MENU" + std::to_string(i % 4) + ".CMD");
  }
  int64_t found = 0;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      std::string text = phrases[static_cast<size_t>(i)];
      zphrase* node = nullptr;
      found += lookupphrase(1, 0, files[static_cast<size_t>(i)].c_str(), 1, &node, &text) ? 1 : 0;
    }
  }
  if (found != static_cast<int64_t>(state.iterations()) * n) state.SkipWithError("a phrase was not found");
  state.SetItemsProcessed(state.iterations() * n);
  resetdictionaries();
  std::remove(path.c_str());
}
BENCHMARK(BM_DictionaryLookup)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
