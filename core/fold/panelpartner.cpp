#include "core/fold/panelpartner.h"

#include <algorithm>
#include <cmath>

namespace {

float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross(const float a[3], const float b[3], float out[3]) {
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

}  // namespace

bool panelpartnerplane(const float p[3], const float n[3], const float along[3], const float mid[3],
                       const float hp[3], const float m[3], float reach, float best, zpanelpartner* out) {
  float c[3];
  cross(n, m, c);
  const float s = std::sqrt(dot(c, c));
  if (s < 0.01f) {
    const float rel[3] = {mid[0] - hp[0], mid[1] - hp[1], mid[2] - hp[2]};
    const float d = dot(rel, m);
    if (std::fabs(d) >= reach || std::fabs(d) >= best) return false;
    out->kind = 1;
    out->d = d;
    for (int i = 0; i < 3; ++i) {
      out->point[i] = mid[i] - d * m[i];
      out->direction[i] = along[i];
    }
    return true;
  }
  if (s < 0.15f) return false;
  for (float& v : c) v /= s;
  // Only an edge lying along the planes' meeting line is shared.
  if (std::fabs(dot(along, c)) < 0.999f) return false;
  float j[3];
  cross(c, n, j);
  const float denom = dot(j, m);
  if (std::fabs(denom) < 1e-6f) return false;
  const float rel[3] = {hp[0] - p[0], hp[1] - p[1], hp[2] - p[2]};
  const float d = dot(rel, m) / denom;
  if (std::fabs(d) >= reach || std::fabs(d) >= best) return false;
  out->kind = 2;
  out->d = d;
  for (int i = 0; i < 3; ++i) {
    out->point[i] = p[i] + d * j[i];
    out->direction[i] = j[i];
  }
  return true;
}

zpanelpairing panelpairing(int before, int side1, int side2, bool bothsides, bool noprefit, bool coplanar) {
  zpanelpairing r{};
  r.both = side1 > 0 && side2 > 0 && bothsides;
  r.onesided = side1 == 1 && noprefit;
  if (coplanar) r.kind = 5;
  else if (r.both) r.kind = 3;
  else if (side2 == 2) r.kind = 2;
  else if (before != 0 || r.onesided) r.kind = 1;
  else r.secondset = true;
  if (r.both) {
    if (side1 == 0) side1 = 3 - (side2 == 0 ? 2 : side2);
    else side2 = 3 - side1;
  }
  r.side1 = side1;
  r.side2 = side2;
  return r;
}

zpaneljoin paneljoin(const float perp1[3], const float perp2[3], float caliper1, float caliper2) {
  float b[3] = {perp1[0] + perp2[0], perp1[1] + perp2[1], perp1[2] + perp2[2]};
  const float len = std::sqrt(dot(b, b));
  float y = 0.0f;
  if (len >= 0.00001f) {
    for (float& v : b) v /= len;
    y = std::clamp(dot(b, perp1), -1.0f, 1.0f);
  }
  const float k = std::sqrt(1.0f - y * y);
  zpaneljoin r{};
  // A sine of zero would move the edges without bound.
  if (k > 1e-6f) {
    r.shift1 = 0.5f * caliper2 / k;
    r.shift2 = -0.5f * caliper1 / k;
  }
  r.angle = std::atan2(-static_cast<double>(k), -static_cast<double>(y));
  return r;
}

double panelnormalsangle(const float n1[3], const float n2[3]) {
  const double y = std::clamp(static_cast<double>(dot(n1, n2)), -1.0, 1.0);
  return std::atan2(std::sqrt(1.0 - y * y), -y);
}
