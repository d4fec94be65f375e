// The circle through a point tangent to two circles, solved in closed form:
// with P the centre seen from the point and d_i the circles' centres seen
// from it, |P| = R and |P - d_i| = R + r_i make P linear in R
// (P.d_i + R r_i = (|d_i|^2 - r_i^2) / 2), and |P| = R then a quadratic in R.
// The smallest radius that keeps both contacts real is taken.
#include "core/cmds/tangentcircles.h"

#include <cmath>
#include <initializer_list>

#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/message.h"
#include "core/model/environ.h"
#include "core/model/item.h"

namespace {

constexpr float kOn = 0.005f;

struct zsolved {
  zcoord_tag centre;
  float radius;
  zcoord_tag contact1, contact2;
};

// Where the circle about centre of the given radius touches the circle
// about c of signed radius r: towards the centre for an outside contact, away
// from it when the circle about c lies inside, and towards it again when the
// found circle lies inside the one about c.
zcoord_tag contactof(zcoord_tag c, float r, zcoord_tag centre, float radius) {
  const double dx = centre.x - c.x, dy = centre.y - c.y;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (d <= 0.0) return c;
  const double reach = r < 0.0f && -r > d && -r > radius ? -r : r;
  return {static_cast<float>(c.x + reach * dx / d), static_cast<float>(c.y + reach * dy / d)};
}

bool solve(zcoord_tag c1, zcoord_tag c2, float r1, float r2, zcoord_tag q, zsolved* out) {
  const double d1x = c1.x - q.x, d1y = c1.y - q.y, d2x = c2.x - q.x, d2y = c2.y - q.y;
  const double det = d1x * d2y - d1y * d2x;
  if (std::fabs(det) < 1e-12) return false;  // the point on the line of the centres
  const double k1 = (d1x * d1x + d1y * d1y - static_cast<double>(r1) * r1) / 2.0;
  const double k2 = (d2x * d2x + d2y * d2y - static_cast<double>(r2) * r2) / 2.0;
  // P = A + B R
  const double ax = (k1 * d2y - k2 * d1y) / det, ay = (d1x * k2 - d2x * k1) / det;
  const double bx = (-r1 * d2y + r2 * d1y) / det, by = (-d1x * r2 + d2x * r1) / det;
  const double qa = bx * bx + by * by - 1.0, qb = 2.0 * (ax * bx + ay * by), qc = ax * ax + ay * ay;
  double roots[2];
  int n = 0;
  if (std::fabs(qa) < 1e-12) {
    if (std::fabs(qb) > 1e-12) roots[n++] = -qc / qb;
  } else {
    const double disc = qb * qb - 4.0 * qa * qc;
    if (disc < 0.0) return false;
    const double s = std::sqrt(disc);
    roots[n++] = (-qb - s) / (2.0 * qa);
    roots[n++] = (-qb + s) / (2.0 * qa);
  }
  double best = -1.0;
  for (int i = 0; i < n; ++i) {
    const double r = roots[i];
    // A negative radius is an inside contact either way round: the circle
    // about c_i inside the found one (R + r_i >= 0) or the found one inside
    // it (R + r_i < 0); both satisfy the same equations.
    if (r <= 1e-6) continue;
    if (best < 0.0 || r < best) best = r;
  }
  if (best < 0.0) return false;
  out->centre = {static_cast<float>(q.x + ax + bx * best), static_cast<float>(q.y + ay + by * best)};
  out->radius = static_cast<float>(best);
  out->contact1 = contactof(c1, r1, out->centre, out->radius);
  out->contact2 = contactof(c2, r2, out->centre, out->radius);
  return true;
}

// The arc about c from a to b that passes the point through.
zgeomline arcthrough(zcoord_tag a, zcoord_tag b, zcoord_tag c, zcoord_tag through) {
  for (float sense : {1.0f, -1.0f}) {
    zgeomline g{};
    g.startx = a.x;
    g.starty = a.y;
    g.endx = b.x;
    g.endy = b.y;
    g.centrex = c.x;
    g.centrey = c.y;
    g.sweep = sense;
    fixarccentre(&g);
    zcoord_tag nearest;
    float pos = 0.0f, sd = 0.0f;
    iprojpoint_impl(through, &g, &nearest, &pos, &sd);
    if ((pos >= -kOn && pos <= g.length + kOn) || sense < 0.0f) return g;
  }
  return {};
}

}  // namespace

void circlepointtwocircles(zcoord_tag c1, zcoord_tag c2, float r1, float r2, zcoord_tag point,
                           zcirclecandidate* out) {
  *out = zcirclecandidate{};
  zsolved s{};
  if (!solve(c1, c2, r1, r2, point, &s)) {
    setmsg("UILCON");
    return;
  }
  out->centre = s.centre;
  out->radius = s.radius;
  out->contact1 = s.contact1;
  out->contact2 = s.contact2;
}

int circlepointtwocirclesdirect(zcoord_tag c1, zcoord_tag c2, float r1, float r2, zcoord_tag point,
                                zgeomline* out) {
  *out = zgeomline{};
  zsolved s{};
  if (!solve(c1, c2, r1, r2, point, &s)) return 0;
  *out = arcthrough(s.contact1, s.contact2, s.centre, point);
  return out->radius > 0.0f ? 1 : 0;
}

zitem* namedsegment(zcoord_tag from, zcoord_tag to, int v, int s, int direction) {
  zenviron env;
  zitem* named = nullptr;
  getkeyitemcopy(v, s, false, &env, &named);
  if (!msgok() || named == nullptr) {
    if (named != nullptr) ideleteitem_impl(&named);
    return nullptr;
  }
  zgeomline g{};
  if (named->type == ITEM_LINE) {
    g = asline(named)->geom;
  } else if (named->type == ITEM_CONLINE) {
    const zconitem* c = static_cast<const zconitem*>(named);
    const zconline con{0, c->kind, c->point, c->vector};
    icongeomline_impl(&con, &g);
  } else {
    ideleteitem_impl(&named);
    setmsg("UILDAT");
    return nullptr;
  }
  ideleteitem_impl(&named);
  auto offby = [&](zcoord_tag p) {
    if (g.radius < 0.0f) {
      const double dx = g.endx - g.startx, dy = g.endy - g.starty;
      const double len = std::sqrt(dx * dx + dy * dy);
      if (len <= 0.0) return std::hypot(p.x - g.startx, p.y - g.starty);
      return static_cast<float>(std::fabs((p.x - g.startx) * dy - (p.y - g.starty) * dx) / len);
    }
    return std::fabs(std::hypot(p.x - g.centrex, p.y - g.centrey) - g.radius);
  };
  if (offby(from) > kOn || offby(to) > kOn) {
    setmsg("UIRERR");
    return nullptr;
  }
  if (g.radius < 0.0f) return newplainline(&from, &to);
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zgeomline& a = asline(item)->geom;
  a.startx = from.x;
  a.starty = from.y;
  a.endx = to.x;
  a.endy = to.y;
  a.centrex = g.centrex;
  a.centrey = g.centrey;
  const float sense = g.sweep < 0.0f ? -1.0f : 1.0f;
  a.sweep = direction != 0 ? -sense : sense;
  fixarccentre(&a);
  return item;
}
