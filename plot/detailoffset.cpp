// How far a detail mark lies beside the line between two points.
#include <cmath>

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
