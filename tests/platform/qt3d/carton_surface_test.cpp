// The showcase carton painted into an OpenGL window surface: the renderer
// draws it with its own context and the surface shows the frame. Needs a
// display with OpenGL (run under Xvfb); skipped without one.
#include <gtest/gtest.h>

#include <QImage>
#include <QOpenGLContext>
#include <QtTest/QTest>

#include <filesystem>

#include "buildpaths.h"
#include "../../3d/renderfixture.h"
#include "platform/qt/glsurface.h"
#include "tests/facility.h"

namespace {

using CartonSurface = RenderDocTest;

TEST_F(CartonSurface, TheCartonIsPaintedIntoTheWidget) {
  {
    QOpenGLContext probe;
    QB_NEED(probe.create(), "OpenGL on this Qt platform");
  }
  carton();
  qb::desk::GLSurface surface;
  surface.resize(400, 300);
  surface.setpainter([&](int w, int h, std::vector<uint8_t>* rgb) {
    zimageitem* im = offscreen3dimage(doc_, view_, w, h, nullptr, kRenderImage);
    if (im == nullptr) {
      ADD_FAILURE() << "no image";
      return false;
    }
    rgb->resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) getimagepixel(im, y, x, rgb->data() + (static_cast<size_t>(y) * w + x) * 3);
    destroyimageitem(&im);
    return true;
  });
  surface.show();
  if (!QTest::qWaitForWindowExposed(&surface, 2000) || surface.context() == nullptr || !surface.context()->isValid())
    QB_NEED(false, "an OpenGL display");
  const QImage shot = surface.grabFramebuffer();
  ASSERT_FALSE(shot.isNull());
  const std::filesystem::path dir = std::filesystem::path(QB_TEST_OUTPUT_DIR);
  std::filesystem::create_directories(dir);
  shot.save(QString::fromStdString((dir / "carton-window.png").string()));
  // The carton's outside blue shows in the window, on white.
  int bluish = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (c.blue() > c.green() && c.green() > c.red() && c != QColor(255, 255, 255)) ++bluish;
    }
  EXPECT_GT(bluish, shot.width() * shot.height() / 20);
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(255, 255, 255));
}

}  // namespace
