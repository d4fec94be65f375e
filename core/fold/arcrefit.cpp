#include "core/fold/arcrefit.h"

#include <algorithm>
#include <cmath>

#include "core/geom/primitives.h"

namespace {

constexpr float kMeet = 0.005f;
constexpr float kTangent = 0.9996f;

struct zv {
  float x, y;
};

zv operator-(zv a, zv b) { return {a.x - b.x, a.y - b.y}; }
zv operator+(zv a, zv b) { return {a.x + b.x, a.y + b.y}; }
zv operator*(zv a, float k) { return {a.x * k, a.y * k}; }
float dot(zv a, zv b) { return a.x * b.x + a.y * b.y; }
float cross(zv a, zv b) { return a.x * b.y - a.y * b.x; }

bool isarc(const zgeomline& g) { return g.radius > 0.0f && g.sweep != 0.0f; }
zv startof(const zgeomline& g) { return {g.startx, g.starty}; }
zv endof(const zgeomline& g) { return {g.endx, g.endy}; }

bool unit(zv v, zv* out) {
  const float l = std::hypot(v.x, v.y);
  if (!(l > 1e-9f)) return false;
  *out = v * (1.0f / l);
  return true;
}

// The direction of travel of an arc at one of its points.
zv arctangent(const zgeomline& g, zv p) {
  zv r{p.x - g.centrex, p.y - g.centrey};
  zv t{-r.y, r.x};
  if (g.sweep < 0.0f) t = t * -1.0f;
  zv u{1, 0};
  unit(t, &u);
  return u;
}

// Where p + a u meets q + b v; false for lines nearly parallel.
bool meet(zv p, zv u, zv q, zv v, zv* at, float* a) {
  const float d = cross(u, v);
  if (std::fabs(d) < 1e-6f) return false;
  *a = cross(q - p, v) / d;
  *at = p + u * *a;
  return true;
}

}  // namespace

int refitbendarcs(const std::vector<zgeomline>& reference, std::vector<zgeomline>& working, float setting) {
  const size_t n = reference.size();
  if (n < 3 || working.size() != n) return 0;
  const bool closed = std::hypot(reference[n - 1].endx - reference[0].startx, reference[n - 1].endy - reference[0].starty) <= kMeet;
  // The straight items' stretched lengths, before any arc moves their ends.
  std::vector<float> initial(n, 0.0f);
  for (size_t k = 0; k < n; ++k)
    if (!isarc(working[k])) initial[k] = std::hypot(working[k].endx - working[k].startx, working[k].endy - working[k].starty);
  const float allowance = 0.3f * setting + 0.5f;
  int refitted = 0;
  for (size_t i = 0; i < n; ++i) {
    const zgeomline& r = reference[i];
    if (!isarc(r)) continue;
    const bool first = i == 0, last = i + 1 == n;
    // The neighbours before and after it, where the chain has them.
    const bool before = !first || closed, after = !last || closed;
    const size_t p = first ? n - 1 : i - 1, q = last ? 0 : i + 1;
    // The arc's tangent corner and tangent length before the stretch.
    const zv t1 = arctangent(r, startof(r)), t2 = arctangent(r, endof(r));
    zv corner{};
    float tangent = 0.0f;
    if (!meet(startof(r), t1, endof(r), t2, &corner, &tangent) || !(tangent > 0.0f)) continue;
    // A straight neighbour that meets the arc counts; it is tangent when
    // it runs on in the arc's direction.
    const auto counts = [&](size_t k, bool there, bool atstart) {
      if (!there || isarc(reference[k]) || isarc(working[k])) return false;
      const zgeomline& g = reference[k];
      return atstart ? std::hypot(g.endx - r.startx, g.endy - r.starty) <= kMeet
                     : std::hypot(g.startx - r.endx, g.starty - r.endy) <= kMeet;
    };
    const bool hasp = counts(p, before, true), hasq = counts(q, after, false);
    zv dp{}, dq{};
    const bool tp = hasp && unit(endof(reference[p]) - startof(reference[p]), &dp) && dot(dp, t1) > kTangent;
    const bool tq = hasq && unit(endof(reference[q]) - startof(reference[q]), &dq) && dot(dq, t2) > kTangent;
    if (!tp && !tq) continue;
    zgeomline& w = working[i];
    if (tp != tq && !isarc(w)) continue;
    // The corner the stretched sides make: along a tangent neighbour, or
    // along the stretched arc's own end where the side meets it at an
    // angle.
    zv u1{}, u2{};
    if (tp ? !unit(endof(working[p]) - startof(working[p]), &u1) : (u1 = arctangent(w, startof(w)), false)) continue;
    if (tq ? !unit(endof(working[q]) - startof(working[q]), &u2) : (u2 = arctangent(w, endof(w)), false)) continue;
    const zv from1 = tp ? endof(working[p]) : startof(w), from2 = tq ? startof(working[q]) : endof(w);
    zv now{};
    float along = 0.0f;
    if (!meet(from1, u1, from2, u2, &now, &along)) continue;
    // Tangent after it only: the arc keeps its start where the side before
    // meets it.
    if (!tp) tangent = std::hypot(now.x - w.startx, now.y - w.starty);
    // A neighbour's length up to the arc's new end, along itself.
    const auto reaches = [&](size_t k, zv end, bool atstart) {
      zv d{};
      const zgeomline& g = working[k];
      if (!unit(endof(g) - startof(g), &d)) return 0.0f;
      return atstart ? dot(end - startof(g), d) : dot(endof(g) - end, d);
    };
    if (tp && tq) {
      // Neither neighbour may be cut back below its share of its length:
      // the tangent length gives up the larger shortfall.
      const float lp = reaches(p, now - u1 * tangent, true);
      const float lq = reaches(q, now + u2 * tangent, false);
      const float shortfall = std::max(initial[p] * (1.0f - allowance) - lp, initial[q] * (1.0f - allowance) - lq);
      if (shortfall > 0.0f) tangent -= shortfall;
    } else {
      // On one side only the arc gives way to a neighbour it would cut
      // below half of what it is now.
      bool left = false;
      for (int side = 0; side < 2 && !left; ++side) {
        const bool has = side == 0 ? hasp : hasq;
        if (!has) continue;
        const size_t k = side == 0 ? p : q;
        const zgeomline& g = working[k];
        const float l = side == 0 ? reaches(k, now - u1 * tangent, true) : reaches(k, now + u2 * tangent, false);
        const float current = std::hypot(g.endx - g.startx, g.endy - g.starty);
        left = l < initial[k] * (1.0f - allowance) && l < 0.5f * current;
      }
      if (left) continue;
    }
    if (!(tangent > kMeet)) continue;
    const zv a = now - u1 * tangent, b = now + u2 * tangent;
    zv centre{};
    float off = 0.0f;
    if (!meet(a, zv{-u1.y, u1.x}, b, zv{-u2.y, u2.x}, &centre, &off)) continue;
    w.startx = a.x;
    w.starty = a.y;
    w.endx = b.x;
    w.endy = b.y;
    w.centrex = centre.x;
    w.centrey = centre.y;
    fixarccentre(&w);
    if (hasp) {
      working[p].endx = a.x;
      working[p].endy = a.y;
      calcgeomlength(&working[p]);
    }
    if (hasq) {
      working[q].startx = b.x;
      working[q].starty = b.y;
      calcgeomlength(&working[q]);
    }
    ++refitted;
  }
  return refitted;
}
