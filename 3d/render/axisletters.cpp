/*
 * Builds the axis letters as text meshes once, places each beyond its arrow by measuring the arrow
 * in pixels, and draws them as extruded solids turned to the viewer. Drawing sets colours and
 * vertices but no matrices or lighting, so the caller must have loaded those for the same camera
 * first.
 */
#include "3d/render/axisletters.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "3d/render/camera.h"
#include "3d/render/textmesh.h"
#include "3d/scene/projection.h"
#include "core/fold/camera3d.h"

namespace {

constexpr float kLetterHeight = 0.9f * 0.38f;  // of the axes' size
constexpr float kLetterDepth = 0.045f;         // each way, of the size
constexpr uint32_t kAxisColours[3] = {0x0000FFu, 0x00C000u, 0xFF0000u};

bool pixel(const z3dcamera* camera, const float p[3], float* x, float* y) {
  z3dcamera c = *camera;
  project3dpoint(&c, c.view, p, x, y);
  return std::isfinite(*x) && std::isfinite(*y);
}

// A direction of the view's frame (x right, y away, z up) in the world.
void viewdirection(const z3dcamera* camera, float x, float y, float z, float out[3]) {
  // Subtracting the transformed zero point cancels the position of the view's frame and leaves the
  // direction.
  const float zero[3] = {0, 0, 0}, v[3] = {x, y, z};
  float a[3], b[3];
  viewtoworld3d(camera, zero, a);
  viewtoworld3d(camera, v, b);
  for (int k = 0; k < 3; ++k) out[k] = b[k] - a[k];
}

}  // namespace

const ztextmesh& axisletter(int axis) {
  // Filled on the first call and not changed afterwards, so the returned references stay valid for
  // later calls.
  static const std::vector<ztextmesh> letters = [] {
    std::vector<ztextmesh> l;
    char face[64];
    int style = 1;
    textmeshface(nullptr, nullptr, face, sizeof face, &style);
    for (const char* t : {"X", "Y", "Z"}) l.push_back(buildtextmesh(face, style, t, 1, 1.0f));
    return l;
  }();
  static const ztextmesh none;
  return axis >= 1 && axis <= 3 ? letters[axis - 1] : none;
}

void axisletterplace(const z3dcamera* camera, const float origin[3], float size, int axis, float out[3]) {
  float tip[3] = {origin[0], origin[1], origin[2]};
  // The axis is used as an index here without a check, so it must be 1 to 3.
  tip[axis - 1] += size;
  float ox = 0, oy = 0, tx = 0, ty = 0;
  float factor = 6.0f;
  if (pixel(camera, origin, &ox, &oy) && pixel(camera, tip, &tx, &ty)) {
    const float p = std::hypot(tx - ox, ty - oy);
    // An arrow 30 pixels long gives 36 / 30 = 1.2. Below 1.2 pixels the cap of 6 takes over, and
    // under 0.005 the division is skipped.
    if (p >= 0.005f) factor = std::fmin((p + 6.0f) / p, 6.0f);
  }
  for (int k = 0; k < 3; ++k) out[k] = origin[k];
  out[axis - 1] += factor * size;
}

void drawaxisletters(const z3dcamera* camera, const float origin[3], float size) {
  // The letters face the viewer: their x along the window's right, their
  // y up it, their depth toward the eye.
  float right[3], up[3], toward[3];
  viewdirection(camera, 1, 0, 0, right);
  viewdirection(camera, 0, 0, 1, up);
  viewdirection(camera, 0, -1, 0, toward);
  const float h = kLetterHeight * size;
  std::vector<float> positions, normals;
  glBegin(GL_TRIANGLES);
  for (int axis = 1; axis <= 3; ++axis) {
    const ztextmesh& letter = axisletter(axis);
    if (letter.empty()) continue;
    float centre[3];
    axisletterplace(camera, origin, size, axis, centre);
    positions.clear();
    normals.clear();
    // The depths are divided by h because every coordinate is multiplied by h below; the letter
    // ends up 0.045 of the size thick each way.
    extrudetextmesh(letter, -kLetterDepth * size / h, kLetterDepth * size / h, &positions, &normals);
    const uint32_t c = kAxisColours[axis - 1];
    glColor3ub(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    for (size_t k = 0; k + 2 < positions.size(); k += 3) {
      const float x = positions[k] * h, y = positions[k + 1] * h, z = positions[k + 2] * h;
      float w[3];
      for (int i = 0; i < 3; ++i) w[i] = centre[i] + right[i] * x + up[i] * y + toward[i] * z;
      // The same change from z up to y up as for the arrows.
      glVertex3f(w[0], w[2], -w[1]);
    }
  }
  glEnd();
}
