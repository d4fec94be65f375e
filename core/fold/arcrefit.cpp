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
    if ((first || last) && !closed) continue;
    const size_t p = first ? n - 1 : i - 1, q = last ? 0 : i + 1;
    const zgeomline& rp = reference[p];
    const zgeomline& rq = reference[q];
    if (isarc(rp) || isarc(rq) || isarc(working[p]) || isarc(working[q])) continue;
    // The arc's tangent corner and tangent length before the stretch.
    const zv t1 = arctangent(r, startof(r)), t2 = arctangent(r, endof(r));
    zv corner{};
    float tangent = 0.0f;
    if (!meet(startof(r), t1, endof(r), t2, &corner, &tangent) || !(tangent > 0.0f)) continue;
    zv dp{}, dq{};
    if (!unit(endof(rp) - startof(rp), &dp) || !unit(endof(rq) - startof(rq), &dq)) continue;
    const bool meetsp = std::hypot(rp.endx - r.startx, rp.endy - r.starty) <= kMeet;
    const bool meetsq = std::hypot(rq.startx - r.endx, rq.starty - r.endy) <= kMeet;
    if (!(meetsp && dot(dp, t1) > kTangent) || !(meetsq && dot(dq, t2) > kTangent)) continue;
    // The corner the stretched neighbours make.
    zgeomline& wp = working[p];
    zgeomline& wq = working[q];
    zv u1{}, u2{};
    if (!unit(endof(wp) - startof(wp), &u1) || !unit(endof(wq) - startof(wq), &u2)) continue;
    zv now{};
    float along = 0.0f;
    if (!meet(endof(wp), u1, startof(wq), u2, &now, &along)) continue;
    // Neither neighbour may be cut back below its share of its length: the
    // tangent length gives up the larger shortfall.
    const float lp = dot((now - u1 * tangent) - startof(wp), u1);
    const float lq = dot(endof(wq) - (now + u2 * tangent), u2);
    const float shortfall = std::max(initial[p] * (1.0f - allowance) - lp, initial[q] * (1.0f - allowance) - lq);
    if (shortfall > 0.0f) tangent -= shortfall;
    if (!(tangent > kMeet)) continue;
    const zv a = now - u1 * tangent, b = now + u2 * tangent;
    zv centre{};
    float off = 0.0f;
    if (!meet(a, zv{-u1.y, u1.x}, b, zv{-u2.y, u2.x}, &centre, &off)) continue;
    zgeomline& w = working[i];
    w.startx = a.x;
    w.starty = a.y;
    w.endx = b.x;
    w.endy = b.y;
    w.centrex = centre.x;
    w.centrey = centre.y;
    fixarccentre(&w);
    wp.endx = a.x;
    wp.endy = a.y;
    calcgeomlength(&wp);
    wq.startx = b.x;
    wq.starty = b.y;
    calcgeomlength(&wq);
    ++refitted;
  }
  return refitted;
}
