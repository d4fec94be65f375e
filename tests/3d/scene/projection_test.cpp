// Projection of scene points to window pixels, the pixel scale of a view,
// picture sizes and the small polygon helpers of the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../renderfixture.h"
#include "3d/scene/polygons.h"
#include "3d/scene/projection.h"
#include "3d/scene/viewangles.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/renderstate.h"
#include "core/fold/designmoves.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "korvid/context.h"

namespace {

z3dcamera lookingalongy(float distance, int perspective) {
  z3dcamera c;
  resetcamera3d(&c);
  c.distance = distance;
  c.perspective = static_cast<int16_t>(perspective);
  c.azimuth = c.elevation = 0.0f;
  placeeye(&c);
  setviewmatrix(&c);
  return c;
}

TEST(SceneProjection, EmptyCameraAndParallelDepth) {
  z3dcamera c = lookingalongy(10, 1);
  const float centre[3] = {0, 0, 0};
  float x = 0, y = 0;
  const float depth = project3dpoint(&c, c.view, centre, &x, &y);
  EXPECT_EQ(c.words[0], 100);
  EXPECT_EQ(c.words[1], 100);
  EXPECT_FLOAT_EQ(x, 50.0f);
  EXPECT_FLOAT_EQ(y, 50.0f);
  EXPECT_NEAR(depth, 10.0f, 1e-4f);
  // Without perspective the depth does not move a point on the screen.
  z3dcamera p = lookingalongy(10, 0);
  p.words[0] = 800;
  p.words[1] = 600;
  const float nearp[3] = {3, -5, 2}, farp[3] = {3, 40, 2};
  float a[2], b[2];
  project3dpointflip(&p, nearp, 0, a);
  project3dpointflip(&p, farp, 0, b);
  EXPECT_NEAR(a[0], b[0], 1e-3f);
  EXPECT_NEAR(a[1], b[1], 1e-3f);
  float f[2];
  project3dpointflip(&p, nearp, 1, f);
  EXPECT_FLOAT_EQ(f[1], -a[1]);
  EXPECT_LT(a[1], 300.0f);  // above the centre: y grows downwards
}

TEST(SceneProjection, PixelScaleNeverDividesByZero) {
  z3dcamera c = lookingalongy(500, 0);
  c.words[0] = 800;
  c.words[1] = 600;
  const float box[6] = {0, 0, 0, 100, 60, 40};
  const float k = boxpixelscale(&c, box);
  EXPECT_GT(k, 0.0f);
  // A box seen end on with its two other sides under a pixel.
  const float sliver[6] = {0, 0, 0, 0.001f, 100, 0.001f};
  EXPECT_FLOAT_EQ(boxpixelscale(&c, sliver), 1.0f);
  const float point[6] = {5, 5, 5, 5, 5, 5};
  EXPECT_FLOAT_EQ(boxpixelscale(&c, point), 1.0f);
  EXPECT_FLOAT_EQ(view3dpixelscale(nullptr, &c), 1.0f);
}

// The circle a sphere is looked for in: its centre's pixel, and a fifth
// more than the pixels its radius covers at the centre's depth.
TEST(SceneProjection, APickCircleIsAFifthWiderThanTheSphereItHolds) {
  const float f10 = 300.0f / (std::tan(0.2617994f) * 10.0f);  // pixels a unit at depth 10
  const struct {
    int perspective;
    float p[3];
    float radius;  // expected, for a sphere of 2
  } cases[] = {{0, {0, 0, 0}, 2.4f * f10},
               {0, {3, 30, 1}, 2.4f * f10},          // parallel: depth changes nothing
               {1, {0, 0, 0}, 2.4f * f10},
               {1, {3, 30, 1}, 2.4f * f10 / 4.0f}};  // four times as far from the eye
  for (const auto& t : cases) {
    z3dcamera c = lookingalongy(10, t.perspective);
    c.words[0] = 800;
    c.words[1] = 600;
    float x, y, r, ex, ey;
    const float depth = pickpixel3d(&c, t.p, 2.0f, &x, &y, &r);
    EXPECT_FLOAT_EQ(depth, project3dpoint(&c, c.view, t.p, &ex, &ey));
    EXPECT_FLOAT_EQ(x, ex);
    EXPECT_FLOAT_EQ(y, ey);
    EXPECT_NEAR(r, t.radius, 1e-3f * t.radius) << t.perspective << " " << t.p[1];
  }
  z3dcamera c = lookingalongy(10, 1);
  c.words[0] = 800;
  c.words[1] = 600;
  const float centre[3] = {0, 0, 0};
  const float r = 2.4f * f10;
  EXPECT_TRUE(spherenearpixel(&c, centre, 2.0f, 400 + r + 2.9f, 300, 3.0f));
  EXPECT_FALSE(spherenearpixel(&c, centre, 2.0f, 400 + r + 3.1f, 300, 3.0f));
  EXPECT_FALSE(spherenearpixel(&c, centre, 2.0f, 400, 300 - r - 0.1f, 0.0f));
  // A sphere round the eye, or one that is not a number, is never ruled out.
  const float ateye[3] = {0, -9.5f, 0};
  EXPECT_TRUE(spherenearpixel(&c, ateye, 2.0f, 5, 5, 1.0f));
  const float nan[3] = {std::nanf(""), 0, 0};
  EXPECT_TRUE(spherenearpixel(&c, nan, 2.0f, 5, 5, 1.0f));
  EXPECT_TRUE(spherenearpixel(&c, centre, std::nanf(""), 5, 5, 1.0f));
}

TEST(SceneProjection, FitImageSizeAndDimensionFactors) {
  struct Case {
    float w, h;
    int ew, eh;
  } cases[] = {{4, 2, 2400, 1200}, {1, 1, 2000, 2000}, {2, 4, 1200, 2400}, {1, 10, 239, 2400}, {0, 0, 0, 0}};
  for (const Case& t : cases) {
    int w = -1, h = -1;
    fitimagesize(t.w, t.h, 2000, 2400, &w, &h);
    EXPECT_EQ(w, t.ew) << t.w << "x" << t.h;
    EXPECT_EQ(h, t.eh) << t.w << "x" << t.h;
  }
  EXPECT_FLOAT_EQ(dim3dheadlength(10, 1), 5.5f);
  EXPECT_FLOAT_EQ(dim3dheadlength(10, 4), 11.0f);
  EXPECT_FLOAT_EQ(dim3dheadlength(10, 7), 13.0f);
  EXPECT_FLOAT_EQ(dim3dlinefactor(2), 0.028f);
  EXPECT_FLOAT_EQ(dim3dlinefactor(0), 0.07683f);
  EXPECT_EQ(dim3dformatletter('S'), '`');
  EXPECT_EQ(dim3dformatletter('E'), 'D');
  EXPECT_EQ(dim3dformatletter('Q'), 'Q');
}

TEST(ScenePolygons, Normals) {
  float n[3];
  meshpolynormal(nullptr, 0, nullptr, 0, 0, n);
  EXPECT_FLOAT_EQ(n[2], -1.0f);
  meshpolynormal(nullptr, 1, nullptr, 0, 0, n);
  EXPECT_FLOAT_EQ(n[2], 1.0f);
  // A square in the x-y plane counter-clockwise faces up; the triangle uses
  // only its first three points.
  const float pts[] = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0};
  const int32_t idx[] = {0, 1, 2, 3};
  meshpolynormal(pts, 4, idx, 0, 4, n);
  EXPECT_NEAR(n[2], 1.0f, 1e-5f);
  // The first three points nearly in line: the last point gives the plane.
  const float thin[] = {0, 0, 0, 10, 0, 0, 20, 0.0001f, 0, 0, 0, 10};
  polynormal(thin, idx, 0, 4, n);
  EXPECT_NEAR(std::fabs(n[1]), 1.0f, 1e-3f);
}

TEST(ScenePolygons, ProjectedChainsClose) {
  z3dcamera c = lookingalongy(100, 1);
  for (int n : {1, 10, 11, 40}) {
    std::vector<float> pts;
    std::vector<int32_t> idx;
    for (int i = 0; i < n; ++i) {
      const float a = 6.2831853f * i / n;
      pts.insert(pts.end(), {10 * std::cos(a), 0, 10 * std::sin(a)});
      idx.push_back(i);
    }
    zitem* chain = projectpolygonchain(&c, pts.data(), idx.data(), c.view, 0, n);
    std::vector<const zlineitem*> lines;
    for (const zitem* i = chain; i != nullptr; i = i->next) {
      ASSERT_EQ(i->type, ITEM_LINE);
      lines.push_back(asline(i));
    }
    ASSERT_EQ(static_cast<int>(lines.size()), n);
    float px, py;
    project3dpoint(&c, c.view, &pts[0], &px, &py);
    EXPECT_FLOAT_EQ(lines.front()->geom.startx, px);
    EXPECT_FLOAT_EQ(lines.front()->geom.starty, -py) << "y grows upwards";
    for (size_t k = 0; k < lines.size(); ++k) {
      const zlineitem* next = lines[(k + 1) % lines.size()];
      EXPECT_FLOAT_EQ(lines[k]->geom.endx, next->geom.startx);
      EXPECT_FLOAT_EQ(lines[k]->geom.endy, next->geom.starty);
    }
    idelitemlist_impl(&chain);
  }
  EXPECT_EQ(projectpolygonchain(&c, nullptr, nullptr, c.view, 3, 3), nullptr);
}

TEST(ScenePolygons, ArcPiecesAndFaceImages) {
  EXPECT_EQ(arcpieces(3.14159265f), 10);
  EXPECT_EQ(arcpieces(-3.14159265f), 10);
  EXPECT_EQ(arcpieces(0.1f), 1);
  EXPECT_EQ(arcpieces(6.2831853f), 20);
  EXPECT_EQ(arcpieces(NAN), 1);
  struct Case {
    int w, h, ew, eh;
    bool resampled;
  } cases[] = {{2400, 2000, 2400, 2000, false}, {4000, 4000, 1600, 1600, true},
               {30000, 1000, 8000, 266, true}, {2501, 100, 8000, 319, true}};
  for (const Case& t : cases) {
    int w = 0, h = 0;
    EXPECT_EQ(faceimagetexturesize(t.w, t.h, &w, &h), t.resampled);
    EXPECT_NEAR(w, t.ew, 1) << t.w << "x" << t.h;
    EXPECT_NEAR(h, t.eh, 1) << t.w << "x" << t.h;
  }
}

TEST(SceneAxis, AxesAndEdges) {
  float v[3];
  axisvector3d(7, v);
  EXPECT_EQ(v[2], 1.0f);
  axisvector3d(1, v);
  EXPECT_EQ(v[0], 1.0f);
  struct Case {
    float a[3], b[3];
    bool ok;
    float e[3];
  } cases[] = {{{0, 0, 5}, {0, 0, 0}, true, {0, 0, 1}},
               {{0, 5, 0}, {0, 0, 0}, true, {0, 1, 0}},
               {{3, 0, 0}, {0, 0, 0}, true, {1, 0, 0}},
               {{0, 0, 0}, {0.05f, 0, 0}, false, {0, 0, 0}},
               {{0, 0, 0}, {NAN, 0, 0}, false, {0, 0, 0}}};
  for (const Case& t : cases) {
    float u[3] = {9, 9, 9};
    ASSERT_EQ(edgedirection3d(t.a, t.b, u), t.ok);
    if (t.ok) {
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(u[k], t.e[k], 1e-6f);
    }
  }
}

using SceneView = RenderDocTest;

// A light fixed in the scene points the same way in the scene after the
// camera turns: its eye-space direction, as handed to the graphics
// library, taken back through the camera.
TEST_F(SceneView, AFixedLightKeepsItsSceneDirectionWhenTheViewTurns) {
  carton();
  z3dcamera& c = view_->camera;
  resetcamera3d(&c);
  c.distance = 400;
  placeeye(&c);
  setcurdoc(doc_);
  setcurview(view_);
  z3dstate* st = state();
  auto scenedir = [&](int i, float out[3]) {
    const double a = st->lightazimuth[i], e = st->lightelevation[i];
    // Eye space is y-up; the scene's view space has depth along y.
    const double g[3] = {-std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e)};
    const double v[3] = {g[0], -g[2], g[1]};
    const float* m = c.view.m;  // column-major: row r, column k at m[3k + r]
    for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(m[3 * k] * v[0] + m[3 * k + 1] * v[1] + m[3 * k + 2] * v[2]);
  };
  isetviewangles_impl(20, 15);
  st->lightsfollowview = 1;
  float before[3][3], after[3][3];
  for (int i = 0; i < 3; ++i) scenedir(i, before[i]);
  const float views[][2] = {{110, 15}, {200, -30}, {-75, 60}};
  for (const auto& w : views) {
    isetviewangles_impl(w[0], w[1]);
    for (int i = 0; i < 3; ++i) {
      scenedir(i, after[i]);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[i][k], before[i][k], 2e-3f) << w[0] << " " << i << " " << k;
    }
  }
  st->lightsfollowview = 0;
  setcurview(nullptr);
}

TEST_F(SceneView, AnglesAxisAndCloseUps) {
  carton();
  z3dcamera& c = view_->camera;
  resetcamera3d(&c);
  c.distance = 400;
  placeeye(&c);
  setcurdoc(doc_);
  setcurview(view_);
  const float before = std::hypot(c.eye[0] - c.target[0], c.eye[1] - c.target[1], c.eye[2] - c.target[2]);
  isetviewangles_impl(90, 0);
  EXPECT_NEAR(c.azimuth, 1.5707963f, 1e-6f);
  EXPECT_NEAR(c.elevation, 0.0f, 1e-7f);
  const float after = std::hypot(c.eye[0] - c.target[0], c.eye[1] - c.target[1], c.eye[2] - c.target[2]);
  EXPECT_NEAR(after, before, 1e-2f);
  EXPECT_NEAR(c.eye[0], c.target[0] - 400, 1e-2f);  // looking along +x

  // Lights that keep their direction relative to the camera are not
  // touched by a turn; lights fixed in the scene change their angles to the
  // camera and come back when the camera does, from the angles last set
  // even when their scene angles were never worked out.
  const float az0 = c.azimuth / 0.01745329f, el0 = c.elevation / 0.01745329f;
  z3dstate* st = state();
  st->lightsfollowview = 0;
  st->lightazimuth[0] = 1.0f;
  st->lightelevation[0] = 0.3f;
  isetviewangles_impl(az0 + 45, el0 + 10);
  EXPECT_EQ(st->lightazimuth[0], 1.0f);
  EXPECT_EQ(st->lightelevation[0], 0.3f);
  isetviewangles_impl(az0, el0);
  st->lightsfollowview = 1;
  st->lightviewazimuth[0] = st->lightviewelevation[0] = 0.0f;
  isetviewangles_impl(az0 + 45, el0 + 10);
  EXPECT_GT(std::fabs(st->lightazimuth[0] - 1.0f) + std::fabs(st->lightelevation[0] - 0.3f), 0.05f);
  isetviewangles_impl(az0, el0);
  EXPECT_NEAR(std::remainder(st->lightazimuth[0] - 1.0f, 6.2831855f), 0.0f, 1e-3f);
  EXPECT_NEAR(st->lightelevation[0], 0.3f, 1e-3f);
  st->lightsfollowview = 0;

  iset3daxis_impl(7);
  EXPECT_EQ(state()->curaxis, 7);
  EXPECT_EQ(state()->axisvec[2], 1.0f);
  iset3daxis_impl(2);
  EXPECT_EQ(state()->axisvec[1], 1.0f);
  ishow3daxes_impl(1);
  EXPECT_EQ(state()->showaxes, 1);
  EXPECT_EQ(state()->curaxis, 0);

  // The centre point is the middle of the scene's box.
  iset3dcenter_impl();
  float box[6];
  ASSERT_TRUE(designsextent3d(doc_, box));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(state()->pickuppt[k], 0.5f * (box[k] + box[k + 3]), 0.05f) << k;
  EXPECT_GT(box[3] - box[0], 1.0f);

  iSetCloseUpsPresent_impl(1);
  EXPECT_EQ(renderstate().dragtimer, 1);
  iSetCloseUpsPresent_impl(0);
  EXPECT_EQ(renderstate().dragtimer, 2);
  renderstate().dragtimer = 0;
  setcurview(nullptr);
}

}  // namespace

class ScenePixelScale : public RenderDocTest {};

// Unbuilt faces take the scene box; built ones the designs' extent, which
// is kept until the cache is let go.
TEST_F(ScenePixelScale, ScaleComesFromTheSceneBoxTheDesignsOrTheCache) {
  zfolddesign* d = tube({100, 100}, 60, 3.14159265f);
  window800();
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  view_->camera.perspective = 1;
  setviewmatrix(&view_->camera);
  z3dstate* s = state();
  z3dcamera& c = view_->camera;
  // The fit built the faces and measured the designs.
  EXPECT_FALSE(anyfaceunbuilt(doc_));
  releasefacenode(doc_, d, d->facelist->next);
  EXPECT_TRUE(anyfaceunbuilt(doc_));
  s->bboxpending = 0;
  const float scenebox[6] = {0, 0, 0, 50, 30, 20};
  std::copy(scenebox, scenebox + 6, s->bbox);
  EXPECT_FLOAT_EQ(view3dpixelscale(doc_, &c), boxpixelscale(&c, scenebox));
  EXPECT_EQ(s->bboxpending, 0);
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) makeref(doc_, d, f, 0);
  ASSERT_FALSE(anyfaceunbuilt(doc_));
  float designs[6];
  ASSERT_TRUE(designsextent3d(doc_, designs));
  const float k = view3dpixelscale(doc_, &c);
  EXPECT_FLOAT_EQ(k, boxpixelscale(&c, designs));
  EXPECT_EQ(s->bboxpending, 1);
  // Moved along the view the designs look another size, but the cached
  // extent answers until it is let go.
  zmatrix3d nearer = kIdentity3d;
  nearer.m[10] = -200.0f;
  transformdesign(nearer, d);
  EXPECT_FLOAT_EQ(view3dpixelscale(doc_, &c), k);
  s->bboxpending = 0;
  EXPECT_NE(view3dpixelscale(doc_, &c), k);
  s->bboxpending = 0;
  ASSERT_TRUE(designsextent3d(doc_, designs));
  EXPECT_FLOAT_EQ(view3dpixelscale(doc_, &c), boxpixelscale(&c, designs));
}
