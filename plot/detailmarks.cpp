// Geometry of detail marks: how far a mark lies beside a line, and the angle
// a detail arc subtends.
#include <cmath>
#include <numbers>

#include "plot/plothelpers.h"

float iDetOff_impl(float x1, float y1, float x2, float y2, float a, float b) {
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  const double px = static_cast<double>(a) - x1, py = static_cast<double>(b) - y1;
  const double length = std::hypot(dx, dy);
  // Two points that coincide give no line: the distance from the point.
  if (length <= 0.0) return static_cast<float>(std::hypot(px, py));
  // Positive on the left of the direction from the first point.
  return static_cast<float>((dx * py - dy * px) / length);
}

// The arc runs from (sx, sy) to (ex, ey) about (cx, cy); a positive radius
// turns counter-clockwise, giving a sweep in [0, 2 pi), and any other turns
// clockwise, giving the same sweep one turn less, in [-2 pi, 0).
float iDetSubang_impl(float sx, float sy, float ex, float ey, float cx, float cy, float radius) {
  // Ends that coincide subtend nothing, whichever way the arc was meant.
  if (sx == ex && sy == ey) return 0.0f;
  constexpr double turn = 2.0 * std::numbers::pi;
  const double from = std::atan2(static_cast<double>(sy) - cy, static_cast<double>(sx) - cx);
  const double to = std::atan2(static_cast<double>(ey) - cy, static_cast<double>(ex) - cx);
  double sweep = std::fmod(to - from, turn);
  if (sweep < 0.0) sweep += turn;
  if (sweep >= turn) sweep = 0.0;
  if (radius <= 0.0f) sweep -= turn;
  return static_cast<float>(sweep);
}
