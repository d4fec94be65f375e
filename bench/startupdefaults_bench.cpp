// The defaults at start-up: the whole tree built, its key paths registered
// and the user branch loaded from the system and the user settings, over a
// user settings file of the full catalogue with 10^3 and 10^4 table rows
// (special rules and output destinations, half each), beside reading the
// same settings file once with the settings store in the same run.
//
// Counters: "x store" is the start-up's time over the store's read of the
// file; "ns/row" the start-up's time per table row. The settings live in a
// private folder made for the run and removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "defaults/catalogue/destinations.h"
#include "defaults/catalogue/roots.h"
#include "defaults/catalogue/specialrules.h"
#include "defaults/defaults.h"
#include "platform/base/registry.h"

namespace {

std::string gfolder;

struct folderguard {
  ~folderguard() {
    if (gfolder.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(gfolder, ec);
  }
} gguard;

void usefolder() {
  if (!gfolder.empty()) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/startupdefaults_XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  gfolder = tmpl;
  setenv("QUORBYX_REGISTRY_DIR", gfolder.c_str(), 1);
}

template <class T>
T* findgroup(CDefaultContainer* group) {
  for (size_t k = 0; k < group->Count(); ++k)
    if (auto* t = group->At<T>(k)) return t;
  return nullptr;
}

void markall(CDefaultContainer* group) {
  group->SetModified(true);
  for (size_t k = 0; k < group->Count(); ++k)
    if (auto* child = group->At<CDefaultContainer>(k)) markall(child);
}

// The user's settings file: every group of the catalogue with its values,
// and rows rows in the two tables.
int grows = -1;
void writesettings(int rows) {
  if (grows == rows) return;
  usefolder();
  std::error_code ec;
  std::filesystem::remove(qb::regFilePath(qb::RegRoot::CurrentUser), ec);
  qb::regReload();
  CPlenorCADDefaults tree(nullptr, "");
  auto* user = tree.At<CPlenorCADUserDefaults>(0);
  auto* rules = findgroup<CSpecialRuleTable>(user);
  auto* destinations = findgroup<COutputDestinationTable>(user);
  if (rules == nullptr || destinations == nullptr) std::exit(1);
  for (int i = 0; i < rows; ++i) {
    const std::string name = "Row " + std::to_string(i);
    CTableData* row = (i % 2 == 0 ? static_cast<CTableDefaults*>(rules) : destinations)->AddRow(name);
    row->SetNumber(i % 2 == 0 ? "Len0" : "Bps", 1 + i % 97);
  }
  // Every group written, in the layout of the settings store's own file.
  markall(&tree);
  const std::string exported = gfolder + "/export.reg";
  if (tree.ExportRegFile(exported, kDefaultsUser) != 0) {
    std::fprintf(stderr, "%s\n", DefaultsErrorText().c_str());
    std::exit(1);
  }
  std::ifstream in(exported, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::string from = "[HKEY_PLENOR_CAD", to = "[HKEY_CURRENT_USER\\" + DefaultsStoreKey("");
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t at = 0;;) {
    const size_t next = text.find(from, at);
    out.append(text, at, next == std::string::npos ? std::string::npos : next - at);
    if (next == std::string::npos) break;
    out += to;
    at = next + from.size();
  }
  std::ofstream(qb::regFilePath(qb::RegRoot::CurrentUser), std::ios::binary | std::ios::trunc) << out;
  std::filesystem::remove(exported, ec);
  grows = rows;
}

double storeread() {
  const auto t0 = std::chrono::steady_clock::now();
  qb::regReload();
  qb::RegValue v;
  benchmark::DoNotOptimize(qb::regGetValue(qb::RegRoot::CurrentUser, "Software", "none", v));
  benchmark::DoNotOptimize(qb::regGetValue(qb::RegRoot::LocalMachine, "Software", "none", v));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double startup(int rows) {
  const auto t0 = std::chrono::steady_clock::now();
  qb::regReload();
  {
    CPlenorCADDefaults tree(nullptr, "");
    CDefaultContainer::RegisterKeyPaths(&tree);
    auto* user = tree.At<CPlenorCADUserDefaults>(0);
    user->Load(kDefaultsSystemThenUser);
    auto* rules = findgroup<CSpecialRuleTable>(user);
    if (rules == nullptr || static_cast<int>(rules->Count()) < rows / 2) std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_StartupDefaults(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  writesettings(rows);
  double reference = 0, measured = 0;
  for (auto _ : state) {
    reference += storeread();
    const double t = startup(rows);
    measured += t;
    state.SetIterationTime(t);
  }
  state.counters["x store"] = measured / reference;
  state.counters["ns/row"] = 1e9 * measured / static_cast<double>(state.iterations()) / rows;
}
BENCHMARK(BM_StartupDefaults)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
