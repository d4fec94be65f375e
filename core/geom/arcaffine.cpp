// Arcs under a transform that shears or scales unevenly: the image of a
// circle is an ellipse, which no arc item can hold, so the arc goes out as
// cubic curves. An affine map takes a cubic to the cubic of the mapped
// control points, so the pieces are fitted on the circle and mapped after;
// only the fitting error grows, by at most the map's largest stretch.
#include <algorithm>
#include <cmath>

#include "core/geom/curveconv.h"
#include "core/geom/curves.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/itemlist.h"

namespace {

// The largest singular value of the linear part.
double largeststretch(const ztransform_tag& t) {
  const double a = t.m11, b = t.m12, c = t.m21, d = t.m22;
  const double s = a * a + b * b + c * c + d * d;
  const double det = a * d - b * c;
  const double root = std::sqrt(std::max(0.0, s * s - 4.0 * det * det));
  return std::sqrt(std::max(0.0, (s + root) * 0.5));
}

// A cubic following a circular arc of sweep phi strays from it by about
// 1.8e-5 r phi^6 at most (2.7e-4 r for a quarter turn).
constexpr double kFitError = 1.8e-5;
constexpr double kQuarter = 1.5707963267948966;
constexpr int kMaxPieces = 4096;

}  // namespace

void arcunderaffine(const ztransform_tag* transform, const zitem* arc, float tolerance, zitem** out) {
  *out = nullptr;
  if (transform == nullptr || arc == nullptr || arc->type != ITEM_LINE) return;
  const zgeomline& g = asline(arc)->geom;
  zitem* copy = icopyitem_impl(arc);
  if (copy == nullptr) return;
  copy->next = nullptr;
  if (g.radius <= 0.0f || !std::isfinite(g.radius) || !std::isfinite(g.sweep) || g.sweep == 0.0f) {
    // Straight (or degenerate): its image is straight too.
    asline(copy)->geom.radius = -1.0f;
    itranspitem_impl(transform, copy);
    *out = copy;
    return;
  }
  const double stretch = largeststretch(*transform);
  const double tol = std::max(static_cast<double>(tolerance), 1e-5);
  double piece = kQuarter;
  if (stretch > 0.0) piece = std::min(kQuarter, std::pow(tol / (kFitError * g.radius * stretch), 1.0 / 6.0));
  const double pieces = std::ceil(std::fabs(static_cast<double>(g.sweep)) / piece);
  const int n = static_cast<int>(std::clamp(pieces, 1.0, static_cast<double>(kMaxPieces)));
  zitem* list = nullptr;
  arctobeziers(copy, n, &list);
  if (!msgok()) {
    idelitemlist_impl(&list);
    return;
  }
  for (zitem* b = list; b != nullptr; b = b->next) itranspitem_impl(transform, b);
  *out = list;
}
