// The Direct3D path over the OpenGL context: its device per window and
// size, formats and samples, and the primitives of its draw calls.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/d3dpath.h"
#include "3d/render/glcontext.h"
#include "3d/render/offscreen.h"
#include "3d/render/renderstate.h"
#include "3d/render/scenegeometry.h"
#include "core/fold/foldscene.h"
#include "tests/facility.h"

namespace {

class RenderD3D : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    ensurecapabilities();
    QB_NEED(renderstate().caps.glprobed != 0 && createglcontext(), "an EGL display (Mesa)");
    savedmax_ = renderstate().caps.maxsamples;
    // Hardware with 8 samples at most, and not 6.
    d3dsupport().samples = [](int, int n) { return n == 8 || n == 4 || n == 2; };
  }
  void TearDown() override {
    releasedirect3d();
    resetd3dsupport();
    renderstate().caps.maxsamples = savedmax_;
    RenderDocTest::TearDown();
  }
  int savedmax_ = 0;
  int w1_ = 0, w2_ = 0;  // two windows, by address
};

TEST_F(RenderD3D, DevicePerWindowAndSize) {
  zd3dstate& d = renderstate().d3d;
  EXPECT_FALSE(prepared3ddevice(state(), nullptr, false, 1, 100, 100));
  state()->smoothedges = 4;
  ASSERT_TRUE(prepared3ddevice(state(), &w1_, false, 1, 320, 200));
  const int made = d.devicesmade;
  EXPECT_EQ(renderstate().caps.maxsamples, 8);
  EXPECT_EQ(d.samples, 4);
  EXPECT_EQ(d.backformat, kD3DFmtX8R8G8B8);
  EXPECT_EQ(d.depthformat, kD3DFmtD24X8);
  EXPECT_EQ(renderstate().caps.hwtnl, 1);
  EXPECT_EQ(renderstate().caps.texalpha, 1);
  // The same window and size: the device stays.
  ASSERT_TRUE(prepared3ddevice(state(), &w1_, false, 1, 320, 200));
  EXPECT_EQ(d.devicesmade, made);
  // Another height, another window or a forced one: made again.
  ASSERT_TRUE(prepared3ddevice(state(), &w1_, false, 1, 320, 201));
  EXPECT_EQ(d.devicesmade, made + 1);
  ASSERT_TRUE(prepared3ddevice(state(), &w2_, false, 1, 320, 201));
  EXPECT_EQ(d.devicesmade, made + 2);
  EXPECT_EQ(d.lastdevicewnd, &w1_);
  ASSERT_TRUE(prepared3ddevice(state(), &w2_, true, 1, 320, 201));
  EXPECT_EQ(d.devicesmade, made + 3);
  // Smoother edges than the hardware has take what it has; images none.
  state()->smoothedges = 16;
  ASSERT_TRUE(prepared3ddevice(state(), &w2_, true, 1, 320, 201));
  EXPECT_EQ(d.samples, 8);
  ASSERT_TRUE(prepared3ddevice(state(), &w2_, true, 2, 320, 201));
  EXPECT_EQ(d.samples, 0);
}

TEST_F(RenderD3D, FormatsTriedInOrder) {
  zd3dstate& d = renderstate().d3d;
  d3dsupport().backbuffer = [](int f) { return f == kD3DFmtR8G8B8; };
  d3dsupport().depth = [](int, int f) { return f == kD3DFmtD16; };
  ASSERT_TRUE(prepared3ddevice(state(), &w1_, false, 1, 64, 64));
  EXPECT_EQ(d.backformat, kD3DFmtR8G8B8);
  EXPECT_EQ(renderstate().caps.d3dformat, kD3DFmtR8G8B8);
  EXPECT_EQ(d.depthformat, kD3DFmtD16);
  d3dsupport().depth = [](int, int) { return false; };
  EXPECT_FALSE(prepared3ddevice(state(), &w1_, true, 1, 64, 64));
  EXPECT_EQ(d.device, 0);
  d3dsupport().backbuffer = [](int) { return false; };
  EXPECT_FALSE(prepared3ddevice(state(), &w1_, true, 1, 64, 64));
  d3dsupport().samples = [](int, int) { return false; };
  EXPECT_EQ(bestmultisample(kD3DFmtX8R8G8B8), 0);
  d3dsupport().samples = [](int, int n) { return n <= 12; };
  EXPECT_EQ(bestmultisample(kD3DFmtX8R8G8B8), 12);
}

TEST_F(RenderD3D, PrimitiveCounts) {
  const struct {
    int type, count, primitives;
  } cases[] = {{kD3DTriangleFan, 6, 4}, {kD3DTriangleList, 6, 2}, {kD3DLineList, 7, 3},
               {kD3DTriangleFan, 2, 0}, {kD3DTriangleList, 0, 0}, {kD3DLineList, 1, 0}};
  for (const auto& c : cases) EXPECT_EQ(d3dprimitivecount(c.type, c.count), c.primitives) << c.type << " " << c.count;
  ASSERT_TRUE(prepared3ddevice(state(), &w1_, false, 2, 64, 64));
  std::vector<float> tri(6 * 6, 0.0f);
  EXPECT_EQ(d3ddrawprimitive(tri.data(), 6, kD3DTriangleFan), 4);
  EXPECT_EQ(d3ddrawprimitive(tri.data(), 6, kD3DTriangleList), 2);
  std::vector<zcolouredvertex> lines(7);
  d3dbeginframe();
  EXPECT_EQ(d3ddrawlines(lines.data(), 7), 3);
  EXPECT_EQ(renderstate().d3d.linebuffercount, 7);
  EXPECT_EQ(d3ddrawlinesonce(lines.data(), 7), 3);
  // A frame stops drawing lines once it has drawn 900,000 vertices.
  renderstate().d3d.linecount = 900000;
  EXPECT_EQ(d3ddrawlines(lines.data(), 7), 0);
  d3dbeginframe();
  EXPECT_EQ(d3ddrawlines(lines.data(), 7), 3);
}

// The extras' triangle batches: through the path's buffers with OpenGL
// off, a long list in batches of whole triangles; drawn directly with it on.
TEST_F(RenderD3D, TriangleBatchesGoThroughThePathWithOpenGLOff) {
  ASSERT_TRUE(prepared3ddevice(state(), &w1_, false, 1, 64, 64));
  std::vector<float> many(8200 * 6, 0.0f);
  const int kept = guseopengl;
  for (int gl : {0, 1}) {
    guseopengl = gl;
    const int64_t before = d3dprimitivesdrawn();
    EXPECT_EQ(drawtrianglebatch(many.data(), 8200, false), 2733) << gl;
    EXPECT_EQ(drawtrianglebatch(many.data(), 18, true), 16) << gl;
    EXPECT_EQ(drawtrianglebatch(many.data(), 2, false), 0) << gl;
    EXPECT_EQ(drawtrianglebatch(nullptr, 30, false), 0) << gl;
    EXPECT_EQ(d3dprimitivesdrawn() - before, gl == 0 ? 2733 + 16 : 0) << gl;
  }
  guseopengl = kept;
}

// Each triangle of a list longer than a batch is drawn from its own three
// vertices, on both settings: the batches begin on whole triangles. GL's
// feedback gives the triangles as they were drawn.
TEST_F(RenderD3D, ALongListIsDrawnTriangleByTriangle) {
  ASSERT_TRUE(prepared3ddevice(state(), &w1_, false, 1, 64, 64));
  constexpr int kVertices = 8200, kTriangles = kVertices / 3;
  // Every vertex at a place of its own inside the view.
  std::vector<float> many;
  const auto place = [](int i, int axis) {
    return -0.9f + 1.8f * static_cast<float>(axis == 0 ? i % 128 : i / 128) / 128.0f;
  };
  for (int i = 0; i < kVertices; ++i) many.insert(many.end(), {place(i, 0), place(i, 1), 0.0f, 0.0f, 0.0f, 1.0f});
  const int kept = guseopengl;
  for (int gl : {0, 1}) {
    SCOPED_TRACE(gl);
    guseopengl = gl;
    ASSERT_TRUE(makeglcurrent());
    ASSERT_TRUE(CreateGLFramebuffer(64, 64, 0) && BindGLFramebuffer(64, 64));
    glViewport(0, 0, 1000, 1000);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    std::vector<GLfloat> fed(static_cast<size_t>(kTriangles) * 11 + 64);
    glFeedbackBuffer(static_cast<GLsizei>(fed.size()), GL_3D, fed.data());
    glRenderMode(GL_FEEDBACK);
    EXPECT_EQ(drawtrianglebatch(many.data(), kVertices, false), kTriangles);
    const GLint n = glRenderMode(GL_RENDER);
    ASSERT_GT(n, 0);
    int k = 0, wrong = 0;
    for (GLint at = 0; at + 1 < n;) {
      if (fed[at] != GL_POLYGON_TOKEN) break;
      const int corners = static_cast<int>(fed[at + 1]);
      for (int c = 0; c < corners && c < 3 && at + 4 + 3 * c <= n; ++c) {
        const int v = 3 * k + c;
        const float x = (place(v, 0) + 1.0f) * 500.0f, y = (place(v, 1) + 1.0f) * 500.0f;
        if (corners != 3 || std::fabs(fed[at + 2 + 3 * c] - x) > 0.05f || std::fabs(fed[at + 3 + 3 * c] - y) > 0.05f)
          ++wrong;
      }
      at += 2 + 3 * corners;
      ++k;
    }
    DetatchGLFrameBuffer();
    EXPECT_EQ(k, kTriangles);
    EXPECT_EQ(wrong, 0);
  }
  guseopengl = kept;
}

}  // namespace
