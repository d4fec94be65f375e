// Bent faces of a generated carton of 200 and 2,000 faces: panels 30 x 20
// in a row, a flap on each; every fifth face is bent by a curved crease (an
// arc of radius 50 over 30 degrees, 21 bend points) that bounds its one
// fold domain. BM_BendDrag is one step of a drag: the angle change of every
// fold (its first phase), then the bend pose of every curved crease and the
// bend pass of the design. BM_BendPoseBound, one matrix product per face
// along the fold tree, is the plain pose yardstick of the same faces; the
// time per bent face ("per_bent") at 2,000 faces should stay within 1.5
// times that at 200. BM_TubeClosure closes a tube glued onto itself,
// started 5 degrees open, and reports the iterations it took (never above
// 15 per attempt).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/bendpose.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldsolver.h"
#include "core/fold/foldtransform.h"
#include "core/geom/primitives.h"
#include "core/geom/vec3d.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "foldfixture.h"

namespace {

using namespace foldbench;

// Folds of this file carry their direction, as the bend poses read it.
zfold* directedfold(builder& b, zfoldface* a, zfoldface* c, float sx, float sy, float ex, float ey, float angle = kPi) {
  zfold* f = b.fold(a, c, sx, sy, ex, ey, angle);
  const float l = std::hypot(ex - sx, ey - sy);
  f->direction[0] = (ex - sx) / l, f->direction[1] = (ey - sy) / l;
  return f;
}

// A curved crease along the panel's top edge, bulging into the flap, that
// bounds the panel's one domain.
void bend(zfold* f, zfoldface* panel, zfoldface* flap, float x) {
  f->kind = 1;
  f->shape = 2;
  f->bend = newbend();
  f->bend->face1 = panel;
  f->bend->face2 = flap;
  f->bend->nstrips = 1;
  const int n = 21;
  makestrippoints(&f->bend->strips[0], n);
  const double cx = x + 15, cy = 20 - 50 * std::cos(kPi / 12), a0 = kPi / 2 + kPi / 12, a1 = kPi / 2 - kPi / 12;
  for (int i = 0; i < n; ++i) {
    const double t = a0 + (a1 - a0) * i / (n - 1);
    zbendpoint& p = f->bend->strips[0].points[i];
    p.x = static_cast<float>(cx + 50 * std::cos(t));
    p.y = static_cast<float>(cy + 50 * std::sin(t));
    p.n1[0] = static_cast<float>(-std::cos(t)), p.n1[1] = static_cast<float>(-std::sin(t));
    p.n2[0] = -p.n1[0], p.n2[1] = -p.n1[1];
  }
  panel->facebend = newfacebend();
  zfacebend* t = panel->facebend;
  t->ndomains = 1;
  t->domains[0].outline = box(x, 0, x + 30, 20);
  t->domains[0].folda = f;
  t->domains[0].strip = &f->bend->strips[0];
  f->bend->strips[0].domain1 = &t->domains[0];
}

struct carton {
  document d;
  zfolddesign* design = nullptr;
  int faces = 0, bent = 0;
  std::vector<zfold*> curved;
  explicit carton(int n) {
    design = newfolddesign();
    design->reals3[1] = 0.5f;
    builder b(design);
    zfoldface* last = nullptr;
    for (int i = 0; b.faces < n; ++i) {
      const float x = 30.0f * static_cast<float>(i);
      zfoldface* panel = b.face(box(x, 0, x + 30, 20));
      if (last != nullptr) directedfold(b, last, panel, x, 0, x, 20);
      last = panel;
      zfoldface* flap = b.face(box(x, 20, x + 30, 35));
      zfold* top = directedfold(b, panel, flap, x, 20, x + 30, 20);
      // Two faces a pair: every other pair and a half gives every fifth
      // face bent.
      if (i % 5 == 0 || i % 5 == 2) {
        bend(top, panel, flap, x);
        curved.push_back(top);
        ++bent;
      }
    }
    faces = b.faces;
    linkfolds(design);
    appenddesign(d.doc->foldmodel, design);
    countfoldsfaces(design);
    makebaseface(d.doc, design, design->facelist, 1);
  }
};

void counters(benchmark::State& state, int faces, int bent) {
  perunit(state, "per_face", faces);
  perunit(state, "per_bent", bent);
  state.counters["bent"] = bent;
}

void BM_BendDrag(benchmark::State& state) {
  carton c(static_cast<int>(state.range(0)));
  selectfolds(c.d.doc, c.design, nullptr, true);
  float angle = 10;
  for (auto _ : state) {
    angle = angle >= 170 ? 10 : angle + 1;
    iSetFoldAngle_impl(c.d.doc, 1, angle);
    for (zfold* f : c.curved) posebend(c.design, f);
    computebends3d(c.d.doc, c.design);
  }
  counters(state, c.faces, c.bent);
}
BENCHMARK(BM_BendDrag)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Both sizes timed in every iteration, one after the other, so that the
// shared machine's load meets both alike: "growth" is the time per bent
// face at 2,000 faces over that at 200 (target 1.5 at most), "x_pose" the
// drag step over the plain pose of the same 2,000 faces.
void BM_BendDragGrowth(benchmark::State& state) {
  carton small(200), large(2000);
  selectfolds(small.d.doc, small.design, nullptr, true);
  selectfolds(large.d.doc, large.design, nullptr, true);
  double ts = 0, tl = 0, tp = 0;
  float angle = 10;
  std::vector<ztrans3d> place(static_cast<size_t>(large.faces) + 1);
  auto step = [&](carton& c) {
    setcurdoc(c.d.doc);
    const auto t0 = std::chrono::steady_clock::now();
    iSetFoldAngle_impl(c.d.doc, 1, angle);
    for (zfold* f : c.curved) posebend(c.design, f);
    computebends3d(c.d.doc, c.design);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  for (auto _ : state) {
    angle = angle >= 170 ? 10 : angle + 1;
    ts += step(small);
    tl += step(large);
    const auto t0 = std::chrono::steady_clock::now();
    plainpose(large.design, &place);
    tp += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["growth"] = (tl / large.bent) / (ts / small.bent);
  state.counters["x_pose"] = tp > 0 ? tl / tp : 0;
}
BENCHMARK(BM_BendDragGrowth)->Unit(benchmark::kMillisecond);

// The plain pose of the same faces: one product of 3D transforms per face
// along the fold tree.
void BM_BendPoseBound(benchmark::State& state) {
  carton c(static_cast<int>(state.range(0)));
  std::vector<ztrans3d> place(static_cast<size_t>(c.faces) + 1);
  for (auto _ : state) plainpose(c.design, &place);
  counters(state, c.faces, c.bent);
}
BENCHMARK(BM_BendPoseBound)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_TubeClosure(benchmark::State& state) {
  document d;
  zfolddesign* design = newfolddesign();
  builder b(design);
  zfoldface* f[5];
  for (int i = 0; i < 5; ++i) f[i] = b.face(box(10.0f * i, 0, 10.0f * i + 10, 10));
  zfold* folds[4];
  for (int i = 0; i < 4; ++i) folds[i] = directedfold(b, f[i], f[i + 1], 10.0f * (i + 1), 0, 10.0f * (i + 1), 10, kPi / 2);
  linkfolds(design);
  appenddesign(d.doc->foldmodel, design);
  countfoldsfaces(design);
  makebaseface(d.doc, design, f[0], 1);
  zlinkentry* l = new zlinkentry;
  zlinkentry* p = new zlinkentry;
  l->kind = p->kind = 1;
  l->side = 1, p->side = 2;
  l->active = p->active = 1;
  l->face = f[4], p->face = f[0];
  l->design = p->design = design;
  l->anchor[0] = 45, l->anchor[1] = 5;
  p->anchor[0] = 5, p->anchor[1] = 5;
  l->partner = p, p->partner = l;
  l->next = p;
  design->links = l;
  zfourfoldslot frame[5];
  for (int i = 0; i < 4; ++i) frame[i].fold = folds[i], frame[i].design = design;
  frame[3].link = l;
  zfolddesign* designs[1] = {design};
  ztubeclosure st;
  int most = 0;
  for (auto _ : state) {
    float slots[4] = {kPi / 2, kPi / 2 + 5 * kPi / 180, kPi / 2, kPi / 2};
    benchmark::DoNotOptimize(closetubejoint(d.doc, frame, designs, 1, slots, &st));
    if (st.iterations > most) most = st.iterations;
  }
  state.counters["iterations"] = most;
  state.counters["gap"] = st.gap;
}
BENCHMARK(BM_TubeClosure)->Unit(benchmark::kMicrosecond);

}  // namespace
