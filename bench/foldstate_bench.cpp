// The fold state of a design of 200 and 2,000 folds (one row of panels, each
// fold named by its identity text) kept in variables, and the frames of an
// animation stepped over it.
//
// BM_SaveFoldState writes the design's fold state into its flat document;
// BM_PlainFoldWrites, the three variable writes per fold that any save
// needs (angle, identity text, order), is its yardstick: the save, which
// also removes the two stale extra values of each fold, should stay within
// 2 times it. BM_RestoreFoldState reads each fold back by its identity text
// and should stay within 2 times the save. BM_StepFrames goes from the
// first frame of a ten-frame animation, each frame turning every fold, to
// the last and back; its yardstick BM_RefoldPerStep folds the design again
// once per step, which every step must do, and a step should stay within
// 1.5 times it. The counter "per_fold" gives the time per fold; at 2,000
// folds it should stay within 1.5 times that at 200 for all of them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/foldvars.h"
#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "foldfixture.h"

namespace {

using namespace foldbench;

struct row {
  document d;
  zdoc_tag* doc = d.doc;
  zdoc_tag* flat = nullptr;
  zfolddesign* design = nullptr;
  std::vector<zfold*> folds;

  explicit row(int n) {
    // The flat design document, as a design read from its file is.
    flat = newdoc();
    zitem* root = newsectionitem();
    flat->rootsection = makeitemnode(flat, &root);
    flat->loaded = 1;
    setcurdoc(doc);
    design = newfolddesign();
    zfoldface** slot = &design->facelist;
    zfoldface* last = nullptr;
    zfold** tail = &design->foldlist;
    for (int i = 0; i <= n; ++i) {
      const float x = 10.0f * static_cast<float>(i);
      zfoldface* f = newfoldface();
      f->outlineitems = box(x, 0, x + 10, 20);
      *slot = f;
      slot = &f->next;
      if (last != nullptr) {
        zfold* k = newfold();
        k->firstface = last;
        k->secondface = f;
        k->start[0] = k->end[0] = x;
        k->end[1] = 20;
        k->direction[1] = 1;
        k->angle = kPi / 2;
        char id[64];
        std::snprintf(id, sizeof id, "(S:U:U1:FACE%d,%4.2f)", i, (i % 500 + 1) * 0.01);
        k->name = strdup(id);
        *tail = k;
        tail = &k->masterlink;
        folds.push_back(k);
      }
      last = f;
    }
    linkfolds(design);
    appenddesign(doc->foldmodel, design);
    countfoldsfaces(design);
    design->basefacep = design->facelist;
  }
  ~row() {
    freedoc(flat);
    std::free(flat);
  }
};

void perfold(benchmark::State& state, size_t folds) { perunit(state, "per_fold", static_cast<double>(folds)); }

void BM_SaveFoldState(benchmark::State& state) {
  row r(static_cast<int>(state.range(0)));
  for (auto _ : state) savedesignfoldvars(r.doc, nullptr, r.design, r.flat, 1);
  perfold(state, r.folds.size());
}
BENCHMARK(BM_SaveFoldState)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Three writes per fold through the same variable store, names made the
// same way: what no save of this state can do without.
void BM_PlainFoldWrites(benchmark::State& state) {
  row r(static_cast<int>(state.range(0)));
  definevarbyname(r.flat, "FOLDA.");
  for (auto _ : state) {
    int n = 0;
    for (zfold* f : r.folds) {
      ++n;
      char name[32];
      std::snprintf(name, sizeof name, "FOLDA.A%d", n);
      setrealvarbyname(r.flat, name, f->angle);
      std::snprintf(name, sizeof name, "FOLDA.I%d$", n);
      settextvarbyname(r.flat, name, f->name);
      std::snprintf(name, sizeof name, "FOLDA.O%d", n);
      setrealvarbyname(r.flat, name, static_cast<float>(n));
    }
  }
  perfold(state, r.folds.size());
}
BENCHMARK(BM_PlainFoldWrites)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_RestoreFoldState(benchmark::State& state) {
  row r(static_cast<int>(state.range(0)));
  savedesignfoldvars(r.doc, nullptr, r.design, r.flat, 1);
  for (zfold* f : r.folds) f->number = 0;
  if (restoredesignfolds(r.flat, r.design) != static_cast<int>(r.folds.size())) state.SkipWithError("not restored");
  for (auto _ : state) {
    for (zfold* f : r.folds) f->number = 0;
    benchmark::DoNotOptimize(restoredesignfolds(r.flat, r.design));
  }
  perfold(state, r.folds.size());
}
BENCHMARK(BM_RestoreFoldState)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

constexpr int kFrames = 10;

void BM_StepFrames(benchmark::State& state) {
  row r(static_cast<int>(state.range(0)));
  z3danimation* a = newanimation(r.doc, 0);
  a->framecount = kFrames;
  z3dchange** tail = &a->ahead;
  for (int k = 1; k < kFrames; ++k) {
    z3dchange* c = newchange();
    for (zfold* f : r.folds) addfoldchange(c, r.design, f, kPi / 2 + 0.05f * static_cast<float>(k), 0, 0);
    *tail = c;
    tail = &c->next;
  }
  r.doc->foldmodel->curanim = a;
  for (auto _ : state) {
    gotoframe(r.doc, kFrames);
    gotoframe(r.doc, 1);
  }
  perfold(state, r.folds.size() * 2 * (kFrames - 1));
}
BENCHMARK(BM_StepFrames)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The poses a step must compute anyway: the design folded again once per
// step, without the records.
void BM_RefoldPerStep(benchmark::State& state) {
  row r(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (int pass = 0; pass < 2 * (kFrames - 1); ++pass) refolddesignfaces(r.doc, r.design);
  perfold(state, r.folds.size() * 2 * (kFrames - 1));
}
BENCHMARK(BM_RefoldPerStep)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
