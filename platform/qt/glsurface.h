// A window surface drawn with OpenGL: a renderer hands over each frame as
// RGB rows and the surface puts it into the widget's own framebuffer (its
// default framebuffer object), which Qt then shows. The renderer may draw
// with a context of its own meanwhile: the surface's context is made
// current again before the frame goes in.
#pragma once

#include <QOpenGLWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace qb::desk {

class GLSurface : public QOpenGLWidget {
 public:
  // Fills rgb with height rows of width x 3 bytes, top row first; false
  // when there is nothing to show (the surface is cleared to white).
  using Painter = std::function<bool(int width, int height, std::vector<uint8_t>* rgb)>;
  explicit GLSurface(QWidget* parent = nullptr);
  void setpainter(Painter painter) { painter_ = std::move(painter); }
  int frames() const { return frames_; }
  // The framebuffer the frames go into (valid while the surface is shown).
  uint32_t framebuffer() const { return defaultFramebufferObject(); }

 protected:
  void paintGL() override;

 private:
  Painter painter_;
  std::vector<uint8_t> rgb_;
  int frames_ = 0;
};

}  // namespace qb::desk
