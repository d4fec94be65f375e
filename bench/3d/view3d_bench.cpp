// The 3D view over scenes of 10, 100 and 1,000 copies of the fixture box
// (a 100 x 60 base with four 40 high walls folded to 90 degrees) in a grid:
// picking under the pointer, the vertex buffers of every design, whole
// off-screen frames with either back-end setting, and the reference of the
// same triangles drawn from one prebuilt buffer into the same target.
// Counter "us_per_design": the time per design at 1,000 is to stay within
// 1.5 times that at 100, and a frame of 100 designs under 3 times the
// prebuilt buffer's.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "3d/render/camera.h"
#include "3d/render/d3dpath.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/glcontext.h"
#include "3d/render/offscreen.h"
#include "3d/render/pipeline.h"
#include "3d/render/renderstate.h"
#include "3d/render/vertexbuffers.h"
#include "3d/scene/drawmodes.h"
#include "3d/scene/projection.h"
#include "3d/scene/selection.h"
#include "bench/foldfixture.h"
#include "core/fold/designmoves.h"
#include "core/fold/facebends.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/render3d.h"
#include "core/geom/primitives.h"
#include "core/graphics/images.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/startup.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

// The fixture box: the base, then the walls before, right of, behind and
// left of it, each on a crease at 90 degrees.
zfolddesign* fixturebox(zdoc_tag* doc) {
  using foldbench::box;
  zfolddesign* d = newfolddesign();
  foldbench::builder b(d);
  zfoldface* base = b.face(box(0, 0, 100, 60));
  const float right = 1.5707964f;
  b.fold(base, b.face(box(0, -40, 100, 0)), 0, 0, 100, 0, right);
  b.fold(base, b.face(box(100, 0, 140, 60)), 100, 0, 100, 60, right);
  b.fold(base, b.face(box(0, 60, 100, 100)), 100, 60, 0, 60, right);
  b.fold(base, b.face(box(-40, 0, 0, 60)), 0, 60, 0, 0, right);
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    const float l = std::hypot(f->end[0] - f->start[0], f->end[1] - f->start[1]);
    f->direction[0] = (f->end[0] - f->start[0]) / l;
    f->direction[1] = (f->end[1] - f->start[1]) / l;
  }
  linkfolds(d);
  appenddesign(doc->foldmodel, d);
  countfoldsfaces(d);
  d->reals3[1] = 0.5f;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) calcft(doc, d, f, true);
  return d;
}

struct grid {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  std::vector<zfolddesign*> designs;
  explicit grid(int count) {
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
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int k = 0; k < count; ++k) {
      zfolddesign* d = fixturebox(doc);
      setmaterialfromcolour(&d->outside, 0x00A05020u, 0.0f);
      setmaterialfromcolour(&d->inside, 0x00D8E8F0u, 0.0f);
      zmatrix3d t = kIdentity3d;
      t.m[9] = static_cast<float>((k % side) * 200);
      t.m[10] = static_cast<float>((k / side) * 160);
      transformdesign(t, d);
      designs.push_back(d);
    }
    resetcamera3d(&view->camera);
    view->camera.words[0] = view->winwidth = kWidth;
    view->camera.words[1] = view->winheight = kHeight;
    setcamera3d(doc, view, kWidth, kHeight, 0, 0.3f);
  }
  ~grid() {
    close3dcontextfor(doc);
    setcurdoc(nullptr);
    freedoc(doc);
    std::free(doc);
    std::free(view);
  }
  // Whether the walls stand: a wall's outer edge lies 40 off the base.
  bool folded() const {
    zfolddesign* d = designs.front();
    const float p[2] = {50, -40};
    zpt3 q{}, n{};
    getfacepoint3d(d, d->facelist->next, p, &q, &n);
    return std::fabs(std::fabs(q.z) - 40.0f) < 1.0f;
  }
};

// A design's faces as triangles in the scene, y up as they are drawn.
std::vector<zvertex> designtriangles(zfolddesign* d) {
  std::vector<zvertex> out, flat;
  std::vector<uint16_t> idx;
  const float o[3] = {0, 0, 0}, a1[3] = {1, 0, 0}, a2[3] = {0, 1, 0}, n[3] = {0, 0, 1};
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    facevertices(f->outlineitems, o, a1, a2, n, &flat, &idx);
    for (const zvertex& v : flat) {
      // Stored (x, z, -y): the flat point is (x, -z).
      const float p[2] = {v.x, -v.z};
      zpt3 q{}, nq{};
      getfacepoint3d(d, f, p, &q, &nq);
      const float qp[3] = {q.x, q.y, q.z}, qn[3] = {nq.x, nq.y, nq.z};
      out.push_back(scenevertex(qp, qn));
    }
  }
  return out;
}

std::vector<uint16_t> sequence(size_t n) {
  std::vector<uint16_t> s(n);
  for (size_t k = 0; k < n; ++k) s[k] = static_cast<uint16_t>(k);
  return s;
}

void perdesign(benchmark::State& state) {
  state.counters["us_per_design"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PickDesign(benchmark::State& state) {
  grid g(static_cast<int>(state.range(0)));
  int hits = 0;
  for (auto _ : state) {
    zfoldface* face = nullptr;
    hits += pick3ddesign(g.doc, g.view, 400, 300, 2.0f, &face, nullptr) != nullptr ? 1 : 0;
  }
  benchmark::DoNotOptimize(hits);
  perdesign(state);
}
BENCHMARK(BM_PickDesign)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Every design's triangles into vertex and index buffers and freed again,
// as a rebuild of a scene's display data does; the second argument 0 makes
// them as the Direct3D setting does.
// The growth between cases used to move with whatever the cases before had
// left: each buffer cost the graphics library three heap blocks made and
// freed again, so the time went with the state of a heap that the grids of
// earlier cases had fragmented. The renderer now keeps freed buffer names
// with their storage and fills them again, so the timed loop allocates
// nothing once its first round is done. Each case still starts from a
// clean state: its own grid and a new context (so no names kept from a
// case before), released again at its end; the rounds Google Benchmark runs
// to size the loop fill the kept names before the reported run.
void BM_SetVertexBuffer2(benchmark::State& state) {
  releaseglcontext(nullptr);
  grid g(static_cast<int>(state.range(0)));
  const int gl = static_cast<int>(state.range(1));
  std::vector<std::vector<zvertex>> tris;
  for (zfolddesign* d : g.designs) tris.push_back(designtriangles(d));
  const std::vector<uint16_t> idx = sequence(tris.front().size());
  const int saved = guseopengl;
  int window = 0;
  guseopengl = gl;
  if (!createglcontext() || (gl == 0 && !prepared3ddevice(nullptr, &window, false, 2, kWidth, kHeight)) ||
      !makeglcurrent()) {
    guseopengl = saved;
    state.SkipWithError("no EGL");
    return;
  }
  std::vector<zvertexbuffer> buffers(tris.size());
  for (auto _ : state) {
    for (size_t k = 0; k < tris.size(); ++k)
      setVertexBuffer2(&buffers[k], tris[k].data(), idx.data(), false, static_cast<int>(tris[k].size()),
                       static_cast<int>(idx.size()));
    for (zvertexbuffer& b : buffers) freevertexbuffer(&b);
  }
  if (gl == 0) releasedirect3d();
  releaseglcontext(nullptr);
  guseopengl = saved;
  perdesign(state);
}
BENCHMARK(BM_SetVertexBuffer2)
    ->Args({10, 1})->Args({100, 1})->Args({1000, 1})->Args({100, 0})->Args({1000, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole frame read back as an image; the second argument 0 draws it with
// OpenGL switched off.
void BM_GridFrame(benchmark::State& state) {
  grid g(static_cast<int>(state.range(0)));
  if (!g.folded()) {
    state.SkipWithError("the box did not fold");
    return;
  }
  const int gl = static_cast<int>(state.range(1));
  setuseopengl(gl);
  zimageitem* first = offscreen3dimage(g.doc, g.view, kWidth, kHeight, nullptr, kRenderImage);
  if (first == nullptr) {
    setuseopengl(1);
    state.SkipWithError("no EGL");
    return;
  }
  destroyimageitem(&first);
  for (auto _ : state) {
    zimageitem* im = offscreen3dimage(g.doc, g.view, kWidth, kHeight, nullptr, kRenderImage);
    destroyimageitem(&im);
  }
  setuseopengl(1);
  perdesign(state);
}
BENCHMARK(BM_GridFrame)
    ->Args({10, 1})->Args({100, 1})->Args({1000, 1})->Args({100, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the triangles a frame draws of every design (its carton
// arrays, made by one frame first), all in one buffer made once, drawn lit
// through the same camera into a target of the frame's size and read back
// as the frame is.
void BM_PrebuiltBuffer(benchmark::State& state) {
  grid g(static_cast<int>(state.range(0)));
  zimageitem* first = offscreen3dimage(g.doc, g.view, kWidth, kHeight, nullptr, kRenderImage);
  if (first == nullptr || !makeglcurrent()) {
    state.SkipWithError("no EGL");
    return;
  }
  destroyimageitem(&first);
  // The surfaces (culled as the frame culls them) first, the board edges
  // (drawn both ways) after them.
  std::vector<float> positions, normals;
  std::vector<uint32_t> surfaces, edges;
  for (zfolddesign* d : g.designs) {
    zcartonarrays a;
    buildcartonarrays(g.doc, d, false, &a);
    const auto base = static_cast<uint32_t>(positions.size() / 3);
    positions.insert(positions.end(), a.positions.begin(), a.positions.end());
    normals.insert(normals.end(), a.normals.begin(), a.normals.end());
    for (int group = 0; group < 3; ++group)
      for (uint32_t i : a.groups[group]) (group < 2 ? surfaces : edges).push_back(base + i);
  }
  std::vector<uint32_t> indices = surfaces;
  indices.insert(indices.end(), edges.begin(), edges.end());
  int tw = 0, th = 0;
  InitOffScreenRendering(0, kWidth, kHeight, 0, &tw, &th);
  if (tw == 0 || indices.empty()) {
    state.SkipWithError("no target");
    return;
  }
  GLuint vbo = 0, ibo = 0;
  const auto bytes = static_cast<GLsizeiptr>(positions.size() * sizeof(float));
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, 2 * bytes, nullptr, GL_STATIC_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, positions.data());
  glBufferSubData(GL_ARRAY_BUFFER, bytes, bytes, normals.data());
  glGenBuffers(1, &ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  const z3dcamera& c = g.view->camera;
  const double nearz = 0.4 * c.distance, farz = 1.6 * c.distance;
  const double top = (c.perspective ? nearz : c.distance) * std::tan(c.viewangle * 0.5);
  const double right = top * kWidth / kHeight;
  float m[16];
  cameraglmatrix(&c, m);
  std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 3);
  for (auto _ : state) {
    makeglcurrent();
    for (int x = 0; x < kWidth; x += tw)
      for (int y = 0; y < kHeight; y += th) {
        const int w = std::min(tw, kWidth - x), h = std::min(th, kHeight - y);
        BindGLFramebuffer(w, h);
        glViewport(0, 0, w, h);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // This tile's share of the picture.
        const double l = -right + 2 * right * x / kWidth, r = -right + 2 * right * (x + w) / kWidth;
        const double b = -top + 2 * top * y / kHeight, t = -top + 2 * top * (y + h) / kHeight;
        if (c.perspective) glFrustum(l, r, b, t, nearz, farz);
        else glOrtho(l, r, b, t, nearz, farz);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(m);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glNormalPointer(GL_FLOAT, 0, reinterpret_cast<const void*>(bytes));
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(surfaces.size()), GL_UNSIGNED_INT, nullptr);
        glDisable(GL_CULL_FACE);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(edges.size()), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(surfaces.size() * 4));
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glFinish();
        DetatchGLFrameBuffer();
        uint8_t* bits = GetBackBufferBits(w, h);
        // Into the picture as the frame puts its tiles.
        if (bits != nullptr)
          for (int r = 0; r < h; ++r)
            std::memcpy(&frame[(static_cast<size_t>(y + r) * kWidth + x) * 3], bits + static_cast<size_t>(r) * w * 3,
                        static_cast<size_t>(w) * 3);
        delete[] bits;
      }
    benchmark::DoNotOptimize(frame.data());
  }
  glDeleteBuffers(1, &vbo);
  glDeleteBuffers(1, &ibo);
  perdesign(state);
}
BENCHMARK(BM_PrebuiltBuffer)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
