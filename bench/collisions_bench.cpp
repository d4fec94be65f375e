// A tube carton dragged upwards against placed cartons. A drag searches
// the collision intervals once, when it starts (the search prefilters the
// faces by their bounding spheres, then walks box trees of the few near
// the drag's path), and every pointer step then only pushes the position
// out of those intervals: the time a step at 1,000 placed cartons should
// stay within 3 times that at 10.
#include <benchmark/benchmark.h>

#include "core/fold/collisions.h"
#include "core/fold/designmoves.h"
#include "core/fold/toolrecords.h"
#include "core/fold/toolstart.h"
#include "foldfixture.h"

namespace {

// The placed cartons stand in a square grid 400 apart on a shelf above,
// one of them over the dragged carton.
void placecartons(zdoc_tag* doc, int n) {
  zfolddesign* moving = foldbench::tubecarton(doc, 0.5f);
  moving->selected = 1;
  int columns = 1;
  while (columns * columns < n) ++columns;
  for (int k = 0; k < n; ++k) {
    zfolddesign* d = foldbench::tubecarton(doc, 0.5f);
    const float x = 400.0f * static_cast<float>(k % columns), y = 400.0f * static_cast<float>(k / columns);
    shiftdesign(doc, d, x, y, 200.0f);
  }
  const float up[3] = {0, 0, 1}, origin[3] = {0, 0, 0};
  setcollisionplane(doc, up, origin);
}

void BM_CollisionStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  foldbench::document doc;
  placecartons(doc.doc, n);
  state.counters["intervals"] = collisiongutter(doc.doc, 0.0f);
  float p = 0.0f;
  for (auto _ : state) {
    // The pointer sweeps the carton up through the shelf.
    p = p > 400.0f ? 0.0f : p + 1.0f;
    float q = p;
    benchmark::DoNotOptimize(collisionsnap(doc.doc, &q));
    benchmark::DoNotOptimize(q);
  }
  clearcollisionrecord(doc.doc);
}
BENCHMARK(BM_CollisionStep)->Arg(10)->Arg(100)->Arg(1000);

void BM_CollisionSearch(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  foldbench::document doc;
  placecartons(doc.doc, n);
  int found = 0;
  for (auto _ : state) found = collisiongutter(doc.doc, 0.0f);
  state.counters["intervals"] = found;
  foldbench::perunit(state, "per_face", 5.0 * (n + 1));
  clearcollisionrecord(doc.doc);
}
BENCHMARK(BM_CollisionSearch)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
