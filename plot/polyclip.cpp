/*
 * Cuts closed outlines to a convex polygon, either as plain point rings or as loops of straight
 * pieces, arcs and cubics that stay curved. For the curved form, an item list is read into curves,
 * split into loops where the chain breaks, turned so that holes run against their outer loops, cut
 * edge by edge, and written back as new items. Both cutters take the left side of a clipper edge
 * as inside, so the clipper has to be counter-clockwise before it is passed in. Nothing is kept
 * between calls; results travel through return values and the caller's vectors.
 */
#include "plot/polyclip.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/model/item.h"
#include "core/model/itemlist.h"

// Shoelace sum over the edges, with the modulo closing the ring from the last point to the first.
// The unit square (0,0), (1,0), (1,1), (0,1) sums to 2 and returns 1. An empty ring returns 0.
double polygonarea(const std::vector<zclippoint>& p) {
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const zclippoint& a = p[i];
    const zclippoint& b = p[(i + 1) % p.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return s / 2;
}

// Reversing the points flips the sign of the area but also changes which point comes first. A ring
// of zero area stays as it is.
void counterclockwise(std::vector<zclippoint>* p) {
  if (polygonarea(*p) < 0) std::reverse(p->begin(), p->end());
}

// Each clipper edge cuts what the edge before it left, so the work stops as soon as nothing
// remains. A concave subject that falls into several parts still comes back as one ring, its parts
// joined along the clipper's edge. An empty clipper returns the subject unchanged.
std::vector<zclippoint> clippolygon(std::vector<zclippoint> subject, const std::vector<zclippoint>& clipper) {
  for (size_t i = 0; i < clipper.size() && !subject.empty(); ++i) {
    const zclippoint a = clipper[i], b = clipper[(i + 1) % clipper.size()];
    // The cross product is positive to the left of a to b. Points on the edge count as inside, so
    // a subject that only touches the edge keeps those points.
    auto inside = [&](zclippoint p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) >= 0; };
    std::vector<zclippoint> out;
    for (size_t k = 0; k < subject.size(); ++k) {
      const zclippoint p = subject[k], q = subject[(k + 1) % subject.size()];
      const bool pin = inside(p), qin = inside(q);
      if (pin) out.push_back(p);
      // The crossing is added after p and before the next corner, which keeps the ring in order
      // whether the side leaves or enters.
      if (pin != qin) {
        const double den = (b.x - a.x) * (q.y - p.y) - (b.y - a.y) * (q.x - p.x);
        if (den != 0) {
          // With the edge (0,0) to (1,0), p = (0,-1) and q = (0,3), den is 4 and t is 1/4, which
          // lands on (0,0).
          const double t = ((b.x - a.x) * (a.y - p.y) - (b.y - a.y) * (a.x - p.x)) / den;
          out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
        }
      }
    }
    subject.swap(out);
  }
  return subject;
}

namespace {

// Anything but a Bezier is cast to a line without a check, so callers must pass only those two
// types.
zclippoint itemstart(const zitem* i) {
  if (i->type == ITEM_BEZIER) return {static_cast<const zbezieritem*>(i)->p[0].x, static_cast<const zbezieritem*>(i)->p[0].y};
  const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
  return {g.startx, g.starty};
}

zclippoint itemend(const zitem* i) {
  if (i->type == ITEM_BEZIER) return {static_cast<const zbezieritem*>(i)->p[3].x, static_cast<const zbezieritem*>(i)->p[3].y};
  const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
  return {g.endx, g.endy};
}

// One item of an outline sampled: a line by its start, an arc and a
// Bezier by points along them.
void sampleitem(const zitem* i, std::vector<zclippoint>* out) {
  if (i->type == ITEM_LINE) {
    const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
    // A radius that is not positive, or a sweep that is tiny or not finite, makes the item a
    // straight line. itemcurve applies the same test, so both readings of an outline agree on what
    // is an arc.
    if (g.radius > 0 && std::isfinite(g.sweep) && std::fabs(g.sweep) > 1e-6f) {
      const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
      // About 16 points per radian: a quarter turn gives 25 and a full turn 100.
      const int n = std::clamp(static_cast<int>(std::fabs(g.sweep) * 16), 2, 256);
      // The end point is left out because the next item's start supplies it; in a closed chain the
      // first item supplies the last one.
      for (int k = 0; k < n; ++k) {
        const double a = a0 + g.sweep * k / n;
        out->push_back({g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)});
      }
    } else {
      out->push_back({g.startx, g.starty});
    }
  } else if (i->type == ITEM_BEZIER) {
    const zcoord_tag* p = static_cast<const zbezieritem*>(i)->p;
    for (int k = 0; k < 16; ++k) {
      const double t = k / 16.0, u = 1 - t;
      out->push_back({u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
                      u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y});
    }
  }
}

// Even-odd test: counts the ring's sides that cross a ray from p towards larger x. Comparing both
// ends with the same strict > counts a shared corner once and passes over horizontal sides, so the
// division never meets a zero height. An empty ring returns false without entering the loop.
bool inring(const std::vector<zclippoint>& ring, zclippoint p) {
  bool in = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const zclippoint a = ring[i], b = ring[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

}  // namespace

// The clip outline as a polygon: line ends, arcs and Beziers sampled.
bool outlinepolygon(const zitem* path, std::vector<zclippoint>* out) {
  // Points are appended to what out already holds, and the checks below cover those earlier points
  // too.
  for (const zitem* i = path; i != nullptr; i = i->next) {
    sampleitem(i, out);
  }
  for (const zclippoint& p : *out)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return out->size() >= 3;
}

namespace {

constexpr double kTwoPi = 6.283185307179586;

zclippoint curvepoint(const zclipcurve& c, double t) {
  switch (c.kind) {
    case 1: {
      // An arc's stored ends are returned as they are instead of being computed from the angle, so
      // neighbouring pieces still meet exactly when an end lies slightly off the circle.
      if (t <= 0) return c.p[0];
      if (t >= 1) return c.p[3];
      const double a = c.a0 + t * c.sweep;
      return {c.centre.x + c.radius * std::cos(a), c.centre.y + c.radius * std::sin(a)};
    }
    case 2: {
      const double u = 1 - t;
      const zclippoint* p = c.p;
      return {u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
              u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y};
    }
    default:
      return {c.p[0].x + t * (c.p[3].x - c.p[0].x), c.p[0].y + t * (c.p[3].y - c.p[0].y)};
  }
}

zclippoint lerp(zclippoint a, zclippoint b, double t) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }

// The part of a curve from t0 to t1.
zclipcurve subcurve(const zclipcurve& c, double t0, double t1) {
  zclipcurve s = c;
  s.p[0] = curvepoint(c, t0);
  s.p[3] = curvepoint(c, t1);
  if (c.kind == 1) {
    s.a0 = c.a0 + t0 * c.sweep;
    s.sweep = (t1 - t0) * c.sweep;
  } else if (c.kind == 2) {
    // de Casteljau: the part before t1, then its part after t0 / t1.
    zclippoint q[4] = {c.p[0], c.p[1], c.p[2], c.p[3]};
    // At t1 = 1 the cubic already ends where it should, so its control points stay free of
    // rounding.
    if (t1 < 1) {
      const zclippoint a = lerp(q[0], q[1], t1), b = lerp(q[1], q[2], t1), d = lerp(q[2], q[3], t1);
      const zclippoint e = lerp(a, b, t1), f = lerp(b, d, t1);
      q[1] = a;
      q[2] = e;
      q[3] = lerp(e, f, t1);
    }
    // t0 has to be restated as a fraction of the shortened cubic: from 0.25 to 0.5 of the whole is
    // the second half of the first half, so u is 0.5.
    const double u = t1 > 0 ? t0 / t1 : 0;
    if (u > 0) {
      const zclippoint a = lerp(q[0], q[1], u), b = lerp(q[1], q[2], u), d = lerp(q[2], q[3], u);
      const zclippoint e = lerp(a, b, u), f = lerp(b, d, u);
      q[0] = lerp(e, f, u);
      q[1] = f;
      q[2] = d;
    }
    // Only the handles come from the subdivision; the ends were set above through curvepoint.
    s.p[1] = q[1];
    s.p[2] = q[2];
  }
  return s;
}

void reversecurve(zclipcurve* c) {
  std::swap(c->p[0], c->p[3]);
  std::swap(c->p[1], c->p[2]);
  if (c->kind == 1) {
    // The old end angle becomes the start: an arc from 0 sweeping +1 becomes one from 1 sweeping
    // -1. The angle must move before the sweep changes sign.
    c->a0 += c->sweep;
    c->sweep = -c->sweep;
  }
}

// The parameter of the angle on an arc, or -1 when the arc does not pass it.
double arcparameter(const zclipcurve& c, double angle) {
  if (c.sweep == 0) return -1;
  // The distance is measured in the direction of the sweep. fmod keeps the sign of its first
  // argument, hence the added turn. For a0 = 3π/2, sweep π and angle 0, d goes from -3π/2 to π/2
  // and t is 0.5.
  double d = std::fmod(c.sweep > 0 ? angle - c.a0 : c.a0 - angle, kTwoPi);
  if (d < 0) d += kTwoPi;
  const double t = d / std::fabs(c.sweep);
  return t <= 1 ? t : -1;
}

// Where the curve crosses the line through a and b, strictly inside it.
void crossings(const zclipcurve& c, zclippoint a, zclippoint b, std::vector<double>* ts) {
  const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  auto side = [&](zclippoint p) { return dx * (p.y - a.y) - dy * (p.x - a.x); };
  // Crossings this close to an end are dropped, as they would split off a piece with no real
  // length.
  constexpr double kEnd = 1e-9;
  if (c.kind == 0) {
    const double s0 = side(c.p[0]), s1 = side(c.p[3]);
    if ((s0 < 0) != (s1 < 0) && s0 != s1) {
      // The side value changes linearly along a straight piece: -1 at the start and 3 at the end
      // give t = 0.25.
      const double t = s0 / (s0 - s1);
      if (t > kEnd && t < 1 - kEnd) ts->push_back(t);
    }
  } else if (c.kind == 1) {
    if (len <= 0) return;
    // The unit normal n to the left of the line: n.(centre - a) + r cos(angle - phi) = 0.
    const double nx = -dy / len, ny = dx / len;
    const double dc = nx * (c.centre.x - a.x) + ny * (c.centre.y - a.y);
    // A circle that misses the line or just touches it stays on one side, so there is nothing to
    // split.
    if (std::fabs(dc) >= c.radius) return;
    const double phi = std::atan2(ny, nx), w = std::acos(-dc / c.radius);
    for (double angle : {phi + w, phi - w}) {
      // An angle the arc does not reach gives -1, which the range test below discards.
      const double t = arcparameter(c, angle);
      if (t > kEnd && t < 1 - kEnd) ts->push_back(t);
    }
  } else {
    // The cubic is scanned in 48 equal steps, and a step whose ends lie on different sides is
    // narrowed down to one crossing by bisection.
    constexpr int kSteps = 48;
    double tp = 0, sp = side(c.p[0]);
    for (int k = 1; k <= kSteps; ++k) {
      const double t = static_cast<double>(k) / kSteps, s = side(curvepoint(c, t));
      if ((sp < 0) != (s < 0) && sp != s) {
        double lo = tp, hi = t, slo = sp;
        for (int i = 0; i < 60; ++i) {
          const double mid = (lo + hi) / 2, sm = side(curvepoint(c, mid));
          if ((sm < 0) == (slo < 0)) {
            lo = mid;
            slo = sm;
          } else {
            hi = mid;
          }
        }
        const double r = (lo + hi) / 2;
        if (r > kEnd && r < 1 - kEnd) ts->push_back(r);
      }
      tp = t;
      sp = s;
    }
  }
  // clipcurveloop walks the parameters upwards, while the two arc angles can come in either order.
  std::sort(ts->begin(), ts->end());
}

bool samept(zclippoint a, zclippoint b) { return std::fabs(a.x - b.x) <= 1e-9 && std::fabs(a.y - b.y) <= 1e-9; }

zclipcurve straight(zclippoint a, zclippoint b) {
  zclipcurve c{};
  c.kind = 0;
  c.p[0] = a;
  c.p[3] = b;
  return c;
}

// One outline item as a curve; false for items of other kinds.
bool itemcurve(const zitem* i, zclipcurve* out) {
  *out = zclipcurve{};
  if (i->type == ITEM_BEZIER) {
    out->kind = 2;
    for (int k = 0; k < 4; ++k) out->p[k] = {asbezier(i)->p[k].x, asbezier(i)->p[k].y};
    return true;
  }
  if (i->type != ITEM_LINE) return false;
  const zgeomline& g = asline(i)->geom;
  out->p[0] = {g.startx, g.starty};
  out->p[3] = {g.endx, g.endy};
  // Without a valid radius and sweep the kind stays 0 from the reset above, and the item is read
  // as a straight piece between its ends.
  if (g.radius > 0 && std::isfinite(g.sweep) && std::fabs(g.sweep) > 1e-6f) {
    out->kind = 1;
    out->centre = {g.centrex, g.centrey};
    out->radius = g.radius;
    // The sweep is limited to one full turn either way.
    out->sweep = std::clamp(static_cast<double>(g.sweep), -kTwoPi, kTwoPi);
    out->a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  }
  return true;
}

bool finitecurve(const zclipcurve& c) {
  for (const zclippoint& p : c.p)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return std::isfinite(c.centre.x) && std::isfinite(c.centre.y) && std::isfinite(c.radius) &&
         std::isfinite(c.a0) && std::isfinite(c.sweep);
}

void samplecurve(const zclipcurve& c, std::vector<zclippoint>* out) {
  // One point for a straight piece, otherwise the same densities as sampleitem; the end point is
  // again left to the next curve.
  const int n = c.kind == 0 ? 1 : c.kind == 2 ? 16 : std::clamp(static_cast<int>(std::fabs(c.sweep) * 16), 2, 256);
  for (int k = 0; k < n; ++k) out->push_back(curvepoint(c, static_cast<double>(k) / n));
}

}  // namespace

zcurveloop polygonloop(const std::vector<zclippoint>& polygon) {
  zcurveloop loop;
  for (size_t i = 0; i < polygon.size(); ++i) loop.push_back(straight(polygon[i], polygon[(i + 1) % polygon.size()]));
  return loop;
}

// Works in three passes: chain the items into loops, drop loops with fewer than three sample
// points, then set each loop's direction by how deeply it is nested. A curve that is not finite
// ends the first pass at once, leaving in loops just those finished before it.
bool outlinecurveloops(const zitem* path, std::vector<zcurveloop>* loops) {
  loops->clear();
  zcurveloop loop;
  const zitem* previous = nullptr;
  for (const zitem* i = path; i != nullptr; i = i->next) {
    zclipcurve c;
    // Items of other kinds are skipped without updating previous, so they do not break a loop by
    // themselves.
    if (!itemcurve(i, &c)) continue;
    if (!finitecurve(c)) return false;
    if (previous != nullptr) {
      const zclippoint a = itemend(previous), b = itemstart(i);
      // Gaps of up to 0.005 on each axis count as joined; the ends are left as they are, not moved
      // together.
      if (std::fabs(a.x - b.x) > 0.005 || std::fabs(a.y - b.y) > 0.005) {
        loops->push_back(std::move(loop));
        loop.clear();
      }
    }
    loop.push_back(c);
    previous = i;
  }
  // The last loop has no gap after it to trigger the push. If it is empty, the sampling pass below
  // removes it.
  loops->push_back(std::move(loop));
  std::vector<std::vector<zclippoint>> rings;
  for (auto it = loops->begin(); it != loops->end();) {
    std::vector<zclippoint> ring;
    for (const zclipcurve& c : *it) samplecurve(c, &ring);
    if (ring.size() < 3) {
      it = loops->erase(it);
    } else {
      // Rings are stored only for loops that stay, so rings[k] matches loops[k] in the nesting
      // test.
      rings.push_back(std::move(ring));
      ++it;
    }
  }
  // Outer loops run counter-clockwise and holes clockwise, so that a path
  // of all of them fills the outline less its holes.
  for (size_t k = 0; k < loops->size(); ++k) {
    int depth = 0;
    for (size_t j = 0; j < rings.size(); ++j)
      if (j != k && inring(rings[j], rings[k][0])) ++depth;
    const bool ccw = curvelooparea((*loops)[k]) >= 0;
    // Odd depth is a hole and must run clockwise, even depth counter-clockwise. A
    // counter-clockwise loop inside one other has depth 1 and is reversed; an island inside that
    // hole has depth 2 and stays.
    if (ccw == (depth % 2 == 1)) {
      zcurveloop& l = (*loops)[k];
      // Both the order of the curves and each curve itself must be turned, or they would no longer
      // run end to end.
      std::reverse(l.begin(), l.end());
      for (zclipcurve& c : l) reversecurve(&c);
    }
  }
  return !loops->empty();
}

zcurveloop clipcurveloop(zcurveloop loop, const std::vector<zclippoint>& clipper) {
  for (size_t e = 0; e < clipper.size() && !loop.empty(); ++e) {
    const zclippoint a = clipper[e], b = clipper[(e + 1) % clipper.size()];
    auto inside = [&](zclippoint p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) >= 0; };
    zcurveloop kept;
    std::vector<double> ts;
    for (const zclipcurve& c : loop) {
      ts.clear();
      crossings(c, a, b, &ts);
      // The closing 1 makes the last stretch end at the curve's own end. Crossings at 0.25 and
      // 0.75 give the stretches 0 to 0.25, 0.25 to 0.75 and 0.75 to 1.
      ts.push_back(1);
      double t0 = 0;
      for (double t1 : ts) {
        if (t1 - t0 <= 1e-12) continue;
        // A lone entry means no crossing was found, so the curve is taken over exactly, without
        // being recomputed.
        const zclipcurve part = ts.size() == 1 ? c : subcurve(c, t0, t1);
        // The middle decides for the whole piece, because its ends may lie on the edge itself,
        // where rounding could put them on either side.
        if (inside(curvepoint(part, 0.5))) {
          // Where pieces outside were left out, the edge closes the gap.
          if (!kept.empty() && !samept(kept.back().p[3], part.p[0])) kept.push_back(straight(kept.back().p[3], part.p[0]));
          kept.push_back(part);
        }
        t0 = t1;
      }
    }
    // Closes the loop across the seam when its first or last pieces were cut away; the next edge
    // then starts from a closed loop again.
    if (!kept.empty() && !samept(kept.back().p[3], kept.front().p[0]))
      kept.push_back(straight(kept.back().p[3], kept.front().p[0]));
    loop.swap(kept);
  }
  return loop;
}

// Sums the integral of x dy - y dx along each curve and halves it, which is the enclosed area only
// if the loop is closed. A full circle of radius 2 about the origin adds 4 · 2π, giving 4π.
double curvelooparea(const zcurveloop& loop) {
  double s = 0;
  for (const zclipcurve& c : loop) {
    if (c.kind == 1) {
      const double t0 = c.a0, t1 = c.a0 + c.sweep, r = c.radius;
      s += r * c.centre.x * (std::sin(t1) - std::sin(t0)) - r * c.centre.y * (std::cos(t1) - std::cos(t0)) +
           r * r * c.sweep;
      // The arc's own ends may sit a hair off its circle.
      const zclippoint q0 = {c.centre.x + r * std::cos(t0), c.centre.y + r * std::sin(t0)}, q1 = {c.centre.x + r * std::cos(t1), c.centre.y + r * std::sin(t1)};
      // Adds the short straight steps from the stored start to the circle and from the circle to
      // the stored end, so the path has no gaps.
      s += (c.p[0].x * q0.y - q0.x * c.p[0].y) + (q1.x * c.p[3].y - c.p[3].x * q1.y);
    } else if (c.kind == 2) {
      // x y' - y x' is of degree 5: four Gauss points are exact.
      static const double kT[4] = {0.0694318442029737, 0.3300094782075719, 0.6699905217924281, 0.9305681557970263};
      static const double kW[4] = {0.1739274225687269, 0.3260725774312731, 0.3260725774312731, 0.1739274225687269};
      const zclippoint* p = c.p;
      for (int k = 0; k < 4; ++k) {
        const double t = kT[k], u = 1 - t;
        const zclippoint q = curvepoint(c, t);
        const double dx = 3 * (u * u * (p[1].x - p[0].x) + 2 * u * t * (p[2].x - p[1].x) + t * t * (p[3].x - p[2].x));
        const double dy = 3 * (u * u * (p[1].y - p[0].y) + 2 * u * t * (p[2].y - p[1].y) + t * t * (p[3].y - p[2].y));
        s += kW[k] * (q.x * dy - q.y * dx);
      }
    } else {
      s += c.p[0].x * c.p[3].y - c.p[3].x * c.p[0].y;
    }
  }
  return s / 2;
}

// An empty loop leaves the starting values, with the minimum at 1e300 above the maximum at -1e300.
void curveloopextent(const zcurveloop& loop, double* x0, double* y0, double* x1, double* y1) {
  *x0 = *y0 = 1e300;
  *x1 = *y1 = -1e300;
  auto add = [&](zclippoint p) {
    *x0 = std::min(*x0, p.x);
    *x1 = std::max(*x1, p.x);
    *y0 = std::min(*y0, p.y);
    *y1 = std::max(*y1, p.y);
  };
  for (const zclipcurve& c : loop) {
    add(c.p[0]);
    add(c.p[3]);
    if (c.kind == 1) {
      // A circle reaches its extremes at multiples of a quarter turn; only those the arc passes
      // are added.
      for (int k = 0; k < 4; ++k)
        if (const double t = arcparameter(c, k * kTwoPi / 4); t >= 0) add(curvepoint(c, t));
    } else if (c.kind == 2) {
      // Where either coordinate turns: the roots of the derivative.
      for (int axis = 0; axis < 2; ++axis) {
        auto v = [&](int k) { return axis == 0 ? c.p[k].x : c.p[k].y; };
        const double d0 = v(1) - v(0), d1 = v(2) - v(1), d2 = v(3) - v(2);
        // These are the coefficients of the derivative divided by 3, which has the same roots.
        // Coordinates 0, 1, 1, 0 give qa = 0, qb = -2 and qc = 1, so the turn is at t = 0.5.
        const double qa = d0 - 2 * d1 + d2, qb = 2 * (d1 - d0), qc = d0;
        std::vector<double> roots;
        // Without a square term the derivative is linear, and the quadratic formula would divide
        // by nearly zero. If qb vanishes as well, there is no turning point to add.
        if (std::fabs(qa) < 1e-12) {
          if (std::fabs(qb) > 1e-12) roots.push_back(-qc / qb);
        } else if (const double disc = qb * qb - 4 * qa * qc; disc >= 0) {
          roots.push_back((-qb + std::sqrt(disc)) / (2 * qa));
          roots.push_back((-qb - std::sqrt(disc)) / (2 * qa));
        }
        for (double t : roots)
          if (t > 0 && t < 1) add(curvepoint(c, t));
      }
    }
  }
}

// The caller owns the returned list; an empty loop gives null. If an item cannot be allocated, the
// list ends with those already made.
zitem* curveloopitems(const zcurveloop& loop) {
  zitem* head = nullptr;
  zitem** tail = &head;
  for (const zclipcurve& c : loop) {
    zitem* it = nullptr;
    if (c.kind == 2) {
      allocitem(&it, ITEM_BEZIER);
      if (it == nullptr) break;
      for (int k = 0; k < 4; ++k)
        asbezier(it)->p[k] = {static_cast<float>(c.p[k].x), static_cast<float>(c.p[k].y)};
    } else {
      allocitem(&it, ITEM_LINE);
      if (it == nullptr) break;
      zgeomline& g = asline(it)->geom;
      g.startx = static_cast<float>(c.p[0].x);
      g.starty = static_cast<float>(c.p[0].y);
      g.endx = static_cast<float>(c.p[3].x);
      g.endy = static_cast<float>(c.p[3].y);
      if (c.kind == 1) {
        g.radius = static_cast<float>(c.radius);
        g.centrex = static_cast<float>(c.centre.x);
        g.centrey = static_cast<float>(c.centre.y);
        g.sweep = static_cast<float>(c.sweep);
        g.length = static_cast<float>(std::fabs(c.sweep) * c.radius);
      } else {
        // The negative radius marks a straight line: itemcurve and sampleitem take only a positive
        // one as an arc.
        g.radius = -1;
        g.length = static_cast<float>(std::hypot(c.p[3].x - c.p[0].x, c.p[3].y - c.p[0].y));
      }
    }
    it->next = nullptr;
    *tail = it;
    tail = &it->next;
  }
  return head;
}

// Unlike outlinecurveloops, this neither splits at gaps, checks for finite values nor changes
// direction.
zcurveloop itemcurves(const zitem* list) {
  zcurveloop out;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (zclipcurve c; itemcurve(i, &c)) out.push_back(c);
  return out;
}
