// Saving the 3D state of documents of 100 and 1,000 tube cartons into their
// variables, without the preview. Items are designs: the time per design
// at 1,000 is held against that at 100 in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "3d/render/camera.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/render3d.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

zitem* box(float x0, float y0, float x1, float y1) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const float p[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  for (int i = 0; i < 4; ++i) appenditemtail(newlinexy(p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]), &head, &tail);
  return head;
}

// The tube carton: a glue flap and four panels, each crease at 90 degrees.
void addtube(zdoc_tag* doc) {
  static const float widths[5] = {15, 100, 60, 100, 60};
  zfolddesign* d = newfolddesign();
  zfoldface** slot = &d->facelist;
  float x = 0;
  for (float w : widths) {
    zfoldface* f = newfoldface();
    f->outlineitems = box(x, 0, x + w, 40);
    *slot = f;
    slot = &f->next;
    x += w;
  }
  appenddesign(doc->foldmodel, d);
  countfoldsfaces(d);
  zfoldface* a = d->facelist;
  zfold** fs = &d->foldlist;
  x = 0;
  for (int i = 0; i < 4; ++i) {
    x += widths[i];
    zfold* f = newfold();
    f->firstface = a;
    f->secondface = a->next;
    f->start[0] = f->end[0] = x;
    f->end[1] = 40;
    f->direction[1] = 1;
    f->angle = 1.5707964f;
    *fs = f;
    fs = &f->masterlink;
    linkfolds(d);
    calcft(doc, d, f, true);
    a = a->next;
  }
}

void BM_SaveFoldVars(benchmark::State& state) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  const int n = static_cast<int>(state.range(0));
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  newfolddocument(doc, false);
  new3dstate(&doc->foldmodel);
  setcurdoc(doc);
  zview_tag* view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
  resetcamera3d(&view->camera);
  view->camera.distance = 500;
  setcurview(view);
  for (int i = 0; i < n; ++i) addtube(doc);
  for (auto _ : state) benchmark::DoNotOptimize(savefoldvars(0));
  state.SetItemsProcessed(state.iterations() * n);
  setcurview(nullptr);
  setcurdoc(nullptr);
  freedoc(doc);
  std::free(doc);
  std::free(view);
}
BENCHMARK(BM_SaveFoldVars)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
