// The floor shadow of the tube carton built from 1 and 8 lights, each pass
// rendering a 1000 x 1000 picture of the scene as its light sees it
// (counter "ms_per_light": the time per light with 8 lights is to stay
// within 1.2 times that with 1).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "3d/render/boundingbox.h"
#include "3d/render/pipeline.h"
#include "bench/foldfixture.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/startup.h"

namespace {

void BM_FloorShadow(benchmark::State& state) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  zdoc_tag* doc = foldbench::newdoc();
  new3dstate(&doc->foldmodel);
  setcurdoc(doc);
  foldbench::tubecarton(doc, 0.5f);
  z3dstate* s = doc->foldmodel;
  const int lights = static_cast<int>(state.range(0));
  s->lightcount = lights;
  for (int i = 0; i < lights; ++i) {
    s->lightazimuth[i] = 0.7f * static_cast<float>(i);
    s->lightelevation[i] = 0.9f;
    s->lightcolour[i] = 0x808080u;
  }
  s->shadowsharpness = 60.0f;
  for (auto _ : state) {
    zshadowgrid* g = buildshadowgrid(doc);
    benchmark::DoNotOptimize(g);
  }
  state.counters["ms_per_light"] =
      benchmark::Counter(static_cast<double>(lights) / 1000.0,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  close3dcontextfor(doc);
  setcurdoc(nullptr);
  freedoc(doc);
  std::free(doc);
}
BENCHMARK(BM_FloorShadow)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
