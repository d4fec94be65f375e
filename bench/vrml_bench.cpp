// The VRML export without textures of 10, 100 and 1,000 copies of the box
// (a 100 x 60 base with four 40 high walls at 90 degrees), counter
// "us_per_face": the time per face at 1,000 is to stay within 1.5 times
// that at 100, and within 3 times the reference that formats the same
// vertex and index lists with snprintf into a buffer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "3d/output/vrmlwriter.h"
#include "3d/render/camera.h"
#include "3d/render/pipeline.h"
#include "3d/scene/designset.h"
#include "bench/foldfixture.h"
#include "core/fold/designmoves.h"
#include "core/fold/output3d.h"
#include "core/fold/render3d.h"
#include "core/lang/message.h"
#include "core/model/view.h"

namespace {

// Builds a scene of equal folded boxes and times two ways of turning it into text. The constructor
// joins four walls to a base, folds them, and only then duplicates the design, so the copies start
// out folded. BM_VrmlExport writes the scene to a file in each iteration, while
// BM_VrmlSnprintfReference collects the face geometry beforehand and times the formatting alone.
// Both divide by the same face count, which makes their counters comparable.
struct boxes {
  foldbench::document d;
  zview_tag* view = nullptr;
  std::string path;
  int faces = 0;
  explicit boxes(int count) {
    zfolddesign* first = newfolddesign();
    foldbench::builder b(first);
    zfoldface* base = b.face(foldbench::box(0, 0, 100, 60));
    zfoldface* w[4] = {b.face(foldbench::box(0, -40, 100, 0)), b.face(foldbench::box(100, 0, 140, 60)),
                       b.face(foldbench::box(0, 60, 100, 100)), b.face(foldbench::box(-40, 0, 0, 60))};
    // The lines are in the order of w and run the same way round the base, each with its wall on
    // the left. That is why one angle of +90 degrees folds all four to the same side.
    const float lines[4][4] = {{100, 0, 0, 0}, {100, 60, 100, 0}, {0, 60, 100, 60}, {0, 0, 0, 60}};
    first->basefacep = base;
    first->reals3[1] = 0.5f;
    appenddesign(d.doc->foldmodel, first);
    countfoldsfaces(first);
    for (int k = 0; k < 4; ++k) {
      zfold* f = b.fold(base, w[k], lines[k][0], lines[k][1], lines[k][2], lines[k][3], 1.5707964f);
      // Dividing by the line's length, 100 for even k and 60 for odd, makes a unit vector: (-1, 0)
      // for k = 0 and (0, -1) for k = 1.
      f->direction[0] = (lines[k][2] - lines[k][0]) / (k % 2 == 0 ? 100.0f : 60.0f);
      f->direction[1] = (lines[k][3] - lines[k][1]) / (k % 2 == 0 ? 100.0f : 60.0f);
      linkfolds(first);
      calcft(d.doc, first, f, true);
    }
    for (int k = 1; k < count; ++k) {
      zfolddesign* c = duplicatedesign(d.doc, first);
      // Ten boxes to a row, 200 apart: k = 23 goes to (600, 400).
      shiftdesign(d.doc, c, static_cast<float>(k % 10) * 200, static_cast<float>(k / 10) * 200, 0);
    }
    faces = 5 * count;
    view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
    resetcamera3d(&view->camera);
    setcamera3d(d.doc, view, 800, 600, 0, 0.3f);
    clearmsg();
    path = "/tmp/qb_vrml_bench_" + std::to_string(::getpid()) + ".wrl";
  }
  // The 3D context is closed while the document exists, since the member d is destroyed after this
  // body. The reference benchmark writes no file, and the failed remove is then ignored.
  ~boxes() {
    std::remove(path.c_str());
    close3dcontextfor(d.doc);
    std::free(view);
  }
};

void BM_VrmlExport(benchmark::State& state) {
  boxes s(static_cast<int>(state.range(0)));
  // The export is passed no view, so it is made current here, and reset below before s frees it.
  setcurview(s.view);
  for (auto _ : state) {
    const int ok = ioutputvrml_impl(s.path.c_str(), 0, 1, 1, 0, 3, 0, 0, 0, 0, 0, 255, 255, 255, 0.0f);
    benchmark::DoNotOptimize(ok);
  }
  setcurview(nullptr);
  foldbench::perunit(state, "us_per_face", s.faces);
}
BENCHMARK(BM_VrmlExport)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The reference: the same points and polygons of every face formatted with
// snprintf into a buffer.
void BM_VrmlSnprintfReference(benchmark::State& state) {
  boxes s(static_cast<int>(state.range(0)));
  zvrmlexport x;
  x.doc = s.d.doc;
  x.view = s.view;
  x.state = s.d.doc->foldmodel;
  std::vector<zvrmlfacegeom> faces;
  for (zfolddesign* d = x.state->designlist; d != nullptr; d = d->next)
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      zvrmlfacegeom g;
      if (vrmlfacegeometry(x, d, f, &g)) faces.push_back(std::move(g));
    }
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    size_t used = 0;
    for (const zvrmlfacegeom& g : faces) {
      for (const zpt3& p : g.points) {
        // Writing starts over at the front when fewer than 64 bytes are left, so the buffer stays
        // at 64 KB for any scene. used grows by the length snprintf returns, which counts cut-off
        // text too, so a line must stay below 64 characters.
        if (used + 64 > buffer.size()) used = 0;
        used += std::snprintf(buffer.data() + used, 64, "      %5.3f %5.3f %5.3f,\n", -p.x, p.z, p.y);
      }
      for (const auto* polys : {&g.inside, &g.outside})
        for (const auto& poly : *polys) {
          for (int32_t v : poly) {
            if (used + 16 > buffer.size()) used = 0;
            used += std::snprintf(buffer.data() + used, 16, " %d,", v);
          }
        }
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  foldbench::perunit(state, "us_per_face", s.faces);
}
BENCHMARK(BM_VrmlSnprintfReference)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
