/*
 * Finds circles tangent to two elements, either of a given radius or through a point q. The
 * given-radius path leaves the geometry to tanarccentre and converts its result. The through-point
 * paths first gather candidate arcs, each meant to run from element 1 to element 2. One entry then
 * keeps the arc nearest the picks and searches for the tangent-arc type that rebuilds it; the
 * other starts from such a type and keeps the rebuilt circle whose centre lies nearest a
 * candidate's.
 */
#include "core/geom/concircles.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/cmds/tangentcircles.h"
#include "core/geom/points.h"
#include "core/geom/tangents.h"
#include "core/lang/message.h"
#include "core/model/work.h"

namespace {

// Up to four circles through the point from the line-line, line-circle or
// circle-circle constructions.
struct zcandidates {
  int count = 0;
  zgeomline arcs[4];
};

zcoord_tag centreof(const zgeomline& g) { return {g.centrex, g.centrey}; }

// An element short enough to be its start point.
ztanelem asused(const ztanelem* e) {
  if (e->kind == TANELEM_LINE && pointdistance({e->geom.startx, e->geom.starty}, {e->geom.endx, e->geom.endy}) < GEOMTOL)
    return tanpointelem({e->geom.startx, e->geom.starty});
  return *e;
}

void turnround(zgeomline* g) {
  if (g->radius < 0.0f) return;
  std::swap(g->startx, g->endx);
  std::swap(g->starty, g->endy);
  g->sweep = -g->sweep;
}

// A point counts as a circle of radius 0, so the circle constructions can take it too.
float elemradius(const ztanelem& e) { return e.kind == TANELEM_CIRCLE ? std::fabs(e.geom.radius) : 0.0f; }

// The candidate arcs through q, each running from element 1 to element 2.
bool candidates(const ztanelem& e1, const ztanelem& e2, zcoord_tag q, zcandidates* out) {
  out->count = 0;
  const bool l1 = e1.kind == TANELEM_LINE, l2 = e2.kind == TANELEM_LINE;
  if (l1 && l2) {
    out->count = circlesthroughpointtolines(&e1.geom, &e2.geom, q, out->arcs);
    return true;
  }
  if (l1 || l2) {
    const ztanelem& line = l1 ? e1 : e2;
    const ztanelem& other = l1 ? e2 : e1;
    out->count = circlesthroughpointtolinecircle(&line.geom, tanelemcentre(other), elemradius(other), q, out->arcs);
    // The construction is given the line first, so its arcs are turned when the line is element 2.
    if (l2)
      for (int i = 0; i < out->count; ++i) turnround(&out->arcs[i]);
    return true;
  }
  const float r1 = elemradius(e1), r2 = elemradius(e2);
  // The smaller radius goes to the solver first: with radii 5 and 2, element 2 becomes a, and each
  // result is turned round below to run from element 1 again.
  const bool secondfirst = r2 < r1;
  const ztanelem& a = secondfirst ? e2 : e1;
  const ztanelem& b = secondfirst ? e1 : e2;
  // The signs belong to the elements as given (element 1's first), whichever
  // goes first to the solver: the order of the candidates settles ties.
  const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  for (const auto& s : signs) {
    zgeomline g{};
    // With element 2 first, the pair {-1, 1} gives sa = 1 and sb = -1, so element 1 still gets the
    // -1.
    const float sa = secondfirst ? s[1] : s[0], sb = secondfirst ? s[0] : s[1];
    const int found =
        circlepointtwocirclesdirect(tanelemcentre(a), tanelemcentre(b), sa * elemradius(a), sb * elemradius(b), q, &g);
    // A sign pair that fails is skipped and its message cleared, so the remaining pairs are still
    // tried and no error is left behind for the caller.
    if (!msgok()) {
      clearmsg();
      continue;
    }
    if (found == 0) continue;
    if (secondfirst) turnround(&g);
    out->arcs[out->count++] = g;
  }
  return true;
}

// Unit running direction of a candidate at its start (end when atend).
zcoord_tag runningdir(const zgeomline& g, bool atend) {
  if (g.radius < 0.0f) return geomlinedir(&g);
  const zcoord_tag p = atend ? zcoord_tag{g.endx, g.endy} : zcoord_tag{g.startx, g.starty};
  // The tangent is the outward radius turned by a quarter, left for a positive sweep and right
  // otherwise: at the rightmost point r is (1, 0) and a positive sweep runs along (0, 1).
  const zcoord_tag r = unitvector(p.x - g.centrex, p.y - g.centrey);
  return g.sweep > 0.0f ? zcoord_tag{-r.y, r.x} : zcoord_tag{r.y, -r.x};
}

// Direction of the element at the point.
zcoord_tag elemdir(const ztanelem& e, zcoord_tag p) {
  if (e.kind == TANELEM_LINE) return geomlinedir(&e.geom);
  if (e.kind != TANELEM_CIRCLE) return {0.0f, 0.0f};
  const zcoord_tag r = unitvector(p.x - e.geom.centrex, p.y - e.geom.centrey);
  return e.geom.sweep < 0.0f ? zcoord_tag{r.y, -r.x} : zcoord_tag{-r.y, r.x};
}

float signedradius(const zgeomline& g) { return g.sweep < 0.0f ? -g.radius : g.radius; }

// The tangent-arc type whose circle of radius rho lies nearest the centre
// (within 2); 0 when none does.
int typenear(const ztanelem& e1, const ztanelem& e2, float rho, zcoord_tag centre, zconline* circle) {
  static const int types[8] = {1, 2, 3, 4, -1, -2, -3, -4};
  int best = 0;
  // Centres 2 or more apart are refused, and the strict comparison lets the earlier type in the
  // list win a tie.
  float bestd = 2.0f;
  for (int t : types) {
    zconline c{};
    if (tanarccentre(&e1, t, &e2, rho, &c) != 0) continue;
    const float d = pointdistance(c.point, centre);
    if (d < bestd) {
      bestd = d;
      best = t;
      if (circle != nullptr) *circle = c;
    }
  }
  return best;
}

}  // namespace

int imakeconradius_impl(const ztanelem* e1, const ztanelem* e2, float radius, int type, zgeomline* out) {
  const ztanelem a = asused(e1), b = asused(e2);
  zconline c{};
  if (tanarccentre(&a, type, &b, radius, &c) != 0) return 0;
  icongeomline_impl(&c, out);
  if (radius < 0.0f) out->sweep = -out->sweep;
  return 1;
}

int imakeconthrough_impl(const ztanelem* e1, const ztanelem* e2, zcoord_tag pick1, zcoord_tag pick2,
                         zcoord_tag q, zgeomline* out, int* type, int* flag) {
  *type = 0;
  *flag = 0;
  const ztanelem a = asused(e1), b = asused(e2);
  zcandidates c;
  if (!candidates(a, b, q, &c) || c.count == 0) return 0;
  int chosen = 0;
  float best = 0.0f;
  for (int i = 0; i < c.count; ++i) {
    const zgeomline& g = c.arcs[i];
    // Comparing start with pick 1 and end with pick 2 relies on the candidates running from
    // element 1 to element 2.
    const float d = pointdistance(pick1, {g.startx, g.starty}) + pointdistance(pick2, {g.endx, g.endy});
    if (i == 0 || d < best) {
      best = d;
      chosen = i;
    }
  }
  const zgeomline& g = c.arcs[chosen];
  *out = g;
  // A point has no direction to compare with, so when element 1 is one, the flag is taken at the
  // arc's end against element 2. If both are points, elemdir gives (0, 0), the product is 0 and
  // the flag stays 0.
  const bool atend = a.kind == TANELEM_POINT;
  const ztanelem& touched = atend ? b : a;
  const zcoord_tag at = atend ? zcoord_tag{g.endx, g.endy} : zcoord_tag{g.startx, g.starty};
  const zcoord_tag run = runningdir(g, atend), dir = elemdir(touched, at);
  *flag = run.x * dir.x + run.y * dir.y < 0.0f ? 1 : 0;
  *type = typenear(a, b, signedradius(g), centreof(g), nullptr);
  return 1;
}

int conthroughbytype(const ztanelem* e1, const ztanelem* e2, int type, zcoord_tag q, int sense,
                     zconline* out) {
  const ztanelem a = asused(e1), b = asused(e2);
  zcandidates c;
  if (!candidates(a, b, q, &c) || c.count == 0) return 0;
  // The first pass admits the candidates whose direction agrees with sense; the second runs only
  // when none of those gave a circle, and admits them all.
  for (int pass = 0; pass < 2; ++pass) {
    bool found = false;
    float bestd = 2.0f;
    zconline best{};
    for (int i = 0; i < c.count; ++i) {
      const zgeomline& g = c.arcs[i];
      if (pass == 0 && (g.sweep < 0.0f) != (sense != 0)) continue;
      for (int sign = 0; sign < 2; ++sign) {
        // Both signs of the radius are tried, since the type can give a different circle for each;
        // the distance between centres decides.
        const float rho = sign == 0 ? g.radius : -g.radius;
        zconline k{};
        if (tanarccentre(&a, type, &b, rho, &k) != 0) continue;
        const float d = pointdistance(k.point, centreof(g));
        if (d < bestd) {
          bestd = d;
          best = k;
          found = true;
        }
      }
    }
    if (found) {
      *out = best;
      return 1;
    }
  }
  return 0;
}
