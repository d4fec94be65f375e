// Intersections of items: lines and arcs directly, curves by subdividing
// them into monotone pieces and solving near each candidate crossing.
#include "core/geom/itemintersect.h"

#include <algorithm>
#include <cmath>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"

namespace {

// One distance serves for equal points, for the slack between boxes and for pieces too short to
// search, so changing it shifts all these decisions together.
constexpr float kTol = GEOMTOL;
// Halvings of one pair of pieces before they are solved as they are; the
// pieces are then far below the point tolerance for any drawable curve.
constexpr int kMaxDepth = 48;
// Room for the splits of one curve. A cubic gives at most six (two in x, two in y, two
// inflections) and an arc stops at twelve, which leaves a place for the closing 1.0 that
// sortsplits adds.
constexpr int kMaxSplits = 16;

// For unit vectors this is the sine of the angle from a to b, positive when b lies
// counterclockwise of a. The parallel tests below compare it with small limits.
float cross(zcoord_tag a, zcoord_tag b) { return a.x * b.y - a.y * b.x; }
float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }

// Tests each axis by itself, so two equal points may lie up to about 1.4 times the tolerance apart
// along a diagonal.
bool samept(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }

bool curveitem(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

// Point, first and second derivative of a segment at t.
struct zderivs {
  // Derivatives are taken by the parameter, not by length. A distance along the curve must be
  // divided by the length of d1 before it is added to a parameter.
  zcoord_tag p, d1, d2;
};

// The layout of v depends on the kind. A line has its start and its whole vector, an arc has
// centre, start angle, radius and sweep, and a cubic has its start followed by the coefficients of
// t^3, t^2 and t in x, y pairs. A line leaves d2 at zero.
zderivs derivs(const zcurveseg* s, float t) {
  const float* v = s->v;
  zderivs r{};
  if (s->kind == 0) {
    r.p = {v[0] + t * v[2], v[1] + t * v[3]};
    r.d1 = {v[2], v[3]};
  } else if (s->kind == 1) {
    const double a = static_cast<double>(v[2]) + static_cast<double>(t) * v[4];
    const float c = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
    r.p = {v[0] + v[3] * c, v[1] + v[3] * sn};
    r.d1 = {-v[3] * v[4] * sn, v[3] * v[4] * c};
    const float k = -v[3] * v[4] * v[4];
    r.d2 = {k * c, k * sn};
  } else {
    r.p = {v[0] + t * (v[6] + t * (v[4] + t * v[2])), v[1] + t * (v[7] + t * (v[5] + t * v[3]))};
    r.d1 = {v[6] + 2.0f * v[4] * t + 3.0f * v[2] * t * t, v[7] + 2.0f * v[5] * t + 3.0f * v[3] * t * t};
    r.d2 = {2.0f * v[4] + 6.0f * v[2] * t, 2.0f * v[5] + 6.0f * v[3] * t};
  }
  return r;
}

float speedof(zcoord_tag d) { return std::sqrt(d.x * d.x + d.y * d.y); }

// A vanishing derivative gives the zero vector, which reads as parallel to everything in a cross
// product. Code that divides by the speed has to test it separately.
zcoord_tag unit(zcoord_tag d) {
  const float s = speedof(d);
  if (s <= 1e-7f) return {0.0f, 0.0f};
  return {d.x / s, d.y / s};
}

// The box comes from the two end points alone, so it holds the piece only while the curve does not
// turn in x or y between t0 and t1. That is why pieces start from the splits, and halving such a
// piece keeps the property.
zintpiece makepiece(const zcurveseg* s, float t0, float t1) {
  zintpiece p{};
  p.t0 = t0;
  p.t1 = t1;
  zcurvepoint a, b;
  curvepointtan(s, t0, &a);
  curvepointtan(s, t1, &b);
  p.p0 = {a.x, a.y};
  p.p1 = {b.x, b.y};
  p.tan0 = {a.tx, a.ty};
  p.tan1 = {b.tx, b.ty};
  extentofpoints(p.p0, p.p1, &p.box);
  return p;
}

bool boxesnear(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin - kTol <= b.xmax && b.xmin - kTol <= a.xmax && a.ymin - kTol <= b.ymax && b.ymin - kTol <= a.ymax;
}

float halfperimeter(const zsize_tag& e) { return (e.xmax - e.xmin) + (e.ymax - e.ymin); }

// Leaves the ascending ends of the pieces in the list, the first piece starting at 0.
void splitsof(const zcurveseg* s, int* count, float* list) {
  *count = 0;
  curvesplits(s, count, list);
  if (s->kind == 2) {
    const float* v = s->v;
    // x(t) = ax t^3 + bx t^2 + cx t + x0: a = E, b = G, c = B.
    const float ax = v[2], ay = v[3], bx = v[4], by = v[5], cx = v[6], cy = v[7];
    // Inflections, where the cross product of the first and second derivative is zero. Its t^3
    // terms cancel, leaving this quadratic. Between them the tangent turns one way only, which the
    // tangent test in intpieces relies on.
    quadroots(3.0f * (ay * bx - ax * by), 3.0f * (cx * ay - cy * ax), cx * by - cy * bx, list, count);
  }
  sortsplits(count, list);
}

// The windows are state of the context that intrefine sets for its current pair of pieces, so this
// has meaning only during that call.
bool insidewindows(const zintcontext* c, float ta, float tb) {
  return ta > c->winlowa && ta < c->winhigha && tb > c->winlowb && tb < c->winhighb;
}

// The parameter on B nearest to the point, from a first guess, kept in 0..1.
float projectonb(const zcurveseg* s, zcoord_tag p, float guess) {
  float t = std::clamp(guess, 0.0f, 1.0f);
  for (int i = 0; i < 6; ++i) {
    const zderivs d = derivs(s, t);
    const zcoord_tag e{d.p.x - p.x, d.p.y - p.y};
    // Newton's method on the squared distance: g is half its derivative and h the derivative of g.
    // The search is local, so the guess must already be near the wanted point.
    const float g = dot(e, d.d1);
    const float h = dot(d.d1, d.d1) + dot(e, d.d2);
    if (std::fabs(h) < 1e-12f) break;
    const float step = g / h;
    t = std::clamp(t - step, 0.0f, 1.0f);
    if (std::fabs(step) < 1e-7f) break;
  }
  return t;
}

// How far the two curves keep within the tolerance of each other when the
// walk goes from (sa, sb) along A towards ta: the last pair of parameters
// that still meets.
void commonstretchend(const zintcontext* c, float sa, float sb, float target, float ratio, float* enda,
                      float* endb) {
  float lasta = sa, lastb = sb;
  constexpr int kSteps = 32;
  for (int i = 1; i <= kSteps; ++i) {
    const float ta = sa + (target - sa) * static_cast<float>(i) / kSteps;
    zcoord_tag pa;
    curvepoint(&c->sega, ta, &pa);
    // The ratio is the change of B's parameter for one unit of A's, so the guess keeps pace with
    // the walk and the projection does not stray to another part of B.
    const float tb = projectonb(&c->segb, pa, lastb + (ta - lasta) * ratio);
    zcoord_tag pb;
    curvepoint(&c->segb, tb, &pb);
    if (samept(pa, pb)) {
      lasta = ta;
      lastb = tb;
      continue;
    }
    // Narrow down where they part.
    float good = lasta, goodb = lastb, bad = ta;
    // The bracket is 1/32 of the walk, and fourteen halvings bring it down to about 1.9e-6 of it.
    // The good side always holds a pair that meets.
    for (int k = 0; k < 14; ++k) {
      const float mid = 0.5f * (good + bad);
      zcoord_tag pm;
      curvepoint(&c->sega, mid, &pm);
      const float mb = projectonb(&c->segb, pm, goodb + (mid - good) * ratio);
      zcoord_tag pmb;
      curvepoint(&c->segb, mb, &pmb);
      if (samept(pm, pmb)) {
        good = mid;
        goodb = mb;
      } else {
        bad = mid;
      }
    }
    lasta = good;
    lastb = goodb;
    break;
  }
  *enda = lasta;
  *endb = lastb;
}

// True when the curves run together through the meeting point (sa, sb): an
// overlap whose two ends go in as entries.
bool overlapat(zintcontext* c, float sa, float sb, const zderivs& a, const zderivs& b) {
  const float va = speedof(a.d1), vb = speedof(b.d1);
  if (va <= 1e-7f || vb <= 1e-7f) return false;
  const zcoord_tag ta = unit(a.d1), tb = unit(b.d1);
  // Both curvatures are measured against A's normal. With B's own normal, the same arc run the
  // other way would show the opposite sign and not be taken for an overlap.
  const zcoord_tag n{-ta.y, ta.x};
  // Curves that only touch bend apart: their curvatures differ.
  const float ka = dot(a.d2, n) / (va * va);
  const float kb = dot(b.d2, n) / (vb * vb);
  if (std::fabs(kb - ka) > 1e-3f) return false;
  // Negative when the curves run against each other. For lines of length 10 on A and 20 on B in
  // opposite directions it is -0.5.
  const float ratio = (dot(ta, tb) >= 0.0f ? 1.0f : -1.0f) * va / vb;
  float a0, b0, a1, b1;
  commonstretchend(c, sa, sb, 0.0f, ratio, &a0, &b0);
  commonstretchend(c, sa, sb, 1.0f, ratio, &a1, &b1);
  zcoord_tag p0, p1;
  curvepoint(&c->sega, a0, &p0);
  curvepoint(&c->sega, a1, &p1);
  // A common stretch that shrinks to one point is a touch, which is left to the caller to solve.
  if (samept(p0, p1)) return false;
  bool f0 = false, f1 = false;
  coincideat(&f0, c, a0, b0);
  coincideat(&f1, c, a1, b1);
  if (f0 && f1) {
    // Ends the whole search, not just this pair of pieces: the remaining pieces would only meet
    // the same stretch again.
    c->done = true;
    return true;
  }
  return false;
}

void addlinepair(zintcontext* c, const zgeomline& ga, const zgeomline& gb, float tolerance) {
  int16_t n = 0;
  zcoord_tag p1, p2;
  if (tolerance > kTol)
    intwithin(&ga, &gb, tolerance, &n, &p1, &p2);
  else
    iintersect_impl(&ga, &gb, &n, &p1, &p2);
  // The points and the distances along both lines are read from intstage, so it must be copied
  // before another intersection is run.
  const zintstage s = intstage;
  // A tolerance can place a meeting slightly outside a line. Clamping moves such an entry to the
  // item's real end, point and parameter alike.
  c->clamp = true;
  if (n >= 1) addintentry(s.pta1, c, s.posa1 / ga.length, s.posb1 / gb.length);
  if (n >= 2) addintentry(s.pta2, c, s.posa2 / ga.length, s.posb2 / gb.length);
}

}  // namespace

// --- Entries ----------------------------------------------------------------

void addintentry(zcoord_tag point, zintcontext* c, float ta, float tb) {
  // When both parameters are out of range, the end point of the second item replaces that of the
  // first, since it is set last.
  if (c->clamp) {
    zcoord_tag p;
    if (ta < 0.0f) {
      ta = 0.0f;
      itemstartpt(c->itema, &p);
      point = p;
    } else if (ta > 1.0f) {
      ta = 1.0f;
      itemendpt(c->itema, &p);
      point = p;
    }
    if (tb < 0.0f) {
      tb = 0.0f;
      itemstartpt(c->itemb, &p);
      point = p;
    } else if (tb > 1.0f) {
      tb = 1.0f;
      itemendpt(c->itemb, &p);
      point = p;
    }
  }
  intentry* e = c->entries;
  int n = *c->count;
  int at = 0;
  while (at < n && e[at].t1 <= ta) ++at;
  // Only the neighbours in parameter order are compared. A point that the first item passes again
  // later gets an entry of its own if another entry lies between.
  if (at > 0 && samept(point, {e[at - 1].x, e[at - 1].y})) return;
  if (at < n && samept(point, {e[at].x, e[at].y})) return;
  // An entry past the eighth in parameter order is the one that goes.
  if (at >= kMaxIntEntries) return;
  // With eight entries and a new one at index 2, keep is 7: entries 2 to 6 move up one place, the
  // old last one is overwritten and the count stays 8.
  const int keep = std::min(n, kMaxIntEntries - 1);
  for (int i = keep; i > at; --i) e[i] = e[i - 1];
  e[at] = intentry{point.x, point.y, ta, tb};
  *c->count = static_cast<int16_t>(keep + 1);
}

void coincideat(bool* flag, zintcontext* c, float ta, float tb) {
  zcoord_tag pa, pb;
  curvepoint(&c->sega, ta, &pa);
  curvepoint(&c->segb, tb, &pb);
  *flag = samept(pa, pb);
  // The flag tells that the curves meet here, even when addintentry drops the point as a duplicate
  // or for lack of room.
  if (*flag) addintentry(pa, c, ta, tb);
}

// --- Splits -----------------------------------------------------------------

void quadroots(float a, float b, float c, float* list, int* count) {
  // Roots at the very ends are left out because they would cut off empty pieces. Results are
  // appended, so the caller must have set the count.
  auto keep = [&](float r) {
    if (r > 1e-6f && r < 0.999999f) list[(*count)++] = r;
  };
  if (std::fabs(a) < 1e-8f) {
    if (std::fabs(b) > 1e-8f) keep(-c / b);
    return;
  }
  const float disc = b * b - 4.0f * a * c;
  if (disc < 0.0f) return;
  const float root = std::sqrt(disc);
  // A double root goes in twice. The piece between the two has equal ends, and intitems passes
  // over it.
  keep((-b + root) / (2.0f * a));
  keep((-b - root) / (2.0f * a));
}

void curvesplits(const zcurveseg* s, int* count, float* list) {
  const float* v = s->v;
  if (s->kind == 1) {
    const float a0 = v[2], sweep = v[4];
    if (std::fabs(sweep) <= 1e-8f) return;
    int k = static_cast<int>(a0 / HALFPI_F);
    if (sweep > 0.0f) ++k;
    // A quarter turn as a fraction of the sweep: for an arc of half a turn the splits lie 0.5
    // apart.
    const float step = std::fabs(HALFPI_F / sweep);
    for (float t = (static_cast<float>(k) * HALFPI_F - a0) / sweep; t < 1.0f && *count < kMaxSplits - 4; t += step)
      if (t > 1e-6f && t < 0.999999f) list[(*count)++] = t;
  } else if (s->kind == 2) {
    quadroots(3.0f * v[2], 2.0f * v[4], v[6], list, count);
    quadroots(3.0f * v[3], 2.0f * v[5], v[7], list, count);
  }
}

void sortsplits(int* count, float* list) {
  std::sort(list, list + *count);
  // The closing 1.0 makes each value the end of a piece, so a curve without splits still gives one
  // piece, from 0 to 1.
  list[(*count)++] = 1.0f;
}

// --- The search -------------------------------------------------------------

void intnewton(zintcontext* c, float sa, float sb, float loa, float hia, float lob, float hib, bool windowed) {
  // Each step replaces both curves by their tangents and moves the two parameters to where those
  // cross.
  for (int step = 1; step <= 5; ++step) {
    const zderivs a = derivs(&c->sega, sa), b = derivs(&c->segb, sb);
    const float va = speedof(a.d1), vb = speedof(b.d1);
    if (va <= 1e-7f || vb <= 1e-7f) break;
    const zcoord_tag ta{a.d1.x / va, a.d1.y / va}, tb{b.d1.x / vb, b.d1.y / vb};
    const float det = cross(ta, tb);
    if (std::fabs(det) < 1e-10f) break;
    const zcoord_tag d{b.p.x - a.p.x, b.p.y - a.p.y};
    // Distances along the unit tangents. With A at (2, 0) heading along x and B at (3, -0.5)
    // heading along y, d is (1, -0.5), det is 1, ua is 1 and ub is 0.5. If A is 4 long, its
    // parameter then grows by 0.25.
    const float ua = cross(d, tb) / det;
    const float ub = cross(d, ta) / det;
    // Met, and the next step would hardly move: the crossing is found.
    if (step <= 4 && samept(a.p, b.p) && std::fabs(ua) < 1e-4f && std::fabs(ub) < 1e-4f) break;
    const float wa = sa + ua / va, wb = sb + ub / vb;
    const float na = std::clamp(wa, loa, hia), nb = std::clamp(wb, lob, hib);
    const bool helda = na != wa, heldb = nb != wb;
    sa = na;
    sb = nb;
    // After two steps to settle, a parameter that still pushes past its limit by more than the
    // tolerance, or both being held, means the crossing lies elsewhere.
    if (step >= 3 && ((helda && std::fabs(ua) > kTol) || (heldb && std::fabs(ub) > kTol) || (helda && heldb))) break;
  }
  zcoord_tag pa, pb;
  curvepoint(&c->sega, sa, &pa);
  curvepoint(&c->segb, sb, &pb);
  // However the loop ended, this test alone decides whether the curves meet, so an early break
  // needs no result of its own.
  if (!samept(pa, pb)) return;
  if (windowed && !insidewindows(c, sa, sb)) return;
  addintentry(pa, c, sa, sb);
}

void intrefine(zintcontext* c, const zintpiece* pa, const zintpiece* pb) {
  float sa = 0.5f * (pa->t0 + pa->t1), sb = 0.5f * (pb->t0 + pb->t1);
  {
    const float va = speedof(derivs(&c->sega, sa).d1), vb = speedof(derivs(&c->segb, sb).d1);
    // The tolerance as a parameter step on each curve. The windows grow by it so that a meeting on
    // the seam of two pieces is not lost; when both sides find it, addintentry keeps one.
    const float ga = va > 1e-7f ? kTol / va : 0.0f, gb = vb > 1e-7f ? kTol / vb : 0.0f;
    c->winlowa = pa->t0 - ga;
    c->winhigha = pa->t1 + ga;
    c->winlowb = pb->t0 - gb;
    c->winhighb = pb->t1 + gb;
  }
  // Curves lying on one another: their ends of the common stretch.
  {
    const zderivs a = derivs(&c->sega, sa);
    // The middles of the two pieces need not face each other, so B's point is first projected from
    // A's before the curves are compared.
    const float tb = projectonb(&c->segb, a.p, sb);
    const zderivs b = derivs(&c->segb, tb);
    if (samept(a.p, b.p) && std::fabs(cross(unit(a.d1), unit(b.d1))) < 1e-3f && overlapat(c, sa, tb, a, b)) return;
  }
  // Second-order steps to where the tangents run parallel with B's point on
  // A's normal: the point of touching, or the top of the gap between two
  // close crossings.
  zderivs a = derivs(&c->sega, sa), b = derivs(&c->segb, sb);
  bool found = false;
  for (int i = 0; i < 5; ++i) {
    const zcoord_tag d{b.p.x - a.p.x, b.p.y - a.p.y};
    const float f1 = cross(a.d1, b.d1);
    const float f2 = dot(d, a.d1);
    // The derivatives of f1 and f2 by both parameters, solved below by Cramer's rule.
    const float j11 = cross(a.d2, b.d1), j12 = cross(a.d1, b.d2);
    const float j21 = -dot(a.d1, a.d1) + dot(d, a.d2), j22 = dot(b.d1, a.d1);
    const float det = j11 * j22 - j12 * j21;
    if (std::fabs(det) < 1e-10f) break;
    const float da = (-f1 * j22 + f2 * j12) / det;
    const float db = (-f2 * j11 + f1 * j21) / det;
    sa += da;
    sb += db;
    if (!insidewindows(c, sa, sb)) break;
    a = derivs(&c->sega, sa);
    b = derivs(&c->segb, sb);
    if (samept(a.p, b.p) && std::fabs(cross(unit(a.d1), unit(b.d1))) < 1e-5f) {
      found = true;
      break;
    }
    // Parallel but apart also counts as found, yet the steps go on until they are tiny, because
    // the gap there is measured next.
    found = std::fabs(cross(unit(a.d1), unit(b.d1))) < 1e-5f;
    if (found && std::fabs(da) < 1e-6f && std::fabs(db) < 1e-6f) break;
  }
  if (!found || !insidewindows(c, sa, sb)) {
    // No parallel stretch here: a crossing at a small angle, or none.
    intnewton(c, 0.5f * (pa->t0 + pa->t1), 0.5f * (pb->t0 + pb->t1), c->winlowa, c->winhigha, c->winlowb,
              c->winhighb, true);
    return;
  }
  if (samept(a.p, b.p)) {
    addintentry(a.p, c, sa, sb);
    return;
  }
  // Apart where they run parallel: the curves still cross twice on either
  // side when their bending closes the gap.
  const float va = speedof(a.d1), vb = speedof(b.d1);
  if (va <= 1e-7f || vb <= 1e-7f) return;
  const zcoord_tag ta = unit(a.d1), tb = unit(b.d1);
  const zcoord_tag n{-ta.y, ta.x};
  const float h = dot({b.p.x - a.p.x, b.p.y - a.p.y}, n);
  const float kdiff = dot(b.d2, n) / (vb * vb) - dot(a.d2, n) / (va * va);
  // With h and kdiff of the same sign the curves bend away from each other and the gap never
  // closes.
  if (kdiff == 0.0f || (h > 0.0f) == (kdiff > 0.0f)) return;
  // At a distance u to the side the gap is about h + kdiff * u^2 / 2, which is zero here. A gap of
  // 0.02 and a difference of -1 give u = 0.2.
  const float u = std::sqrt(-2.0f * h / kdiff);
  const float s = u / va;
  const float sbstep = (dot(ta, tb) >= 0.0f ? 1.0f : -1.0f) * u / vb;
  const float sbabs = std::fabs(sbstep);
  // Crossings more than 0.02 apart are solved one by one, each held within 0.3 of its offset so
  // that neither solve slides over to the other. Closer ones would make the tangents almost
  // parallel, so the estimate is taken as it is.
  if (2.0f * u > 0.02f) {
    for (int side = -1; side <= 1; side += 2) {
      const float ca = sa + side * s, cb = sb + side * sbstep;
      intnewton(c, ca, cb, ca - 0.3f * s, ca + 0.3f * s, cb - 0.3f * sbabs, cb + 0.3f * sbabs, true);
    }
    return;
  }
  for (int side = -1; side <= 1; side += 2) {
    const float ta2 = sa + side * s, tb2 = sb + side * sbstep;
    if (!insidewindows(c, ta2, tb2)) continue;
    zcoord_tag p;
    curvepoint(&c->sega, ta2, &p);
    addintentry(p, c, ta2, tb2);
  }
}

void intpieces(zintcontext* c, const zintpiece* a, const zintpiece* b, int depth) {
  // Once an overlap has set done, the calls still pending in the recursion return here.
  if (c->done || !boxesnear(a->box, b->box)) return;
  const float da = halfperimeter(a->box), db = halfperimeter(b->box);
  if ((da < kTol && db < kTol) || depth >= kMaxDepth) {
    intrefine(c, a, b);
    return;
  }
  const float x[4] = {cross(a->tan0, b->tan0), cross(a->tan0, b->tan1), cross(a->tan1, b->tan0),
                      cross(a->tan1, b->tan1)};
  bool allneg = true, allpos = true, allsmall = true;
  for (float v : x) {
    allneg = allneg && v < -0.02f;
    allpos = allpos && v > 0.02f;
    allsmall = allsmall && std::fabs(v) < 0.15f;
  }
  // All four end tangent pairs turn the same way by a clear angle, so the pieces cross at most
  // once and one solve from their middles is enough. The parameter limits already confine it, so
  // no window is needed.
  if (allneg || allpos) {
    intnewton(c, 0.5f * (a->t0 + a->t1), 0.5f * (b->t0 + b->t1), a->t0, a->t1, b->t0, b->t1, false);
    return;
  }
  // Nearly parallel throughout, with sines below 0.15 or under about 9 degrees. Halving would not
  // separate them, so touching, overlap and close double crossings are handled at once.
  if (allsmall) {
    intrefine(c, a, b);
    return;
  }
  // Halving the larger piece keeps the two boxes of like size, so the box test soon rejects pairs
  // that do not meet.
  const bool splita = da > db;
  const zintpiece* whole = splita ? a : b;
  const zcurveseg* seg = splita ? &c->sega : &c->segb;
  const float mid = 0.5f * (whole->t0 + whole->t1);
  zcurvepoint m;
  curvepointtan(seg, mid, &m);
  zintpiece lo = *whole, hi = *whole;
  lo.t1 = hi.t0 = mid;
  lo.p1 = hi.p0 = {m.x, m.y};
  lo.tan1 = hi.tan0 = {m.tx, m.ty};
  extentofpoints(lo.p0, lo.p1, &lo.box);
  extentofpoints(hi.p0, hi.p1, &hi.box);
  if (splita) {
    intpieces(c, &lo, b, depth + 1);
    intpieces(c, &hi, b, depth + 1);
  } else {
    intpieces(c, a, &lo, depth + 1);
    intpieces(c, a, &hi, depth + 1);
  }
}

// --- Entry points -----------------------------------------------------------

void intitems(const zitem* a, const zitem* b, float tolerance, int16_t* count, intentry* entries) {
  *count = 0;
  if (!curveitem(a) || !curveitem(b)) return;
  zintcontext c{};
  c.itema = a;
  c.itemb = b;
  c.count = count;
  c.entries = entries;
  // Arcs are line items too and take this direct way. The tolerance has effect only here; a pair
  // with a Bezier works with the fixed one.
  if (a->type == ITEM_LINE && b->type == ITEM_LINE) {
    const zgeomline& ga = asline(a)->geom;
    const zgeomline& gb = asline(b)->geom;
    // The lengths are divisors in addlinepair.
    if (ga.length < kTol || gb.length < kTol) return;
    addlinepair(&c, ga, gb, tolerance);
    return;
  }
  // Clamping stays off for curves, so a parameter may lie outside 0 to 1 by the small margin of
  // intrefine's windows.
  itemgeom(a, &c.sega);
  itemgeom(b, &c.segb);
  float la[kMaxSplits], lb[kMaxSplits];
  int na = 0, nb = 0;
  splitsof(&c.sega, &na, la);
  splitsof(&c.segb, &nb, lb);
  float a0 = 0.0f;
  for (int i = 0; i < na && !c.done; ++i) {
    const zintpiece pa = makepiece(&c.sega, a0, la[i]);
    // The start of the next piece moves on before the test below, so passing over an empty piece
    // leaves no gap.
    a0 = la[i];
    if (samept(pa.p0, pa.p1)) continue;
    float b0 = 0.0f;
    for (int j = 0; j < nb && !c.done; ++j) {
      const zintpiece pb = makepiece(&c.segb, b0, lb[j]);
      b0 = lb[j];
      if (samept(pb.p0, pb.p1)) continue;
      intpieces(&c, &pa, &pb, 0);
    }
  }
}

void intitemsdef(const zitem* a, const zitem* b, int16_t* count, intentry* entries) {
  intitems(a, b, kTol, count, entries);
}

void intitemsextended(const zitem* a, const zitem* b, int16_t* count, intentry* entries) {
  *count = 0;
  if (!curveitem(a) || !curveitem(b)) return;
  if (a->type == ITEM_BEZIER) {
    intitemsdef(a, b, count, entries);
    return;
  }
  const zgeomline& own = asline(a)->geom;
  // Parameters are fractions of the item's own length.
  if (own.length < kTol) return;
  // The copy is stretched in place of the caller's item and must be deleted on the way out.
  zitem* copy = icopyitem_impl(a);
  zgeomline& g = asline(copy)->geom;
  float d = 0.0f;
  if (g.radius > 0.0f) {
    zcoord_tag mid;
    igetmidpt_impl(a, &mid);
    // The full circle starts opposite the middle of the arc, which puts its seam as far from the
    // given arc as it can be.
    const zcoord_tag opposite{2.0f * g.centrex - mid.x, 2.0f * g.centrey - mid.y};
    const float sweep = g.sweep;
    g.startx = g.endx = opposite.x;
    g.starty = g.endy = opposite.y;
    g.sweep = sweep >= 0.0f ? TWOPI_F : -TWOPI_F;
    g.length = g.radius * TWOPI_F;
    // d: where the copy starts, measured along the given arc (before its
    // start, so negative once a whole turn is taken off).
    zcoord_tag nearest;
    float pos = 0.0f, sd = 0.0f;
    iprojpoint_impl(opposite, &own, &nearest, &pos, &sd);
    d = pos > kTol ? pos - g.length : pos;
  } else {
    zsize_tag e;
    iitemextent_impl(b, &e);
    const float ux = (own.endx - own.startx) / own.length, uy = (own.endy - own.starty) / own.length;
    float lo = 0.0f, hi = own.length;
    const float xs[2] = {e.xmin, e.xmax}, ys[2] = {e.ymin, e.ymax};
    // Without a set extent the line keeps its own length. Otherwise the corners of the box can
    // only lengthen it, since lo starts at 0 and hi at the length.
    if (e.xmin < UNSETEXTENT)
      for (float x : xs)
        for (float y : ys) {
          const float pos = (x - own.startx) * ux + (y - own.starty) * uy;
          lo = std::min(lo, pos);
          hi = std::max(hi, pos);
        }
    d = lo;
    g.startx = own.startx + lo * ux;
    g.starty = own.starty + lo * uy;
    g.endx = own.startx + hi * ux;
    g.endy = own.starty + hi * uy;
    g.length = pointdistance({g.startx, g.starty}, {g.endx, g.endy});
  }
  intitemsdef(copy, b, count, entries);
  // Back to the given item's own parameter. For a line of length 10 stretched from -5 to 20, an
  // entry at 0.6 becomes (0.6 * 25 - 5) / 10 = 1, its end. Values outside 0 to 1 lie on the
  // extension.
  for (int i = 0; i < *count; ++i) entries[i].t1 = (entries[i].t1 * g.length + d) / own.length;
  ideleteitem_impl(&copy);
}

int intitemsel(const zitem* a, const zitem* b, int selector, zcoord_tag* out) {
  if (a == nullptr || b == nullptr) {
    setmsg("UILCON");
    return 0;
  }
  const bool cona = a->type == ITEM_CONLINE, conb = b->type == ITEM_CONLINE;
  auto congeom = [](const zitem* con, zgeomline* g) {
    const zconline cl = conlineofitem(static_cast<const zconitem*>(con));
    icongeomline_impl(&cl, g);
    return cl.kind == 0;
  };
  if (cona && conb) {
    zgeomline ga, gb;
    congeom(a, &ga);
    congeom(b, &gb);
    const int mode = selector < 6 ? selector : (selector == 6 ? 0 : 1);
    intpointcmd(&ga, &gb, 1, 1, mode, out);
    return msgok() ? 2 : 0;
  }
  // A construction item stands in as a temporary line item.
  auto temporary = [&](const zitem* con, const zitem* other) -> zitem* {
    zgeomline g;
    if (congeom(con, &g)) {
      zsize_tag e;
      iitemextent_impl(other, &e);
      // A straight construction line is stretched over the other item's box, as its own ends say
      // nothing about where the two may cross.
      if (e.xmin < UNSETEXTENT) extendlinetobox(&e, &g);
    }
    const zcoord_tag p{g.startx, g.starty}, q{g.endx, g.endy};
    zlineitem* l = newlineitem(&p, &q);
    // The new item is built from end points alone; copying the geometry over it brings in the
    // radius and sweep of a circle.
    l->geom = g;
    return l;
  };
  zitem* ta = cona ? temporary(a, b) : nullptr;
  zitem* tb = conb ? temporary(b, a) : nullptr;
  intentry entries[kMaxIntEntries];
  int16_t n = 0;
  intitemsdef(ta != nullptr ? ta : a, tb != nullptr ? tb : b, &n, entries);
  if (ta != nullptr) ideleteitem_impl(&ta);
  if (tb != nullptr) ideleteitem_impl(&tb);
  if (n <= 0) {
    setmsg("UILCON");
    return 0;
  }
  // With three entries, selector 0 gives index 0, 1 to 5 give 2, 6 gives 0, 7 gives 1, and 8 or
  // more give 2.
  int index = selector == 0 ? 0 : selector <= 5 ? n - 1 : std::min(selector - 6, n - 1);
  if (index < 0) index = 0;
  *out = {entries[index].x, entries[index].y};
  return n;
}
