// What the fold benchmarks build their designs with: a fresh document with
// a fold model, faces and folds appended in order, and the plain pose every
// fold benchmark is measured against.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/geom/primitives.h"
#include "core/geom/vec3d.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace foldbench {

constexpr float kPi = 3.14159265f;

// A closed rectangle of four lines, counter-clockwise.
inline zitem* box(float x0, float y0, float x1, float y1) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const float p[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  for (int i = 0; i < 4; ++i) appenditemtail(newlinexy(p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]), &head, &tail);
  return head;
}

inline zdoc_tag* newdoc() {
  zdoc_tag* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(d);
  return d;
}

// A 3D document made current for the benchmark's life.
struct document {
  zdoc_tag* doc = nullptr;
  zdoc_tag* saved = nullptr;
  document() {
    if (gwork == nullptr) {
      initcore();
      latedefaults();
    }
    saved = getcurdoc();
    doc = newdoc();
    newfolddocument(doc, false);
    new3dstate(&doc->foldmodel);
    setcurdoc(doc);
  }
  ~document() {
    clearfoldsel(doc);
    setcurdoc(saved);
    freedoc(doc);
    std::free(doc);
  }
  document(const document&) = delete;
  document& operator=(const document&) = delete;
};

// Faces and folds appended to a design in the order they are made.
struct builder {
  zfolddesign* design;
  zfoldface** slot;
  zfold** tail;
  int faces = 0;
  explicit builder(zfolddesign* d) : design(d), slot(&d->facelist), tail(&d->foldlist) {}
  zfoldface* face(zitem* outline) {
    zfoldface* f = newfoldface();
    f->outlineitems = outline;
    *slot = f;
    slot = &f->next;
    ++faces;
    return f;
  }
  zfold* fold(zfoldface* a, zfoldface* b, float sx, float sy, float ex, float ey, float angle = kPi) {
    zfold* f = newfold();
    f->firstface = a;
    f->secondface = b;
    f->start[0] = sx, f->start[1] = sy;
    f->end[0] = ex, f->end[1] = ey;
    f->angle = angle;
    *tail = f;
    tail = &f->masterlink;
    return f;
  }
};

// A strip of panels of the widths left to right from x 0, h high, every
// crease at 90 degrees, appended to the document's fold model. A caliper
// of 0 or more is set before the folds are placed.
inline zfolddesign* foldedtube(zdoc_tag* doc, const std::vector<float>& widths, float h, float caliper = -1.0f) {
  zfolddesign* d = newfolddesign();
  zfoldface** slot = &d->facelist;
  float x = 0;
  for (float w : widths) {
    zfoldface* f = newfoldface();
    f->outlineitems = box(x, 0, x + w, h);
    *slot = f;
    slot = &f->next;
    x += w;
  }
  appenddesign(doc->foldmodel, d);
  countfoldsfaces(d);
  if (caliper >= 0.0f) d->reals3[1] = caliper;
  zfoldface* a = d->facelist;
  zfold** fs = &d->foldlist;
  x = 0;
  for (size_t i = 0; i + 1 < widths.size(); ++i) {
    x += widths[i];
    zfold* f = newfold();
    f->firstface = a;
    f->secondface = a->next;
    f->start[0] = f->end[0] = x;
    f->end[1] = h;
    f->direction[1] = 1;
    f->angle = 1.5707964f;
    *fs = f;
    fs = &f->masterlink;
    linkfolds(d);
    calcft(doc, d, f, true);
    a = a->next;
  }
  return d;
}

// The tube carton: a 15 glue flap and panels 100, 60, 100, 60 wide, 40
// high, every crease at 90 degrees, appended to the document's fold model.
inline zfolddesign* tubecarton(zdoc_tag* doc, float caliper = -1.0f) {
  return foldedtube(doc, {15, 100, 60, 100, 60}, 40, caliper);
}

// The counter name as time per unit, n units an iteration.
inline void perunit(benchmark::State& state, const char* name, double n) {
  state.counters[name] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The best time of one call of body over rounds, as seconds per unit
// (units per call given): the least the load left of the work.
struct besttime {
  double best = 1e30;
  template <class F>
  void round(F&& body, double units) {
    const auto start = std::chrono::steady_clock::now();
    body();
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / units;
    best = t < best ? t : best;
  }
};

// The least a pose can cost: one product of 3D transforms per face along
// the fold tree.
inline void plainpose(const zfolddesign* design, std::vector<ztrans3d>* place) {
  ztrans3d turn{};
  size_t k = 0;
  for (const zfold* f = design->foldlist; f != nullptr && k + 1 < place->size(); f = f->masterlink) {
    if (f->order != 0) continue;
    multmatrix3d(&(*place)[k], &turn, &(*place)[k + 1]);
    ++k;
  }
  benchmark::DoNotOptimize(place->data());
}

// The generated carton of the fold benchmarks: panels 30 x 20 in a row, a
// flap on each, every tenth flap on two creases 0.2 apart, a square tube
// every 50 faces; ordered from its first face.
struct carton {
  document d;
  zdoc_tag* doc = d.doc;
  zfolddesign* design = nullptr;
  int faces = 0;

  explicit carton(int n) {
    design = newfolddesign();
    design->reals3[1] = 0.5f;
    builder b(design);
    zfoldface* last = nullptr;
    for (int i = 0; b.faces < n; ++i) {
      const float x = 30.0f * static_cast<float>(i);
      zfoldface* panel = b.face(box(x, 0, x + 30, 20));
      if (last != nullptr) b.fold(last, panel, x, 0, x, 20);
      last = panel;
      zfoldface* flap = b.face(box(x, 20, x + 30, 35));
      b.fold(panel, flap, x, 20, x + 30, 20);
      if (i % 10 == 0) b.fold(panel, flap, x, 20.2f, x + 30, 20.2f);
      if (b.faces % 50 < 2 && b.faces + 4 <= n) {
        // A square tube hanging below the panel.
        zfoldface* t[4];
        for (int k = 0; k < 4; ++k) t[k] = b.face(box(x + 10 * k, -40, x + 10 * k + 10, -30));
        b.fold(panel, t[0], x, 0, x + 30, 0);
        const float xs[4] = {x, x + 10, x, x + 10};
        for (int k = 0; k < 4; ++k) b.fold(t[k], t[(k + 1) % 4], xs[k], -100.0f * k - 100, xs[k], -100.0f * k - 50);
      }
    }
    faces = b.faces;
    linkfolds(design);
    appenddesign(doc->foldmodel, design);
    countfoldsfaces(design);
    makebaseface(doc, design, design->facelist, 1);
  }
};

}  // namespace foldbench
