/*
 * Computes where a bend is cut and how far each strip fold turns. stripplan sets the cuts;
 * stripangles samples the cross-section at them through bendprofilepoint, which walks the zones
 * from zonesof, and takes each fold angle from the turn between neighbouring chords. Angles are
 * kept with pi as flat, and bendsweep turns them into signed sweeps for the geometry.
 */
#include "core/fold/stripcuts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

struct zzone {
  float length;
  float sweep;
};

// The three zones of the shape over the length; a shape whose first
// position is (near) 0 bends all over in its first zone.
void zonesof(const zbendshape& shape, float length, zzone z[3]) {
  float p1 = shape.p1, p2 = shape.p2;
  if (p1 < 0.005f) p1 = p2 = length;
  // Clamping in this order keeps p1 <= p2 <= length, so no zone is negative and the three add up
  // to the length.
  p1 = std::clamp(p1, 0.0f, length);
  p2 = std::clamp(p2, p1, length);
  z[0] = {p1, bendsweep(shape.angles[0])};
  z[1] = {p2 - p1, bendsweep(shape.angles[1])};
  z[2] = {length - p2, bendsweep(shape.angles[2])};
}

}  // namespace

zstripplan stripplan(float w, float caliper) {
  zstripplan plan{3, 0.0f, 0.0f};
  if (!(w > 0.0f)) return plan;
  const float p = 1.3f * caliper + 0.1f;
  const int n = std::clamp(static_cast<int>(std::lround(w / p)), 3, 30);
  const float g = w / static_cast<float>(n);
  float m = 1.4f * p;
  if (n <= 6 && m > g * 0.5f) m = g * 0.5f;
  else if (n > 6 && g > m) m = g;
  // For w 14 and caliper 1, p is 1.4, n is 10 and m is 1.96; this second estimate gives 9, so 10
  // strips stay and the pitch is 10.08 / 8 = 1.26.
  int count = std::max(n, static_cast<int>((w - 2.0f * m) / p + 2.5f));
  count = std::min(count, 30);
  plan.count = count;
  plan.margin = m;
  plan.pitch = (w - 2.0f * m) / static_cast<float>(count - 2);
  return plan;
}

int stripsubframes(float duration, int maxstrips) {
  const int h = std::max(1, static_cast<int>(duration / 0.13f));
  return std::max(1, std::min(h, maxstrips));
}

float bendsweep(float angle) {
  float s = angle - kPi;
  while (s > kPi) s -= 2.0f * kPi;
  while (s <= -kPi) s += 2.0f * kPi;
  return s;
}

void bendprofilepoint(const zbendshape& shape, float length, float s, float point[2], float* heading) {
  zzone z[3];
  zonesof(shape, length, z);
  double x = 0.0, y = 0.0, h = 0.0;
  double left = std::clamp(static_cast<double>(s), 0.0, static_cast<double>(length));
  for (const zzone& zone : z) {
    // A zone this short adds neither length nor turn.
    if (zone.length <= 0.005f) continue;
    const double t = std::min(left, static_cast<double>(zone.length));
    if (std::fabs(zone.sweep) > 1e-5f) {
      // An arc of the zone's curvature from the current heading.
      const double k = zone.sweep / zone.length;
      x += (std::sin(h + k * t) - std::sin(h)) / k;
      y -= (std::cos(h + k * t) - std::cos(h)) / k;
      h += k * t;
    } else {
      x += t * std::cos(h);
      y += t * std::sin(h);
    }
    left -= t;
    if (left <= 0.0) break;
  }
  point[0] = static_cast<float>(x);
  point[1] = static_cast<float>(y);
  if (heading != nullptr) *heading = static_cast<float>(h);
}

void stripangles(const zbendshape& shape, float length, const zstripplan& plan, float* angles) {
  const int count = plan.count;
  if (count <= 0) return;
  std::vector<float> q(2 * static_cast<size_t>(count + 1));
  // The two outer points lie 50 units out on the straight continuation at either end, so the first
  // and last chords run nearly along it.
  q[0] = -50.0f;
  q[1] = 0.0f;
  for (int i = 1; i < count; ++i)
    bendprofilepoint(shape, length, plan.margin + static_cast<float>(i - 1) * plan.pitch, &q[2 * static_cast<size_t>(i)],
                     nullptr);
  float end[2], h = 0.0f;
  bendprofilepoint(shape, length, length, end, &h);
  q[2 * static_cast<size_t>(count)] = end[0] + 50.0f * std::cos(h);
  q[2 * static_cast<size_t>(count) + 1] = end[1] + 50.0f * std::sin(h);
  angles[0] = kPi;
  for (int i = 1; i < count; ++i) {
    const size_t a = 2 * static_cast<size_t>(i - 1), b = 2 * static_cast<size_t>(i), c = 2 * static_cast<size_t>(i + 1);
    float ux = q[b] - q[a], uy = q[b + 1] - q[a + 1], vx = q[c] - q[b], vy = q[c + 1] - q[b + 1];
    const float lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    // Points that coincide give no direction, so the fold stays flat.
    if (lu <= 0.0f || lv <= 0.0f) {
      angles[i] = kPi;
      continue;
    }
    ux /= lu;
    uy /= lu;
    vx /= lv;
    vy /= lv;
    // The cross product of the unit chords is the sine of the turn, and the clamp keeps rounding
    // from pushing it out of asin's domain. Chords heading 0 and 0.2 give pi + 0.2.
    angles[i] = kPi + std::asin(std::clamp(ux * vy - uy * vx, -1.0f, 1.0f));
  }
}
