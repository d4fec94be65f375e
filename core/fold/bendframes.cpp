// Bend frames of bend faces: the cylinder or cone a face rolls on about its
// fold, the points of the rolled surface, the 3D ends of a fold in a face's
// frame and the turning angle of a fold angle.
#include <cmath>

#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldsolver.h"
#include "core/fold/rangefault.h"
#include "core/geom/curves.h"
#include "core/geom/intersect.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/model/item.h"

namespace {

using namespace vec3;
zpt3 of(const float v[3]) { return {v[0], v[1], v[2]}; }
void put(zpt3 p, float v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}


}  // namespace

// The direction of the item at its point nearest to p.
zcoord_tag itemdirection(const zitem* it, zcoord_tag p) {
  if (it->type == ITEM_LINE) {
    const zgeomline& g = asline(it)->geom;
    // A negative radius marks a straight line; bendframe builds its own straight lines with radius
    // -1 by the same convention.
    if (g.radius < 0) {
      zcoord_tag u{0, 0};
      float d = 0;
      unitvecdist({g.startx, g.starty}, {g.endx, g.endy}, &u, &d);
      return u;
    }
    // An arc's direction is the radius to p turned a quarter counterclockwise, and reversed for a
    // negative sweep. With the centre at (0, 0) and p at (5, 0) it is (0, 1), or (0, -1) when
    // sweep is below zero. At the centre there is no direction, so zero comes back and bendframe
    // leaves the fold's ends in their order.
    const float rx = p.x - g.centrex, ry = p.y - g.centrey;
    const float l = std::sqrt(rx * rx + ry * ry);
    if (!(l >= 1e-6f)) return {0, 0};
    zcoord_tag t{-ry / l, rx / l};
    if (g.sweep < 0) t = {-t.x, -t.y};
    return t;
  }
  zcurveseg seg{};
  itemgeom(it, &seg);
  zcurvepoint cp{};
  // Other items are read at parameter 0.5 whatever p is.
  curvepointtan(&seg, 0.5f, &cp);
  return {cp.tx, cp.ty};
}

// Reads the flat ends off the bend: the first point of the first strip and the last point of the
// second, or of the first when there is no second. On false nothing is written, so bendframe loads
// the fold's own start and end beforehand.
bool bendlineends(const zfold* fold, bool swap, float* first, float* last) {
  if (fold == nullptr || fold->bend == nullptr) return false;
  const zbend* b = fold->bend;
  const int lastused = b->nstrips >= 2 ? 1 : 0;
  const zbendstrip& s0 = b->strips[0];
  const zbendstrip& sl = b->strips[lastused];
  if (s0.points == nullptr || s0.npoints < 1 || sl.points == nullptr || sl.npoints < 1) return false;
  const zbendpoint& a = s0.points[0];
  const zbendpoint& e = sl.points[sl.npoints - 1];
  float* p = swap ? last : first;
  float* q = swap ? first : last;
  p[0] = a.x, p[1] = a.y;
  q[0] = e.x, q[1] = e.y;
  return true;
}

// Gives pi minus the fold angle, brought into the range above -pi up to pi, so the sign of the
// input is kept: 2.0 gives 1.1416, and -2.0 gives 5.1416 less twopi, which is -1.1416. An angle
// next to pi means no turn and gives 0.
float supplementangle(float a) {
  const float pi = 3.1415927f, twopi = 6.2831855f;
  // Around zero the result jumps between pi and -pi, so the sign is read from the angle itself and
  // not left to rounding. Zero gives pi.
  if (std::fabs(a) <= 1e-6f) return a >= 0 ? pi : -pi;
  if (std::fabs(a) > 3.1415827f) return 0.0f;
  float d = pi - a;
  d = d - twopi * std::trunc(d / twopi);
  if (d <= -pi) d += twopi;
  else if (d > pi) d -= twopi;
  return d;
}

// Without a table the ends stay in the fold's own 3D frame. With one they are carried by the
// fold's entry, and a fold that has no entry trips limitcheck.
void foldends3d(const zfacebend* table, const zfold* fold, bool swap, zpt3* start, zpt3* end) {
  zmatrix3d frame = kIdentity3d;
  if (table != nullptr) {
    const int i = foldindexinface(table, fold);
    limitcheck(i >= 0, "getfoldb");
    frame = table->transforms[i];
  }
  zpt3 a{fold->start[0], fold->start[1], 0}, b{fold->end[0], fold->end[1], 0};
  const zbend* bend = fold->bend;
  if (bend != nullptr) {
    const zbendstrip& s0 = bend->strips[0];
    const zbendstrip& sl = bend->strips[bend->nstrips >= 2 ? 1 : 0];
    if (s0.points != nullptr && s0.npoints > 0 && sl.points != nullptr && sl.npoints > 0) {
      a = xformpt3d(of(s0.points[0].p3), frame);
      b = xformpt3d(of(sl.points[sl.npoints - 1].p3), frame);
    }
  } else {
    a = xformpt3d(a, frame);
    b = xformpt3d(b, frame);
  }
  *start = swap ? b : a;
  *end = swap ? a : b;
}

// Settles once per face what rolledbendpoint needs for each point: origin, axes, width and, for a
// cone, apex and slope. The two folds are noted in the table so that updatebendframe can run this
// again.
void bendframe(zfolddesign* design, zfoldface* face, zfold* bendfold, zfold* secondfold, const float ruling[3]) {
  zfacebend* t = face->facebend;
  if (t == nullptr || bendfold == nullptr) return;
  (void)design;
  const float a = face->bendzones != nullptr ? supplementangle(face->bendzones->angle1) : 0.0f;
  zcoord_tag s{bendfold->start[0], bendfold->start[1]}, e{bendfold->end[0], bendfold->end[1]};
  float f0[2], f1[2];
  if (bendlineends(bendfold, false, f0, f1)) {
    s = {f0[0], f0[1]};
    e = {f1[0], f1[1]};
  }
  zcoord_tag dir{0, 0};
  float dl = 0;
  unitvecdist(s, e, &dir, &dl);
  bool exchange = false;
  zcoord_tag near{0, 0};
  const zcoord_tag ref{bendfold->refpoint[0], bendfold->refpoint[1]};
  if (zitem* it = nearestitem(face->outlineitems, ref, &near, nullptr)) {
    // The outline decides which way the fold line runs, whatever order its ends were stored in.
    // The same exchange must go to foldends3d: otherwise axis would run against dir and the 3D
    // apex would land on the wrong side of a3.
    const zcoord_tag d = itemdirection(it, near);
    if (d.x * dir.x + d.y * dir.y < 0) {
      std::swap(s, e);
      unitvecdist(s, e, &dir, &dl);
      exchange = true;
    }
  }
  zpt3 a3, b3;
  foldends3d(nullptr, bendfold, exchange, &a3, &b3);
  const zpt3 axis = unit(sub(b3, a3), 1e-6f);
  t->dir[0] = dir.x, t->dir[1] = dir.y;
  // This is dir turned a quarter clockwise; rolledbendpoint negates it, so its distance u is
  // positive to the left of dir.
  t->across[0] = dir.y, t->across[1] = -dir.x;
  put(axis, t->axis);
  // The widest reach of the outline from the fold line.
  auto cylinderwidth = [&]() {
    const zcoord_tag fs{bendfold->start[0], bendfold->start[1]}, fe{bendfold->end[0], bendfold->end[1]};
    zcoord_tag u{0, 0};
    float l = 0;
    unitvecdist(fs, fe, &u, &l);
    float w = 0;
    for (const zitem* it = face->outlineitems; it != nullptr; it = it->next) {
      zcoord_tag p0, p1;
      if (itemendpts(it, &p0, &p1) == 0) continue;
      for (zcoord_tag p : {p0, p1}) {
        // The distance is signed, positive to the left of the fold. For a fold along the x axis,
        // corners at y = 3 and y = -5 give -5, since the larger size wins and keeps its sign.
        const float d = u.x * (p.y - fs.y) - u.y * (p.x - fs.x);
        if (std::fabs(d) > std::fabs(w)) w = d;
      }
    }
    return w;
  };
  t->cone = 0;
  float c1 = 0, c2 = 0, g = 0, theta = 0;
  zcoord_tag apex{0, 0};
  bool cone = false;
  if (secondfold != nullptr) {
    zcoord_tag s2{secondfold->start[0], secondfold->start[1]}, e2{secondfold->end[0], secondfold->end[1]};
    float q0[2], q1[2];
    if (bendlineends(secondfold, false, q0, q1)) {
      s2 = {q0[0], q0[1]};
      e2 = {q1[0], q1[1]};
    }
    // Turned to run along dir, so that s2 pairs with s and e2 with e.
    if ((e2.x - s2.x) * dir.x + (e2.y - s2.y) * dir.y < 0) std::swap(s2, e2);
    zgeomline l1{}, l2{};
    l1 = {dl, -1, s.x, s.y, e.x, e.y, 0, 0, 0};
    float d2 = 0;
    zcoord_tag u2{0, 0};
    unitvecdist(s2, e2, &u2, &d2);
    l2 = {d2, -1, s2.x, s2.y, e2.x, e2.y, 0, 0, 0};
    // The two fold lines, drawn on as far as need be, meet at the cone's
    // apex; only parallel (or collinear) lines bound a cylinder.
    int16_t count = 0;
    zcoord_tag x1{0, 0};
    if (dl >= 0.005f && d2 >= 0.005f) {
      // intstage is shared state: the inputs are set before the call, and the results are copied
      // out before another intersection can overwrite them.
      intstage.linea = l1;
      intstage.lineb = l2;
      intstage.tol = 0.005f;
      intstaged();
      count = intstage.count;
      x1 = intstage.pta1;
    }
    if (count > 0 && std::isfinite(x1.x) && std::isfinite(x1.y)) {
      apex = x1;
      cone = true;
      // Signed distance from s to the apex along dir: positive when the apex lies ahead of s,
      // negative when it lies behind.
      g = (apex.x - s.x) * dir.x + (apex.y - s.y) * dir.y;
      const float m = (pointdistance(apex, s) + pointdistance(apex, e) + pointdistance(apex, s2) +
                       pointdistance(apex, e2)) /
                      4;
      zcoord_tag v{0, 0};
      float vl = 0;
      unitvecdist(apex, s2, &v, &vl);
      // The signed angle between the fold lines. The clamp keeps a rounded sine just above 1 from
      // turning asin into NaN. The width is then the arc at the mean distance of the four fold
      // ends from the apex.
      theta = std::asin(std::fmax(-1.0f, std::fmin(1.0f, v.y * dir.x - v.x * dir.y)));
      t->width = std::fabs(theta * m);
      // Without a turn the division by a below is impossible. These values describe a flat disc
      // about the apex: no height and the full distance as radius.
      if (std::fabs(a) < 1e-4f) {
        t->radiusfactor = std::fabs(g);
        c1 = 0;
        c2 = -1;
      } else {
        // c1 and c2 hold the cone's slope, with squares adding up to 1. For theta 0.5, g 100 and a
        // 1, h is 50 and rr 111.8, giving c1 0.894, c2 -0.447 and a radius of 44.7 at distance
        // 100.
        const float h = theta * g / a;
        const float rr = std::sqrt(h * h + g * g);
        c1 = std::fabs(g) / rr;
        c2 = -std::fabs(h) / rr;
        t->radiusfactor = std::fabs(h) / rr * std::fabs(g);
      }
    } else {
      t->width = std::fabs(u2.x * 0 + (dir.x * (s2.y - s.y) - dir.y * (s2.x - s.x)));
      // Arc length over angle: a width of 10 turned by pi/2 has radius 6.37.
      t->radiusfactor = std::fabs(a) >= 1e-4f ? t->width / a : 0.0f;
    }
  }
  if (!cone) {
    if (secondfold == nullptr) {
      t->width = cylinderwidth();
      t->radiusfactor = std::fabs(a) >= 1e-4f ? t->width / a : 0.0f;
    }
    t->origin[0] = s.x, t->origin[1] = s.y;
    put(a3, t->origin3);
  }
  const zpt3 n{ruling[0], ruling[1], ruling[2]};
  // k is square to both axis and ruling, and e1 is the ruling's direction with its part along axis
  // removed. A ruling parallel to axis would leave neither defined.
  const zpt3 k = unit(cross(axis, n), 1e-7f);
  const zpt3 e1 = unit(cross(k, axis), 1e-7f);
  put(k, t->k);
  put(e1, t->e1);
  t->bendfold = bendfold;
  t->secondfold = secondfold;
  t->cone = cone ? 1 : 0;
  if (cone) {
    t->origin[0] = apex.x, t->origin[1] = apex.y;
    const zpt3 apex3 = add(a3, mul(axis, g));
    put(apex3, t->origin3);
    t->apexangle = theta;
    t->apexdist = g;
    const float sc = a < 0 ? -c1 : c1;
    const float q = g > 0 ? -c2 : c2;
    const zpt3 v1 = mul(add(mul(axis, q), mul(k, sc)), -1.0f);
    put(v1, t->v1);
    const zpt3 w = sub(sub(a3, mul(v1, t->radiusfactor)), apex3);
    zpt3 v2 = unit(w, 1e-6f);
    // In the flat case the step along v1 leads from a3 straight to the apex, so w is only rounding
    // noise and has no usable direction.
    if (len(w) < std::fabs(g) * 1e-5f) v2 = k;
    put(v2, t->v2);
    t->c1 = c1;
    t->c2 = c2;
  }
}

void updatebendframe(zfolddesign* design, zfoldface* face) {
  zfacebend* t = face != nullptr ? face->facebend : nullptr;
  if (t == nullptr || !t->bendface || t->bendfold == nullptr) return;
  const zbend* b = t->bendfold->bend;
  float n[3] = {0, 0, 0};
  if (b != nullptr && b->strips[0].points != nullptr && b->strips[0].npoints > 0) {
    const zbendpoint& p = b->strips[0].points[0];
    const float* v = b->face1 == face ? p.n13 : p.n23;
    n[0] = v[0], n[1] = v[1], n[2] = v[2];
  }
  bendframe(design, face, t->bendfold, t->secondfold, n);
}

void rolledbendpoint(const zfolddesign* design, const zfoldface* face, const float p[2], zpt3* point, zpt3* normal) {
  const zfacebend* t = face->facebend;
  if (t == nullptr) {
    *point = {p[0], p[1], 0};
    *normal = {0, 0, -1};
    return;
  }
  const zbendzones* z = face->bendzones;
  if (!t->cone) {
    const float dx = p[0] - t->origin[0], dy = p[1] - t->origin[1];
    const float w = dx * t->dir[0] + dy * t->dir[1];
    const float u = -(dx * t->across[0] + dy * t->across[1]);
    zpt3 pt = add(of(t->origin3), mul(of(t->axis), w));
    zpt3 d = of(t->e1), nn = of(t->k);
    int zones = 1;
    // Counts the zones from the fold out to the point; a length under 0.005 means that the
    // boundary does not exist.
    if (z != nullptr && !(z->len1 < 0.005f) && u > z->len1) zones = (z->len2 < 0.005f || u <= z->len2) ? 2 : 3;
    const float width = std::fabs(t->width);
    const float caliper = design != nullptr ? design->caliper() : 0.0f;
    const float allowance = design != nullptr ? design->allowance() : 0.0f;
    for (int i = 0; i < zones; ++i) {
      float k0 = 0, li = 0, m = 0;
      if (i == 0) {
        li = (z == nullptr || (z->len1 < 0.005f && zones == 1)) ? width : z->len1;
        m = z != nullptr ? supplementangle(z->angle1) : 0.0f;
      } else if (i == 1) {
        k0 = z->len1;
        li = z->len2 - z->len1;
        m = supplementangle(z->angle2);
      } else {
        k0 = z->len2;
        li = width - z->len2;
        m = supplementangle(z->angle3);
      }
      float s = u - k0;
      // A zone that is crossed completely adds just its own length; the rest of u falls to the
      // next one.
      if (zones > 1 && s > li) s = li;
      if (t->width < 0) li = -std::fabs(li);
      if (std::fabs(m) >= 1e-4f) {
        const float r = li / m;
        const float phi = s / r;
        // The angle comes from the plain radius, the path from one corrected for caliper and
        // allowance. With li 10 and m pi/2, r is 6.366; caliper 0.5 and allowance 0.1 make q
        // 6.516.
        const float q = r * (caliper / 2 + std::fabs(r) - allowance) / std::fabs(r);
        const float c = std::cos(phi), sn = std::sin(phi);
        pt = add(pt, add(mul(nn, (1 - c) * q), mul(d, sn * q)));
        // Both old vectors are needed for the turn. The turned pair starts the next zone, which
        // therefore leaves this one without a kink.
        const zpt3 n0 = nn, d0 = d;
        nn = sub(mul(n0, c), mul(d0, sn));
        d = add(mul(n0, sn), mul(d0, c));
      } else {
        pt = add(pt, mul(d, s));
      }
    }
    *point = pt;
    *normal = mul(nn, -1.0f);
    return;
  }
  zcoord_tag dvec{0, 0};
  float r = 0;
  unitvecdist({t->origin[0], t->origin[1]}, {p[0], p[1]}, &dvec, &r);
  if (r < 0.005f) dvec = {0, 0};
  // The circle's radius grows in proportion to the distance from the apex. With the height added
  // below, the rolled point keeps its flat distance r from the apex.
  const float rr = t->apexdist != 0 ? std::fabs(t->radiusfactor * r / t->apexdist) : 0.0f;
  const float sv = dvec.y * t->dir[0] - dvec.x * t->dir[1];
  float tt = std::fabs(sv) >= 0.99999f ? 1.5707964f : std::fabs(std::asin(sv));
  if (t->secondfold != nullptr && t->bendfold->items != nullptr) {
    zcoord_tag u{0, 0};
    float l = 0;
    unitvecdist({t->bendfold->refpoint[0], t->bendfold->refpoint[1]},
                {t->secondfold->refpoint[0], t->secondfold->refpoint[1]}, &u, &l);
    zcoord_tag fd{t->bendfold->direction[0], t->bendfold->direction[1]};
    if (fd.x * u.x + fd.y * u.y < 0) fd = {-fd.x, -fd.y};
    // asin was taken without sign, so the side is settled here: points from the bend fold towards
    // the second fold get a negative angle.
    if ((p[0] - t->bendfold->refpoint[0]) * fd.x + (p[1] - t->bendfold->refpoint[1]) * fd.y > 0) tt = -tt;
  }
  const float phi = rr > 0 ? tt * r / rr : 0.0f;
  const zpt3 e1 = of(t->e1), v1 = of(t->v1), v2 = of(t->v2);
  *point = add(of(t->origin3), add(add(mul(e1, rr * std::sin(phi)), mul(v1, rr * std::cos(phi))),
                                   mul(v2, std::fabs(t->c1 * r))));
  zpt3 n = add(add(mul(e1, t->c1 * std::sin(phi)), mul(v1, t->c1 * std::cos(phi))), mul(v2, t->c2));
  const float a = z != nullptr ? supplementangle(z->angle1) : 0.0f;
  // For a negative turn the surface rolls the other way, and its normal is flipped to match.
  if (a < -1e-4f) n = mul(n, -1.0f);
  *normal = n;
}
