// Setting up stretch by window over 20 and 200 tube cartons of 5 faces
// each (100 and 1,000 faces), all selected, the window over half of each
// carton: counter "us_per_face", the time per face at 1,000 faces is to stay
// within 1.5 times that at 100.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "3d/render/camera.h"
#include "3d/render/pipeline.h"
#include "3d/scene/selection.h"
#include "bench/foldfixture.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/picture3d.h"
#include "core/fold/render3d.h"
#include "core/fold/stretchrecord.h"
#include "core/fold/toolrecords.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/startup.h"

namespace {

struct scene {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  // count cartons in rows of 10, 400 apart, each a design of its own.
  explicit scene(int count) {
    if (gwork == nullptr) {
      initcore();
      latedefaults();
    }
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    new3dstate(&doc->foldmodel);
    setcurdoc(doc);
    view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
    for (int k = 0; k < count; ++k) {
      zfolddesign* d = foldbench::tubecarton(doc, 0.5f);
      shiftdesign(doc, d, static_cast<float>(k % 10) * 400, static_cast<float>(k / 10) * 100, 0);
      toggle3ddesign(doc, d);
    }
    resetcamera3d(&view->camera);
    view->camera.azimuth = 0.0f;
    view->camera.elevation = 1.5f;
    view->camera.words[0] = view->winwidth = 800;
    view->camera.words[1] = view->winheight = 600;
    setcamera3d(doc, view, 800, 600, 0, 0.3f);
    // The window over the right half of the scene.
    z3dstate* st = doc->foldmodel;
    st->dragrect[0] = 400;
    st->dragrect[1] = 0;
    st->dragrect[2] = 800;
    st->dragrect[3] = 600;
  }
  ~scene() {
    iClearStretchByWindow_impl(doc);
    close3dcontextfor(doc);
    setcurdoc(nullptr);
    freedoc(doc);
    std::free(doc);
    std::free(view);
  }
};

void BM_StretchSetup(benchmark::State& state) {
  const int cartons = static_cast<int>(state.range(0));
  scene s(cartons);
  int result = 0;
  for (auto _ : state) result = iInitStretchByWindow_impl(s.doc, s.view, nullptr, 0, 0);
  benchmark::DoNotOptimize(result);
  const zstretchset* set = s.doc->foldmodel->stretchdata->set;
  state.counters["lines"] = static_cast<double>(set->lines.size());
  state.counters["groups"] = static_cast<double>(set->groups.size());
  state.counters["us_per_face"] = benchmark::Counter(static_cast<double>(set->faces.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_StretchSetup)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
