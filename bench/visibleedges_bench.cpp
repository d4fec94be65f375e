// Visible edges of many folded tube cartons seen from above in one view of
// a fixed size, through a picture painted with every edge's code. The time per edge at 1,000 cartons is read against
// that at 100 (the design-box pass must not grow with the square of the
// cartons in practice).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/fold/camera3d.h"
#include "core/fold/facebends.h"
#include "core/fold/picture3d.h"
#include "core/fold/visibleedges.h"
#include "core/geom/primitives.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

// Times visibleedges on a picture that is prepared once, outside the timed loop. Folded tubes are
// moved onto a square grid, and a table gives each of their faces a base code and its outline
// edges. The edges are then projected through the camera and painted in their codes, later ones
// over earlier ones. The timed call gets the same table, camera and picture, so the codes in the
// pixels must match those in the table.
void paint(std::vector<uint8_t>& px, int w, int h, z3dcamera* cam, const float p[3], const float q[3], int32_t code) {
  float a[2], b[2];
  projectpoint3d(cam, p, a);
  projectpoint3d(cam, q, b);
  // One step more than the length in pixels keeps the line without gaps, and a line of length 0
  // still has n = 1 to divide by.
  const int n = static_cast<int>(std::ceil(std::hypot(b[0] - a[0], b[1] - a[1]))) + 1;
  for (int i = 0; i <= n; ++i) {
    const int x = static_cast<int>(std::lround(a[0] + (b[0] - a[0]) * i / n));
    const int y = static_cast<int>(std::lround(a[1] + (b[1] - a[1]) * i / n));
    if (x < 0 || y < 0 || x >= w || y >= h) continue;
    // The code is stored low byte first and must fit 24 bits: 264 becomes 8, 1, 0.
    uint8_t* c = &px[(static_cast<size_t>(y) * w + x) * 3];
    c[0] = code & 0xFF, c[1] = (code >> 8) & 0xFF, c[2] = (code >> 16) & 0xFF;
  }
}

void BM_VisibleEdges(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  foldbench::document doc;
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const float pitch = 60.0f;
  // One view of 1024 x 1024 pixels shows the whole grid.
  const float extent = pitch * static_cast<float>(columns) + 40.0f;
  const int size = 1024;
  z3dcamera cam{};
  cam.words[0] = cam.words[1] = size;
  cam.distance = extent / 2.0f;
  cam.viewangle = 1.5707964f;
  cam.view = {{1, 0, 0, 0, 0, 1, 0, -1, 0, -extent / 2.0f + 20, 100, -extent / 2.0f + 20}};
  cam.eye[2] = 100.0f;
  std::vector<zedgeface> table;
  for (int k = 0; k < n; ++k) {
    zfolddesign* d = foldbench::foldedtube(doc.doc, {20, 30, 20, 30}, 25);
    const float dx = pitch * static_cast<float>(k % columns), dy = pitch * static_cast<float>(k / columns);
    int j = 0;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next, ++j) {
      f->facetransform.m[9] += dx;
      f->facetransform.m[10] += dy;
      zedgeface e;
      e.face = f;
      e.design = d;
      // The carton number sits above the low byte and each face has 8 codes within it, so k = 2, j
      // = 3 gives 768 + 24 = 792. Counting cartons from 1 keeps every code apart from the 0 of
      // unpainted pixels.
      e.basecode = ((k + 1) << 8) | (8 * j);
      e.edges = outlineedgecodes(f);
      table.push_back(e);
    }
  }
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 3, 0);
  size_t edges = 0;
  for (const zedgeface& e : table)
    for (const zedgecode& c : e.edges) {
      zcoord_tag s = itemstartpoint(c.item), t{};
      itemendpt(c.item, &t);
      zpt3 a, b, na, nb;
      const float fs[2] = {s.x, s.y}, ft[2] = {t.x, t.y};
      getfacepoint3d(e.design, e.face, fs, &a, &na);
      getfacepoint3d(e.design, e.face, ft, &b, &nb);
      const float p[3] = {a.x, a.y, a.z}, q[3] = {b.x, b.y, b.z};
      paint(px, size, size, &cam, p, q, e.basecode + c.offset);
      ++edges;
    }
  const zcodepicture pic{size, size, 3 * size, px.data()};
  for (auto _ : state) {
    // The result is deleted within the loop, so its release is part of the measured time.
    zitemtree* p = visibleedges(doc.doc, table, doc.doc->foldmodel, &cam, pic);
    benchmark::DoNotOptimize(p);
    ideletetree_impl(&p);
  }
  foldbench::perunit(state, "per_edge", static_cast<double>(edges));
}
BENCHMARK(BM_VisibleEdges)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
