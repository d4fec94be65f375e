// Define, set and read variables by name in one document.
//
// A document holds at most 60,735 record members at once (slot indices
// 4,545 to 65,279), so the variables are members of records of up to 20,000
// members each ("R0.VA", "R0.VB", ...), and once three records are full the
// oldest is deleted before a new one starts: at 100,000 variables up to
// 60,000 are alive and the last records' chains are as long as at 20,000.
// The cost per variable (define + set + get, deletions included) should be
// the same at 1,000, 10,000 and 100,000.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"

void initcore();
void latedefaults();

namespace {

constexpr int kMembersPerRecord = 20000;
constexpr int kLiveRecords = 3;

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

std::string letters(int n) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('A' + n % 26));
    n /= 26;
  } while (n > 0);
  return s;
}

std::string recordname(int r) {
  std::string s("R");
  s += letters(r);
  s += '.';
  return s;
}

void BM_VarDefineSetGet(benchmark::State& state) {
  startcore();
  const int count = static_cast<int>(state.range(0));
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string name = recordname(i / kMembersPerRecord);
    name += 'V';
    name += letters(i % kMembersPerRecord);
    names.push_back(name);
  }
  const int records = (count + kMembersPerRecord - 1) / kMembersPerRecord;
  auto* doc = new zdoc_tag;
  int failures = 0;
  for (auto _ : state) {
    initdoc(doc);
    doc->loaded = 1;
    for (int i = 0; i < count; ++i) {
      if (i % kMembersPerRecord == 0) {
        const int r = i / kMembersPerRecord;
        if (r >= kLiveRecords) deletevarbyname(doc, recordname(r - kLiveRecords).c_str());
        definevarbyname(doc, recordname(r).c_str());
      }
      const char* name = names[static_cast<size_t>(i)].c_str();
      if (definevarbyname(doc, name) != 1) ++failures;
      setrealvarbyname(doc, name, static_cast<float>(i));
      float value = 0.0f;
      getrealvarbyname(doc, name, &value);
      if (value != static_cast<float>(i)) ++failures;
      benchmark::DoNotOptimize(value);
    }
    freedoc(doc);
  }
  delete doc;
  clearmsg();
  if (failures != 0) state.SkipWithError("a variable did not read back");
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["variables"] = count;
  state.counters["records"] = records;
  // Seconds per variable (define + set + get).
  state.counters["per_variable"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_VarDefineSetGet)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
