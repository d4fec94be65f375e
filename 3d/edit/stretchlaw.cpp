/*
 * Takes flat points, lines and arcs of a face from their unstretched to their stretched places.
 * stretchposition gives the law along one edge, mapalong sets its result on the stretched segment,
 * and stretchmappoint combines such results for a point anywhere in the face. stretchgeom and
 * mapgeomalong hand different point maps to the shared mapgeom. No state is kept between calls;
 * the edge records must already hold their stretched ends.
 */
#include "3d/edit/stretchlaw.h"

#include <cmath>

#include "core/geom/arcs.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kTol = 0.005f;
// The stretch line reaches this far on either side of the point.
constexpr float kReach = 100.0f;

float stretchedlength(const zstretchedge& e) {
  return std::hypot(e.ends[1].stretched[0] - e.ends[0].stretched[0], e.ends[1].stretched[1] - e.ends[0].stretched[1]);
}

// Position q along the unstretched edge taken onto its stretched segment.
void mapalong(const zstretchedge& e, int kind, float amount, float q, float out[2]) {
  const float a = stretchedlength(e), b = e.length;
  const float at = stretchposition(e, kind, amount, q, a, b);
  // t is not clamped, so positions outside the edge run on past the segment; a collapsed segment
  // gives its start instead of a division by zero.
  const float t = a > 1e-9f ? at / a : 0.0f;
  for (int k = 0; k < 2; ++k) out[k] = e.ends[0].stretched[k] + t * (e.ends[1].stretched[k] - e.ends[0].stretched[k]);
}

}  // namespace

float stretchposition(const zstretchedge& e, int kind, float amount, float p, float a, float b) {
  if (!(b > 0.0f)) return p;
  if (e.panelkind == 4) return a * p / b;
  // With b = 100 and a = 120, position 50 becomes 60 and 110 becomes 130, while -5 stays -5.
  if (kind == 0) {
    if (p <= 0.0f) return p;
    if (p >= b) return p + (a - b);
    return a * p / b;
  }
  // Unlike the plain stretch, the window rules clamp: positions below kTol become 0 and those past
  // b - kTol become a.
  if (p < kTol) return 0.0f;
  if (p > b - kTol) return a;
  const int s1 = e.ends[0].side, s2 = e.ends[1].side;
  const float c1 = e.cuts[0], c2 = e.cuts[1];
  if (s1 > 0 && s2 > 0) return p + (a - b);
  // With one end moving, the parts on either side of the cut keep their lengths. For b = 100, a =
  // 120, a resting start and c2 = 60, position 50 stays and 70 becomes 90. If the start moves
  // instead, points beyond c1 gain a - b because their distance is counted from that moving start.
  if (s1 > 0 || s2 > 0) {
    const float from = s1 < 1 ? c2 : c1;
    return p > from ? p + (a - b) : p;
  }
  // Neither end has a side here. Without a cut (c1 negative) a change of length is spread evenly;
  // strictly between two cuts a repeat takes its share of the drag, so amount 20 with divisor 4
  // adds 5.
  if (std::fabs(a - b) > kTol && c1 < 0.0f) return p + (a - b) * p / b;
  if (c1 > 0.0f && b > c2 && p > c1 && p < c2 && e.repeat > 0 && e.divisor != 0.0f) return p + amount / e.divisor;
  return p;
}

void stretchmappoint(const std::vector<zstretchedge>& edges, const float dir[2], int kind, float amount,
                     const float p[2], float out[2]) {
  out[0] = p[0];
  out[1] = p[1];
  const float dl = std::hypot(dir[0], dir[1]);
  if (edges.empty() || !(dl > 1e-9f)) return;
  const float ux = dir[0] / dl, uy = dir[1] / dl;
  // The outermost crossings of the line P + t u, |t| <= reach.
  float c = 1e30f, d = -1e30f, qc = 0.0f, qd = 0.0f;
  const zstretchedge* ec = nullptr;
  const zstretchedge* ed = nullptr;
  for (const zstretchedge& e : edges) {
    const float ex = e.end[0] - e.start[0], ey = e.end[1] - e.start[1];
    const float el = std::hypot(ex, ey);
    const float den = ux * ey - uy * ex;
    // Scaling the limit by el makes this a test of angle alone; a nearly parallel edge would
    // divide by almost zero.
    if (!(el > 1e-9f) || std::fabs(den) < 1e-9f * el) continue;
    const float wx = e.start[0] - p[0], wy = e.start[1] - p[1];
    const float t = (wx * ey - wy * ex) / den;
    const float s = (wx * uy - wy * ux) / den;  // along the edge, 0..1
    if (std::fabs(t) > kReach || s * el < -kTol || s * el > el + kTol) continue;
    const float along = std::fmin(std::fmax(s, 0.0f), 1.0f) * e.length;
    if (t < c) {
      c = t;
      ec = &e;
      qc = along;
    }
    if (t > d) {
      d = t;
      ed = &e;
      qd = along;
    }
  }
  // A single crossing, or two that coincide at a corner, leaves no span to interpolate over, so
  // the nearest edge decides below.
  if (ec != nullptr && ed != nullptr && d > c + kTol) {
    float x1[2], x2[2];
    mapalong(*ec, kind, amount, qc, x1);
    mapalong(*ed, kind, amount, qd, x2);
    // The weights sum to 1 and the nearer crossing counts more: c = -30 and d = 70 give 0.7 and
    // 0.3.
    const float w1 = d / (d - c), w2 = -c / (d - c);
    for (int k = 0; k < 2; ++k) out[k] = w1 * x1[k] + w2 * x2[k];
    return;
  }
  // By the edge whose line passes nearest: the foot mapped along it, then
  // the same distance off the stretched segment.
  const zstretchedge* best = nullptr;
  float bestdist = 1e30f, foot = 0.0f, signeddist = 0.0f;
  for (const zstretchedge& e : edges) {
    const float ex = e.end[0] - e.start[0], ey = e.end[1] - e.start[1];
    const float el = std::hypot(ex, ey);
    if (!(el > 1e-9f)) continue;
    const float tx = ex / el, ty = ey / el;
    const float wx = p[0] - e.start[0], wy = p[1] - e.start[1];
    const float sd = tx * wy - ty * wx;  // left of the edge positive
    // This measures to the edge's endless line, so the foot may lie outside the edge; on a tie the
    // earlier edge stays.
    if (std::fabs(sd) < bestdist) {
      bestdist = std::fabs(sd);
      best = &e;
      foot = (wx * tx + wy * ty) / el * e.length;
      signeddist = sd;
    }
  }
  if (best == nullptr) return;
  float q[2];
  mapalong(*best, kind, amount, foot, q);
  const float sx = best->ends[1].stretched[0] - best->ends[0].stretched[0];
  const float sy = best->ends[1].stretched[1] - best->ends[0].stretched[1];
  const float sl = std::hypot(sx, sy);
  if (!(sl > 1e-9f)) {
    out[0] = q[0];
    out[1] = q[1];
    return;
  }
  // The point keeps its side of the edge and its distance from it.
  const float nx = -sy / sl, ny = sx / sl;
  out[0] = q[0] + nx * signeddist;
  out[1] = q[1] + ny * signeddist;
}

namespace {

// A line's or arc's geometry through a map of points: the ends mapped, an
// arc rebuilt through them and its mapped middle set off the new chord by
// the bulge it had.
template <typename F>
void mapgeom(const F& map, zgeomline* g) {
  zcoord_tag s{}, e{};
  map(g->startx, g->starty, &s);
  map(g->endx, g->endy, &e);
  if (g->radius != 0.0f && g->sweep != 0.0f) {
    // The middle: the start turned half the sweep about the centre.
    const float h = 0.5f * g->sweep, ch = std::cos(h), sh = std::sin(h);
    const float rx = g->startx - g->centrex, ry = g->starty - g->centrey;
    const zcoord_tag m{g->centrex + ch * rx - sh * ry, g->centrey + sh * rx + ch * ry};
    // The bulge: how far the middle stood off the old chord (left positive).
    const float ox = g->endx - g->startx, oy = g->endy - g->starty, ol = std::hypot(ox, oy);
    const float bulge = ol > 1e-9f ? (ox * (m.y - g->starty) - oy * (m.x - g->startx)) / ol : 0.0f;
    zcoord_tag mm{};
    map(m.x, m.y, &mm);
    const float nx = e.x - s.x, ny = e.y - s.y, nl = std::hypot(nx, ny);
    if (nl > 1e-9f) {
      const float tx = nx / nl, ty = ny / nl;
      const float along = (mm.x - s.x) * tx + (mm.y - s.y) * ty;
      // The mapped middle gives just the place along the chord. A half circle over a chord of 10
      // bulges 5; with the chord stretched to 20 it still bulges 5, which makes the radius 12.5.
      mm = {s.x + tx * along - ty * bulge, s.y + ty * along + tx * bulge};
    }
    arc3points(&s, &mm, &e, g);
    return;
  }
  g->startx = s.x;
  g->starty = s.y;
  g->endx = e.x;
  g->endy = e.y;
  calcgeomlength(g);
}

}  // namespace

void stretchgeom(const std::vector<zstretchedge>& edges, const float dir[2], int kind, float amount, zgeomline* g) {
  mapgeom(
      [&](float x, float y, zcoord_tag* out) {
        const float p[2] = {x, y};
        float q[2];
        stretchmappoint(edges, dir, kind, amount, p, q);
        *out = {q[0], q[1]};
      },
      g);
}

// The edge must run the same way as the from line, since its cuts and sides are counted from its
// start. If either line has no length, g is left as it was.
void mapgeomalong(const zstretchedge& edge, int kind, float amount, const float from[4], const float to[4],
                  zgeomline* g) {
  const float ox = from[2] - from[0], oy = from[3] - from[1], b = std::hypot(ox, oy);
  const float nx = to[2] - to[0], ny = to[3] - to[1], a = std::hypot(nx, ny);
  if (!(b > 1e-9f) || !(a > 1e-9f)) return;
  const float ux = ox / b, uy = oy / b, vx = nx / a, vy = ny / a;
  zstretchedge e = edge;
  e.length = b;
  mapgeom(
      [&](float x, float y, zcoord_tag* out) {
        const float px = x - from[0], py = y - from[1];
        const float along = stretchposition(e, kind, amount, px * ux + py * uy, a, b);
        const float off = px * -uy + py * ux;
        *out = {to[0] + along * vx - off * vy, to[1] + along * vy + off * vx};
      },
      g);
}

zitem* stretchoutline(const std::vector<zstretchedge>& edges, const float dir[2], int kind, float amount,
                      const zitem* chain) {
  zitem* copy = icopyitemlist_impl(chain, nullptr);
  zitem** at = &copy;
  while (*at != nullptr) {
    zitem* i = *at;
    if (i->type != ITEM_LINE) {
      at = &i->next;
      continue;
    }
    zgeomline& g = static_cast<zlineitem*>(i)->geom;
    const bool arc = g.radius != 0.0f && g.sweep != 0.0f;
    stretchgeom(edges, dir, kind, amount, &g);
    // A full circle's ends coincide as well, so a former arc still sweeping more than 3 radians is
    // kept.
    if (std::hypot(g.endx - g.startx, g.endy - g.starty) < kTol && !(arc && std::fabs(g.sweep) > 3.0f)) {
      *at = i->next;
      // Unlinked first, so that the delete takes this one item and not the rest of the chain.
      i->next = nullptr;
      idelitemlist_impl(&i);
      continue;
    }
    at = &i->next;
  }
  return copy;
}
