// 3D dimensions drawn as solids: where the arrows go, which way the text
// reads, their colours, and what a window shows of them.
#include <gtest/gtest.h>

#include <cmath>

#include "../renderfixture.h"
#include "../windowpixels.h"
#include "3d/render/axes3d.h"
#include "3d/render/camera.h"
#include "3d/render/d3dpath.h"
#include "3d/render/dimsolids.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/fold/camera3d.h"
#include "core/fold/measure3d.h"
#include "core/fold/render3d.h"
#include "platform/base/rasterdc.h"
#include "tests/facility.h"

namespace {

class DimSolids : public RenderDocTest {
 protected:
  z3ddim* dimension(const float a[3], const float b[3], float size, float value) {
    auto* d = new z3ddim;
    for (int k = 0; k < 3; ++k) {
      d->start[k] = d->exts[k] = a[k];
      d->end[k] = d->exte[k] = b[k];
    }
    d->exts[2] -= 10.0f;
    d->exte[2] -= 10.0f;
    d->size = size;
    d->value = value;
    d->ndec = 1;
    state()->dims3d.push_back(d);
    return d;
  }
  static float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
  // A world direction of the camera's frame: x right, z up on the screen.
  static void screen(const z3dcamera* c, float x, float z, float out[3]) {
    const float o[3] = {0, 0, 0}, v[3] = {x, 0, z};
    float a[3], b[3];
    viewtoworld3d(c, o, a);
    viewtoworld3d(c, v, b);
    for (int k = 0; k < 3; ++k) out[k] = b[k] - a[k];
  }
};

TEST_F(DimSolids, ArrowsGoOutsideWhenTheTextLeavesNoRoom) {
  window800();
  resetcamera3d(&view_->camera);
  struct Case {
    float length, size;
    bool outside;
  } cases[] = {{200.0f, 4.0f, false}, {60.0f, 2.0f, false}, {12.0f, 4.0f, true}, {3.0f, 1.0f, true}};
  for (const Case& k : cases) {
    const float a[3] = {0, 0, 0}, b[3] = {k.length, 0, 0};
    z3ddim* d = dimension(a, b, k.size, k.length);
    zdimsolid s;
    ASSERT_TRUE(dimensionsolid(doc_, nullptr, &view_->camera, d, &s)) << k.length;
    EXPECT_EQ(s.layout.outside, k.outside) << k.length;
    EXPECT_GT(s.textwidth, 0.0f) << "no TrueType face";
    EXPECT_FALSE(s.positions.empty());
    EXPECT_EQ(s.positions.size(), s.normals.size());
  }
  // Too short to measure: nothing.
  const float a[3] = {0, 0, 0}, b[3] = {0.004f, 0, 0};
  zdimsolid s;
  EXPECT_FALSE(dimensionsolid(doc_, nullptr, &view_->camera, dimension(a, b, 1.0f, 0.004f), &s));
}

// Measured from right to left the text still reads left to right, upright
// on the screen; an upright dimension lays its text's up along x or y.
TEST_F(DimSolids, TheTextReadsFromTheViewersSide) {
  window800();
  resetcamera3d(&view_->camera);
  view_->camera.words[0] = 800;
  view_->camera.words[1] = 600;
  view_->camera.distance = 800.0f;
  placeeye(&view_->camera);
  setviewmatrix(&view_->camera);
  float right[3], up[3];
  screen(&view_->camera, 1, 0, right);
  screen(&view_->camera, 0, 1, up);
  for (float sign : {1.0f, -1.0f}) {
    const float a[3] = {50.0f * sign, 0, 0}, b[3] = {-50.0f * sign, 0, 0};
    zdimsolid s;
    ASSERT_TRUE(dimensionsolid(doc_, nullptr, &view_->camera, dimension(a, b, 3.0f, 100.0f), &s));
    EXPECT_GT(dot(s.reading, right), 0.0f) << sign;
    EXPECT_GT(dot(s.up, up), 0.0f) << sign;
    EXPECT_NEAR(s.up[2], 1.0f, 1e-4f);
    EXPECT_EQ(s.colour, 0xFF0000u);  // blue without a view
  }
  const float a[3] = {0, 0, 0}, b[3] = {0, 0, 80.0f};
  z3ddim* upright = dimension(a, b, 3.0f, 80.0f);
  zdimsolid s;
  ASSERT_TRUE(dimensionsolid(doc_, nullptr, &view_->camera, upright, &s));
  EXPECT_NEAR(s.up[2], 0.0f, 1e-4f);
  state()->dimsel.push_back(upright);
  ASSERT_TRUE(dimensionsolid(doc_, nullptr, &view_->camera, upright, &s));
  EXPECT_EQ(s.colour, 0xFF00FFu);
  state()->dimsel.clear();
}

// Over the carton, kept visible, a dimension shows in a window and
// remembers where its text stands.
TEST_F(DimSolids, AWindowShowsTheDimensionOverTheCarton) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  carton();
  window800();
  view_->fitstate = 1;
  const auto before = windowframe(doc_, view_, 400, 300);
  // Along the carton's top, a little above it.
  float box[6];
  ASSERT_TRUE(designsextent3d(doc_, box));
  const float a[3] = {box[0], box[1], box[5] + 8}, b[3] = {box[3], box[1], box[5] + 8};
  z3ddim* d = dimension(a, b, 5.0f, box[3] - box[0]);
  state()->dimvisible = 1;
  state()->axesflag = 1;
  const int64_t batched = d3dprimitivesdrawn();
  const auto after = windowframe(doc_, view_, 400, 300);
  EXPECT_EQ(d3dprimitivesdrawn(), batched);
  // The dimension has joined the fitted extent: the camera stays as that
  // frame fitted it, so that both paths draw through the same one.
  view_->fitstate = 0;
  // With OpenGL off the dimension's triangles go out through the Direct3D
  // path's buffers, and the window shows the same picture.
  setuseopengl(0);
  const auto d3d = windowframe(doc_, view_, 400, 300);
  // A window's device has the samples asked for; an image's has none.
  state()->smoothedges = 2;
  windowframe(doc_, view_, 400, 301);
  EXPECT_EQ(renderstate().d3d.samples, renderstate().caps.maxsamples >= 2 ? 2 : 0);
  zimageitem* im = offscreen3dimage(doc_, view_, 400, 302, nullptr, kRenderImage);
  EXPECT_EQ(renderstate().d3d.samples, 0);
  destroyimageitem(&im);
  state()->smoothedges = 0;
  setuseopengl(1);
  EXPECT_GT(d3dprimitivesdrawn(), batched);
  int d3ddiffers = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) d3ddiffers += d3d->getpixel(x, y) != after->getpixel(x, y) ? 1 : 0;
  EXPECT_EQ(d3ddiffers, 0);
  state()->axesflag = 0;
  int changed = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) changed += after->getpixel(x, y) != before->getpixel(x, y) ? 1 : 0;
  EXPECT_GT(changed, 300);
  EXPECT_GT(d->textwidth, 0.0f);
  EXPECT_NEAR(d->textpoint[0], (box[0] + box[3]) / 2, 1e-3f);
  EXPECT_EQ(writerasterpng(*after, outdir() / "carton-dims.png"), 1);
}

}  // namespace
