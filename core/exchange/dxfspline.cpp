/*
 * Turns B-splines, given as control points, knots and optional weights, into drawing items
 * appended to the caller's list. Degrees 2, 3 and above 7 become Bezier items, degrees 4 to 7 a
 * run of arcs refined against the curve, and degree 1 straight lines; a span that shrinks almost
 * to a point can turn the rest of a curve into lines too. Items gather in a private chain that is
 * joined to the list only at the end, so a refused curve leaves the list as it was.
 */
#include "core/exchange/dxfspline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/exchange/dxfread.h"
#include "core/geom/arcs.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/item.h"

namespace {

// Degrees beyond this are no drawing's, and their evaluation would cost
// without end.
constexpr int kMaxDegree = 25;

// A run of linked items with its tail kept for quick appending. There is no destructor: a copy
// shares the items, and a chain that is neither handed on nor cleared leaks them.
struct chain {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  void append(zitem* item) {
    if (head == nullptr) head = item;
    else tail->next = item;
    tail = item;
  }
  void clear() {
    freeimportitems(head);
    head = tail = nullptr;
  }
};

zitem* newline(zcoord_tag a, zcoord_tag b) {
  zitem* item = nullptr;
  dxfnewlineitem(a.x, a.y, b.x, b.y, 0, &item, 0, 0.0f);
  return item;
}

class converter {
 public:
  // Weights count only when there is one for each control point; otherwise the curve is evaluated
  // unweighted. The spline is held by reference and must outlive the converter.
  converter(const dxfsplinedata& s, bool weighted)
      : s_(s), d_(s.degree), weighted_(weighted && s.nweights == s.count), basis_(static_cast<size_t>(s.nknots)) {}

  // The point of the curve at t on the polynomial piece of the span (its
  // right end included): Cox-de Boor.
  void point(int span, double t, double* px, double* py) {
    // With degree 3, span 2 runs from knot 5 to knot 6.
    const int k0 = d_ + span;
    std::fill(basis_.begin(), basis_.end(), 0.0);
    const double* kn = s_.knots;
    // A span without length leaves the whole table zero, so its points all come out as (0, 0).
    if (kn[k0 + 1] > kn[k0]) basis_[static_cast<size_t>(k0)] = 1.0;
    for (int k = 1; k <= d_; ++k) {
      // Rising l allows the update in place: entry l + 1 still holds the lower degree's value when
      // entry l is computed.
      for (int l = k0 - k; l <= k0; ++l) {
        double v = 0.0;
        const double d1 = kn[l + k] - kn[l];
        if (d1 > 0.0) v += (t - kn[l]) / d1 * basis_[static_cast<size_t>(l)];
        const double d2 = kn[l + k + 1] - kn[l + 1];
        if (d2 > 0.0) v += (kn[l + k + 1] - t) / d2 * basis_[static_cast<size_t>(l + 1)];
        basis_[static_cast<size_t>(l)] = v;
      }
    }
    double x = 0, y = 0, w = 0;
    for (int l = k0 - d_; l <= k0; ++l) {
      const double b = basis_[static_cast<size_t>(l)] * (weighted_ ? s_.weights[l] : 1.0);
      x += b * s_.x[l];
      y += b * s_.y[l];
      w += b;
    }
    // Unweighted basis values already sum to 1 within a span, so only weighted sums need the
    // division.
    if (weighted_ && w != 0.0) {
      x /= w;
      y /= w;
    }
    *px = x;
    *py = y;
  }

 private:
  const dxfsplinedata& s_;
  int d_;
  bool weighted_;
  std::vector<double> basis_;
};

bool finite(const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace

// Returns the degree, or 0 when nothing was added. The status is written only for a wrong knot
// count, an unweighted call on a rational curve, or a degree above 7, so the caller must set it
// beforehand.
int convertSpline(const dxfsplinedata& s, float scale, zitem** head, int* subdivisions, int* status,
                  bool weighted) {
  *subdivisions = 0;
  const int d = s.degree;
  // Degree 3 with 6 control points needs 10 knots. The indexing in the converter relies on this;
  // the wide type keeps the sum from overflowing.
  if (static_cast<long long>(s.nknots) != static_cast<long long>(d) + s.count + 1) {
    *status = kSplineBadKnots;
    return 0;
  }
  if (s.rational && !weighted) {
    *status = kSplineRational;
    return 0;
  }
  // These refusals set no status. The degree limit also bounds the px and py arrays, and more
  // points than the degree means at least one span.
  if (d < 2 || d > kMaxDegree || s.count <= d) return 0;
  if (!finite(s.x, s.count) || !finite(s.y, s.count) || !finite(s.knots, s.nknots)) return 0;
  if (weighted && s.nweights == s.count && !finite(s.weights, s.nweights)) return 0;

  converter curve(s, weighted);
  const int spans = s.count - d;
  const bool high = d >= 4 && d <= 7;
  // Degrees above 7 take the cubic through the thirds of the span, which
  // the d + 1 evenly spaced samples would not give.
  const int nsamples = high ? d + 1 : 4;
  const double sc = scale;
  // Subdivision level of the arc fit; it stays 0 when no arcs are made.
  int v = 0;
  bool polyline = false;
  std::vector<zcoord_tag> buffer;
  chain made;
  for (int pass = 1;; ++pass) {
    chain items;
    buffer.clear();
    // A rational curve is not a cubic of its parameter: its spans are
    // split so that the cubics through their thirds stay on it.
    const int pieces = weighted && !high ? 4 : 1;
    // With 4 pieces, step 5 is the second quarter of span 1.
    for (int step = 0; step < spans * pieces; ++step) {
      const int i = step / pieces;
      const double k0 = s.knots[d + i], k1 = s.knots[d + i + 1];
      const double t0 = k0 + (k1 - k0) * (step % pieces) / pieces;
      const double t1 = k0 + (k1 - k0) * (step % pieces + 1) / pieces;
      double px[kMaxDegree + 1], py[kMaxDegree + 1];
      for (int p = 0; p < nsamples; ++p) curve.point(i, t0 + (t1 - t0) * p / (nsamples - 1), &px[p], &py[p]);
      // A span whose points run far beyond its control polygon is no curve
      // of the drawing (bad knots): it is left out.
      double c = 0.0, h = 0.0;
      for (int j = i; j < i + d; ++j) c = std::max(c, std::hypot(s.x[j + 1] - s.x[j], s.y[j + 1] - s.y[j]));
      for (int p = 1; p < nsamples; ++p) h = std::max(h, std::hypot(px[p] - px[p - 1], py[p] - py[p - 1]));
      // Measured before scaling: if the longest control side here is 5, sample steps up to 51
      // pass.
      if (!(h <= 10.0 * c + 1.0)) continue;
      bool degenerate = true;
      for (int p = 1; p < 4; ++p)
        if (std::fabs(px[p] - px[0]) > 0.005 || std::fabs(py[p] - py[0]) > 0.005) degenerate = false;
      // Once one line has been written, all later spans become lines as well.
      if (degenerate || polyline) {
        for (int p = 1; p < nsamples; ++p) {
          const zcoord_tag a{static_cast<float>(px[p - 1] * sc), static_cast<float>(py[p - 1] * sc)};
          const zcoord_tag b{static_cast<float>(px[p] * sc), static_cast<float>(py[p] * sc)};
          if (samepoint(a, b)) continue;
          items.append(newline(a, b));
          polyline = true;
        }
        continue;
      }
      if (!high) {
        // The cubic through the four points at thirds of the span.
        zitem* item = nullptr;
        allocitem(&item, ITEM_BEZIER);
        zbezieritem* bz = asbezier(item);
        auto put = [&](int k, double x, double y) {
          bz->p[k] = {static_cast<float>(x * sc), static_cast<float>(y * sc)};
        };
        put(0, px[0], py[0]);
        // Solves for the inner control points so that the cubic passes through the samples: values
        // 0, 1, 2, 3 give 3/3 + 3 - 3 = 1 here and 2 for the next point.
        put(1, (px[3] - 2.5 * px[0]) / 3 + 3 * px[1] - 1.5 * px[2], (py[3] - 2.5 * py[0]) / 3 + 3 * py[1] - 1.5 * py[2]);
        put(2, (px[0] - 2.5 * px[3]) / 3 + 3 * px[2] - 1.5 * px[1], (py[0] - 2.5 * py[3]) / 3 + 3 * py[2] - 1.5 * py[1]);
        put(3, px[3], py[3]);
        items.append(item);
        continue;
      }
      if (v == 0) v = 2;
      // Points of the span's polynomial (through the samples at j / d),
      // evenly spread over the whole curve; neighbouring spans both give
      // their shared end.
      const long long m = 4LL * v * (s.count - 1);
      // The division rounds down, so a span may start too early: degree 5 with 8 points has 3
      // spans and m = 56, span 1 starts at q = 18, and u = 54/56 - 1 is negative and skipped
      // below.
      const long long from = m * i / spans, to = m * (i + 1) / spans;
      for (long long q = from; q <= to; ++q) {
        const double u = static_cast<double>(q) * spans / static_cast<double>(m) - i;
        if (!(u >= 0.0 && u < 1.00001)) continue;
        double x = 0.0, y = 0.0;
        for (int j = 0; j <= d; ++j) {
          double l = 1.0;
          for (int k = 0; k <= d; ++k)
            if (k != j) l *= (u * d - k) / (j - k);
          x += l * px[j];
          y += l * py[j];
        }
        buffer.push_back(zcoord_tag{static_cast<float>(x * sc), static_cast<float>(y * sc)});
      }
    }
    // No arcs to fit: the items are Beziers or lines and are taken as they are.
    if (!high || v == 0) {
      made = items;
      break;
    }
    items.clear();
    // Arcs through every fourth point and the one between.
    const int n = static_cast<int>(buffer.size());
    chain fitted;
    for (int a = 0; a < n - 1; a += 4) {
      const int e = std::min(a + 4, n - 1);
      // A short last group takes the point before its end as the middle; with just two points mid
      // equals a, and the straight line stays.
      int mid = a + 2;
      if (mid >= e) mid = e - 1;
      const zcoord_tag& pa = buffer[static_cast<size_t>(a)];
      const zcoord_tag& pe = buffer[static_cast<size_t>(e)];
      zitem* item = newline(pa, pe);
      if (mid > a) {
        zgeomline& g = asline(item)->geom;
        arc3points(&pa, &buffer[static_cast<size_t>(mid)], &pe, &g);
        // An arc of more than a half turn between such close points is put back to the straight
        // line, and its length is computed again.
        if (g.radius > 0.0f && std::fabs(g.sweep) > 3.1415927f) {
          g.radius = -1.0f;
          g.startx = pa.x;
          g.starty = pa.y;
          g.endx = pe.x;
          g.endy = pe.y;
          calcgeomlength(&g);
        }
      }
      fitted.append(item);
    }
    float deviation = 0.0f;
    // Odd points are measured because the arcs are laid through even ones, apart from a short last
    // group.
    for (int k = 1; k < n; k += 2) {
      zcoord_tag near{};
      if (nearestitem(fitted.head, buffer[static_cast<size_t>(k)], &near, nullptr) != nullptr)
        deviation = std::max(deviation, pointdistance(buffer[static_cast<size_t>(k)], near));
    }
    // Lines and arcs are not mixed: with polyline still set, the next pass turns every span into
    // lines and leaves with v at 0.
    if (polyline) {
      v = 0;
      fitted.clear();
    } else if (deviation > 0.02f && pass < 4) {
      // Levels run from 2 to 5; the fourth pass is accepted whatever its deviation, which is
      // measured in scaled units.
      ++v;
      fitted.clear();
    } else {
      made = fitted;
      break;
    }
  }
  if (made.head == nullptr) return 0;
  *subdivisions = v;
  zitem** end = head;
  while (*end != nullptr) end = &(*end)->next;
  *end = made.head;
  if (d > 7) *status = kSplineHighDegree;
  return d;
}

// Returns the number of lines added, 0 also when the curve is not of degree 1 or its knot count
// does not fit.
int explodelinearspline(const dxfsplinedata& s, float scale, zitem** head) {
  if (s.degree != 1 || s.count < 2 || s.nknots != s.count + 2) return 0;
  if (!finite(s.x, s.count) || !finite(s.y, s.count) || !finite(s.knots, s.nknots)) return 0;
  chain made;
  int lines = 0;
  // Span i runs over [knot(i + 1), knot(i + 2)] from control point i to
  // i + 1; a repeated knot leaves that side out.
  for (int i = 0; i + 1 < s.count; ++i) {
    // For 3 points with knots 0, 0, 1, 1, 2 the first side is drawn and the second, from 1 to 1,
    // is not.
    if (!(s.knots[i + 2] > s.knots[i + 1])) continue;
    const zcoord_tag a{static_cast<float>(s.x[i] * scale), static_cast<float>(s.y[i] * scale)};
    const zcoord_tag b{static_cast<float>(s.x[i + 1] * scale), static_cast<float>(s.y[i + 1] * scale)};
    // Finite doubles can still overflow once scaled and narrowed to float, so the ends are tested
    // again.
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y) || samepoint(a, b))
      continue;
    made.append(newline(a, b));
    ++lines;
  }
  if (made.head == nullptr) return 0;
  zitem** end = head;
  while (*end != nullptr) end = &(*end)->next;
  *end = made.head;
  return lines;
}

// Needs 32 bytes in out. Results up to 3 give "SP"; result 5 with 2 subdivisions gives "S4A2C".
void splinegroupname(int result, int subdivisions, char* out) {
  if (result <= 3) std::snprintf(out, 32, "SP");
  else std::snprintf(out, 32, "S%dA%dC", result - 1, subdivisions);
}
