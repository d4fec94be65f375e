// Save and restore of a large design (10^6 line items in 100 sections)
// beside a plain read+write copy of the same file.
//
// Every file lives in a private folder made for the run (mode 0700) and is
// created exclusively; the folder and its files are removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/recordslabs.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

extern char** environ;

namespace {

constexpr int kSections = 100;
constexpr int kLinesPerSection = 10000;

// A fresh process restores or copies the file named here once and writes the
// time it took (nanoseconds) and its page faults to the file named by the
// second variable.
constexpr const char* kColdFileVar = "QB_WSBENCH_COLD_FILE";
constexpr const char* kColdResultVar = "QB_WSBENCH_COLD_RESULT";

std::string gfolder;

void removefolder() {
  if (gfolder.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(gfolder, ec);
  gfolder.clear();
}

std::string benchpath(const char* what) {
  if (gfolder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/wsfile_bench_XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    gfolder = tmpl;
    std::atexit(removefolder);
  }
  return gfolder + "/" + what + ".QRD";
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

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

zdoc_tag* gbig = nullptr;

void ensuredesign() {
  startcore();
  if (gbig == nullptr) gbig = bigdesign();
}

// Saves the big design to the benchmark file of that name; false on failure.
bool savebig(benchmark::State& state, const std::string& path) {
  clearmsg();
  if (savedesignfile(gbig, path.c_str(), 0) == 1) return true;
  state.SkipWithError("save failed");
  return false;
}

void ratecounter(benchmark::State& state, double mb) {
  state.counters["MB/s"] =
      benchmark::Counter(mb * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Saves of the design as users make them (temporary file, flush, rename),
// wall-clock time per save.
void BM_WsSave(benchmark::State& state) {
  ensuredesign();
  const std::string path = benchpath("save");
  for (auto _ : state) {
    if (!savebig(state, path)) break;
  }
  const double mb = filemb(path);
  ratecounter(state, mb);
  state.counters["MB"] = mb;
  ::unlink(path.c_str());
}
BENCHMARK(BM_WsSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Runs the fresh-process body named `child` once per iteration, each in a
// process of its own (the benchmark program itself, running that body only),
// on the file at `path`; the child times its work alone and reports it with
// the page faults it took ("faults", mean per iteration).
void runinfreshprocessesonfile(benchmark::State& state, const std::string& path, const char* child) {
  const std::string result = gfolder + "/fresh.ns";
  const std::string filevar = std::string(kColdFileVar) + "=" + path;
  const std::string resultvar = std::string(kColdResultVar) + "=" + result;
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(const_cast<char*>(filevar.c_str()));
  env.push_back(const_cast<char*>(resultvar.c_str()));
  env.push_back(nullptr);
  char self[] = "/proc/self/exe";
  std::string filter = std::string("--benchmark_filter=^") + child + "/";
  char* argv[] = {self, filter.data(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  double allfaults = 0.0;
  for (auto _ : state) {
    ::unlink(result.c_str());
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, self, &quiet, nullptr, argv, env.data()) != 0 || ::waitpid(pid, &status, 0) != pid ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("fresh process failed");
      break;
    }
    long long ns = 0;
    long long faults = 0;
    std::ifstream in(result);
    if (!(in >> ns >> faults) || ns <= 0) {
      state.SkipWithError("fresh process gave no time");
      break;
    }
    state.SetIterationTime(static_cast<double>(ns) / 1e9);
    allfaults += static_cast<double>(faults);
  }
  state.counters["faults"] = allfaults / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  posix_spawn_file_actions_destroy(&quiet);
  ratecounter(state, filemb(path));
  ::unlink(result.c_str());
}

// The same on the big design saved to the run's file of that name.
void runinfreshprocesses(benchmark::State& state, const char* file, const char* child) {
  ensuredesign();
  const std::string path = benchpath(file);
  if (!savebig(state, path)) return;
  runinfreshprocessesonfile(state, path, child);
  ::unlink(path.c_str());
}

// What a fresh-process body writes back: the time of its work (nanoseconds)
// and the page faults it took, to a file created anew in the run's private
// folder; exits with failure when that cannot be done.
void writefreshresult(std::chrono::steady_clock::duration took, const rusage& before, const rusage& after) {
  const int fd = ::open(std::getenv(kColdResultVar), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  const std::string line = std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()) + " " +
                           std::to_string(after.ru_minflt - before.ru_minflt);
  if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || ::close(fd) != 0)
    std::exit(1);
}

// The first restore of a program: each iteration runs in a process of its
// own that has read no design before, so every record comes new from the
// system. The time is the child's, of the restore alone (a steady clock
// read before and after the call; process start, loading and the core's
// start-up are not in it), and the figure is the mean over the iterations.
// The child also reports the page faults the restore took ("faults", mean
// per restore): a few hundred to about 2,400 when the records come on huge
// pages, tens of thousands when the pools fell back to small ones because
// huge pages came slowly.
//
// That state, not the restore, decides the figure on a virtual machine: its
// host takes back guest memory left free for a few seconds, and a huge page
// of such memory costs milliseconds to fill (176 MB of records: 11-13 ms on
// warm huge pages, 40-110 ms on small pages, 140-360 ms on huge pages the
// host has taken back, against 35-60 ms of decoding and building). Read
// "faults" before comparing two runs, and set the figure against
// BM_WsRecordMemoryInFreshProcess of the same run, the memory alone.
void BM_WsRestore(benchmark::State& state) {
  runinfreshprocesses(state, "restore", "BM_WsRestoreInFreshProcess");
}
BENCHMARK(BM_WsRestore)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The body of one fresh-process restore (registered only in that process).
void restoreinfreshprocess(benchmark::State& state) {
  const char* file = std::getenv(kColdFileVar);
  for (auto _ : state) {
    startcore();
    zdoc_tag* doc = newdoc();
    rusage before{};
    rusage after{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto t0 = std::chrono::steady_clock::now();
    const int ok = restoredesignfile(doc, file);
    const auto t1 = std::chrono::steady_clock::now();
    ::getrusage(RUSAGE_SELF, &after);
    if (ok != 1) {
      state.SkipWithError("restore failed");
      std::exit(1);
    }
    writefreshresult(t1 - t0, before, after);
    dropdoc(doc);
  }
}

// The copy a fresh process makes of the file into memory it has never
// used: plain 64 KB reads into a block of the file's size, allocated for
// the copy, so that the copy pays the first touch of its memory as the
// fresh-process restore pays that of its records (21 MB here against the
// restore's 176 MB). Timed from the open to the last read; the block is
// allocated inside the time.
void BM_WsCopyInFreshProcess(benchmark::State& state) {
  runinfreshprocesses(state, "freshcopy", "BM_WsCopyIntoFreshMemory");
}
BENCHMARK(BM_WsCopyInFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The body of one fresh-process copy (registered only in that process).
void copyintofreshmemory(benchmark::State& state) {
  const char* file = std::getenv(kColdFileVar);
  for (auto _ : state) {
    rusage before{};
    rusage after{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto t0 = std::chrono::steady_clock::now();
    const int in = ::open(file, O_RDONLY | O_CLOEXEC);
    struct stat sb {};
    if (in < 0 || ::fstat(in, &sb) != 0 || sb.st_size <= 0) std::exit(1);
    const auto size = static_cast<size_t>(sb.st_size);
    char* block = static_cast<char*>(std::malloc(size));
    if (block == nullptr) std::exit(1);
    size_t at = 0;
    ssize_t n = 0;
    while (at < size && (n = ::read(in, block + at, std::min<size_t>(size - at, 1 << 16))) > 0)
      at += static_cast<size_t>(n);
    const auto t1 = std::chrono::steady_clock::now();
    ::getrusage(RUSAGE_SELF, &after);
    ::close(in);
    if (at != size) std::exit(1);
    benchmark::DoNotOptimize(block[size - 1]);
    writefreshresult(t1 - t0, before, after);
    std::free(block);
  }
}

// The memory alone of a fresh-process restore: a process of its own takes
// as many bytes as the restore's records of this design (per line its
// record, its leaf and one inner node), in one slab, and makes them present
// as the record pools do (the same slab calls, huge pages first, small ones
// when those come slowly), touching a byte a page where the kernel was not
// asked to fill ahead. No decoding: the floor under BM_WsRestore on the
// machine as it is, in the same run.
void BM_WsRecordMemoryInFreshProcess(benchmark::State& state) {
  runinfreshprocesses(state, "recordmemory", "BM_WsRecordMemoryIntoFreshProcess");
}
BENCHMARK(BM_WsRecordMemoryInFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The body of one fresh-process fill (registered only in that process).
void recordmemoryintofreshprocess(benchmark::State& state) {
  const size_t bytes =
      size_t{kSections} * kLinesPerSection * (sizeof(zlineitem) + 2 * sizeof(zitemtree));
  for (auto _ : state) {
    rusage before{};
    rusage after{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto t0 = std::chrono::steady_clock::now();
    zrecordslab slab = allocrecordslab(bytes);
    char* const end = static_cast<char*>(slab.base) + slab.bytes;
    for (char* p = static_cast<char*>(slab.base); p < end;) {
      char* const ready = readyrecordslab(&slab, p);
      for (char* q = p; q < ready; q += 4096) *q = 1;
      p = ready;
    }
    const auto t1 = std::chrono::steady_clock::now();
    ::getrusage(RUSAGE_SELF, &after);
    benchmark::DoNotOptimize(*(end - 1));
    writefreshresult(t1 - t0, before, after);
    freerecordslab(&slab);
  }
}

const bool gfreshregistered = [] {
  if (std::getenv(kColdFileVar) != nullptr && std::getenv(kColdResultVar) != nullptr) {
    benchmark::RegisterBenchmark("BM_WsRestoreInFreshProcess", restoreinfreshprocess)->Iterations(1);
    benchmark::RegisterBenchmark("BM_WsCopyIntoFreshMemory", copyintofreshmemory)->Iterations(1);
    benchmark::RegisterBenchmark("BM_WsRecordMemoryIntoFreshProcess", recordmemoryintofreshprocess)->Iterations(1);
  }
  return true;
}();

// Restores after one untimed restore and release, as in a process that has
// opened a design before, so that the timed ones reuse released records.
// Wall-clock time of the restore alone (the release is not timed).
void BM_WsRestoreWarm(benchmark::State& state) {
  ensuredesign();
  const std::string path = benchpath("restorewarm");
  if (!savebig(state, path)) return;
  auto restoreonce = [&](bool timed) {
    zdoc_tag* doc = newdoc();
    if (restoredesignfile(doc, path.c_str()) != 1) state.SkipWithError("restore failed");
    if (timed) state.PauseTiming();
    dropdoc(doc);
    if (timed) state.ResumeTiming();
  };
  restoreonce(false);
  for (auto _ : state) restoreonce(true);
  ratecounter(state, filemb(path));
  ::unlink(path.c_str());
}
BENCHMARK(BM_WsRestoreWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same file copied with a plain read+write loop: the speed to compare
// with. Wall-clock time per copy; the file is in the page cache (it was just
// written) and the copy goes over the previous one, as in the restores,
// whose file is cached too. MB/s everywhere is the file's size over the time.
// The reference gets no warm memory the restore lacks: the kernel allocates
// fresh page cache for each copy (the previous copy's pages go with the
// truncation, most of the copy's time), and the fresh-process copy, which
// pays its first touch, comes out faster than this one, not slower.
void BM_WsPlainCopy(benchmark::State& state) {
  ensuredesign();
  const std::string path = benchpath("copysrc");
  const std::string dest = benchpath("copydst");
  if (!savebig(state, path)) return;
  std::vector<char> buf(1 << 16);
  // Made once, then written over as a copy program does (the folder is the
  // run's own: nothing else can stand at the name).
  const int made = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (made < 0) {
    state.SkipWithError("copy failed");
    return;
  }
  ::close(made);
  for (auto _ : state) {
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(dest.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0 || out < 0) {
      state.SkipWithError("copy failed");
      if (in >= 0) ::close(in);
      if (out >= 0) ::close(out);
      break;
    }
    ssize_t n;
    while ((n = ::read(in, buf.data(), buf.size())) > 0) {
      if (::write(out, buf.data(), static_cast<size_t>(n)) != n) {
        state.SkipWithError("copy failed");
        break;
      }
    }
    ::close(in);
    ::close(out);
  }
  ratecounter(state, filemb(path));
  ::unlink(path.c_str());
  ::unlink(dest.c_str());
}
BENCHMARK(BM_WsPlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
