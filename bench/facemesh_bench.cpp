// Face meshes of generated cartons: rows of faces joined by creases, cut
// outer edges, a hole in every fourth face; and one face with many holes.
// The yardstick copies each outline and fans it into triangles.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/facemeshbuild.h"
#include "core/mfg/loops.h"
#include "foldfixture.h"

namespace {

using foldbench::builder;
using foldbench::perunit;

// A rectangle whose sides carry the rule codes (bottom, right, top, left).
zitem* coded(float x0, float y0, float x1, float y1, const int codes[4]) {
  zitem* o = foldbench::box(x0, y0, x1, y1);
  int k = 0;
  for (zitem* it = o; it != nullptr; it = it->next) asline(it)->typecode = static_cast<int16_t>(codes[k++]);
  return o;
}

zholesec* squarehole(float cx, float cy, float s) {
  zholesec* h = allocholesec();
  h->items = foldbench::box(cx - s, cy - s, cx + s, cy + s);
  return h;
}

struct carton {
  foldbench::document doc;
  zfolddesign* design = newfolddesign();
  explicit carton(int faces) {
    design->reals3[1] = 0.5f;
    appenddesign(doc.doc->foldmodel, design);
    builder b(design);
    const int columns = 20;
    std::vector<zfoldface*> made;
    for (int i = 0; i < faces; ++i) {
      const int r = i / columns, c = i % columns;
      const float x = 60.0f * c, y = 40.0f * r;
      // Creases towards the neighbours, cuts on the carton's edges.
      const int codes[4] = {r > 0 ? 2 : 1, c + 1 < columns && i + 1 < faces ? 2 : 1, i + columns < faces ? 2 : 1,
                            c > 0 ? 2 : 1};
      zfoldface* f = b.face(coded(x, y, x + 60, y + 40, codes));
      if (i % 4 == 3) f->loops = squarehole(x + 30, y + 20, 5);
      if (c > 0) b.fold(made.back(), f, x, y, x, y + 40);
      if (r > 0) b.fold(made[static_cast<size_t>(i - columns)], f, x, y, x + 60, y);
      made.push_back(f);
    }
    countfoldsfaces(design);
  }
};

void meshall(benchmark::State& state, carton& c, int faces) {
  for (auto _ : state) {
    for (zfoldface* f = c.design->facelist; f != nullptr; f = f->next) {
      zfacenode* node = newfacenode();
      zfacemesh* mesh = newfacemesh();
      node->mesh = mesh;
      zitem* outline = icopyitemlist_impl(f->outlineitems, nullptr);
      makefacemesh(c.doc.doc, c.design, f, node, &outline);
      benchmark::DoNotOptimize(mesh->ntriangles);
      idelitemlist_impl(&outline);
      freefacenode(node);
      freefacemesh(mesh);
    }
  }
  perunit(state, "per_face", faces);
}

void BM_FaceMesh(benchmark::State& state) {
  const int faces = static_cast<int>(state.range(0));
  carton c(faces);
  meshall(state, c, faces);
}
BENCHMARK(BM_FaceMesh)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// The yardstick: each outline copied once and fanned into triangles.
void BM_FaceMeshYardstick(benchmark::State& state) {
  const int faces = static_cast<int>(state.range(0));
  carton c(faces);
  std::vector<int32_t> triangles;
  for (auto _ : state) {
    for (zfoldface* f = c.design->facelist; f != nullptr; f = f->next) {
      zitem* copy = icopyitemlist_impl(f->outlineitems, nullptr);
      std::vector<float> pts;
      for (const zitem* it = copy; it != nullptr; it = it->next) {
        pts.push_back(asline(it)->geom.startx);
        pts.push_back(asline(it)->geom.starty);
      }
      triangles.clear();
      for (int k = 1; k + 1 < static_cast<int>(pts.size() / 2); ++k) {
        triangles.push_back(0);
        triangles.push_back(k);
        triangles.push_back(k + 1);
      }
      benchmark::DoNotOptimize(triangles.data());
      idelitemlist_impl(&copy);
    }
  }
  perunit(state, "per_face", faces);
}
BENCHMARK(BM_FaceMeshYardstick)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// One face with a row of holes: time per hole.
void BM_FaceMeshHoles(benchmark::State& state) {
  const int holes = static_cast<int>(state.range(0));
  foldbench::document doc;
  zfolddesign* design = newfolddesign();
  design->reals3[1] = 0.5f;
  appenddesign(doc.doc->foldmodel, design);
  builder b(design);
  const float w = 20.0f * holes + 20;
  zfoldface* f = b.face(foldbench::box(0, 0, w, 40));
  zholesec** slot = &f->loops;
  for (int k = 0; k < holes; ++k) {
    *slot = squarehole(20.0f * k + 20, 10.0f + (k % 3) * 10, 4);
    slot = &(*slot)->next;
  }
  countfoldsfaces(design);
  for (auto _ : state) {
    zfacenode* node = newfacenode();
    zfacemesh* mesh = newfacemesh();
    node->mesh = mesh;
    zitem* outline = icopyitemlist_impl(f->outlineitems, nullptr);
    // The face keeps its outline between rounds: each round starts from the
    // outline without holes.
    zitem* saved = icopyitemlist_impl(f->outlineitems, nullptr);
    makefacemesh(doc.doc, design, f, node, &outline);
    benchmark::DoNotOptimize(mesh->ntriangles);
    idelitemlist_impl(&f->outlineitems);
    f->outlineitems = saved;
    idelitemlist_impl(&outline);
    freefacenode(node);
    freefacemesh(mesh);
  }
  perunit(state, "per_hole", holes);
}
BENCHMARK(BM_FaceMeshHoles)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
