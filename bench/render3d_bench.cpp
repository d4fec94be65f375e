// Frames of folded tube cartons drawn off screen on the software
// rasteriser at 1280 x 1024, with the context, buffers and lists reused
// from frame to frame; the yardstick clears the same target and reads it
// back in the same run.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "3d/render/camera.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/glcontext.h"
#include "3d/render/offscreen.h"
#include "3d/render/pipeline.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldservices.h"
#include "core/fold/render3d.h"
#include "core/geom/primitives.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/graphics/images.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/startup.h"

namespace {

// Each benchmark builds a scene, lets prepare set up the context, camera, draw entries and
// buffers, and then loops over one kind of work: drawing into the bound framebuffer, making a
// whole image, or clearing and reading back. A successful prepare leaves the framebuffer bound, so
// each benchmark detaches it once done with it. The scene makes its document current and closes
// the document's 3D context before freeing it.
constexpr int kWidth = 1280, kHeight = 1024;

// The fifth point repeats the first, so the four chained lines close the rectangle. The caller
// takes over the chain; the scene hands it to a face.
zitem* box(float x0, float y0, float x1, float y1) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const float p[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  for (int i = 0; i < 4; ++i) appenditemtail(newlinexy(p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]), &head, &tail);
  return head;
}

// A 3D document holding one tube carton of n panels folded into a ring,
// and a view fitted to it.
struct scene {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  explicit scene(int n) {
    if (gwork == nullptr) {
      initcore();
      latedefaults();
    }
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    newfolddocument(doc, false);
    new3dstate(&doc->foldmodel);
    setcurdoc(doc);
    view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
    zfolddesign* d = newfolddesign();
    // The strip is 1000 long whatever n is: 200 panels are 5 wide, 2000 panels 0.5.
    const float w = 1000.0f / n, h = 120.0f;
    zfoldface** slot = &d->facelist;
    for (int i = 0; i < n; ++i) {
      zfoldface* f = newfoldface();
      f->outlineitems = box(i * w, 0, (i + 1) * w, h);
      *slot = f;
      slot = &f->next;
    }
    appenddesign(doc->foldmodel, d);
    countfoldsfaces(d);
    d->reals3[1] = 0.5f;
    setmaterialfromcolour(&d->outside, 0x00A05020u, 0.0f);
    setmaterialfromcolour(&d->inside, 0x00D8E8F0u, 0.0f);
    zfoldface* a = d->facelist;
    zfold** fs = &d->foldlist;
    // There are n - 1 folds for n panels: fold i lies at x = i * w between panels i - 1 and i, and
    // the seam that closes the ring has none. One panel gets no fold at all.
    for (int i = 1; i < n; ++i) {
      zfold* f = newfold();
      f->firstface = a;
      f->secondface = a->next;
      f->start[0] = f->end[0] = i * w;
      f->end[1] = h;
      f->direction[1] = 1;
      // Each fold falls short of pi by an equal share of a full turn: with 200 panels the share is
      // 0.0314 and the angle about 3.110.
      f->angle = 3.14159265f - 6.2831853f / n;
      *fs = f;
      // The new fold is already in the design's list when linkfolds and calcft run, and fs moves
      // on to the link where the next one is hung.
      fs = &f->masterlink;
      linkfolds(d);
      calcft(doc, d, f, true);
      a = a->next;
    }
  }
  ~scene() {
    // The context is closed while its document still exists. The document and the view come from
    // calloc, hence free and not delete.
    close3dcontextfor(doc);
    setcurdoc(nullptr);
    freedoc(doc);
    std::free(doc);
    std::free(view);
  }
};

// One frame drawn into the bound framebuffer, without the read-back.
void frame(scene& s, std::vector<zdrawentry>* entries) {
  z3dcamera* c = &s.view->camera;
  const float fr[4] = {0, 1, 0, 1};
  Set3DRenderStates(s.doc, c, kWidth, kHeight, kWidth, kHeight, fr, 0.05f * c->distance, 3.0f * c->distance);
  draw3ddesigns(s.doc, c, *entries, 0);
  // GL may queue commands and return early; waiting here puts the rasterising itself into the
  // frame's time.
  glFinish();
}

bool prepare(scene& s, std::vector<zdrawentry>* entries) {
  // The first image makes the context, the fit and the buffers.
  zimageitem* im = offscreen3dimage(s.doc, s.view, kWidth, kHeight, nullptr, kRenderImage);
  if (im == nullptr) return false;
  destroyimageitem(&im);
  if (!makeglcurrent()) return false;
  setcamera3d(s.doc, s.view, kWidth, kHeight, 0, 0.3f);
  s.view->camera.words[0] = kWidth;
  s.view->camera.words[1] = kHeight;
  float nearest = 0;
  filldrawentries(s.doc, &s.view->camera, 0, 0, entries, &nearest);
  int tw = 0, th = 0;
  InitOffScreenRendering(0, kWidth, kHeight, 0, &tw, &th);
  // Succeeds only if the buffers came out at exactly the size asked for, so that all benchmarks
  // work on the same number of pixels.
  return tw == kWidth && th == kHeight && BindGLFramebuffer(kWidth, kHeight);
}

void BM_CartonFrame(benchmark::State& state) {
  scene s(static_cast<int>(state.range(0)));
  std::vector<zdrawentry> entries;
  if (!prepare(s, &entries)) {
    state.SkipWithError("no EGL");
    return;
  }
  // The entries were filled once in prepare, so building the draw list is not part of a frame's
  // time.
  for (auto _ : state) frame(s, &entries);
  DetatchGLFrameBuffer();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["faces"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_CartonFrame)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CartonImage(benchmark::State& state) {
  scene s(static_cast<int>(state.range(0)));
  std::vector<zdrawentry> entries;
  if (!prepare(s, &entries)) {
    state.SkipWithError("no EGL");
    return;
  }
  // Gives up the framebuffer that prepare left bound, so the loop starts without it and
  // offscreen3dimage is timed with its own handling of the target.
  DetatchGLFrameBuffer();
  DeleteGLFramebuffer();
  for (auto _ : state) {
    zimageitem* im = offscreen3dimage(s.doc, s.view, kWidth, kHeight, nullptr, kRenderImage);
    benchmark::DoNotOptimize(im);
    if (im != nullptr) destroyimageitem(&im);
  }
  state.counters["faces"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_CartonImage)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the same target cleared and read back into an image.
void BM_ClearReadback(benchmark::State& state) {
  // One panel is enough, as the scene is never drawn in the loop and only serves to get the
  // context and buffers.
  scene s(1);
  std::vector<zdrawentry> entries;
  if (!prepare(s, &entries)) {
    state.SkipWithError("no EGL");
    return;
  }
  for (auto _ : state) {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
    DetatchGLFrameBuffer();
    uint8_t* bits = GetBackBufferBits(kWidth, kHeight);
    zimageitem* im = makerenderbitmap(bits, kWidth, kHeight);
    benchmark::DoNotOptimize(im);
    delete[] bits;
    if (im != nullptr) destroyimageitem(&im);
    // The read-back ran with the framebuffer detached; without binding it again the next pass
    // would clear another target.
    BindGLFramebuffer(kWidth, kHeight);
  }
  DetatchGLFrameBuffer();
}
BENCHMARK(BM_ClearReadback)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
