// Flat cartons turned into 3D designs: a glue flap and k panels, each with
// a top and a bottom flap, creased between them (3k + 1 faces; k = 66 and
// 666 give about 200 and 2,000 faces). Each run reports the time per face
// ("per_face") and the heap the first conversion of a run takes per face
// ("bytes_per_face"; the 3D record pools emptied before it, section tree
// nodes counted as their slabs grow). Growth: both at 2,000 faces should stay within 1.5
// times those at 200.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include "core/fold/docsetup3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/surfaces3d.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

struct carton {
  zdoc_tag* doc = nullptr;
  int number = 100;
  void rule(float x0, float y0, float x1, float y1, int16_t code) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = code;
    l->itemnum = static_cast<uint16_t>(number);
    number = number < 29000 ? number + 1 : number;
    additemnode(doc, l, doc->rootsection, nullptr);
  }
};

// With cutcrease every panel crease carries 25 short cuts along it, as a
// cut-crease pattern is drawn.
// With tears every panel carries a tear line across its middle, listed in
// the design's tear class, so that the extra groups are built.
zdoc_tag* makecarton(int panels, bool cutcrease = false, bool tears = false) {
  zdoc_tag* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(d);
  d->loaded = 1;
  d->unitscale = 1.0f;
  if (d->rootsection == nullptr) d->rootsection = newnamedtreenode("");
  carton c{d};
  const float w = 50, h = 100, flap = 30;
  // Glue flap.
  c.rule(0, 5, 15, 0, 1);
  c.rule(0, 5, 0, h - 5, 1);
  c.rule(0, h - 5, 15, h, 1);
  for (int k = 0; k < panels; ++k) {
    const float x = 15 + k * w;
    c.rule(x, 0, x, h, 2);
    if (cutcrease && k > 0)
      for (int j = 0; j < 25; ++j) c.rule(x, 1 + j * 4.0f, x, 3 + j * 4.0f, 1);
    c.rule(x, 0, x + w, 0, 2);
    c.rule(x, h, x + w, h, 2);
    c.rule(x, 0, x + 2, -flap, 1);
    c.rule(x + 2, -flap, x + w - 2, -flap, 1);
    c.rule(x + w - 2, -flap, x + w, 0, 1);
    c.rule(x, h, x + 2, h + flap, 1);
    c.rule(x + 2, h + flap, x + w - 2, h + flap, 1);
    c.rule(x + w - 2, h + flap, x + w, h, 1);
    if (tears) {
      char name[32];
      std::snprintf(name, sizeof name, "(,%4.2f)", c.number * 0.01);
      char var[48];
      std::snprintf(var, sizeof var, "FOLDA.TEAR.I%d$", k + 1);
      definevarbyname(d, "FOLDA.");
      definevarbyname(d, "FOLDA.TEAR.");
      settextvarbyname(d, var, name);
      setrealvarbyname(d, "FOLDA.NTEAR", static_cast<float>(k + 1));
      c.rule(x + 5, h * 0.5f, x + w - 5, h * 0.5f, 3);
    }
  }
  const float xe = 15 + panels * w;
  c.rule(xe, 0, xe, h, 1);
  return d;
}

void convertcarton(benchmark::State& state, bool cutcrease, bool tears = false) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  const int panels = static_cast<int>(state.range(0));
  zdoc_tag* flat = makecarton(panels, cutcrease, tears);
  zdoc_tag* doc3d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc3d);
  newfolddocument(doc3d, false);
  new3dstate(&doc3d->foldmodel);
  setcurdoc(doc3d);
  float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
  int faces = 0;
  double kept = 0.0;
  for (auto _ : state) {
    int code = 0, images = 0;
    char partflag = 0;
    zitem* errors = nullptr;
    // The records free lists hold would hide what the design takes.
    if (kept == 0.0) freepools3d();
    const size_t before = mallinfo2().uordblks;
    zfolddesign* d = iaddunfolded_impl(doc3d, nullptr, nullptr, 1, 0, flat, 0, 0, 0.0f, settings, &code, &errors,
                                       nullptr, nullptr, &partflag, &images);
    const size_t after = mallinfo2().uordblks;
    if (d == nullptr || code != 0) {
      state.SkipWithError("conversion failed");
      break;
    }
    faces = d->nfaces;
    // The first run's growth: later runs take their records from the pools
    // the first one filled.
    if (kept == 0.0) kept = static_cast<double>(after) - static_cast<double>(before);
    state.PauseTiming();
    discardnewdesigns(doc3d);
    clearmsg();
    state.ResumeTiming();
  }
  state.counters["faces"] = faces;
  state.counters["per_face"] =
      benchmark::Counter(static_cast<double>(faces) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_face"] = faces > 0 ? kept / faces : 0.0;
  setcurdoc(nullptr);
  freedoc(doc3d);
  std::free(doc3d);
  freedoc(flat);
  std::free(flat);
}
void BM_ConvertCarton(benchmark::State& state) { convertcarton(state, false); }
// The same carton with cut-crease panel creases: the crease steps take the
// short cuts out again; the growth target is the same.
void BM_ConvertCutCreaseCarton(benchmark::State& state) { convertcarton(state, true); }
// The cut-crease carton with a tear line in every panel: the extra groups
// are built too; the growth target is the same.
void BM_ConvertTearCarton(benchmark::State& state) { convertcarton(state, true, true); }
BENCHMARK(BM_ConvertCarton)->Arg(66)->Arg(666)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertCutCreaseCarton)->Arg(66)->Arg(666)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertTearCarton)->Arg(66)->Arg(666)->Unit(benchmark::kMillisecond);

}  // namespace
