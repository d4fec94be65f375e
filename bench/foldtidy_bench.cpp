// The faces and folds of a converted carton tidied for its first folding:
// outline passes, fold faces refitted, side pieces cleaned, fold chains
// snapped to their outlines. The cartons are those of the conversion
// benchmark (a glue flap and k panels with top and bottom flaps; k = 66 and
// 666 give about 200 and 2,000 faces). Growth: the time per face at 2,000
// faces should stay within 1.5 times that at 200.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/fold/docsetup3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/outlinetidy.h"
#include "core/fold/surfaces3d.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

zdoc_tag* tidycarton(int panels) {
  zdoc_tag* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(d);
  d->loaded = 1;
  d->unitscale = 1.0f;
  if (d->rootsection == nullptr) d->rootsection = newnamedtreenode("");
  int number = 100;
  auto rule = [&](float x0, float y0, float x1, float y1, int16_t code) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = code;
    l->itemnum = static_cast<uint16_t>(number);
    number = number < 29000 ? number + 1 : number;
    additemnode(d, l, d->rootsection, nullptr);
  };
  const float w = 50, h = 100, flap = 30;
  rule(0, 5, 15, 0, 1);
  rule(0, 5, 0, h - 5, 1);
  rule(0, h - 5, 15, h, 1);
  for (int k = 0; k < panels; ++k) {
    const float x = 15 + k * w;
    rule(x, 0, x, h, 2);
    rule(x, 0, x + w, 0, 2);
    rule(x, h, x + w, h, 2);
    rule(x, 0, x + 2, -flap, 1);
    rule(x + 2, -flap, x + w - 2, -flap, 1);
    rule(x + w - 2, -flap, x + w, 0, 1);
    rule(x, h, x + 2, h + flap, 1);
    rule(x + 2, h + flap, x + w - 2, h + flap, 1);
    rule(x + w - 2, h + flap, x + w, h, 1);
  }
  const float xe = 15 + panels * w;
  rule(xe, 0, xe, h, 1);
  return d;
}

void BM_TidyFoldFaces(benchmark::State& state) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  zdoc_tag* flat = tidycarton(static_cast<int>(state.range(0)));
  zdoc_tag* doc3d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc3d);
  newfolddocument(doc3d, false);
  new3dstate(&doc3d->foldmodel);
  setcurdoc(doc3d);
  float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
  int faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int code = 0, images = 0;
    char partflag = 0;
    zitem* errors = nullptr;
    zfolddesign* d = iaddunfolded_impl(doc3d, nullptr, nullptr, 1, 0, flat, 0, 0, 0.0f, settings, &code, &errors,
                                       nullptr, nullptr, &partflag, &images);
    if (d == nullptr || code != 0) {
      state.SkipWithError("conversion failed");
      break;
    }
    faces = d->nfaces;
    state.ResumeTiming();
    tidyfoldfaces(doc3d, d);
    state.PauseTiming();
    discardnewdesigns(doc3d);
    clearmsg();
    state.ResumeTiming();
  }
  state.counters["faces"] = faces;
  state.counters["per_face"] = benchmark::Counter(static_cast<double>(faces) * state.iterations(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  setcurdoc(nullptr);
  freedoc(doc3d);
  std::free(doc3d);
  freedoc(flat);
  std::free(flat);
}
BENCHMARK(BM_TidyFoldFaces)->Arg(66)->Arg(666)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
