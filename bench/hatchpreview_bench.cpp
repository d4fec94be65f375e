// The hatch preview: one update (close, open the 125 mm sample, LOOPHATCH,
// paint) at the spacings 3.175 and 0.5 mm against the same LOOPHATCH and
// plot on the sample opened directly, timed in the same iteration. Target:
// "preview/direct" within 1.3.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "buildpaths.h"
#include "app/corecalls.h"
#include "app/kmapp.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "iface/docplots.h"
#include "iface/documents.h"
#include "iface/plotstyles.h"
#include "korvid/docplots.h"
#include "platform/base/codepage.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "platform/qt/qtdc.h"
#include "tools/loophatch.h"
#include "ui/common/util/filepaths.h"
#include "ui/props/hatchpreview.h"
#include "iface/items.h"

using clk = std::chrono::steady_clock;

namespace {

// Both objects are function-local statics, so they are built on the first call and later calls,
// one for each run of the benchmark, find them ready. Neither is deleted, so no Qt teardown runs
// at exit.
void application() {
  static QApplication* qt = [] {
    // The last argument 0 keeps a platform already set in the environment. This must come before
    // QApplication is constructed, which reads the variable.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication holds on to argc and argv for its whole life, so these are static rather than
    // locals of the lambda.
    static int argc = 1;
    static char name[] = "hatchpreview_bench";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)qt;
  static CKMApp* app = [] {
    initcore();
    latedefaults();
    for (int list = 0; list < 3; ++list) iaddsearch(QB_DATA_DIR "/start", "", list, false);
    // Every message box is answered with OK at once, so a run never waits for a user.
    qb::desk::setmessageboxhook([](const qb::desk::messageboxcall&) { return qb::kAnswerOk; });
    return new CKMApp;
  }();
  (void)app;
}

zhatchprops record(float spacing) {
  zhatchprops r{};
  iinithatchpropdefaults(&r);
  r.wid = spacing;
  r.angl = 45;
  std::strcpy(r.ltype, "1");
  return r;
}

// The same work without the preview: the sample opened, hatched and plotted.
double direct(const std::string& path, const zhatchprops& r) {
  const auto t0 = clk::now();
  auto plot = newdocplot();
  char code[7] = "      ";
  const std::string core = qb::fromutf8(path);
  if (iopendocplot(1, core.c_str(), 0, nullptr, ":", nullptr, nullptr, plot.get(), code) == 1) {
    zview_tag view{};
    iinitview(&view);
    iinitdocview(plot->doc, &view);
    int failed = 0;
    RunCommandLine(plot->doc, &view, BuildLoopHatchCommand(1, nullptr, nullptr, nullptr, nullptr, &r, -1, kHatchPreviewSelection, "0", "0"),
                   &failed);
    // The size matches the 300 by 300 passed to Paint, so both sides draw onto equal areas.
    qb::desk::QtDC dc(300, 300);
    zwnddata_tag wnd{};
    wnd.width = 300;
    wnd.height = 300;
    wnd.dc = &dc;
    iplotdocplot(plot.get(), 0, &wnd);
    iclosedocplot(plot.get());
  }
  // The clock is read after the block has ended, so closing the plot and destroying the drawing
  // surface are counted.
  return std::chrono::duration<double>(clk::now() - t0).count();
}

void BM_HatchPreviewAgainstDirect(benchmark::State& state) {
  application();
  // Benchmark arguments are integers, so they pick the spacing: 0 gives 3.175 and 1 gives 0.5.
  const float spacing = state.range(0) == 0 ? 3.175f : 0.5f;
  const zhatchprops r = record(spacing);
  std::string path;
  // The search folders are entered by application(), which therefore has to run first.
  FindFileOnSearchPath(HatchPreviewSample(1, 0), &path);
  // One preview serves all iterations, so each update after the first replaces an earlier one.
  CHatchPreview preview;
  preview.ShowPreview(true);
  double d = 0, p = 0;
  for (auto _ : state) {
    d += direct(path, r);
    const auto t0 = clk::now();
    preview.UpdatePreview(r, 1, 0);
    preview.Paint(300, 300);
    p += std::chrono::duration<double>(clk::now() - t0).count();
  }
  // This is a ratio of sums over all iterations: 2.0 s direct and 2.4 s preview give 1.2. The time
  // the benchmark itself reports covers both sides together.
  state.counters["preview/direct"] = d > 0 ? p / d : 0;
}
BENCHMARK(BM_HatchPreviewAgainstDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
