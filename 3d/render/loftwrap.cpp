/*
 * Turns a point on the lofted surface into label image coordinates. wrapcoordinates picks the
 * sections that bracket the point's height, alongsection projects the point's plan position onto
 * each one's contour and measures the arc from the seam, and the two results are blended by
 * height. The sections must already be triangulated, as their point counts and first vertices
 * index the model's vertices. grouptexelsize stands apart and uses no model.
 */
#include "3d/render/loftwrap.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kSameHeight = 0.005f;

struct zsectionuv {
  double u = 0.0, v = 0.0;
};

// The point's place along one section's contour.
zsectionuv alongsection(const zloftmodel& m, const zloftsection& s, double width, const float p[3]) {
  const int n = s.npoints;
  // Adding n after the first remainder lets k run below 0 or past the end: with n = 8, k = -1
  // gives point 7 and k = 8 gives point 0.
  const auto pt = [&](int k) { return &m.vertices[3 * static_cast<size_t>(s.firstvertex + ((k % n) + n) % n)]; };
  int nearest = 0;
  double best = 1e300;
  for (int k = 0; k < n; ++k) {
    const float* q = pt(k);
    const double d = std::fabs(q[0] - p[0]) + std::fabs(q[1] - p[1]);
    if (d < best) best = d, nearest = k;
  }
  // The arc length is measured on the contour itself, so that the seam
  // and the half-way point fall where the points are.
  std::vector<double> at(static_cast<size_t>(n) + 1, 0.0);
  const int seam = n > 0 ? ((s.seam % n) + n) % n : 0;
  for (int k = 0; k < n; ++k) {
    const float* a = pt(seam + k);
    const float* b = pt(seam + k + 1);
    at[static_cast<size_t>(k) + 1] = at[static_cast<size_t>(k)] + std::hypot(b[0] - a[0], b[1] - a[1]);
  }
  const double c = at[static_cast<size_t>(n)];
  zsectionuv out;
  out.v = s.leftpos;
  if (!(c >= kSameHeight)) return out;
  const int k = ((nearest - seam) % n + n) % n;
  double f = at[static_cast<size_t>(k)];
  // The rest onto the edge ahead, or back onto the edge behind.
  const float* q = pt(nearest);
  const float* ahead = pt(nearest + 1);
  const float* behind = pt(nearest - 1);
  const double ax = ahead[0] - q[0], ay = ahead[1] - q[1];
  const double la = std::hypot(ax, ay);
  const double ahead_t = la > 0 ? ((p[0] - q[0]) * ax + (p[1] - q[1]) * ay) / la : 0.0;
  if (ahead_t > 0) {
    f += std::min(ahead_t, la);
  } else {
    const double bx = behind[0] - q[0], by = behind[1] - q[1];
    const double lb = std::hypot(bx, by);
    const double back = lb > 0 ? ((p[0] - q[0]) * bx + (p[1] - q[1]) * by) / lb : 0.0;
    if (back > 0) f -= std::min(back, lb);
  }
  f = std::fmod(f, c);
  if (f < 0) f += c;
  // With c = 100 and width = 200, an arc of 70 becomes -30 and so u = -60, while exactly 50 stays
  // positive.
  if (f > c * 0.5) f -= c;
  out.u = f * width / c;
  return out;
}

}  // namespace

bool wrapcoordinates(const zloftmodel& model, float width, const float point[3], float* u, float* v) {
  std::vector<const zloftsection*> rings;
  for (const zloftsection& s : model.sections)
    if (s.npoints >= 2 && static_cast<size_t>(s.firstvertex + s.npoints) * 3 <= model.vertices.size())
      rings.push_back(&s);
  if (rings.empty() || !std::isfinite(point[2]) || !std::isfinite(width)) return false;
  const float z = point[2];
  // Below the lowest or above the highest section both pointers meet on the same one, so t stays 0
  // and nothing is extrapolated.
  size_t above = 0;
  while (above < rings.size() && rings[above]->height < z) ++above;
  const zloftsection* a = rings[above == 0 ? 0 : above - 1];
  const zloftsection* b = rings[above == rings.size() ? rings.size() - 1 : above];
  const zsectionuv ua = alongsection(model, *a, width, point);
  double t = 0.0;
  zsectionuv ub = ua;
  // Sections closer than this in height are not blended: a decides alone, which also keeps the
  // divisor below from being zero.
  if (b != a && b->height - a->height >= kSameHeight) {
    ub = alongsection(model, *b, width, point);
    t = std::clamp((static_cast<double>(z) - a->height) / (b->height - a->height), 0.0, 1.0);
    // Either side of the seam the two sections agree across it.
    if (ub.u - ua.u > width * 0.5) ub.u -= width;
    if (ua.u - ub.u > width * 0.5) ub.u += width;
  }
  *u = static_cast<float>(ua.u + t * (ub.u - ua.u));
  *v = static_cast<float>(ua.v + t * (ub.v - ua.v));
  return true;
}

float grouptexelsize(float width, float height, int resolution) {
  const float side = std::max(std::fabs(width), std::fabs(height));
  // A 400 by 300 group at setting 2 gives 400 / 1100, about 0.36.
  const float per = resolution <= 1 ? 800.0f : resolution == 2 ? 1100.0f : resolution == 3 ? 1900.0f : 2600.0f;
  return side / per;
}
