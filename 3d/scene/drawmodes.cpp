#include "3d/scene/drawmodes.h"

#include <EGL/egl.h>
#include <GL/gl.h>

#include "3d/render/renderstate.h"

namespace {

// Only with the renderer's own context current: a toolkit's context may be
// current between frames, and its state is not ours to set.
bool live() {
  const zglrenderstate& s = renderstate();
  return glbackend() && s.context != nullptr && eglGetCurrentContext() == static_cast<EGLContext>(s.context);
}

}  // namespace

void setaxesdrawmode(const z3dcamera* camera, bool depthtest) {
  if (!live()) return;
  if (camera != nullptr) {
    identitythencamera(camera);
  } else {
    identitymodelview();
  }
  if (depthtest) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
}

void identitymodelview() {
  if (!live()) return;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void identitycurrent() {
  if (!live()) return;
  glLoadIdentity();
}

void cameraglmatrix(const z3dcamera* camera, float out[16]) {
  // The view matrix V maps scene points (z up) to view space (depth along
  // y); the rendering frame F takes (x, y, z) to (x, z, -y) on both sides,
  // so the matrix wanted is F V F^-1.
  const float* m = camera->view.m;
  auto v = [&](int row, int col) { return m[3 * col + row]; };  // column-major 3 x 3 plus translation
  // F as a row map: frame row r takes scene row src[r] with sign sg[r].
  const int src[3] = {0, 2, 1};
  const float sg[3] = {1.0f, 1.0f, -1.0f};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[4 * c + r] = sg[r] * sg[c] * v(src[r], src[c]);
  for (int r = 0; r < 3; ++r) {
    out[4 * r + 3] = 0.0f;
    out[12 + r] = sg[r] * m[9 + src[r]];
  }
  out[15] = 1.0f;
}

void identitythencamera(const z3dcamera* camera) {
  if (!live() || camera == nullptr) return;
  float g[16];
  cameraglmatrix(camera, g);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMultMatrixf(g);
}
