/*
 * Solves circles and tangents on carriers given as zgeomline, where a negative radius marks a
 * straight line and any other an arc. The circle through a point is worked out here:
 * radiusthroughpoint hands the pair to one of three solvers, which share gtangentstate so that
 * later calls stay on the branch the first one chose. The arc pair solver also leaves its contact
 * code there, and iarc_to_geomlines_impl needs that code for two arcs, so the fillet has to be
 * solved first. Most other constructions wrap their input as tangent elements, ask for a type from
 * the picks and let the tangent routines build the line or circle.
 */
#include "core/geom/tangentcons.h"

#include <cmath>
#include <cstring>

#include "core/cmds/tangentcircles.h"
#include "core/geom/points.h"
#include "core/geom/tangents.h"
#include "core/lang/message.h"
#include "core/model/nearitem.h"
#include "core/model/work.h"

ztangentstate gtangentstate;

namespace {

zcoord_tag startof(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag centreof(const zgeomline& g) { return {g.centrex, g.centrey}; }
zcoord_tag sub(zcoord_tag a, zcoord_tag b) { return {a.x - b.x, a.y - b.y}; }
zcoord_tag add(zcoord_tag a, zcoord_tag b) { return {a.x + b.x, a.y + b.y}; }
zcoord_tag scaled(zcoord_tag a, float s) { return {a.x * s, a.y * s}; }
float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }
// Positive when b is turned counterclockwise from a; the side tests below all rest on this sign.
float cross(zcoord_tag a, zcoord_tag b) { return a.x * b.y - a.y * b.x; }
bool iszero(zcoord_tag a) { return a.x == 0.0f && a.y == 0.0f; }

// Callers pass null for the results they don't want; each null is replaced by a local, so the
// projection gets a valid address for all three.
void project(zcoord_tag p, const zgeomline& g, zcoord_tag* nearest, float* pos, float* sd) {
  zcoord_tag n;
  float a = 0.0f, b = 0.0f;
  iprojpoint_impl(p, &g, nearest ? nearest : &n, pos ? pos : &a, sd ? sd : &b);
}

zcoord_tag footon(const zgeomline& g, zcoord_tag p) {
  zcoord_tag n;
  project(p, g, &n, nullptr, nullptr);
  return n;
}

// ---- Two straight lines.
float linelinefillet(const zgeomline* l1, zcoord_tag pick1, const zgeomline* l2, zcoord_tag pick2,
                     zcoord_tag q, zcoord_tag* centre) {
  ztangentstate& st = gtangentstate;
  if (l1->length < GEOMTOL || l2->length < GEOMTOL) return 0.0f;
  zcoord_tag u1 = geomlinedir(l1), u2 = geomlinedir(l2);
  if (iszero(u1) || iszero(u2)) return 0.0f;
  zcoord_tag x{}, x2{};
  int16_t count = 0;
  intersectcarriers(l1, l2, &x, &x2, &count);
  zcoord_tag m, b;
  float width = 0.0f;
  const bool crossing = count > 0;
  if (crossing) {
    // A circle through q that touches both lines lies in the same angle as q. Turning u1 so that q
    // is on its left and u2 so that q is on its right makes b the bisector of that angle. It may
    // still point away from q, in which case e below is negative.
    if (cross(u1, sub(q, x)) < 0.0f) u1 = scaled(u1, -1.0f);
    if (cross(u2, sub(q, x)) > 0.0f) u2 = scaled(u2, -1.0f);
    b = unitvector(u1.x + u2.x, u1.y + u2.y);
    m = x;
    if (iszero(b)) return 0.0f;
  } else {
    zcoord_tag foot;
    float pos = 0.0f, sd = 0.0f;
    project(startof(*l1), *l2, &foot, &pos, &sd);
    // Parallel lines fix the radius at half their distance, and the centres run along the middle
    // line through m.
    width = std::fabs(sd);
    m = {(l1->startx + foot.x) / 2.0f, (l1->starty + foot.y) / 2.0f};
    b = u1;
  }
  // e is the distance of q from m along b and v the distance across it.
  const float e = dot(sub(q, m), b);
  const float v = (q.x - m.x) * b.y - (q.y - m.y) * b.x;
  float sfar, snear, scale;
  if (crossing) {
    // k and c are the sine and cosine of half the angle, so the radius at s is |s| * |k|. Putting
    // that into (s - e)^2 + v^2 = k^2 * s^2 gives the quadratic solved here. The division by c2
    // needs the early return when half the angle nears 90 degrees.
    const float k = cross(u1, b);
    const float c = dot(u1, b);
    const float c2 = c * c;
    if (c2 < 1e-6f) return 0.0f;
    float disc = k * k * e * e - c2 * v * v;
    // With q inside the angle a negative value can only be rounding, as when q lies on one of the
    // lines, so it counts as a double root.
    if (disc < 0.0f) disc = 0.0f;
    const float sq = realsqrt(disc);
    sfar = (e + sq) / c2;
    snear = (e - sq) / c2;
    scale = std::fabs(k);
  } else {
    // This is the square of half the width. When v * v exceeds it, q lies outside the strip
    // between the lines and no circle touching both can reach it.
    const float half = width * width / 4.0f;
    if (v * v > half) return 0.0f;
    const float sq = realsqrt(half - v * v);
    sfar = e + sq;
    snear = e - sq;
    scale = 0.0f;
  }
  const zcoord_tag cf = add(m, scaled(b, sfar));
  // First call only: the pick farther from its own tangent point on the sfar circle decides the
  // branch, and later calls ignore the picks.
  if (st.filletbranch == 0) {
    const zcoord_tag t1 = footon(*l1, cf), t2 = footon(*l2, cf);
    const float d1 = pointdistance(pick1, t1), d2 = pointdistance(pick2, t2);
    const zcoord_tag p = d2 > d1 ? pick2 : pick1;
    const zcoord_tag t = d2 > d1 ? t2 : t1;
    st.filletbranch = static_cast<int16_t>(pointdistance(t, m) < pointdistance(p, m) ? -1 : 1);
  }
  // Example: lines along the x and y axes, directed (1,0) and (0,1), with q = (1,2). The product
  // is positive, so branch 1 takes sfar with centre (5,5) and radius 5, and branch -1 takes snear
  // with centre (1,1) and radius 1.
  const float s = dot(sub(cf, m), sub(cf, q)) * static_cast<float>(st.filletbranch) > 0.0f ? sfar : snear;
  *centre = add(m, scaled(b, s));
  return crossing ? std::fabs(s) * scale : width / 2.0f;
}

// ---- A straight line and an arc: the roots of one contact family.
struct zfamily {
  bool real = false;
  float x[2] = {0.0f, 0.0f};
  float rho[2] = {0.0f, 0.0f};
};

// Roots of a x^2 + b x + c = 0 written first (sqrt - b) / 2a, then
// (-b - sqrt) / 2a; a vanishing leading term leaves the linear root.
bool quadratic(float a, float b, float c, float* r1, float* r2) {
  if (std::fabs(a) < 1e-6f) {
    if (std::fabs(b) < 1e-6f) return false;
    *r1 = *r2 = -c / b;
    return true;
  }
  // The root order matters because it is stored as the sign of filletbranch. For a negative a the
  // first root is the smaller one, so sorting the roots would change what a remembered branch
  // means.
  const float disc = b * b - 4.0f * a * c;
  if (disc < 0.0f) return false;
  const float sq = realsqrt(disc);
  *r1 = (sq - b) / (2.0f * a);
  *r2 = (-b - sq) / (2.0f * a);
  return true;
}

float linearcfillet(const zgeomline* line, zcoord_tag pick1, const zgeomline* arc, zcoord_tag pick2,
                    zcoord_tag q, zcoord_tag* centre) {
  ztangentstate& st = gtangentstate;
  if (line->length < GEOMTOL) return 0.0f;
  const zcoord_tag u = geomlinedir(line);
  if (iszero(u)) return 0.0f;
  const zcoord_tag k = centreof(*arc);
  const float bigr = arc->radius;
  zcoord_tag f;
  float pos = 0.0f, l = 0.0f;
  project(k, *line, &f, &pos, &l);
  // The frame has its origin at f, the foot of the arc's centre, with n across the line and axis
  // along it. The equations below take the arc's centre to be at l along n. When that centre is on
  // the line, f to k gives no direction, so the line's own normal is used.
  zcoord_tag n = l > GEOMTOL ? unitvector(k.x - f.x, k.y - f.y) : zcoord_tag{-u.y, u.x};
  if (iszero(n)) n = {-u.y, u.x};
  const zcoord_tag axis{n.y, -n.x};
  const float a = dot(sub(q, f), axis);
  const float w = dot(sub(q, f), n);
  zfamily fam[2];
  // Outside contact.
  if (std::fabs(l + bigr) >= 1e-6f) {
    // Touching the line and the arc from outside gives x^2 + (rho - l)^2 = (rho + bigr)^2; passing
    // through q = (a, w) gives the second equation, and removing rho leaves a quadratic in x.
    // Example: l = 5, bigr = 1, a = 2, w = 2 gives x = 6 with rho = 5, and x = 0 with rho = 2.
    const float qa = 1.0f - w / (l + bigr);
    fam[0].real = quadratic(qa, -2.0f * a, a * a + w * w - w * (l - bigr), &fam[0].x[0], &fam[0].x[1]);
    for (int i = 0; i < 2; ++i) fam[0].rho[i] = fam[0].x[i] * fam[0].x[i] / (2.0f * (l + bigr)) + (l - bigr) / 2.0f;
  }
  // Inside contact.
  if (std::fabs(l - bigr) > GEOMTOL) {
    // The same equations with bigr negated.
    const float qa = 1.0f - w / (l - bigr);
    fam[1].real = quadratic(qa, -2.0f * a, a * a + w * w - w * (l + bigr), &fam[1].x[0], &fam[1].x[1]);
    for (int i = 0; i < 2; ++i) fam[1].rho[i] = fam[1].x[i] * fam[1].x[i] / (2.0f * (l - bigr)) + (l + bigr) / 2.0f;
  } else {
    // The arc's circle touches the line at f, so a circle touching both from this family touches
    // them there too. x stays 0 and q alone sets rho; q on the line gives radius 0.
    fam[1].real = true;
    const float rho = w != 0.0f ? (a * a + w * w) / (2.0f * w) : 0.0f;
    fam[1].rho[0] = fam[1].rho[1] = rho;
  }
  if (!fam[0].real && !fam[1].real) return 0.0f;
  auto centreat = [&](float x, float rho) { return add(f, add(scaled(n, rho), scaled(axis, x))); };
  // Tries every real root on the first call and keeps the one whose touching points on line and
  // arc lie nearest the two picks.
  if (st.filletbranch == 0) {
    float best = 1e10f;
    for (int family = 0; family < 2; ++family) {
      if (!fam[family].real) continue;
      for (int root = 0; root < 2; ++root) {
        const float x = fam[family].x[root], rho = fam[family].rho[root];
        const zcoord_tag c = centreat(x, rho);
        const zcoord_tag touch = add(f, scaled(axis, x));
        const zcoord_tag dir = unitvector(c.x - k.x, c.y - k.y);
        const zcoord_tag out1 = add(k, scaled(dir, bigr)), out2 = add(k, scaled(dir, -bigr));
        // The circle may touch the arc on the side facing c or on the far side; the right one is
        // the point whose distance from c matches the radius.
        const zcoord_tag contact =
            std::fabs(pointdistance(out2, c) - std::fabs(rho)) < std::fabs(pointdistance(out1, c) - std::fabs(rho)) ? out2 : out1;
        const float cost = pointdistance(touch, pick1) + pointdistance(contact, pick2);
        if (cost < best) {
          best = cost;
          st.filletbranch = static_cast<int16_t>((family + 1) * (root == 0 ? 1 : -1));
        }
      }
    }
    if (st.filletbranch == 0) return 0.0f;
  }
  const int mag = st.filletbranch < 0 ? -st.filletbranch : st.filletbranch;
  int family = mag >= 2 ? 1 : 0;
  // When the remembered family has no roots for this q, the other stands in with the same root
  // index. filletbranch is left alone, so the first family returns once it has roots again.
  if (!fam[family].real) family = 1 - family;
  const int root = st.filletbranch > 0 ? 0 : 1;
  const float x = fam[family].x[root], rho = fam[family].rho[root];
  *centre = centreat(x, rho);
  // rho is negative when the circle lies on the side of the line opposite n.
  return std::fabs(rho);
}

// ---- Two arcs.
float arcarcfillet(const zgeomline* a1, zcoord_tag pick1, const zgeomline* a2, zcoord_tag pick2,
                   zcoord_tag q, zcoord_tag* centre) {
  ztangentstate& st = gtangentstate;
  // With no branch yet, the picks are stored and the old direction dropped, so clearing
  // filletbranch alone is enough to restart this solver.
  if (st.filletbranch == 0) {
    st.frozen[0] = pick1;
    st.frozen[1] = pick2;
    st.lastdir = {0.0f, 0.0f};
  }
  const zcoord_tag c1 = centreof(*a1), c2 = centreof(*a2);
  const float r1 = a1->radius, r2 = a2->radius;
  // Each pair of signs on the radii asks for a different combination of contacts with the two
  // arcs, one candidate for each.
  const float signs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  struct zcand {
    zcoord_tag x;
    float rho;
    zcoord_tag t1, t2;
    float cost;
    int code;
  } cands[4];
  for (int i = 0; i < 4; ++i) {
    zcirclecandidate c{};
    circlepointtwocircles(c1, c2, signs[i][0] * r1, signs[i][1] * r2, q, &c);
    // A combination without a solution is normal here. Its message is cleared so that it reaches
    // neither the next candidate's test nor the caller, and radius 0 marks the candidate as void.
    if (!msgok()) {
      clearmsg();
      c.radius = 0.0f;
    }
    zcand& k = cands[i];
    k.x = c.centre;
    k.rho = c.radius;
    // The contact lies towards the candidate for an outside contact and for a
    // candidate within the arc's circle, away from it when the arc's circle
    // lies within the candidate; so the reach follows the signed radius the
    // candidate was solved for, turned back when the candidate lies inside.
    auto contact = [&](zcoord_tag ac, float signedr) {
      const zcoord_tag dir = unitvector(k.x.x - ac.x, k.x.y - ac.y);
      const float ar = std::fabs(signedr);
      const bool inside = ar > pointdistance(ac, k.x) && ar > k.rho;
      return add(ac, scaled(dir, signedr < 0.0f && !inside ? -ar : ar));
    };
    k.t1 = contact(c1, signs[i][0] * r1);
    k.t2 = contact(c2, signs[i][1] * r2);
    k.cost = k.rho <= GEOMTOL ? 1e10f : pointdistance(st.frozen[0], k.t1) + pointdistance(st.frozen[1], k.t2);
    k.code = arccontactcode(a1, a2, k.t1, k.t2, k.x, k.rho);
  }
  int chosen = -1;
  const int t = st.filletbranch;
  if (t != 0) {
    // Follows the remembered contact code first. If no candidate has it, a code the table lists as
    // adjacent is accepted: from 4, for example, -4 (the centre has crossed the line joining the
    // arcs' centres) or 1.
    for (int i = 0; i < 4 && chosen < 0; ++i)
      if (cands[i].code == t) chosen = i;
    if (chosen < 0) {
      auto neighbour = [t](int code) {
        switch (t) {
          case 1: return code == 4;
          case 2: return code == -3;
          case 3: return code == -2;
          case 4: return code == -4 || code == 1;
          case -4: return code == 4 || code == -1;
          case -3: return code == 2;
          case -2: return code == 3;
          case -1: return code == -4;
          default: return false;
        }
      };
      for (int i = 0; i < 4; ++i)
        if (cands[i].code != 0 && neighbour(cands[i].code)) chosen = i;
    }
  } else {
    float best = 0.0f;
    for (int i = 0; i < 4; ++i) {
      if (cands[i].rho <= GEOMTOL) continue;
      if (chosen < 0 || cands[i].cost < best) {
        best = cands[i].cost;
        chosen = i;
      }
    }
  }
  // Nothing has been stored at this point, so a position of q without a solution keeps the branch
  // for the next call.
  if (chosen < 0) return 0.0f;
  // Two candidates can share a code. The one whose direction from q is closest to that of the last
  // centre wins, which keeps the circle from jumping; on a first call lastdir is zero and this is
  // skipped.
  if (!iszero(st.lastdir)) {
    float agree = dot(unitvector(cands[chosen].x.x - q.x, cands[chosen].x.y - q.y), st.lastdir);
    for (int i = chosen + 1; i < 4; ++i) {
      if (cands[i].code != cands[chosen].code || cands[i].rho <= GEOMTOL) continue;
      const float d = dot(unitvector(cands[i].x.x - q.x, cands[i].x.y - q.y), st.lastdir);
      if (d > agree) {
        agree = d;
        chosen = i;
      }
    }
  }
  const zcand& k = cands[chosen];
  st.filletbranch = static_cast<int16_t>(k.code);
  st.lastarcarctype = static_cast<int16_t>(k.code);
  st.frozen[0] = k.t1;
  st.frozen[1] = k.t2;
  st.lastdir = unitvector(k.x.x - q.x, k.x.y - q.y);
  *centre = k.x;
  return k.rho;
}

}  // namespace

bool itangent_point_impl(zgeomline arc, zcoord_tag pick, zcoord_tag point, zcoord_tag* out) {
  const ztanelem e1 = tancircleelem(arc);
  const ztanelem e2 = tanpointelem(point);
  int type = 1;
  tanlinetype(pick, &e1, point, &e2, &type);
  zconline line{};
  if (!tanlinebetween(type, &e1, &e2, &line)) return false;
  *out = line.point;
  return true;
}

zcoord_tag arcpointtangent(zgeomline arc, zcoord_tag p, zcoord_tag pick, int* type) {
  const ztanelem e1 = tancircleelem(arc);
  const zcoord_tag c = centreof(arc);
  ztanelem e2;
  const float d = pointdistance(p, c);
  // No tangent can be drawn from inside the circle, so p is first moved out to it along its
  // radius: with centre (0,0) and radius 5, (3,0) becomes (5,0). A p at the centre has no
  // direction and goes to the point in +y.
  if (d > arc.radius) {
    e2 = tanpointelem(p);
  } else {
    zcoord_tag dir = d < GEOMTOL ? zcoord_tag{0.0f, 1.0f} : unitvector(p.x - c.x, p.y - c.y);
    if (iszero(dir)) dir = {0.0f, 1.0f};
    e2 = tanpointelem(add(c, scaled(dir, arc.radius)));
  }
  int t = 1;
  tanlinetype(pick, &e1, p, &e2, &t);
  *type = t;
  zconline line{};
  if (!tanlinebetween(t, &e1, &e2, &line)) {
    *type = 0;
    return p;
  }
  zgeomline g{};
  icongeomline_impl(&line, &g);
  // The foot of the centre on a tangent line is the point where it touches.
  return footon(g, c);
}

zcoord_tag ipoint_at_angle_impl(const zgeomline* arc, float angle, zcoord_tag pick) {
  const float r = std::fabs(arc->radius);
  const zcoord_tag c = centreof(*arc);
  const double a = angle;
  // A tangent at the angle touches where the radius is perpendicular to it, a quarter turn either
  // way. For angle 0, radius 5 and centre (0,0) these are (0,5) and (0,-5); a pick at (9,4) is 1
  // from the first tangent and 9 from the other, so the first is returned. Equal distances give
  // p2.
  const zcoord_tag p1{c.x + r * static_cast<float>(std::cos(a + HALFPI_F)),
                      c.y + r * static_cast<float>(std::sin(a + HALFPI_F))};
  const zcoord_tag p2{c.x + r * static_cast<float>(std::cos(a - HALFPI_F)),
                      c.y + r * static_cast<float>(std::sin(a - HALFPI_F))};
  const zcoord_tag u{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
  auto tangentat = [&](zcoord_tag p) {
    zgeomline g{};
    // A negative radius marks the piece as straight.
    g.radius = -1.0f;
    g.startx = p.x;
    g.starty = p.y;
    g.endx = p.x + u.x;
    g.endy = p.y + u.y;
    calcgeomlength(&g);
    return g;
  };
  const zgeomline t1 = tangentat(p1), t2 = tangentat(p2);
  float sd1 = 0.0f, sd2 = 0.0f;
  project(pick, t1, nullptr, nullptr, &sd1);
  project(pick, t2, nullptr, nullptr, &sd2);
  return std::fabs(sd2) > std::fabs(sd1) ? p1 : p2;
}

float iradius_to_geomline_impl(const zgeomline* line, zcoord_tag p, zcoord_tag q, zcoord_tag* centre) {
  zcoord_tag n;
  if (line->radius >= 0.0f) {
    if (line->radius < GEOMTOL) return 0.0f;
    n = unitvector(line->centrex - p.x, line->centrey - p.y);
  } else {
    if (line->length < GEOMTOL) return 0.0f;
    const zcoord_tag u = geomlinedir(line);
    n = {-u.y, u.x};
  }
  if (iszero(n)) return 0.0f;
  const zcoord_tag d = sub(q, p);
  const float across = dot(d, n);
  // Q on the tangent through P: no finite circle.
  if (std::fabs(across) < GEOMTOL) return 0.0f;
  // The centre is at p + s * n, and equal distance to p and q gives |d|^2 = 2 * s * across. With p
  // = (0,0), n = (0,1) and q = (3,1) that is 10 / 2 = 5, so the centre is (0,5). The sign of s
  // puts the centre on q's side of the tangent.
  const float s = dot(d, d) / (2.0f * across);
  *centre = add(p, scaled(n, s));
  return std::fabs(s);
}

float radiusthroughpoint(const zgeomline* line1, zcoord_tag pick1, const zgeomline* line2,
                         zcoord_tag pick2, zcoord_tag q, zcoord_tag* centre, bool reset) {
  // Each solver gives the branch number its own meaning, so a caller that moves on to another kind
  // of pair has to reset. lastarcarctype is kept.
  if (reset) gtangentstate.filletbranch = 0;
  const bool s1 = line1->radius < 0.0f, s2 = line2->radius < 0.0f;
  if (s1 && s2) return linelinefillet(line1, pick1, line2, pick2, q, centre);
  if (s1) return linearcfillet(line1, pick1, line2, pick2, q, centre);
  // The solver expects the line first, so the lines are swapped together with their picks.
  if (s2) return linearcfillet(line2, pick2, line1, pick1, q, centre);
  return arcarcfillet(line1, pick1, line2, pick2, q, centre);
}

int arccontactcode(const zgeomline* arc1, const zgeomline* arc2, zcoord_tag t1, zcoord_tag t2,
                   zcoord_tag x, float rho) {
  if (rho < GEOMTOL) return 0;
  const zcoord_tag c1 = centreof(*arc1), c2 = centreof(*arc2);
  const zcoord_tag rv = unitvector(t1.x - c1.x, t1.y - c1.y);
  zcoord_tag run{-rv.y, rv.x};
  if (arc1->sweep < 0.0f) run = scaled(run, -1.0f);
  // run is the arc's direction of travel at t1. For a counterclockwise arc this gives 1 when the
  // circle's centre and the arc's centre lie on the same side of the contact, and 3 when they face
  // each other across it; a clockwise arc swaps the two.
  int m = cross(unitvector(t1.x - x.x, t1.y - x.y), run) > 0.0f ? 1 : 3;
  const zcoord_tag a = sub(t2, x), b = sub(t2, c2);
  const float la = realsqrt(dot(a, a)), lb = realsqrt(dot(b, b));
  const float cosv = la > 0.0f && lb > 0.0f ? dot(a, b) / (la * lb) : 0.0f;
  const float sweepsign = arc2->sweep > 0.0f ? 1.0f : (arc2->sweep < 0.0f ? -1.0f : 0.0f);
  // The same test on the second arc adds 1. Two counterclockwise arcs centred at (0,0) and (10,0),
  // touched from outside by a circle centred at (5,3), give 3 + 1 = 4; with the centre at (5,-3)
  // the code is -4.
  if (!(sweepsign * cosv > 0.0f)) m += 1;
  const bool right = (x.y - c1.y) * (c2.x - c1.x) - (x.x - c1.x) * (c2.y - c1.y) < 0.0f;
  return right ? -m : m;
}

int iarc_to_geomline_impl(const zgeomline* arc, zcoord_tag p, float radius, zcoord_tag* centre) {
  const ztanelem e1 = tanpointelem(p);
  const ztanelem e2 = tancircleelem(*arc);
  const int type = tanarctype(p, &e1, p, &e2, radius);
  zconline c{};
  // Zero means success here, whereas tanlinebetween returns true for it.
  if (tanarccentre(&e1, type, &e2, radius, &c) != 0) return 0;
  *centre = c.point;
  return type;
}

int iarc_to_geomlines_impl(const zgeomline* line1, const zgeomline* line2, float pickradius,
                           float radius, zcoord_tag* point) {
  const ztanelem e1 = line1->radius < 0.0f ? tanlineelem(*line1) : tancircleelem(*line1);
  const ztanelem e2 = line2->radius < 0.0f ? tanlineelem(*line2) : tancircleelem(*line2);
  int type;
  if (e1.kind == TANELEM_LINE || e2.kind == TANELEM_LINE) {
    zgeomline circle{};
    circle.radius = std::fabs(pickradius);
    circle.centrex = point->x;
    circle.centrey = point->y;
    circle.startx = circle.endx = point->x + circle.radius;
    circle.starty = circle.endy = point->y;
    circle.sweep = TWOPI_F;
    circle.length = circle.radius * TWOPI_F;
    // Takes a pick on each line where a full circle of the pick radius around the point crosses
    // it, or the point itself when they don't meet.
    auto pickon = [&](const zgeomline* g) {
      zcoord_tag a{}, b{};
      int16_t n = 0;
      intersectcarriers(&circle, g, &a, &b, &n);
      return n > 0 ? a : *point;
    };
    const zcoord_tag pick1 = pickon(line1);
    const zcoord_tag pick2 = pickon(line2);
    type = tanarctype(pick1, &e1, pick2, &e2, radius);
  } else {
    // The code depends on which arc is first, so the arcs must come in the order the fillet was
    // solved with. pickradius plays no part here.
    type = gtangentstate.lastarcarctype;
    // The contact code of a fillet lying within an arc's circle names the
    // centre mirrored across the line of the arcs' centres; its sign picks
    // only which crossing of the same offset circles is meant, so the one
    // nearer the point given (the fillet's own centre) is taken.
    zconline mine{}, other{};
    if (type != 0 && tanarccentre(&e1, type, &e2, radius, &mine) == 0 &&
        tanarccentre(&e1, -type, &e2, radius, &other) == 0 &&
        pointdistance(other.point, *point) < pointdistance(mine.point, *point))
      type = -type;
  }
  if (type == 0) return 0;
  zconline c{};
  if (tanarccentre(&e1, type, &e2, radius, &c) != 0) return 0;
  *point = c.point;
  // The type can be negative, so callers should test it against 0 and not for being positive.
  return type;
}

int iline_to_arcs_type_impl(const zgeomline* arc1, zcoord_tag pick1, const zgeomline* arc2,
                            zcoord_tag pick2) {
  const ztanelem e1 = tancircleelem(*arc1);
  const ztanelem e2 = tancircleelem(*arc2);
  int type = 0;
  return tanlinetype(pick1, &e1, pick2, &e2, &type) ? type : 0;
}

int igettrimtype_impl(const zgeomline* line1, const zgeomline* line2, int flag, zcoord_tag pick1,
                      zcoord_tag pick2, uint8_t* side, uint8_t* beyond) {
  zcoord_tag x1{}, x2{};
  int16_t count = 0;
  intersectcarriers(line1, line2, &x1, &x2, &count);
  if (count <= 0) return 0;
  zcoord_tag trim = x1;
  uint8_t s = 1;
  if (count == 2) {
    const uint8_t f = static_cast<uint8_t>(intersectionside(0, line1, line2));
    const zcoord_tag m{(pick1.x + pick2.x) / 2.0f, (pick1.y + pick2.y) / 2.0f};
    // Of two crossings, the one nearer the midpoint of the picks is the trim point. The second has
    // the opposite side to the first, and a tie goes to the second.
    if (pointdistance(m, x2) > pointdistance(m, x1)) {
      s = f;
    } else {
      trim = x2;
      s = static_cast<uint8_t>(f != 0 ? 0 : 1);
    }
  }
  float d = 0.0f, c = 0.0f;
  project(trim, *line1, nullptr, &d, nullptr);
  project(pick1, *line1, nullptr, &c, nullptr);
  // Keeps the pick's position strictly inside line1, so that a pick at or past an end still
  // compares properly with a crossing exactly at that end.
  if (c > line1->length - GEOMTOL) c = line1->length - GEOMTOL;
  if (c < GEOMTOL) c = GEOMTOL;
  const uint8_t b = c > d ? 1 : 0;
  // Example: line1 is 10 long, the crossing is at 4 and the pick at 7, so beyond is 1. With flag 0
  // the side turns from 1 to 0; any other flag leaves it.
  if (b != 0 && flag == 0) s = static_cast<uint8_t>(s != 0 ? 0 : 1);
  *side = s;
  *beyond = b;
  return count;
}
