// The orientation axes keep their size on screen, the axis handles' screen
// states, and the move ruler's ticks.
#include <gtest/gtest.h>

#include <cmath>

#include "3d/render/axes3d.h"
#include "3d/render/camera.h"
#include "3d/render/thicklines.h"
#include "core/fold/camera3d.h"

namespace {

z3dcamera testcamera(float distance, bool perspective, float angle = 0.5235988f) {
  z3dcamera c;
  resetcamera3d(&c);
  c.words[0] = 800;
  c.words[1] = 600;
  c.distance = distance;
  c.perspective = perspective ? 1 : 0;
  c.viewangle = c.viewangleinuse = angle;
  placeeye(&c);
  setviewmatrix(&c);
  return c;
}

TEST(RenderAxes, ThirtyPixelsAtAnyZoom) {
  for (bool perspective : {true, false})
    for (float distance : {50.0f, 500.0f, 50000.0f}) {
      const z3dcamera c = testcamera(distance, perspective);
      float s = 0, o[3];
      ASSERT_TRUE(orientationaxes(&c, &s, o)) << distance;
      // s across the view at the axes' depth is 30 pixels on screen, and
      // they stand in the lower left corner of the window.
      float v[3], x, y, x2, y2;
      worldtoview3d(&c, o, v);
      z3dcamera k = c;
      viewtopixel3d(&k, v, &x, &y);
      v[0] += s;
      viewtopixel3d(&k, v, &x2, &y2);
      EXPECT_NEAR(x2 - x, 30.0f, 0.05f) << distance << perspective;
      EXPECT_NEAR(x, 1.31f * 30.0f, 0.5f);
      EXPECT_NEAR(y, 600.0f - 1.26f * 30.0f, 0.5f);
    }
  // Letters under 0.06 high: no axes.
  const z3dcamera tiny = testcamera(0.5f, true);
  float s = 0, o[3];
  EXPECT_FALSE(orientationaxes(&tiny, &s, o));
  // A wide angle draws as at 0.927 and the fixed distance, whatever the
  // camera's own distance.
  const z3dcamera wide = testcamera(300.0f, true, 1.6f), other = testcamera(9000.0f, true, 1.4f);
  float s1 = 0, s2 = 0;
  ASSERT_TRUE(orientationaxes(&wide, &s1, o));
  ASSERT_TRUE(orientationaxes(&other, &s2, o));
  EXPECT_FLOAT_EQ(s1, s2);
  EXPECT_NEAR(s1, 30.0f * 2.0f * std::tan(0.927f / 2) * 0.45f * 2556.0f / 600.0f, 1e-3f);
}

// glFrustum's matrix (column-major) of a tile fr of a view of the angle.
void frustum(float angle, float aspect, const float fr[4], float n, float f, float m[16]) {
  const float top = n * std::tan(angle / 2), right = top * aspect;
  const float l = -right + 2 * right * fr[0], r = -right + 2 * right * fr[1];
  const float b = -top + 2 * top * fr[2], t = -top + 2 * top * fr[3];
  for (int i = 0; i < 16; ++i) m[i] = 0;
  m[0] = 2 * n / (r - l);
  m[5] = 2 * n / (t - b);
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  m[10] = -(f + n) / (f - n);
  m[11] = -1;
  m[14] = -2 * f * n / (f - n);
}

TEST(RenderAxes, WideAngleProjectionOfEveryTile) {
  // The axes of a wide view are projected as at 0.927 with the depth range
  // 100 to 4,090, in the same tile of the view.
  const float tiles[3][4] = {{0, 1, 0, 1}, {0, 0.5f, 0.5f, 1}, {0.25f, 0.75f, 0, 0.4f}};
  for (const auto& fr : tiles) {
    float scene[16], want[16], got[16];
    frustum(1.6f, 4.0f / 3.0f, fr, 12.0f, 90000.0f, scene);
    frustum(0.927f, 4.0f / 3.0f, fr, 100.0f, 4090.0f, want);
    axesprojection(scene, 1.6f, got);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f * (1 + std::fabs(want[i]))) << i;
  }
}

TEST(RenderAxes, HandleStates) {
  // Looking straight along y.
  z3dcamera c = testcamera(500.0f, true);
  c.azimuth = 0.0f;
  c.elevation = 0.0f;
  c.roll = 0.0f;
  placeeye(&c);
  setviewmatrix(&c);
  const float reach = 0.6f * c.distance;
  EXPECT_EQ(axishandlestate(&c, c.target, 2, reach), 0);  // end-on: the disc
  EXPECT_EQ(axishandlestate(&c, c.target, 1, reach), 1);
  EXPECT_EQ(axishandlestate(&c, c.target, 3, reach), 1);
  // 50 pixels or less: 0; the origin out of the window: 2.
  EXPECT_EQ(axishandlestate(&c, c.target, 1, 0.01f), 0);
  float high[3] = {c.target[0], c.target[1], c.target[2] + 2.0f * c.distance};
  EXPECT_EQ(axishandlestate(&c, high, 1, reach), 2);
  EXPECT_EQ(axishandlestate(&c, c.target, 4, reach), 0);
}

TEST(RenderAxes, RulerTicks) {
  const zrulerlayout mm = rulerlayout(false), in = rulerlayout(true);
  EXPECT_FLOAT_EQ(mm.length, 300.0f);
  EXPECT_EQ(mm.ticks.size(), 301u);
  EXPECT_FLOAT_EQ(mm.ticks[10].length, 7.0f);
  EXPECT_FLOAT_EQ(mm.ticks[11].length, 4.5f);
  EXPECT_FLOAT_EQ(in.length, 304.8f);
  EXPECT_FLOAT_EQ(in.minor, 1.5875f);
  ASSERT_EQ(in.ticks.size(), 193u);
  EXPECT_NEAR(in.ticks[1].at, 1.5875f, 1e-5f);
  EXPECT_NEAR(in.ticks.back().at, 304.8f, 1e-3f);
  EXPECT_FLOAT_EQ(in.ticks[16].width, 0.6f);  // every inch
  EXPECT_FLOAT_EQ(in.ticks[0].length, 7.0f);
  EXPECT_FLOAT_EQ(in.ticks[8].width, 0.4f);
}

TEST(RenderAxes, DimensionArrowsInsideOrOut) {
  // Room enough: the parts run to the text, arrows inside.
  zdimlayout d = dimensionlayout(100, 0.5f, 20, 3, 100, 1);
  EXPECT_FALSE(d.outside);
  EXPECT_FLOAT_EQ(d.part1, 40.0f);
  EXPECT_FLOAT_EQ(d.part2, 40.0f);
  EXPECT_FLOAT_EQ(d.arrowlength, 0.1405f * 3);
  // Too short for its text: arrows outside, the text past the far end.
  d = dimensionlayout(10, 0.5f, 8, 3, 10, 9);
  EXPECT_TRUE(d.outside);
  EXPECT_FLOAT_EQ(d.part1, 6.0f / 1.1f);
  EXPECT_GT(d.textat, 10.0f);
  EXPECT_FLOAT_EQ(d.arrowlength, 0.2867f * 3);
  // Short parts but a narrow text: arrows outside, the text stays.
  d = dimensionlayout(10, 0.5f, 2, 4, 10, 2);
  EXPECT_TRUE(d.outside);
  EXPECT_FLOAT_EQ(d.textat, 5.0f);
}

}  // namespace
