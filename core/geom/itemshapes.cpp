/*
 * Finds where a curve turns in x or y, makes a line of a nearly straight Bezier, and moves both
 * ends of an item at once. The turns come from the roots of a cubic's derivative, or from the
 * quarter-turn angles within an arc's sweep. The caller supplies the parameter array, which needs
 * room for four values.
 */
#include "core/geom/itemshapes.h"

#include <cmath>
#include <utility>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"

namespace {

// Real roots of a t^2 + b t + c inside (1e-6, 0.999999).
void quadraticin(double a, double b, double c, float* params, int* n) {
  double roots[2];
  int m = 0;
  if (std::fabs(a) < 1e-8) {
    if (b != 0.0) roots[m++] = -c / b;
  } else {
    const double d = b * b - 4.0 * a * c;
    if (d < 0.0) return;
    const double s = std::sqrt(d);
    roots[m++] = (-b - s) / (2.0 * a);
    roots[m++] = (-b + s) / (2.0 * a);
  }
  for (int k = 0; k < m && *n < 4; ++k) {
    const float t = static_cast<float>(roots[k]);
    if (t > 1e-6f && t < 0.999999f) params[(*n)++] = t;
  }
}

}  // namespace

int curveextremes(const zcurveseg* curve, float* params) {
  int n = 0;
  const float* v = curve->v;
  if (curve->kind == 2) {
    // P'(t) = B + 2 G t + 3 E t^2 on each axis.
    for (int axis = 0; axis < 2; ++axis) quadraticin(3.0 * v[2 + axis], 2.0 * v[4 + axis], v[6 + axis], params, &n);
    return n;
  }
  if (curve->kind == 1) {
    const double a0 = v[2], s = v[4];
    if (std::fabs(s) < 1e-12) return 0;
    const double q = PI_D / 2.0;
    const double lo = s > 0 ? a0 : a0 + s, hi = s > 0 ? a0 + s : a0;
    // The angles run from low to high whatever the sense. An arc from 0.5 with sweep 2 holds only
    // k = 1, at t = (1.5708 - 0.5) / 2, about 0.535.
    for (double k = std::ceil(lo / q); k * q <= hi && n < 4; k += 1.0) {
      const float t = static_cast<float>((k * q - a0) / s);
      if (t > 1e-6f && t < 0.999999f) params[n++] = t;
    }
    // Ascending parameters whichever way the arc runs.
    if (s < 0)
      for (int i = 0, j = n - 1; i < j; ++i, --j) std::swap(params[i], params[j]);
  }
  return n;
}

zitem* straightbezierline(const zcoord_tag* p, int rulecode, int subtype, int pointage) {
  return flatbeziertoline(&p[0], &p[1], &p[2], &p[3], rulecode, subtype, pointage);
}

void setitemends(const zcoord_tag* start, const zcoord_tag* end, zitem* item) {
  if (item == nullptr) return;
  if (item->type == ITEM_BEZIER) {
    asbezier(item)->p[0] = *start;
    asbezier(item)->p[3] = *end;
    return;
  }
  if (item->type != ITEM_LINE) return;
  zgeomline& g = asline(item)->geom;
  g.startx = start->x;
  g.starty = start->y;
  g.endx = end->x;
  g.endy = end->y;
  // Until this call the rest of the geometry still belongs to the old ends, so it has to come
  // after all four coordinates are set.
  closegeomline(&g);
}
