#include "platform/qt/glsurface.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>

namespace qb::desk {

GLSurface::GLSurface(QWidget* parent) : QOpenGLWidget(parent) {}

void GLSurface::paintGL() {
  const int w = static_cast<int>(width() * devicePixelRatioF());
  const int h = static_cast<int>(height() * devicePixelRatioF());
  rgb_.clear();
  // The painter's renderer may bring a context of another window-system
  // interface: ours is not current while it draws.
  doneCurrent();
  const bool have = painter_ && w > 0 && h > 0 && painter_(w, h, &rgb_) &&
                    rgb_.size() >= static_cast<size_t>(w) * h * 3;
  // The painter may have drawn with a context of its own.
  makeCurrent();
  if (context() == nullptr) return;
  QOpenGLFunctions* gl = context()->functions();
  gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
  gl->glClearColor(1, 1, 1, 1);
  gl->glClear(GL_COLOR_BUFFER_BIT);
  if (have) {
    QPainter p(this);
    const QImage frame(rgb_.data(), w, h, w * 3, QImage::Format_RGB888);
    p.drawImage(QRect(0, 0, width(), height()), frame);
  }
  ++frames_;
}

}  // namespace qb::desk
