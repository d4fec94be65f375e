#include "3d/edit/axisplanes.h"

#include <cmath>

#include "core/fold/camera3d.h"
#include "core/fold/picture3d.h"

namespace {

// A point this close to a square's edge counts as inside it.
constexpr float kInsideTolerance = 0.005f;

float segmentdistance(const float a[2], const float b[2], float x, float y) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((x - a[0]) * dx + (y - a[1]) * dy) / len2 : 0.0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double px = a[0] + t * dx - x, py = a[1] + t * dy - y;
  return static_cast<float>(std::sqrt(px * px + py * py));
}

// Inside a convex or concave loop by its crossings, the edge band counting
// as inside.
bool insideloop(const float q[4][2], float x, float y) {
  bool in = false;
  for (int i = 0, j = 3; i < 4; j = i++) {
    if (segmentdistance(q[j], q[i], x, y) <= kInsideTolerance) return true;
    if ((q[i][1] > y) != (q[j][1] > y)) {
      const float cx = q[j][0] + (y - q[j][1]) * (q[i][0] - q[j][0]) / (q[i][1] - q[j][1]);
      if (x < cx) in = !in;
    }
  }
  return in;
}

}  // namespace

int pickaxisplane(z3dcamera* camera, const float centre[3], float x, float y, float tolerance, float axis1[3],
                  float axis2[3]) {
  if (camera == nullptr || centre == nullptr || !(x >= 0.0f) || !std::isfinite(y)) return 0;
  const float height = camera->words[1] > 0 ? static_cast<float>(camera->words[1]) : 100.0f;
  const float pixel = 2.0f * camera->distance * std::tan(camera->viewangle / 2.0f) / height;
  const float h = kAxisPlanePixels * pixel;
  if (!(h > 0.0f) || !std::isfinite(h)) return 0;
  float v[3] = {centre[0] - camera->eye[0], centre[1] - camera->eye[1], centre[2] - camera->eye[2]};
  const float vl = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (vl > 0)
    for (float& c : v) c /= vl;
  float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The squares stand out towards the viewer, in front of the selection.
  for (int i = 0; i < 3; ++i)
    if (v[i] > 0) axes[i][i] = -1;
  int best = -1;
  float bestdistance = 0;
  for (int i = 0; i < 3; ++i) {
    const float* a = axes[i];
    const float* b = axes[(i + 1) % 3];
    float corners[4][3];
    for (int k = 0; k < 3; ++k) {
      corners[0][k] = centre[k];
      corners[1][k] = centre[k] + h * a[k];
      corners[2][k] = centre[k] + h * (a[k] + b[k]);
      corners[3][k] = centre[k] + h * b[k];
    }
    float q[4][2];
    for (int k = 0; k < 4; ++k) projectpoint3d(camera, corners[k], q[k]);
    if (insideloop(q, x, y)) {
      best = i;
      bestdistance = 0;
      continue;
    }
    float d = segmentdistance(q[3], q[0], x, y);
    for (int k = 0; k < 3; ++k) d = std::fmin(d, segmentdistance(q[k], q[k + 1], x, y));
    if (d < tolerance && (best < 0 || d < bestdistance)) {
      best = i;
      bestdistance = d;
    }
  }
  if (best < 0) return 0;
  for (int k = 0; k < 3; ++k) {
    axis1[k] = axes[best][k];
    axis2[k] = axes[(best + 1) % 3][k];
  }
  return 1;
}
