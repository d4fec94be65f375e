/*
 * Converts points between the scene, the camera's view space and the window's 2D units, and builds
 * axis frames from a direction. Scene points go through project3dpoint to pixels, then by the
 * shared pixel scale and a flip of y into window units, and last back through a plot transform if
 * there is one. Matrices hold three axes in elements 0 to 8 and the origin in 9 to 11, and points
 * multiply them as row vectors.
 */
#include "3d/scene/coordinates.h"

#include <cmath>

#include "3d/scene/projection.h"
#include "core/geom/transform.h"
#include "core/model/view.h"
#include "korvid/screendraw.h"

namespace {

constexpr float kUnitsPerPixel = 0.29f;

void cross(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

bool normalise(float v[3]) {
  const double l = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
  // The negated test also rejects a NaN length; on failure v keeps its old values.
  if (!(l > 1e-6)) return false;
  for (int k = 0; k < 3; ++k) v[k] = static_cast<float>(v[k] / l);
  return true;
}

}  // namespace

void planepointtoview(const z3dcamera* c, float x, float y, float height, bool withoffset, float out[3]) {
  float p[3] = {x, y, height};
  if (withoffset) {
    p[0] += c->target[0];
    p[1] += c->target[1];
  }
  const float* m = c->view.m;
  for (int k = 0; k < 3; ++k) out[k] = p[0] * m[k] + p[1] * m[3 + k] + p[2] * m[6 + k] + m[9 + k];
}

// Inverse of the scaling and y flip in windowpointof3d, so both must change together.
void windowpixelofworld(float x, float y, int h, float* px, float* py) {
  *px = x / kUnitsPerPixel;
  *py = static_cast<float>(h) - y / kUnitsPerPixel;
}

bool windowpointof3d(z3dcamera* c, const float p[3], const zwnddata_tag* wnd, const zview_tag* view, float out[2]) {
  float px = 0, py = 0;
  project3dpoint(c, c->view, p, &px, &py);
  if (!std::isfinite(px) || !std::isfinite(py)) return false;
  const ztransform_tag* t = wnd != nullptr ? &wnd->transform : view != nullptr ? &view->disptrans1 : nullptr;
  const float h = static_cast<float>(wnd != nullptr && wnd->height > 0 ? wnd->height : c->words[1]);
  // With h 600, a pixel row of 100 gives uy = 500 * 0.29 = 145.
  const float ux = px * kUnitsPerPixel, uy = (h - py) * kUnitsPerPixel;
  if (t == nullptr) {
    out[0] = ux;
    out[1] = uy;
    return true;
  }
  // A collapsed transform would send every point to infinity.
  if (!(std::fabs(double(t->m11) * t->m22 - double(t->m12) * t->m21) > DETTOL)) return false;
  zcoord_tag q{};
  untranspoint(ux, uy, t, &q);
  out[0] = q.x;
  out[1] = q.y;
  return std::isfinite(q.x) && std::isfinite(q.y);
}

float foldlinedepth(z3dcamera* c, const float a[3], const float b[3]) {
  float px, py;
  const float da = project3dpoint(c, c->view, a, &px, &py);
  const float db = project3dpoint(c, c->view, b, &px, &py);
  return 0.5f * (da + db);
}

ztransform_tag rollwindowtransform(float viewroll, float angle, int w, int h) {
  ztransform_tag t{};
  const zcoord_tag centre{static_cast<float>(w) * kUnitsPerPixel * 0.5f, static_cast<float>(h) * kUnitsPerPixel * 0.5f};
  rotscaleabout(centre, &t, viewroll - angle, 1.0f);
  return t;
}

bool directionframe(const float point[3], const float direction[3], zmatrix3d* frame) {
  float d[3] = {direction[0], direction[1], direction[2]};
  if (!normalise(d)) return false;
  // The axis the direction leans to most becomes it; the next axis round
  // is built against the world axis after it, the third completes them.
  int main = 0;
  // The strict comparison keeps the lower axis on a tie: (1, 1, 0) picks x.
  for (int k = 1; k < 3; ++k)
    if (std::fabs(d[k]) > std::fabs(d[main])) main = k;
  float axes[3][3] = {};
  for (int k = 0; k < 3; ++k) axes[main][k] = d[k];
  const int second = (main + 1) % 3, third = (main + 2) % 3;
  float helper[3] = {0, 0, 0};
  // The main component of a unit vector is at least 0.577, so this cross product cannot vanish.
  helper[third] = 1.0f;
  // helper x d lies in the plane of the direction and the second world axis.
  cross(helper, d, axes[second]);
  if (!normalise(axes[second])) return false;
  // This order keeps the frame right-handed: direction (0, 0, 1) gives second = x, third = z cross
  // x = y, the identity axes.
  cross(d, axes[second], axes[third]);
  normalise(axes[third]);
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k) frame->m[3 * a + k] = axes[a][k];
  for (int k = 0; k < 3; ++k) frame->m[9 + k] = point[k];
  return true;
}
