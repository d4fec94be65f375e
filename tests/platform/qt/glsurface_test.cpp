// The OpenGL surface: a frame handed over as RGB rows lands in the widget's
// own framebuffer, painted again on every update; without a frame the
// surface is white. Needs a display with OpenGL (run under Xvfb); on the
// offscreen platform without one the test is skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QtTest/QTest>

#include "platform/qt/glsurface.h"
#include "tests/facility.h"

namespace {

TEST(GLSurface, AFrameFromTheRendererFillsTheFramebuffer) {
  {
    QOpenGLContext probe;
    QB_NEED(probe.create(), "OpenGL on this Qt platform");
  }
  qb::desk::GLSurface surface;
  surface.resize(160, 120);
  int asked = 0;
  surface.setpainter([&](int w, int h, std::vector<uint8_t>* rgb) {
    ++asked;
    rgb->assign(static_cast<size_t>(w) * h * 3, 255);
    // A carton-blue block in the middle, on white.
    for (int y = h / 4; y < 3 * h / 4; ++y)
      for (int x = w / 4; x < 3 * w / 4; ++x) {
        uint8_t* p = rgb->data() + (static_cast<size_t>(y) * w + x) * 3;
        p[0] = 0x20;
        p[1] = 0x50;
        p[2] = 0xA0;
      }
    return true;
  });
  surface.show();
  if (!QTest::qWaitForWindowExposed(&surface, 2000) || surface.context() == nullptr || !surface.context()->isValid())
    QB_NEED(false, "an OpenGL display");
  const QImage shot = surface.grabFramebuffer();
  ASSERT_FALSE(shot.isNull());
  EXPECT_GE(asked, 1);
  EXPECT_GE(surface.frames(), 1);
  EXPECT_NE(surface.framebuffer(), 0u);
  EXPECT_EQ(shot.pixelColor(80, 60), QColor(0x20, 0x50, 0xA0));
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(255, 255, 255));
  // Without a frame the surface is white.
  surface.setpainter([](int, int, std::vector<uint8_t>*) { return false; });
  const QImage blank = surface.grabFramebuffer();
  EXPECT_EQ(blank.pixelColor(80, 60), QColor(255, 255, 255));
}

}  // namespace
