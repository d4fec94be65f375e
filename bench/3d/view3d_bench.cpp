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

zitem* rect(float x0, float y0, float x1, float y1) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const float p[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  for (int i = 0; i < 4; ++i) appenditemtail(newlinexy(p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]), &head, &tail);
  return head;
}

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
      zfolddesign* d = newfolddesign();
      const float widths[4] = {30, 20, 30, 20};
      zfoldface** slot = &d->facelist;
      float x = 0;
      for (float w : widths) {
        zfoldface* f = newfoldface();
        f->outlineitems = rect(x, 0, x + w, 20);
        *slot = f;
        slot = &f->next;
        x += w;
      }
      appenddesign(doc->foldmodel, d);
      countfoldsfaces(d);
      d->reals3[1] = 0.5f;
      setmaterialfromcolour(&d->outside, 0x00A05020u, 0.0f);
      setmaterialfromcolour(&d->inside, 0x00D8E8F0u, 0.0f);
      zfoldface* a = d->facelist;
      zfold** fs = &d->foldlist;
      x = 0;
      for (int i = 0; i < 3; ++i) {
        x += widths[i];
        zfold* f = newfold();
        f->firstface = a;
        f->secondface = a->next;
        f->start[0] = f->end[0] = x;
        f->end[1] = 20;
        f->direction[1] = 1;
        f->angle = 1.5707964f;
        *fs = f;
        fs = &f->masterlink;
        linkfolds(d);
        calcft(doc, d, f, true);
        a = a->next;
      }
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
