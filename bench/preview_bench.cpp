// The design-file preview: the worker's preview of designs of 10^3, 10^4 and
// 10^5 lines in a 400 x 300 window against opening and plotting the same file
// directly on one thread, the two interleaved in every iteration and each
// counted by its fastest iteration (a loaded machine only adds time).
// Targets: "worker/direct" within 1.2; "stop/plot", a stop asked as soon as
// the job started, within 0.05 of the plot's time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "buildpaths.h"
#include "app/kmapp.h"
#include "core/model/work.h"
#include "platform/qt/hooks.h"
#include "iface/docplots.h"
#include "korvid/context.h"
#include "korvid/docplots.h"
#include "platform/base/codepage.h"
#include "platform/qt/messages.h"
#include "platform/qt/qtdc.h"
#include "ui/common/files/docplotwnd.h"

namespace fs = std::filesystem;
using clk = std::chrono::steady_clock;

namespace {

CKMApp* application() {
  static QApplication* qt = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "preview_bench";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)qt;
  static CKMApp* app = [] {
    initcore();
    latedefaults();
    qb::desk::setmessageboxhook([](const qb::desk::messageboxcall&) { return qb::kAnswerOk; });
    return new CKMApp;
  }();
  return app;
}

// A saved design of n lines.
std::string design(int n) {
  static std::map<int, std::string> made;
  if (auto it = made.find(n); it != made.end()) return it->second;
  const fs::path file = fs::temp_directory_path() / ("qb-preview-bench-" + std::to_string(n) + ".QRD");
  // Written by the console program, as a user's design would be.
  const fs::path cmd = fs::temp_directory_path() / ("qb-preview-bench-" + std::to_string(n) + ".cmd");
  {
    std::FILE* f = std::fopen(cmd.c_str(), "w");
    if (f == nullptr) return file.string();
    // Zigzag paths of 250 lines, one to a sub-section (the console numbers at
    // most a few hundred items in a section), twenty sub-sections to a layer.
    const int per = 250, sub = 20;
    for (int s = 0; s * per < n; ++s) {
      if (s % sub == 0) std::fprintf(f, "%sSECTION T%d\n", s > 0 ? "OLD :\n" : "", s / sub + 1);
      const int y = s * 12;
      std::fprintf(f, "SECTION S%d\nFROM 0,%d TO 0.01,%d\n", s % sub + 1, y, y + 10);
      for (int i = 2; i <= per && s * per + i <= n; ++i) std::fprintf(f, "TO %.2f,%d\n", i * 0.01, y + (i % 2) * 10);
      std::fprintf(f, "OLD ^\n");
    }
    std::fclose(f);
  }
  fs::remove(file);
  const std::string run = std::string(QB_KORVID_PROGRAM) + " --save " + file.string() + " " + cmd.string() +
                          " >/dev/null 2>&1";
  if (std::system(run.c_str()) != 0) std::fprintf(stderr, "preview_bench: cannot make %s\n", file.c_str());
  return made[n] = file.string();
}

double direct(const std::string& path) {
  const auto t0 = clk::now();
  auto record = newdocplot();
  char code[7] = "      ";
  const std::string core = qb::fromutf8(path);
  if (iopendocplot(0, core.c_str(), 0, nullptr, nullptr, nullptr, nullptr, record.get(), code) == 1) {
    qb::desk::QtDC dc(400, 300);
    zwnddata_tag wnd{};
    wnd.width = 400;
    wnd.height = 300;
    wnd.dc = &dc;
    iplotdocplot(record.get(), 0, &wnd);
    iclosedocplot(record.get());
  }
  return std::chrono::duration<double>(clk::now() - t0).count();
}

// Runs the message loop as the file dialog's would, until the worker's
// report has been shown.
void untilshown(CDocPlotWnd& wnd) {
  while (wnd.Running()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    qb::desk::pumpmessages();
  }
}

// Waits until another thread holds the core lock (the worker's open).
bool coreheld(std::chrono::milliseconds limit) {
  const auto until = clk::now() + limit;
  zcoremutex* lock = getcoremutex();
  while (clk::now() < until) {
    if (!lock->try_lock()) return true;
    lock->unlock();
  }
  return false;
}

double since(clk::time_point t0) { return std::chrono::duration<double>(clk::now() - t0).count(); }

void BM_PreviewWorkerAgainstDirectPlot(benchmark::State& state) {
  application();
  const std::string path = design(static_cast<int>(state.range(0)));
  CDocPlotWnd wnd;
  wnd.Create(qb::winrect{0, 0, 400, 300}, nullptr, 0);
  wnd.showwindow(qb::kShow);
  double d = 1e9, w = 1e9, s = 1e9, stops = 0, r = 0;
  int running = 0;
  for (auto _ : state) {
    d = std::min(d, direct(path));
    auto t0 = clk::now();
    wnd.SetFile(path, CDocPlotWnd::Statics{}, 0);
    wnd.updatewindow();
    untilshown(wnd);
    w = std::min(w, since(t0));
    wnd.SetFile(path, CDocPlotWnd::Statics{}, 0);
    wnd.updatewindow();
    t0 = clk::now();
    wnd.Stop();
    const double stopped = since(t0);
    s = std::min(s, stopped);
    stops += stopped;
    // The same stop once the worker is inside a core call (its open, or its
    // plot when the open was quick): the stop waits for the core lock, which
    // that call holds to its end. An average, as the stop falls anywhere in
    // the call.
    wnd.SetFile(path, CDocPlotWnd::Statics{}, 0);
    wnd.updatewindow();
    if (coreheld(std::chrono::milliseconds(50))) {
      t0 = clk::now();
      wnd.Stop();
      r += since(t0);
      ++running;
    } else {
      wnd.Stop();
    }
  }
  qb::desk::pumpmessages();
  state.counters["worker/direct"] = w / d;
  state.counters["stop/plot"] = s / d;
  state.counters["direct_ms"] = d * 1e3;
  state.counters["worker_ms"] = w * 1e3;
  state.counters["stop_ms"] = s * 1e3;
  state.counters["stop_mean/plot"] = stops / static_cast<double>(state.iterations()) / d;
  state.counters["stop_running/plot"] = running > 0 ? r / running / d : 0;
}
// A second of each, so that the fastest iterations are found on a busy machine.
BENCHMARK(BM_PreviewWorkerAgainstDirectPlot)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
