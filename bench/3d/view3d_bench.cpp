// Picking under the pointer and whole off-screen frames of scenes of 10,
// 100 and 1,000 small folded tubes in a grid; the time per design at 1,000
// is to stay near that at 100 (counter "us_per_design").
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "3d/render/camera.h"
#include "3d/render/glcontext.h"
#include "3d/render/pipeline.h"
#include "3d/scene/projection.h"
#include "3d/scene/selection.h"
#include "bench/foldfixture.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/render3d.h"
#include "core/geom/primitives.h"
#include "core/graphics/images.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/startup.h"

namespace {


struct grid {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  explicit grid(int count) {
    if (gwork == nullptr) {
      initcore();
      latedefaults();
    }
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    newfolddocument(doc, false);
    new3dstate(&doc->foldmodel);
    setcurdoc(doc);
    view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int k = 0; k < count; ++k) {
      zfolddesign* d = foldbench::foldedtube(doc, {30, 20, 30, 20}, 20, 0.5f);
      setmaterialfromcolour(&d->outside, 0x00A05020u, 0.0f);
      setmaterialfromcolour(&d->inside, 0x00D8E8F0u, 0.0f);
      zmatrix3d t = kIdentity3d;
      t.m[9] = static_cast<float>((k % side) * 60);
      t.m[10] = static_cast<float>((k / side) * 60);
      transformdesign(t, d);
    }
    resetcamera3d(&view->camera);
    view->camera.words[0] = view->winwidth = 800;
    view->camera.words[1] = view->winheight = 600;
    setcamera3d(doc, view, 800, 600, 0, 0.3f);
  }
  ~grid() {
    close3dcontextfor(doc);
    setcurdoc(nullptr);
    freedoc(doc);
    std::free(doc);
    std::free(view);
  }
};

void perdesign(benchmark::State& state) {
  state.counters["us_per_design"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PickDesign(benchmark::State& state) {
  grid g(static_cast<int>(state.range(0)));
  int hits = 0;
  for (auto _ : state) {
    zfoldface* face = nullptr;
    hits += pick3ddesign(g.doc, g.view, 400, 300, 2.0f, &face, nullptr) != nullptr ? 1 : 0;
  }
  benchmark::DoNotOptimize(hits);
  perdesign(state);
}
BENCHMARK(BM_PickDesign)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_GridFrame(benchmark::State& state) {
  grid g(static_cast<int>(state.range(0)));
  zimageitem* first = offscreen3dimage(g.doc, g.view, 800, 600, nullptr, kRenderImage);
  if (first == nullptr) {
    state.SkipWithError("no EGL");
    return;
  }
  destroyimageitem(&first);
  for (auto _ : state) {
    zimageitem* im = offscreen3dimage(g.doc, g.view, 800, 600, nullptr, kRenderImage);
    destroyimageitem(&im);
  }
  perdesign(state);
}
BENCHMARK(BM_GridFrame)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
