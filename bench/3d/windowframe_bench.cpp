// Frames of the 3D window as it paints them: the whole pipeline the view's
// paint runs (the pose's buffers, the draw list, the render states, the
// designs and extras into the off-screen target, the read-back and the blit
// into the window's 32-bit picture) at 1280 x 1024 on the software
// rasteriser, in the view mode a new 3D window takes by default (shaded,
// perspective, board thickness, printed graphics, axes, hidden designs
// shown). The design is a round tube of panels 1 x 1.5, 50 around and 40
// up (2,000 faces) or 250 around and 80 up (20,000), built with the fold
// services from faces and creases as a 3D document holds them, filling the
// window. Counter "fps": frames a second; BM_WindowFrameScaling gives both
// sizes in one run, each the best of three rounds of 20 frames ("fps_2000",
// "fps_20000"; target: at least 60 at 20,000 faces).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "3d/render/camera.h"
#include "3d/render/pipeline.h"
#include "bench/foldfixture.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/render3d.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

// The tube's design: columns of panels 1 x 1.5, the columns joined along
// the bottom row on creases that close them into a round tube, each
// column's panels on flat creases up it.
zfolddesign* roundtube(int columns, int rows) {
  zfolddesign* design = newfolddesign();
  design->reals3[1] = 0.5f;
  setmaterialfromcolour(&design->outside, 0x00A05020u, 0.0f);
  setmaterialfromcolour(&design->inside, 0x00D8E8F0u, 0.0f);
  foldbench::builder b(design);
  const float w = 1.0f, h = 1.5f;
  std::vector<zfoldface*> bottom;
  for (int i = 0; i < columns; ++i) {
    const float x = w * static_cast<float>(i);
    zfoldface* below = nullptr;
    for (int j = 0; j < rows; ++j) {
      const float y = h * static_cast<float>(j);
      zfoldface* panel = b.face(foldbench::box(x, y, x + w, y + h));
      if (below != nullptr) b.fold(below, panel, x, y, x + w, y)->direction[0] = 1;
      if (j == 0) bottom.push_back(panel);
      below = panel;
    }
  }
  const float turn = foldbench::kPi - 6.2831853f / static_cast<float>(columns);
  for (int i = 1; i < columns; ++i) {
    const float x = w * static_cast<float>(i);
    b.fold(bottom[i - 1], bottom[i], x, 0, x, h, turn)->direction[1] = 1;
  }
  return design;
}

// A 3D document of the tube of n faces, its view and a window picture to
// paint into.
struct tubescene {
  foldbench::document d;
  zdoc_tag* doc = d.doc;
  zview_tag* view = nullptr;
  qb::RasterDC dc{kWidth, kHeight, qb::rgbcolor(255, 255, 255), qb::pixelformat::xrgb32};
  zwnddata_tag wnd{};
  explicit tubescene(int n) {
    const int columns = n >= 20000 ? 250 : 50;
    zfolddesign* design = roundtube(columns, n / columns);
    linkfolds(design);
    appenddesign(doc->foldmodel, design);
    countfoldsfaces(design);
    makebaseface(doc, design, design->facelist, 1);
    refolddesignfaces(doc, design);
    view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
    iinitview_impl(view);
    view->fitstate = 1;
    // The new window's camera and view mode (its defaults' group), the
    // background left as the camera has it.
    resetcamera3d(&view->camera);
    zview_tag* savedview = getcurview();
    setcurview(view);
    iset3DViewMode_impl(0, 1, 1, 0, 0, 1, 0, 1, static_cast<int>(view->camera.background), 0, 1);
    setcurview(savedview);
    wnd.dc = &dc;
    wnd.width = kWidth;
    wnd.height = kHeight;
    wnd.wantedges = 1;
  }
  ~tubescene() {
    close3dcontextfor(doc);
    freeview(view);
    std::free(view);
  }
  tubescene(const tubescene&) = delete;
  tubescene& operator=(const tubescene&) = delete;
  // One frame as the window's paint draws it.
  void frame() { draw3dscene(doc, view, &wnd, kRenderWindow, nullptr, kWidth, kHeight, 1); }
  // Whether the frame drew the tube: some pixel is not the white it began as.
  bool drawn() {
    const uint8_t* p = dc.surface()->bits();
    for (size_t i = 0; i < dc.surface()->bytes().size(); i += 4)
      if (p[i] != 255 || p[i + 1] != 255 || p[i + 2] != 255) return true;
    return false;
  }
};

bool firstframe(tubescene& s, benchmark::State& state) {
  s.frame();
  if (!s.drawn()) {
    state.SkipWithError("no frame (EGL?)");
    return false;
  }
  return true;
}

void BM_WindowFrame(benchmark::State& state) {
  tubescene s(static_cast<int>(state.range(0)));
  if (!firstframe(s, state)) return;
  for (auto _ : state) s.frame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["faces"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_WindowFrame)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both sizes in one run, each the best of its frames' rounds.
void BM_WindowFrameScaling(benchmark::State& state) {
  auto small = std::make_unique<tubescene>(2000);
  if (!firstframe(*small, state)) return;
  double best2000 = 1e30, best20000 = 1e30;
  auto timeframes = [](tubescene& s, double* best) {
    constexpr int kFrames = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) s.frame();
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kFrames;
    if (t < *best) *best = t;
  };
  for (auto _ : state) timeframes(*small, &best2000);
  small.reset();
  auto large = std::make_unique<tubescene>(20000);
  if (!firstframe(*large, state)) return;
  for (int i = 0; i < static_cast<int>(state.iterations()); ++i) timeframes(*large, &best20000);
  state.counters["fps_2000"] = 1.0 / best2000;
  state.counters["fps_20000"] = 1.0 / best20000;
}
BENCHMARK(BM_WindowFrameScaling)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
