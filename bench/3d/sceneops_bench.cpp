// Picking and snapping over 20 and 200 copies of the tube carton in an
// 800 x 600 view (counter "us_per_design": the time per design at 200 is to
// stay within 1.5 times that at 20), and copying 10 cartons 300 times as
// one undoable operation against copying their records alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "3d/render/camera.h"
#include "3d/render/pipeline.h"
#include "3d/scene/designset.h"
#include "3d/scene/selection.h"
#include "3d/scene/snap3d.h"
#include "bench/foldfixture.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/startup.h"

namespace {

// Owns a document and a view for one benchmark run, from core start-up to clean-up. With count
// equal to originals, as in scene(10, 10), no duplicates are made and the cartons stand 100 apart
// in y.
struct scene {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  // count cartons: the first and its copies in rows of 10, 400 apart.
  explicit scene(int count, int originals = 1) {
    // The benchmarks share one process, so the core is started only by the first scene.
    if (gwork == nullptr) {
      initcore();
      latedefaults();
    }
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    new3dstate(&doc->foldmodel);
    setcurdoc(doc);
    view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
    std::vector<zfolddesign*> made;
    for (int k = 0; k < originals; ++k) {
      made.push_back(foldbench::tubecarton(doc, 0.5f));
      shiftdesign(doc, made.back(), 0, static_cast<float>(k) * 100, 0);
    }
    // Counting goes on from the originals, so place 0 stays with the first carton: copy 23 is
    // shifted by 1200 in x and 200 in y. At least one original must exist, since made[0] is the
    // source.
    for (int k = originals; k < count; ++k) {
      zfolddesign* c = duplicatedesign(doc, made[0]);
      shiftdesign(doc, c, static_cast<float>(k % 10) * 400, static_cast<float>(k / 10) * 100, 0);
    }
    // The reset comes first so that it cannot overwrite the angles set below, pi/3 and pi/6 in
    // radians.
    resetcamera3d(&view->camera);
    view->camera.azimuth = 1.0471976f;
    view->camera.elevation = 0.5235988f;
    // The camera and the view each hold the window size; both must agree with the 800 x 600 given
    // to setcamera3d and to the pick.
    view->camera.words[0] = view->winwidth = 800;
    view->camera.words[1] = view->winheight = 600;
    setcamera3d(doc, view, 800, 600, 0, 0.3f);
  }
  // The 3D context is closed while its document still exists, and the current document is cleared
  // before the memory it points to is freed.
  ~scene() {
    close3dcontextfor(doc);
    setcurdoc(nullptr);
    freedoc(doc);
    std::free(doc);
    std::free(view);
  }
};

// The rate is inverted, so the counter holds seconds per design and round: 2 ms a round over 200
// designs comes to 10 microseconds.
void perdesign(benchmark::State& state) {
  state.counters["us_per_design"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Pick3D(benchmark::State& state) {
  scene s(static_cast<int>(state.range(0)));
  int hits = 0;
  // The pick is at the centre of the window. Counting the hits keeps the result in use, so the
  // call cannot be optimised away.
  for (auto _ : state) hits += ifind3ddesign_impl(s.doc, s.view, 800, 600, 400, 300, 2.0f) != nullptr ? 1 : 0;
  benchmark::DoNotOptimize(hits);
  perdesign(state);
}
BENCHMARK(BM_Pick3D)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_Snap3D(benchmark::State& state) {
  scene s(static_cast<int>(state.range(0)));
  int hits = 0;
  for (auto _ : state) {
    z3dsnap c;
    hits += snap3d(s.doc, s.view, 400, 300, 6.0f, kSnapEdgeEnds, &c) ? 1 : 0;
  }
  benchmark::DoNotOptimize(hits);
  perdesign(state);
}
BENCHMARK(BM_Snap3D)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// The copies go again after each round, outside the timing, through an
// undo step that takes them out.
void dropcopies(zdoc_tag* doc, const std::vector<zfolddesign*>& copies) {
  // The copies are recorded as added designs, so applying the step removes them. Freeing the
  // history afterwards keeps undo steps from piling up over the rounds.
  z3dundostep* undo = push3dundo(doc->foldmodel, 1);
  for (zfolddesign* c : copies) recordaddeddesign(undo, c);
  trim3dundo(doc);
  apply3dundo(0);
  free3dundo(doc);
}

// Collects the designs behind the first n of the list, so it relies on copies standing after the
// originals; n = 0 gives them all. The pointers are gathered before dropcopies changes the list.
std::vector<zfolddesign*> designsafter(zdoc_tag* doc, int n) {
  std::vector<zfolddesign*> out;
  int k = 0;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (++k > n) out.push_back(d);
  return out;
}

// The old selection is emptied first, so that each toggle meets an unselected design.
void selectall(zdoc_tag* doc) {
  freesellist(&doc->foldmodel->designselection);
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) toggle3ddesign(doc, d);
}

// Each timed round makes 10 x 300 = 3,000 copies from the same ten originals. Selecting and
// dropping are left out of the time.
void BM_CopyArray(benchmark::State& state) {
  scene s(10, 10);
  for (auto _ : state) {
    state.PauseTiming();
    selectall(s.doc);
    state.ResumeTiming();
    copyselection3d(s.doc, 300, 400, 0, 0);
    state.PauseTiming();
    dropcopies(s.doc, designsafter(s.doc, 10));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CopyArray)->Unit(benchmark::kMillisecond);

// The yardstick: the same 3,000 records duplicated and placed, nothing else.
void BM_CopyRecords(benchmark::State& state) {
  // The originals are listed once, before any copy exists, and stay valid because dropcopies is
  // given only the designs after the tenth.
  scene s(10, 10);
  std::vector<zfolddesign*> originals = designsafter(s.doc, 0);
  for (auto _ : state) {
    for (int i = 1; i <= 300; ++i)
      for (zfolddesign* d : originals) shiftdesign(s.doc, duplicatedesign(s.doc, d), 400.0f * i, 0, 0);
    state.PauseTiming();
    dropcopies(s.doc, designsafter(s.doc, 10));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CopyRecords)->Unit(benchmark::kMillisecond);

}  // namespace
