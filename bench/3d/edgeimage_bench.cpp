// The edge tree of the tube carton for a 1000 x 500 window (an edge image
// of 2400 x 1200) against a plain picture of the carton at that size in the
// same run: the edge analysis is to stay within 3 times the picture.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "3d/render/camera.h"
#include "3d/render/edgepass.h"
#include "3d/render/glcontext.h"
#include "3d/render/pipeline.h"
#include "bench/foldfixture.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/graphics/images.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/startup.h"

namespace {

struct carton {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  carton() {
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
    zfolddesign* d = foldbench::foldedtube(doc, {15, 100, 60, 100, 60}, 40, 0.5f);
    // Cut lines, as a design's outline is: lines without a rule draw no edge.
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
      for (zitem* i = f->outlineitems; i != nullptr; i = i->next) asline(i)->typecode = 1;
    setmaterialfromcolour(&d->outside, 0x00A05020u, 0.0f);
    setmaterialfromcolour(&d->inside, 0x00D8E8F0u, 0.0f);
    resetcamera3d(&view->camera);
    view->camera.viewangle = 0.0f;
    view->winwidth = 1000;
    view->winheight = 500;
    doc->foldmodel->viewmode = 2;
  }
  ~carton() {
    close3dcontextfor(doc);
    setcurdoc(nullptr);
    freedoc(doc);
    std::free(doc);
    std::free(view);
  }
};

void BM_CartonImage(benchmark::State& state) {
  carton c;
  zimageitem* first = offscreen3dimage(c.doc, c.view, 2400, 1200, nullptr, kRenderImage);
  if (first == nullptr) {
    state.SkipWithError("no EGL");
    return;
  }
  destroyimageitem(&first);
  for (auto _ : state) {
    zimageitem* im = offscreen3dimage(c.doc, c.view, 2400, 1200, nullptr, kRenderImage);
    destroyimageitem(&im);
  }
}
BENCHMARK(BM_CartonImage)->Name("BM_CartonImage/1000x500")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EdgeImage(benchmark::State& state) {
  carton c;
  zitemtree* first = calcedgetree(c.doc, c.view, nullptr, nullptr);
  if (first == nullptr) {
    zimageitem* probe = offscreen3dimage(c.doc, c.view, 64, 32, nullptr, kRenderImage);
    state.SkipWithError(probe == nullptr ? "no EGL" : "the carton gave no edges");
    destroyimageitem(&probe);
    return;
  }
  ideletetree_impl(&first);
  for (auto _ : state) {
    zitemtree* tree = calcedgetree(c.doc, c.view, nullptr, nullptr);
    ideletetree_impl(&tree);
  }
}
BENCHMARK(BM_EdgeImage)->Name("BM_EdgeImage/1000x500")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
