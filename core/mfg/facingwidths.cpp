// Facing widths of a closed cut-out loop. Two items face each other when they
// run alongside at a constant distance with the loop's inside between them:
// straight items antiparallel and overlapping along their direction, arcs
// about one centre with different radii. The distances of the facing parts
// fall into classes; the centre lines of the two dominant classes are what a
// beam burns where the loop is too narrow to be outlined.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/geom/itemintersect.h"
#include "core/mfg/facingwidths.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"

using namespace laserpath;

namespace {

constexpr float kClassSpan = 0.02f;
constexpr double kTwoPi = 6.283185307179586;

struct zfacing {
  const zlineitem* from;  // the item the centre line follows
  const zlineitem* to;
  float width;
  float length;          // along the centre line
  float lo, hi;          // straight: positions along from; arc: ccw angles
  int cls = -1;
};

bool qualifies(const zitem* chain) {
  if (chain == nullptr) return false;
  bool cutout = false;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (!isline(i)) return false;
    const int c = codeof(i);
    if (c != 99 && c != 100 && c != 101 && c != 215) return false;
    if (c == 100 || c == 101) cutout = true;
    const zgeomline& g = asline(i)->geom;
    if (!finite(g.length) || !finite(g.startx) || !finite(g.starty) || !finite(g.endx) || !finite(g.endy)) return false;
  }
  return cutout && same(chainstart(chain), chainend(chain));
}

// True when the segment between the two points crosses none of the loop's
// items other than the two facing ones.
bool clearbetween(const zitem* chain, const zitem* a, const zitem* b, zcoord_tag p, zcoord_tag q) {
  const float len = dist(p, q);
  if (!(len > 2 * kTol)) return true;
  const float ux = (q.x - p.x) / len, uy = (q.y - p.y) / len;
  zlineitem* seg = newlinexy(p.x + ux * kTol, p.y + uy * kTol, q.x - ux * kTol, q.y - uy * kTol);
  zitem* s = seg;
  bool clear = true;
  for (const zitem* k = chain; k != nullptr && clear; k = k->next) {
    if (k == a || k == b) continue;
    int16_t n = 0;
    intentry e[kMaxIntEntries];
    intitems(s, k, 0.001f, &n, e);
    if (n > 0) clear = false;
  }
  ideleteitem_impl(&s);
  return clear;
}

// The counter-clockwise angular interval an arc covers.
void arcinterval(const zgeomline& g, double* start, double* extent) {
  double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  if (g.sweep < 0) a0 += g.sweep;
  a0 = std::fmod(a0, kTwoPi);
  if (a0 < 0) a0 += kTwoPi;
  *start = a0;
  *extent = std::min<double>(std::fabs(g.sweep), kTwoPi);
}


zcoord_tag onarc(const zgeomline& g, double r, double a) {
  return {static_cast<float>(g.centrex + r * std::cos(a)), static_cast<float>(g.centrey + r * std::sin(a))};
}

void straightfacing(const zitem* chain, const zlineitem* a, const zlineitem* b, bool ccw,
                    std::vector<zfacing>* out) {
  const zgeomline& ga = a->geom;
  const zgeomline& gb = b->geom;
  const float la = std::hypot(ga.endx - ga.startx, ga.endy - ga.starty);
  const float lb = std::hypot(gb.endx - gb.startx, gb.endy - gb.starty);
  if (!(la > kTol) || !(lb > kTol)) return;
  const float ux = (ga.endx - ga.startx) / la, uy = (ga.endy - ga.starty) / la;
  const float vx = (gb.endx - gb.startx) / lb, vy = (gb.endy - gb.starty) / lb;
  if (!(ux * vx + uy * vy < -0.9995f)) return;
  // The inside lies to the left of travel on a counter-clockwise loop.
  const float nx = ccw ? -uy : uy, ny = ccw ? ux : -ux;
  const float d = (gb.startx - ga.startx) * nx + (gb.starty - ga.starty) * ny;
  const float d2 = (gb.endx - ga.startx) * nx + (gb.endy - ga.starty) * ny;
  if (!(d > kTol) || std::fabs(d - d2) > kTol) return;
  const float t0 = (gb.startx - ga.startx) * ux + (gb.starty - ga.starty) * uy;
  const float t1 = (gb.endx - ga.startx) * ux + (gb.endy - ga.starty) * uy;
  const float lo = std::max(0.0f, std::min(t0, t1));
  const float hi = std::min(la, std::max(t0, t1));
  if (!(hi - lo > kTol)) return;
  // The items standing in the band between the two cut it into the parts
  // where they see each other: each item, as chords, is clipped to the band
  // and blocks the stretch along the first item that it covers.
  std::vector<std::pair<float, float>> blocked;
  auto block = [&](zcoord_tag p, zcoord_tag q) {
    const float tp = (p.x - ga.startx) * ux + (p.y - ga.starty) * uy;
    const float sp = (p.x - ga.startx) * nx + (p.y - ga.starty) * ny;
    const float tq = (q.x - ga.startx) * ux + (q.y - ga.starty) * uy;
    const float sq = (q.x - ga.startx) * nx + (q.y - ga.starty) * ny;
    float l0 = 0, l1 = 1;
    const float smin = kTol, smax = d - kTol;
    const float ds = sq - sp;
    if (std::fabs(ds) < 1e-9f) {
      if (!(sp > smin && sp < smax)) return;
    } else {
      float a = (smin - sp) / ds, b = (smax - sp) / ds;
      if (a > b) std::swap(a, b);
      l0 = std::max(l0, a);
      l1 = std::min(l1, b);
      if (!(l1 > l0)) return;
    }
    const float ta = tp + l0 * (tq - tp), tb = tp + l1 * (tq - tp);
    blocked.push_back({std::min(ta, tb), std::max(ta, tb)});
  };
  for (const zitem* k = chain; k != nullptr; k = k->next) {
    if (k == a || k == b || !isline(k)) continue;
    const zgeomline& gk = asline(k)->geom;
    if (gk.radius < 0) {
      block({gk.startx, gk.starty}, {gk.endx, gk.endy});
      continue;
    }
    const double a0 = std::atan2(gk.starty - gk.centrey, gk.startx - gk.centrex);
    const int steps = 16;
    zcoord_tag prev{gk.startx, gk.starty};
    for (int q = 1; q <= steps; ++q) {
      const zcoord_tag next = q == steps ? zcoord_tag{gk.endx, gk.endy} : onarc(gk, gk.radius, a0 + gk.sweep * q / steps);
      block(prev, next);
      prev = next;
    }
  }
  std::sort(blocked.begin(), blocked.end());
  float from = lo;
  auto emit = [&](float x0, float x1) {
    if (x1 - x0 > kTol) out->push_back({a, b, d, x1 - x0, x0, x1});
  };
  for (const auto& r : blocked) {
    if (r.second <= from) continue;
    if (r.first >= hi) break;
    emit(from, std::min(r.first, hi));
    from = std::max(from, r.second);
  }
  if (from < hi) emit(from, hi);
}

void arcfacing(const zitem* chain, const zlineitem* a, const zlineitem* b, bool ccw, std::vector<zfacing>* out) {
  const zgeomline& ga = a->geom;
  const zgeomline& gb = b->geom;
  if (!(ga.radius > kTol) || !(gb.radius > kTol)) return;
  if (std::fabs(ga.centrex - gb.centrex) > kTol || std::fabs(ga.centrey - gb.centrey) > kTol) return;
  const float d = std::fabs(ga.radius - gb.radius);
  if (!(d > kTol)) return;
  // The inside of the loop lies towards the centre of a counter-clockwise
  // arc of a counter-clockwise loop; the band between the arcs is inside when
  // the outer arc looks at the centre and the inner one away from it.
  const bool ainward = (ga.sweep > 0) == ccw;
  const bool binward = (gb.sweep > 0) == ccw;
  const bool aouter = ga.radius > gb.radius;
  if (ainward != aouter || binward == aouter) return;
  double sa = 0, ea = 0, sb = 0, eb = 0;
  arcinterval(ga, &sa, &ea);
  arcinterval(gb, &sb, &eb);
  const double rmid = 0.5 * (ga.radius + gb.radius);
  for (int k = -1; k <= 1; ++k) {
    const double s2 = sb + k * kTwoPi;
    const double lo = std::max(sa, s2), hi = std::min(sa + ea, s2 + eb);
    if (!((hi - lo) * rmid > kTol)) continue;
    const double mid = 0.5 * (lo + hi);
    if (!clearbetween(chain, a, b, onarc(ga, ga.radius, mid), onarc(ga, gb.radius, mid))) continue;
    out->push_back({a, b, d, static_cast<float>((hi - lo) * rmid), static_cast<float>(lo), static_cast<float>(hi)});
  }
}

// The centre line of a facing part, running the way its first item runs.
zitem* centreline(const zfacing& f, bool ccw, int code) {
  const zgeomline& g = f.from->geom;
  zlineitem* c = asline(icopyitem_impl(f.from));
  c->next = nullptr;
  c->typecode = static_cast<int16_t>(code);
  zgeomline& o = c->geom;
  if (g.radius < 0) {
    const float la = std::hypot(g.endx - g.startx, g.endy - g.starty);
    const float ux = (g.endx - g.startx) / la, uy = (g.endy - g.starty) / la;
    const float nx = ccw ? -uy : uy, ny = ccw ? ux : -ux;
    const float h = 0.5f * f.width;
    const zcoord_tag p{g.startx + ux * f.lo + nx * h, g.starty + uy * f.lo + ny * h};
    const zcoord_tag q{g.startx + ux * f.hi + nx * h, g.starty + uy * f.hi + ny * h};
    makegeomline(&p, &q, &o);
    o.radius = -1.0f;
  } else {
    const double r = 0.5 * (f.from->geom.radius + f.to->geom.radius);
    const bool forward = g.sweep > 0;
    const zcoord_tag p = onarc(g, r, forward ? f.lo : f.hi);
    const zcoord_tag q = onarc(g, r, forward ? f.hi : f.lo);
    o.radius = static_cast<float>(r);
    o.startx = p.x;
    o.starty = p.y;
    o.endx = q.x;
    o.endy = q.y;
    o.sweep = static_cast<float>(forward ? f.hi - f.lo : f.lo - f.hi);
  }
  calcgeomlength(&o);
  return c;
}

}  // namespace

int facingwidths(const zitem* chain, float* first, float* second, zitem** centres) {
  if (!qualifies(chain)) return 0;
  const bool ccw = calcchainarea(chain) >= 0;
  std::vector<const zlineitem*> items;
  int code = 0;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (code == 0 && (codeof(i) == 100 || codeof(i) == 101)) code = codeof(i);
    if (asline(i)->geom.length > kTol) items.push_back(asline(i));
  }
  std::vector<zfacing> parts;
  for (size_t a = 0; a < items.size(); ++a)
    for (size_t b = a + 1; b < items.size(); ++b) {
      const bool sa = items[a]->geom.radius < 0, sb = items[b]->geom.radius < 0;
      if (sa && sb) straightfacing(chain, items[a], items[b], ccw, &parts);
      else if (!sa && !sb) arcfacing(chain, items[a], items[b], ccw, &parts);
    }
  if (parts.empty()) return 0;
  // Classes of distances within the span of the narrowest one in each.
  std::vector<size_t> order(parts.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return parts[x].width < parts[y].width; });
  struct zclass {
    float start, length, weighted;
  };
  std::vector<zclass> classes;
  for (size_t k : order) {
    zfacing& f = parts[k];
    if (classes.empty() || f.width - classes.back().start > kClassSpan) classes.push_back({f.width, 0.0f, 0.0f});
    classes.back().length += f.length;
    classes.back().weighted += f.length * f.width;
    f.cls = static_cast<int>(classes.size()) - 1;
  }
  int c1 = 0;
  for (int k = 1; k < static_cast<int>(classes.size()); ++k)
    if (classes[k].length > classes[c1].length) c1 = k;
  int c2 = -1;
  for (int k = 0; k < static_cast<int>(classes.size()); ++k)
    if (k != c1 && (c2 < 0 || classes[k].length > classes[c2].length)) c2 = k;
  const float w1 = classes[c1].weighted / classes[c1].length;
  float w2 = c2 >= 0 ? classes[c2].weighted / classes[c2].length : 0.0f;
  if (w2 > 1.6f * w1) {
    w2 = 0.0f;
    c2 = -1;
  }
  if (first != nullptr) *first = w1;
  if (second != nullptr) *second = w2;
  if (centres != nullptr)
    for (const zfacing& f : parts)
      if (f.cls == c1 || f.cls == c2) append(centres, centreline(f, ccw, code));
  return 1;
}
