// Arcs through points, splitting a line item, cutting a line by a box.
#include "core/geom/arcs.h"

#include <algorithm>
#include <cmath>

#include "core/geom/intersect.h"
#include "core/lang/message.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"

namespace {

// The negative radius is what marks a line as straight for the code here; the centre is not
// touched and means nothing afterwards.
void setstraight(const zcoord_tag& p, const zcoord_tag& q, zgeomline* g) {
  g->startx = p.x;
  g->starty = p.y;
  g->endx = q.x;
  g->endy = q.y;
  g->radius = -1.0f;
  g->sweep = 0.0f;
  g->length = pointdistance(p, q);
}

// Turn at p2 as (cos, sin) of the two unit legs; no turn for a leg under the
// point tolerance.
void turnat(const zcoord_tag* p1, const zcoord_tag* p2, const zcoord_tag* p3, zcoord_tag* u1,
            float* d1, float* d2, float* s, float* c) {
  zcoord_tag u2;
  unitvecdist(*p1, *p2, u1, d1);
  unitvecdist(*p2, *p3, &u2, d2);
  // A leg this short has no usable direction. Sine 0 with cosine 1 sends both arc3points and
  // bulgearc to their straight line.
  if (*d1 < GEOMTOL || *d2 < GEOMTOL) {
    *s = 0.0f;
    *c = 1.0f;
  } else {
    *s = icross_prod_impl(*u1, u2);
    *c = dotprod(*u1, u2);
  }
}

// Takes the cosine first. Callers fold a result above pi by a full turn, so that a right turn
// becomes negative.
float angleof(float c, float s) {
  float len, a;
  igetdistangle_impl(c, s, &len, &a);
  return a;
}

// Centre of the arc over the chord p1-p3 at radius * cos from its middle, on
// the left of the chord or on its right.
void centreover(const zcoord_tag* p1, const zcoord_tag* p3, float l, float dist, bool left,
                zgeomline* g) {
  // l must not be zero. A negative dist puts the centre on the other side of the chord, which is
  // how arcs of more than half a turn come out.
  float kx = p3->x - p1->x, ky = p3->y - p1->y;
  zcoord_tag n = left ? zcoord_tag{-ky / l, kx / l} : zcoord_tag{ky / l, -kx / l};
  g->centrex = (p1->x + p3->x) * 0.5f + dist * n.x;
  g->centrey = (p1->y + p3->y) * 0.5f + dist * n.y;
}

}  // namespace

// An arc sweeps twice the turn between its two chords at p2. For (0,0), (1,1), (2,0) the turn is
// -pi/2, so the sweep is -pi, the radius 2 / (2 * 1) = 1 and the centre (1,0).
void arc3points(const zcoord_tag* p1, const zcoord_tag* p2, const zcoord_tag* p3, zgeomline* out) {
  zcoord_tag u1;
  float d1, d2, s, c;
  turnat(p1, p2, p3, &u1, &d1, &d2, &s, &c);
  float l = pointdistance(*p1, *p3);
  float a = angleof(c, s);
  out->startx = p1->x;
  out->starty = p1->y;
  out->endx = p3->x;
  out->endy = p3->y;
  // A sine near zero means straight on or straight back. Only a path that returns to its own start
  // becomes a circle, centred halfway to p2; that branch leaves the sweep to the caller, as
  // transformarcpieces does for a closed arc.
  if (std::fabs(s) < ANGTOL) {
    if (c > 0 || !samepoint(*p1, *p3)) {
      setstraight(*p1, *p3, out);
      return;
    }
    float dx = p2->x - p1->x, dy = p2->y - p1->y;
    out->radius = realsqrt(dx * dx + dy * dy) * 0.5f;
    out->centrex = p1->x + out->radius * u1.x;
    out->centrey = p1->y + out->radius * u1.y;
    out->length = TWOPI_F * out->radius;
    return;
  }
  float t = a > PI_F ? a - TWOPI_F : a;
  out->sweep = 2.0f * t;
  out->radius = l / (2.0f * std::fabs(s));
  centreover(p1, p3, l, out->radius * c, a <= PI_F, out);
  out->length = out->radius * std::fabs(out->sweep);
}

// Only the turn is taken from p2, so a flattened arc still joins p1 and p3 but no longer passes
// through p2. With f = 0.25 a turn of 1 becomes 0.75 and the sweep 1.5; f = 1 leaves a straight
// line.
void bulgearc(const zcoord_tag* p1, const zcoord_tag* p2, const zcoord_tag* p3, float f,
              zgeomline* out) {
  zcoord_tag u1;
  float d1, d2, s, c;
  turnat(p1, p2, p3, &u1, &d1, &d2, &s, &c);
  float l = pointdistance(*p1, *p3);
  float t = angleof(c, s);
  if (t > PI_F) t -= TWOPI_F;
  if (f > 0) {
    t = (1.0f - f) * t;
    c = (float)std::cos((double)t);
    s = (float)std::sin((double)t);
  }
  out->startx = p1->x;
  out->starty = p1->y;
  out->endx = p3->x;
  out->endy = p3->y;
  if (std::fabs(s) >= ANGTOL) {
    float r = l / (2.0f * std::fabs(s));
    // Turns up to about 96 degrees are accepted outright, and up to about 143 degrees only when
    // the radius is no longer than either leg. The cosine is the one after flattening.
    if (c >= -0.1f || (r <= d1 && r <= d2 && c >= -0.8f)) {
      out->sweep = 2.0f * t;
      out->radius = r;
      centreover(p1, p3, l, r * c, t >= 0, out);
      out->length = std::fabs(2.0f * t) * r;
      return;
    }
  }
  setstraight(*p1, *p3, out);
}

void arc3pointscapped(const zcoord_tag* p1, const zcoord_tag* p2, const zcoord_tag* q,
                      zitem* lineitem) {
  zgeomline* g = &asline(lineitem)->geom;
  g->startx = p1->x;
  g->starty = p1->y;
  g->endx = p2->x;
  g->endy = p2->y;
  float chord = pointdistance(*p1, *p2);
  g->length = chord;
  if (chord > 0.1f) {
    float dx = p2->x - p1->x, dy = p2->y - p1->y;
    float qx = q->x - p1->x, qy = q->y - p1->y;
    // Twice the signed area of the triangle p1, p2, q: positive with q to the left of the chord.
    // An arc over the left side runs clockwise, hence the negated value given to calcarcangles.
    float o = dx * qy - dy * qx;
    float t;
    int form;
    // The centre is the chord's middle plus u * (dy, -dx), with u chosen so that q is as far away
    // as p1. When qx or qy is near zero it cancels out of the formula, leaving dx or dy as the
    // divisor t. For a chord (2,0) and q = (0,2), u = -0.5 and the centre is (1,1).
    if (std::fabs(qx) < GEOMTOL) {
      t = dx;
      form = 0;
    } else if (std::fabs(qy) >= GEOMTOL) {
      t = o;
      form = 1;
    } else {
      t = dy;
      form = 2;
    }
    if (std::fabs(t) >= GEOMTOL) {
      float u;
      if (form == 0) u = -((qy - dy) / 2.0f) / dx;
      else if (form == 1) u = (((dx - qx) / 2.0f) * qx - ((qy - dy) / 2.0f) * qy) / o;
      else u = -((dx - qx) / 2.0f) / dy;
      g->centrex = p1->x + dx / 2.0f + u * dy;
      g->centrey = p1->y + dy / 2.0f + u * -dx;
      g->radius = pointdistance(*p1, zcoord_tag{g->centrex, g->centrey});
      calcarcangles(-o, g);
      g->length = std::fabs(g->sweep * g->radius);
      if (std::fabs(g->sweep) <= 4.712389f) return;
    }
  }
  // Also replaces the radius, sweep and length of an arc that was computed above but turned too
  // far.
  setstraight(*p1, *p2, g);
}

// The copy is taken before either end moves, so it still holds the old end point and takes over
// the link to the next item.
void splitlineitem(zitem* item, const zcoord_tag* p) {
  zitem* copy = icopyitem_impl(item);
  copy->next = item->next;
  item->next = copy;
  zgeomline& a = asline(item)->geom;
  zgeomline& b = asline(copy)->geom;
  a.endx = p->x;
  a.endy = p->y;
  b.startx = p->x;
  b.starty = p->y;
  calcgeomlength(&a);
  calcgeomlength(&b);
}

// Collects the points where the line meets the box sides, sorts them along the line and keeps the
// stretches whose middle lies outside. A line from (0,0) to (10,0) and a 4 by 2 box at (5,0) along
// x give keys 0, 3, 7, 10; the stretch 3 to 7 is dropped and 2 is returned.
int cutgeomlinebybox(const zgeomline* g, const zcoord_tag* centre, float width, float height,
                     const zcoord_tag* dir, zgeomline pieces[5]) {
  const float v = width / 2.0f, w = height / 2.0f;
  const zcoord_tag u = *dir;
  const zcoord_tag n{-u.y, u.x};
  const zcoord_tag z = *centre;
  zcoord_tag corner[4] = {
      {z.x - v * u.x - w * n.x, z.y - v * u.y - w * n.y},
      {z.x + v * u.x - w * n.x, z.y + v * u.y - w * n.y},
      {z.x + v * u.x + w * n.x, z.y + v * u.y + w * n.y},
      {z.x - v * u.x + w * n.x, z.y - v * u.y + w * n.y},
  };
  const float sidelen[4] = {width, height, width, height};
  const bool isarc = g->radius >= 0;
  const zcoord_tag start{g->startx, g->starty};
  const zcoord_tag end{g->endx, g->endy};
  const zcoord_tag c{g->centrex, g->centrey};
  float a0 = 0.0f;
  if (isarc) {
    float d;
    distangle(c, start, &d, &a0);
  }

  // Points on the line with their sort keys: distance from the start, or the
  // angle from the start angle about the centre.
  struct hit {
    zcoord_tag p;
    float key;
  };
  // Room for the start, two hits on each of four sides and the end; ten points bound at most nine
  // stretches.
  hit hits[10];
  int nh = 0;
  hits[nh++] = {start, 0.0f};
  int first = nh;
  for (int i = 0; i < 4; ++i) {
    zgeomline side{};
    side.length = sidelen[i];
    side.radius = -1.0f;
    side.startx = corner[i].x;
    side.starty = corner[i].y;
    side.endx = corner[(i + 1) % 4].x;
    side.endy = corner[(i + 1) % 4].y;
    int16_t cnt;
    zcoord_tag q1, q2;
    iintersect_impl(g, &side, &cnt, &q1, &q2);
    for (int k = 0; k < cnt && k < 2; ++k) {
      zcoord_tag p = k == 0 ? q1 : q2;
      float key;
      if (isarc) {
        float d, ap;
        distangle(c, p, &d, &ap);
        key = ap - a0;
        // Brings the key onto the arc's own range when the angle has wrapped past zero. With a0 =
        // 6, sweep 1 and a hit at 0.5, the key -5.5 becomes about 0.78. The 1e-5 lets a hit
        // rounded just past the end wrap too.
        if (g->sweep > 0 && key < g->sweep + 1e-5f - TWOPI_F) key += TWOPI_F;
        else if (g->sweep < 0 && key > g->sweep + TWOPI_F - 1e-5f) key -= TWOPI_F;
      } else {
        key = pointdistance(start, p);
      }
      hits[nh++] = {p, key};
    }
  }
  if (isarc) {
    // Keys of a clockwise arc are negative, so magnitude gives the order of travel. The start
    // stays outside the sort and the end is added after it, which keeps both in place.
    std::stable_sort(hits + first, hits + nh,
                     [](const hit& x, const hit& y) { return std::fabs(x.key) < std::fabs(y.key); });
  } else {
    std::stable_sort(hits + first, hits + nh, [](const hit& x, const hit& y) { return x.key < y.key; });
  }
  hits[nh++] = {end, isarc ? g->sweep : g->length};

  zgeomline found[9];
  int count = 0;
  for (int i = 0; i + 1 < nh; ++i) {
    const hit& h1 = hits[i];
    const hit& h2 = hits[i + 1];
    zcoord_tag m;
    if (isarc) {
      float am = normangle((double)a0 + (h1.key + h2.key) / 2.0);
      m = {c.x + g->radius * (float)std::cos((double)am),
           c.y + g->radius * (float)std::sin((double)am)};
    } else {
      m = {(h1.p.x + h2.p.x) / 2.0f, (h1.p.y + h2.p.y) / 2.0f};
    }
    zcoord_tag mz{m.x - z.x, m.y - z.y};
    // No side is crossed within a stretch, so its middle decides for the whole of it. The
    // tolerance makes a stretch running along a side count as inside.
    if (std::fabs(dotprod(mz, u)) < v + GEOMTOL && std::fabs(icross_prod_impl(mz, u)) < w + GEOMTOL)
      continue;
    zgeomline piece{};
    if (isarc) {
      piece = *g;
      piece.startx = h1.p.x;
      piece.starty = h1.p.y;
      piece.endx = h2.p.x;
      piece.endy = h2.p.y;
      piece.sweep = h2.key - h1.key;
      piece.length = std::fabs(piece.sweep) * piece.radius;
    } else {
      setstraight(h1.p, h2.p, &piece);
    }
    // Drops empty stretches, such as the one between two equal hits where the line passes through
    // a corner.
    if (piece.length < GEOMTOL) continue;
    found[count++] = piece;
  }
  // An arc meets the four sides at most eight times, so at most five pieces
  // lie outside.
  if (count > 5) count = 5;
  // With a count of 0 the caller's array is left as it was.
  for (int i = 0; i < count; ++i) pieces[i] = found[i];
  if (count == 1) pieces[1] = found[0];
  return count;
}

// Works with positions along the line measured from p1: tf for the foot F of p3, t2 for p2. With
// p1 at the origin, angle 0, p3 = (1,5) and p2 = (4,3), F is (1,0), side is 3 and r = 18 / 6 = 3,
// returned as -3. On failure a message code is set and the radius stays 0.
void scatptradius(zcoord_tag p1, zcoord_tag p2, float angle, zcoord_tag p3, float* radius) {
  *radius = 0.0f;
  // Worked in double: the foot and the tangent circle of points far from the
  // origin lose the radius in float.
  const double ux = std::cos(static_cast<double>(angle)), uy = std::sin(static_cast<double>(angle));
  const double tf = (static_cast<double>(p3.x) - p1.x) * ux + (static_cast<double>(p3.y) - p1.y) * uy;
  const double t2 = (static_cast<double>(p2.x) - p1.x) * ux + (static_cast<double>(p2.y) - p1.y) * uy;
  const double fx = p1.x + tf * ux, fy = p1.y + tf * uy;
  const double dx = p2.x - fx, dy = p2.y - fy;
  // Offset of P2 to the left of the line; the circle touching the line at F
  // through P2 has its centre at F + r n with r = |d|^2 / (2 d.n).
  const double side = -dx * uy + dy * ux;
  if (!std::isfinite(side) || !std::isfinite(tf)) {
    setmsg("UIDVAL");
    return;
  }
  if (std::fabs(side) < 1e-9) {
    // P2 on the line: the circle has become the line itself.
    setmsg("UIDIVZ");
    return;
  }
  const double r = (dx * dx + dy * dy) / (2.0 * side);
  // A centre to the right of the line gives a positive result and one to the left a negative one,
  // except that radii under 0.5 are positive on both sides.
  const double sign = (std::fabs(r) < 0.5 || r < 0.0) ? 1.0 : -1.0;
  const bool sameside = (t2 > 0.0) == (tf > 0.0);
  // When p2 projects between p1 and F, the result is half its distance from the line, not the
  // tangent circle's radius.
  if (sameside && std::fabs(t2) < std::fabs(tf)) {
    *radius = static_cast<float>(sign * 0.5 * std::fabs(side));
    return;
  }
  *radius = static_cast<float>(sign * std::fabs(r));
}
