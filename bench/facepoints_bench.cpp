// Face points in 3D on generated cartons. BM_FacePoints maps every outline
// vertex of a carton of 200 and 2,000 flat faces folded to 90 degrees (the
// carton of the fold angle benchmarks) through getfacepoint3d;
// BM_FacePointsBound, each face's transform applied once to the same
// vertices, is its yardstick: flat faces within 2 times it, and the time per
// point at 2,000 faces within 1.5 times that at 200. BM_BentFacePoints does
// the same on a carton of which every other panel is bent between two
// curved creases (40 of 200 faces), reported per point; BM_BendBuild is the
// domain and ruling build of those cartons (finddesigndomains and
// makebends), whose time per face at 2,000 faces should stay within 1.5
// times that at 200.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/fold/bendrulings.h"
#include "core/fold/facebends.h"
#include "core/fold/facedomains.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldsolver.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "foldfixture.h"

namespace {

using namespace foldbench;

// Panels 30 x 20 in a row with a flap on each, every tenth flap on two
// creases 0.2 apart and a square tube every 50 faces; with bent set, every
// fifth panel also has a flap below it, both of its creases curved.
struct carton {
  document d;
  zdoc_tag* doc = d.doc;
  zfolddesign* design = nullptr;
  int faces = 0;
  std::vector<zfoldface*> bentfaces;

  carton(int n, bool bent) {
    design = newfolddesign();
    design->reals3[1] = 0.5f;
    builder b(design);
    auto fold = [&](zfoldface* a, zfoldface* c, float sx, float sy, float ex, float ey) {
      zfold* f = b.fold(a, c, sx, sy, ex, ey);
      f->items = newlinexy(sx, sy, ex, ey);
      f->refpoint[0] = (sx + ex) / 2;
      f->refpoint[1] = (sy + ey) / 2;
      return f;
    };
    zfoldface* last = nullptr;
    for (int i = 0; b.faces < n; ++i) {
      const float x = 30.0f * static_cast<float>(i);
      zfoldface* panel = b.face(box(x, 0, x + 30, 20));
      if (last != nullptr) fold(last, panel, x, 0, x, 20);
      last = panel;
      zfoldface* flap = b.face(box(x, 20, x + 30, 35));
      zfold* top = fold(panel, flap, x, 20, x + 30, 20);
      if (bent && i % 2 == 0 && b.faces + 1 <= n) {
        zfoldface* below = b.face(box(x, -15, x + 30, 0));
        zfold* bottom = fold(panel, below, x, 0, x + 30, 0);
        top->shape = bottom->shape = 2;
        bentfaces.push_back(panel);
        continue;
      }
      if (i % 10 == 0) fold(panel, flap, x, 20.2f, x + 30, 20.2f);
      if (!bent && b.faces % 50 < 2 && b.faces + 4 <= n) {
        zfoldface* t[4];
        for (int k = 0; k < 4; ++k) t[k] = b.face(box(x + 10 * k, -40, x + 10 * k + 10, -30));
        fold(panel, t[0], x, 0, x + 30, 0);
        const float xs[4] = {x, x + 10, x, x + 10};
        for (int k = 0; k < 4; ++k) fold(t[k], t[(k + 1) % 4], xs[k], -100.0f * k - 100, xs[k], -100.0f * k - 50);
      }
    }
    faces = b.faces;
    linkfolds(design);
    appenddesign(doc->foldmodel, design);
    countfoldsfaces(design);
    makebaseface(doc, design, design->facelist, 1);
    selectfolds(doc, design, nullptr, true);
    iSetFoldAngle_impl(doc, 0, 90);
    clearfoldsel(doc);
  }
  // The domains and rulings of the bent panels: eight bend points along
  // each crease, lying where the crease is.
  void buildbends() {
    finddesigndomains(doc, design);
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
      if (f->bend == nullptr) continue;
      zbendstrip& s = f->bend->strips[0];
      makestrippoints(&s, 8);
      for (int k = 0; k < 8; ++k) {
        const float t = static_cast<float>(k) / 7;
        zbendpoint& p = s.points[k];
        p.x = f->start[0] + t * (f->end[0] - f->start[0]);
        p.y = f->start[1] + t * (f->end[1] - f->start[1]);
        p.p3[0] = p.x;
        p.p3[1] = p.y;
      }
    }
    makebends(doc, design, false);
  }
};

int vertexcount(const carton& c) {
  int n = 0;
  for (const zfoldface* f = c.design->facelist; f != nullptr; f = f->next) n += countlist(f->outlineitems);
  return n;
}

void perpoint(benchmark::State& state, int points) { perunit(state, "per_point", points); }

void mapall(benchmark::State& state, carton& c) {
  for (auto _ : state) {
    float sum = 0;
    for (zfoldface* f = c.design->facelist; f != nullptr; f = f->next)
      for (const zitem* it = f->outlineitems; it != nullptr; it = it->next) {
        const float p[2] = {asline(it)->geom.startx, asline(it)->geom.starty};
        zpt3 q, n;
        getfacepoint3d(c.design, f, p, &q, &n);
        sum += q.z + n.z;
      }
    benchmark::DoNotOptimize(sum);
  }
  perpoint(state, vertexcount(c));
}

void BM_FacePoints(benchmark::State& state) {
  carton c(static_cast<int>(state.range(0)), false);
  mapall(state, c);
}
BENCHMARK(BM_FacePoints)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_FacePointsBound(benchmark::State& state) {
  carton c(static_cast<int>(state.range(0)), false);
  for (auto _ : state) {
    float sum = 0;
    for (zfoldface* f = c.design->facelist; f != nullptr; f = f->next)
      for (const zitem* it = f->outlineitems; it != nullptr; it = it->next) {
        const zpt3 q = xformflatpt(asline(it)->geom.startx, asline(it)->geom.starty, f->facetransform);
        sum += q.z;
      }
    benchmark::DoNotOptimize(sum);
  }
  perpoint(state, vertexcount(c));
}
BENCHMARK(BM_FacePointsBound)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_BentFacePoints(benchmark::State& state) {
  carton c(static_cast<int>(state.range(0)), true);
  c.buildbends();
  mapall(state, c);
  state.counters["bent_faces"] = static_cast<double>(c.bentfaces.size());
}
BENCHMARK(BM_BentFacePoints)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_BendBuild(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    carton* c = new carton(static_cast<int>(state.range(0)), true);
    state.ResumeTiming();
    c->buildbends();
    state.PauseTiming();
    delete c;
    state.ResumeTiming();
  }
  perunit(state, "per_face", static_cast<double>(state.range(0)));
}
BENCHMARK(BM_BendBuild)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
