// Saving the 3D state of documents of 100 and 1,000 tube cartons into their
// variables, without the preview, and restoring as many tube cartons from
// the design records of the older layout. Items are designs: the time per
// design at 1,000 is held against that at 100 in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "3d/render/camera.h"
#include "3d/render/foldrestore.h"
#include "core/lang/varstore.h"
#include <string>
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/render3d.h"
#include "core/fold/unfolded.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "foldfixture.h"

namespace {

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
  for (int i = 0; i < n; ++i) foldbench::tubecarton(doc);
  for (auto _ : state) benchmark::DoNotOptimize(savefoldvars(0));
  state.SetItemsProcessed(state.iterations() * n);
  setcurview(nullptr);
  setcurdoc(nullptr);
  freedoc(doc);
  std::free(doc);
  std::free(view);
}
BENCHMARK(BM_SaveFoldVars)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The design records of n tube cartons in the older layout.
void writetuberecords(zdoc_tag* doc, int n) {
  static const float edges[4] = {15, 115, 175, 275};
  setrealvarbyname(doc, "FOLD.NBASES", static_cast<float>(n));
  auto set = [&](const std::string& name, float v) { setrealvarbyname(doc, name.c_str(), v); };
  for (int h = 1; h <= n; ++h) {
    const std::string r = "FOLD.BS" + std::to_string(h) + ".";
    definevarbyname(doc, r.c_str());
    set(r + "NFACES", 5);
    set(r + "NFOLDS", 4);
    set(r + "FACE1", 2);
    for (const char* c : {"X1", "Y2", "Z3"}) set(r + c, 1);
    for (const char* c : {"Y1", "Z1", "X2", "Z2", "X3", "Y3", "SHIFTX", "SHIFTY", "SHIFTZ"}) set(r + c, 0);
    for (int k = 1; k <= 4; ++k) {
      const std::string f = r + "FD" + std::to_string(k) + ".";
      definevarbyname(doc, f.c_str());
      set(f + "STX", edges[k - 1]);
      set(f + "STY", 0);
      set(f + "ENX", edges[k - 1]);
      set(f + "ENY", 40);
      set(f + "ANGLE", 1.5707964f);
      set(f + "BROKEN", 0);
      set(f + "FACE1", static_cast<float>(k));
      set(f + "FACE2", static_cast<float>(k + 1));
    }
  }
}

void BM_RestoreFoldDesigns(benchmark::State& state) {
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
  // The face sections the design records refer to, laid out by live
  // cartons that then leave.
  for (int i = 0; i < n; ++i) {
    foldbench::tubecarton(doc);
  }
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) adddessec(doc, d);
  freedesignlist(&doc->foldmodel->designlist, 0);
  writetuberecords(doc, n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(restorefolddesigns(doc, doc, 0));
    state.PauseTiming();
    freedesignlist(&doc->foldmodel->designlist, 0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  setcurdoc(nullptr);
  freedoc(doc);
  std::free(doc);
}
BENCHMARK(BM_RestoreFoldDesigns)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
