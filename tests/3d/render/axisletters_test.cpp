// The letters at the tips of the orientation axes.
#include <gtest/gtest.h>

#include <cmath>

#include "../renderfixture.h"
#include "../windowpixels.h"
#include "3d/render/axes3d.h"
#include "3d/render/axisletters.h"
#include "3d/render/camera.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "3d/render/textmesh.h"
#include "core/fold/camera3d.h"
#include "platform/base/rasterdc.h"
#include "tests/facility.h"

namespace {

z3dcamera camera(float azimuth, float elevation, int16_t perspective = 1) {
  z3dcamera c;
  resetcamera3d(&c);
  c.words[0] = 400;
  c.words[1] = 300;
  c.distance = 600.0f;
  c.perspective = perspective;
  c.azimuth = azimuth;
  c.elevation = elevation;
  placeeye(&c);
  setviewmatrix(&c);
  return c;
}

// A letter stands 6 pixels beyond its arrow's size along the axis, and
// 6 sizes out for an axis seen end-on.
TEST(AxisLetters, SixPixelsBeyondTheArrow) {
  const z3dcamera c = camera(0.6f, 0.4f);
  float s = 0, o[3];
  ASSERT_TRUE(orientationaxes(&c, &s, o));
  for (int axis = 1; axis <= 3; ++axis) {
    float at[3], tip[3] = {o[0], o[1], o[2]};
    tip[axis - 1] += s;
    axisletterplace(&c, o, s, axis, at);
    float ox, oy, tx, ty, lx, ly;
    worldtopixel(c, o, &ox, &oy);
    worldtopixel(c, tip, &tx, &ty);
    worldtopixel(c, at, &lx, &ly);
    // Perspective shortens the far part a little.
    EXPECT_NEAR(std::hypot(lx - tx, ly - ty), 6.0f, 0.5f) << axis;
  }
  // Straight down the z axis in a parallel view.
  const z3dcamera top = camera(0.0f, 1.5707963f, 0);
  ASSERT_TRUE(orientationaxes(&top, &s, o));
  float at[3];
  axisletterplace(&top, o, s, 3, at);
  EXPECT_NEAR(at[2] - o[2], 6.0f * s, 1e-3f * s);
  for (int axis = 1; axis <= 3; ++axis) EXPECT_FALSE(axisletter(axis).empty()) << "no TrueType face";
  EXPECT_TRUE(axisletter(0).empty());
}

class AxisLetterFrames : public RenderDocTest {};

// Drawn into a window: the X letter's middle (where its strokes cross) is
// red, the Z letter's middle (on its diagonal) blue.
TEST_F(AxisLetterFrames, TheLettersShowInTheirAxesColours) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  carton();
  window800();
  view_->fitstate = 1;
  state()->axesflag = 1;
  const auto dc = windowframe(doc_, view_, 400, 300);
  state()->axesflag = 0;
  z3dcamera c = view_->camera;
  float s = 0, o[3];
  ASSERT_TRUE(orientationaxes(&c, &s, o));
  auto colourat = [&](int axis) {
    float at[3], x, y;
    axisletterplace(&c, o, s, axis, at);
    worldtopixel(c, at, &x, &y);
    return dc->getpixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))) & 0xFFFFFFu;
  };
  const uint32_t x = colourat(1), z = colourat(3);
  EXPECT_GT(static_cast<int>(x & 0xFF), static_cast<int>((x >> 16) & 0xFF) + 100) << std::hex << x;
  EXPECT_GT(static_cast<int>((z >> 16) & 0xFF), static_cast<int>(z & 0xFF) + 100) << std::hex << z;
}

}  // namespace
