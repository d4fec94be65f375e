/*
 * Computes shrink factors, a plane rotation, box tests, rounded drag values and reordered sizes
 * from the arguments alone, keeping no state between calls. The drag snap uses the plain rounding
 * first and then checks on the screen that the result is still near the pointer.
 */
#include "3d/edit/editgeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "3d/scene/projection.h"
#include "core/fold/camera3d.h"
#include "core/geom/geomtypes.h"
#include "core/model/item.h"

void guttershrinkfactors(float gutter, float width, float height, float* fx, float* fy) {
  auto factor = [&](float size) {
    if (!(size > 0.0f) || !std::isfinite(gutter)) return 1.0f;
    // A gutter of 5 on a size of 100 gives 0.9; one of 60 would give -0.2 and is held at 0.1.
    return std::max(1.0f - 2.0f * gutter / size, 0.1f);
  };
  *fx = factor(width);
  *fy = factor(height);
}

void rotation2d(float angle, const float* centre, ztransform_tag* out) {
  const float c = std::cos(angle), s = std::sin(angle);
  out->m11 = c;
  out->m12 = -s;
  out->m21 = s;
  out->m22 = c;
  out->tx = out->ty = 0.0f;
  if (centre != nullptr) {
    out->tx = centre[0] - (c * centre[0] - s * centre[1]);
    out->ty = centre[1] - (s * centre[0] + c * centre[1]);
  }
}

bool boxesoverlap(const float a[6], const float b[6]) {
  // Strict comparisons: boxes that only touch do not overlap here, while boxesnear counts them
  // even with a margin of 0.
  for (int i = 0; i < 3; ++i)
    if (!(a[i] < b[i + 3] && b[i] < a[i + 3])) return false;
  return true;
}

bool boxesnear(const float a[6], const float b[6], float margin) {
  for (int i = 0; i < 3; ++i)
    if (!(a[i] - margin <= b[i + 3] && b[i] - margin <= a[i + 3])) return false;
  return true;
}

bool roundtostep(float step, float* value) {
  if (!(step > 0.0f) || !std::isfinite(*value) || *value == 0.0f) return false;
  // With a step of 0.5, -1.3 becomes 2.6 steps, rounds to 3 and gets its sign back as -1.5.
  const double n = std::floor(std::fabs(*value) / step + 0.5);
  if (!(n < 1e9)) return false;
  *value = static_cast<float>(std::copysign(n * step, *value));
  return true;
}

bool snapdragstep(z3dcamera* camera, float step, float tol, float x, float y, const float direction[3],
                  const float point[3], float* v) {
  if (camera == nullptr || v == nullptr || !std::isfinite(tol) || !std::isfinite(x) || !std::isfinite(y)) return false;
  float rounded = *v;
  if (!roundtostep(step, &rounded)) return false;
  // The point already lies at the old value, so it moves by the difference only: 0.3 when 9.7 is
  // rounded to 10.
  const float shift = rounded - *v;
  const float r[3] = {point[0] + shift * direction[0], point[1] + shift * direction[1], point[2] + shift * direction[2]};
  float px = 0, py = 0;
  project3dpoint(camera, camera->view, r, &px, &py);
  if (!(std::hypot(px - x, py - y) <= tol)) return false;
  *v = rounded;
  return true;
}

void palletcasesize(int code, const float s[3], float out[3]) {
  int x = 0, y = 1, z = 2;
  switch (code) {
    // A size of (10, 20, 30) becomes (20, 10, 30) here and (10, 30, 20) in the next case; codes
    // not listed keep the order.
    case 2: case 4: case 14: case 16: x = 1, y = 0, z = 2; break;
    case 5: case 7: case 17: case 19: x = 0, y = 2, z = 1; break;
    case 6: case 8: case 18: case 20: x = 2, y = 0, z = 1; break;
    case 9: case 11: case 21: case 23: x = 2, y = 1, z = 0; break;
    case 10: case 12: case 22: case 24: x = 1, y = 2, z = 0; break;
    default: break;
  }
  out[0] = s[x];
  out[1] = s[y];
  out[2] = s[z];
}
