// The widgets of the move and rotate tools and of the lights: the ruler's
// frame, the light markers, and a window showing the rotate tool's disc
// and the markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../renderfixture.h"
#include "3d/render/camera.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "3d/render/thicklines.h"
#include "3d/render/widgets3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "korvid/context.h"
#include "tests/facility.h"

namespace {

float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

z3dcamera lookingat(float azimuth, float elevation) {
  z3dcamera c;
  resetcamera3d(&c);
  c.words[0] = 800;
  c.words[1] = 600;
  c.distance = 500.0f;
  c.azimuth = azimuth;
  c.elevation = elevation;
  placeeye(&c);
  setviewmatrix(&c);
  return c;
}

// Whatever way it is laid, the ruler reads left to right, stands up and
// faces the eye; running toward the eye it starts a length back.
TEST(MoveRuler, ReadsToTheRightUprightFacingTheEye) {
  const z3dcamera cam = lookingat(0.6f, 0.4f);
  const float pos[3] = {0, 0, 0};
  const float dirs[][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0.3f, 0.8f, 0.5f}, {0, 0, 1}};
  for (const auto& d : dirs) {
    zrulerframe f;
    ASSERT_TRUE(rulerframe(&cam, pos, d, 300.0f, &f));
    z3dcamera c = cam;
    float a[3], b[3], pa[2], pb[2];
    const float ahead[3] = {f.start[0] + 10 * f.along[0], f.start[1] + 10 * f.along[1], f.start[2] + 10 * f.along[2]};
    worldtoview3d(&c, f.start, a);
    worldtoview3d(&c, ahead, b);
    viewtopixel3d(&c, a, &pa[0], &pa[1]);
    viewtopixel3d(&c, b, &pb[0], &pb[1]);
    EXPECT_GE(pb[0], pa[0] - 1e-3f) << d[0] << d[1] << d[2];
    EXPECT_GE(f.up[2], 0.0f);
    const float toeye[3] = {cam.eye[0] - f.start[0], cam.eye[1] - f.start[1], cam.eye[2] - f.start[2]};
    EXPECT_GE(dot(f.facing, toeye), 0.0f);
    EXPECT_NEAR(dot(f.along, f.up), 0.0f, 1e-4f);
    // Along the ruler the point it was laid at is never behind its start.
    const float back[3] = {pos[0] - f.start[0], pos[1] - f.start[1], pos[2] - f.start[2]};
    EXPECT_GE(dot(back, f.along), -1e-3f);
  }
  zrulerframe f;
  const float none[3] = {0, 0, 0};
  EXPECT_FALSE(rulerframe(&cam, pos, none, 300.0f, &f));
  const float nan[3] = {NAN, 0, 0};
  EXPECT_FALSE(rulerframe(&cam, nan, dirs[0], 300.0f, &f));
}

using Widgets = RenderDocTest;

TEST_F(Widgets, TheMarkersStandWhereALightIsPickedAndTheSelectedOneStandsOut) {
  carton();
  window800();
  view_->camera.distance = 500.0f;
  placeeye(&view_->camera);
  setviewmatrix(&view_->camera);
  setcurview(view_);
  state()->lightcount = 2;
  state()->curlight = 1;
  state()->lightcolour[0] = 0xFFFFFFu;
  state()->lightcolour[1] = 0x404040u;
  // Two lights whose azimuths differ from their mirror images.
  state()->lightazimuth[0] = 1.0f, state()->lightelevation[0] = 0.3f;
  state()->lightazimuth[1] = 4.0f, state()->lightelevation[1] = -0.2f;
  const std::vector<zlightmarker> m = lightmarkers(doc_, view_, &view_->camera);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].outercolour, 0u);
  EXPECT_EQ(m[1].outercolour, 0xFF00FFu);
  EXPECT_EQ(m[1].innercolour, 0x404040u);
  for (int i = 0; i < 2; ++i) {
    const zlightmarker& k = m[static_cast<size_t>(i)];
    const float p = pixelsize3d(&view_->camera, k.centre);
    // The bulb's size factor lies between a third (behind the sphere) and
    // one (in front), whatever the light's colour.
    EXPECT_GT(k.inner, 40.0f * 0.33f * p);
    EXPECT_LT(k.inner, 40.0f * 1.0f * p);
    EXPECT_NEAR(k.outer - k.inner, i == 1 ? 2.0f * p : 0.1f * p, 1e-3f * p);
    // 0.45 of the distance in front of the eye.
    const float d[3] = {k.centre[0] - view_->camera.eye[0], k.centre[1] - view_->camera.eye[1],
                        k.centre[2] - view_->camera.eye[2]};
    EXPECT_NEAR(std::sqrt(dot(d, d)), 0.45f * view_->camera.distance, 0.02f * view_->camera.distance);
    // A click on the marker picks its light.
    z3dcamera c = view_->camera;
    float v[3], x = 0, y = 0;
    worldtoview3d(&c, k.centre, v);
    viewtopixel3d(&c, v, &x, &y);
    EXPECT_EQ(iSelectLight_impl(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), 3), i);
  }
  setcurview(nullptr);
  // 18 rings of 24: the caps a triangle a segment, the rest two.
  std::vector<float> p, n;
  const float c[3] = {1, 2, 3};
  spheretriangles(c, 2.0f, &p, &n);
  EXPECT_EQ(p.size(), static_cast<size_t>((2 * 24 + 16 * 48) * 9));
  for (size_t k = 0; k < p.size(); k += 3)
    EXPECT_NEAR(std::hypot(p[k] - 1, p[k + 1] - 2, p[k + 2] - 3), 2.0f, 1e-4f);
}

// A window with the rotate tool seen from straight above shows the z
// axis's disc at the handles' centre; with the move tool the handles are
// lines, no disc; the light markers show where they are put.
TEST_F(Widgets, AWindowShowsTheDiscAndTheLightMarkers) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  carton();
  window800();
  view_->fitstate = 1;
  view_->camera.elevation = 1.5707f;
  view_->camera.azimuth = 0.0f;
  placeeye(&view_->camera);
  setviewmatrix(&view_->camera);
  const auto before = windowframe(doc_, view_, 400, 300);
  // The handles' centre on the line of sight through the window's centre:
  // the z axis is seen end-on.
  std::copy(view_->camera.target, view_->camera.target + 3, state()->axisorigin);
  int px = 0, py = 0;
  auto at = [&](const qb::RasterDC& dc) { return dc.getpixel(px, py) & 0xFFFFFFu; };
  z3dcamera cam = view_->camera;
  float v[3], fx = 0, fy = 0;
  worldtoview3d(&cam, state()->axisorigin, v);
  viewtopixel3d(&cam, v, &fx, &fy);
  // Off the x and y handles, which cross at the centre, inside the disc
  // 12 pixels round.
  px = static_cast<int>(std::lround(fx)) + 6;
  py = static_cast<int>(std::lround(fy)) + 6;
  ASSERT_TRUE(px > 5 && px < 395 && py > 5 && py < 295);
  state()->handlemode = 2;
  const auto rotate = windowframe(doc_, view_, 400, 300);
  const uint32_t disc = at(*rotate);
  EXPECT_NE(disc, at(*before));
  // 0xBF5F5F: blue well over red and green.
  EXPECT_GT(static_cast<int>((disc >> 16) & 0xFF), static_cast<int>(disc & 0xFF) + 40);
  state()->handlemode = 1;
  const auto move = windowframe(doc_, view_, 400, 300);
  EXPECT_EQ(at(*move), at(*before));
  state()->handlemode = 0;
  state()->showlights = 1;
  const auto lights = windowframe(doc_, view_, 400, 300);
  int changed = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) changed += lights->getpixel(x, y) != before->getpixel(x, y) ? 1 : 0;
  EXPECT_GT(changed, 50);
  state()->showlights = 0;
}

}  // namespace
