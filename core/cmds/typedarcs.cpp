// Typed arcs: one arc or full circle from whatever combination of start,
// end, centre, radius, tangent directions, through point and tangent
// circles a drawing line gives. Exactly three constraints fix an arc through
// its start; a fixed order of case solvers fills in what is missing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/cmds/typeddraw.h"
#include "core/geom/points.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Coordinates and lengths closer than this count as equal. Some solvers also apply it to ratios or
// squared quantities, such as A in arccentreonline and pointsolution, so changing it moves their
// degenerate cases too.
constexpr double kTol = 0.005;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kMaxCoord = 1000000.0;

// The solvers compute in double, but zenddesc holds floats, so a point that has passed through
// setpoint comes back rounded.
struct zvec {
  double x, y;
};
zvec operator+(zvec a, zvec b) { return {a.x + b.x, a.y + b.y}; }
zvec operator-(zvec a, zvec b) { return {a.x - b.x, a.y - b.y}; }
zvec operator*(double k, zvec a) { return {k * a.x, k * a.y}; }
double dot(zvec a, zvec b) { return a.x * b.x + a.y * b.y; }
double cross(zvec a, zvec b) { return a.x * b.y - a.y * b.x; }
double norm(zvec a) { return std::sqrt(dot(a, a)); }
zvec left(zvec a) { return {-a.y, a.x}; }
zvec pointof(const zenddesc& d) { return {d.x, d.y}; }
// A plain point acts as a circle of radius zero about itself, so the same tangency formulas serve
// for points and circles.
zvec centreof(const zenddesc& d) { return d.circle != 0 ? zvec{d.cx, d.cy} : zvec{d.x, d.y}; }
// Positive for a counterclockwise circle, negative for a clockwise one and zero for a point. Two
// circles touching in the same direction of travel have centres |rho - sq| apart.
double signedradius(const zenddesc& d) { return d.circle != 0 ? static_cast<double>(d.dir) * d.radius : 0.0; }
double radiusof(const zenddesc& d) { return d.circle != 0 ? d.radius : 0.0; }
// Here known is a pair of bits: 1 for x, 2 for y, 3 for both. The circle flag is left alone, so a
// circle whose tangent point is fixed is still a circle and is still drawn.
void setpoint(zenddesc* d, zvec p) {
  d->x = static_cast<float>(p.x);
  d->y = static_cast<float>(p.y);
  d->known = 3;
}
// A circle counts as defined before any point on it is known, so a caller that needs coordinates
// must test known == 3 instead.
bool defined(const zenddesc& d) { return d.known == 3 || d.circle != 0; }

double angleof(zvec v) {
  double a = std::atan2(v.y, v.x);
  if (a < 0.0) a += kTwoPi;
  return a;
}

// Sweep from a to b about the centre in the direction (+1 / -1).
double sweepof(zvec c, zvec a, zvec b, double dir) {
  // Both angles lie within one turn, so a single correction is enough. From 350 to 10 degrees the
  // difference is -340: counterclockwise it becomes 20, clockwise it stays -340. Coincident points
  // give 0, not a full turn.
  double s = angleof(b - c) - angleof(a - c);
  if (dir > 0.0) {
    if (s < 0.0) s += kTwoPi;
  } else if (s > 0.0) {
    s -= kTwoPi;
  }
  return s;
}

// Where a circle (centre o, signed radius rho) touches another (centre q,
// signed radius sq) so that both are travelled the same way there.
zvec touchpoint(zvec o, double rho, zvec q, double sq) {
  // Signed radii cover inner and outer contact alike. With o at 0 and rho 3, a circle of signed
  // radius 1 at x = 2 gives 3 / 2 * 2 = 3, and one of -1 at x = 4 gives 3 / 4 * 4 = 3. A point (sq
  // = 0) yields q itself.
  const double den = rho - sq;
  if (std::fabs(den) < 1e-9) return q;
  return o + (rho / den) * (q - o);
}

// Working state handed from solver to solver. Each one reads what is already known and fills in
// radius, centre or end points, and the flags tell drawtypedarc which solvers still apply.
struct zarc {
  zenddesc S, E;
  zvec O{0.0, 0.0};
  // Which centre coordinates are known: 1 for x only, 2 for y only, 3 for both.
  int cstate = 0;
  // Number of constraints typed so far; the final check in drawtypedarc accepts exactly 3.
  int n = 0;
  double r = 0.0;
  // Direction of travel: 1 counterclockwise, -1 clockwise, 0 while undecided. The radius r is kept
  // without a sign.
  double d = 0.0;
  double aS = 0.0, aE = 0.0;
  zvec T{0.0, 0.0};
  // The flag centreset is also true when only one centre coordinate was typed, so test it together
  // with cstate. When straight is set, a line is drawn in spite of the pending error message.
  bool radiusknown = false, atgiven = false, fingiven = false, centreset = false, through = false,
       full = false, straight = false, relaxed = false, centrekeys = false;
};

// The circle tangent to the direction a at p (travelled in that direction)
// through the other end, or touching it: the signed radius; false when the
// other end lies on the tangent.
bool circletangentat(zvec p, double a, const zenddesc& other, double* rho) {
  // The centre is p + rho * nl with nl the left normal, so a positive radius puts it on the left
  // and the arc runs counterclockwise.
  const zvec nl{-std::sin(a), std::cos(a)};
  const zvec q = centreof(other);
  const double sq = signedradius(other);
  // Squaring |p + rho * nl - q| = |rho - sq| cancels rho squared and leaves a linear equation.
  // Leaving the origin at angle 0 for the point (2, 2), den is -4 and the numerator -8, so rho is
  // 2 and the centre (0, 2).
  const double den = 2.0 * (dot(nl, p - q) + sq);
  if (std::fabs(den) < 1e-9) return false;
  *rho = (sq * sq - dot(p - q, p - q)) / den;
  return true;
}

// Splits the signed radius into r and d and marks the centre complete, which keeps the later
// solvers that require an unset centre from running.
void setcircle(zarc* p, zvec o, double rho) {
  p->O = o;
  p->r = std::fabs(rho);
  p->d = rho > 0.0 ? 1.0 : -1.0;
  p->radiusknown = true;
  p->cstate = 3;
  p->centreset = true;
}

// The straight case of a tangent at an end: the line may be drawn after all
// when both ends are points and the chord runs along the direction.
void straightcase(zarc* p, double a) {
  // The error stands unless straight is set below; drawtypedarc then clears it and draws the line.
  setmsg("UILCON");
  p->d = 0.0;
  if (p->S.known == 3 && p->E.known == 3 && p->S.circle == 0 && p->E.circle == 0) {
    const zvec v = pointof(p->E) - pointof(p->S);
    // A chord pointing against the direction cannot be a straight path, so the error remains in
    // that case.
    if (dot(v, {std::cos(a), std::sin(a)}) > 0.0) p->straight = true;
  }
}

void arcfinishthrough(zarc* p) {
  // Works on copies: tangentpoints only supplies the straight tangent used to detect the
  // degenerate case, and p->S must not be marked known with that trial point.
  zenddesc s = p->S;
  if (s.circle != 0 && s.known != 3) {
    zenddesc e = p->E;
    tangentpoints(&s, &e);
    if (!msgok()) return;
  }
  const zvec e = pointof(p->E);
  const zvec nvec{std::sin(p->aE), -std::cos(p->aE)};
  // Distance of the start from the line through the end along the finishing direction. Near zero
  // the radius would be infinite, so the straight case takes over.
  const double sd = dot(e - pointof(s), nvec);
  if (std::fabs(sd) <= kTol) {
    straightcase(p, p->aE);
    return;
  }
  // An end inside or on the start circle is refused before a radius is computed.
  if (norm(e - centreof(p->S)) <= radiusof(p->S) + kTol) {
    setmsg("UILCON");
    return;
  }
  double rho = 0.0;
  if (!circletangentat(e, p->aE, p->S, &rho)) {
    setmsg("UILCON");
    return;
  }
  const zvec o = e + rho * zvec{-std::sin(p->aE), std::cos(p->aE)};
  setcircle(p, o, rho);
  // Only now does a start circle receive its real tangent point, the one on the solved arc.
  if (p->S.circle != 0) setpoint(&p->S, touchpoint(o, rho, centreof(p->S), signedradius(p->S)));
}

// Mirror of arcfinishthrough: the direction is fixed at the start, and the other end is a point or
// a circle to be touched. The start must already have coordinates.
void arcatthrough(zarc* p) {
  const zvec s = pointof(p->S);
  zvec e = pointof(p->E);
  if (p->E.circle != 0 && p->E.known != 3) {
    // Copies again, so that the trial line's tangent point does not get stored as the arc's end.
    zenddesc st = p->S, en = p->E;
    tangentpoints(&st, &en);
    if (!msgok()) return;
    e = pointof(en);
  }
  const zvec nvec{std::sin(p->aS), -std::cos(p->aS)};
  const double sd = dot(e - s, nvec);
  if (std::fabs(sd) <= kTol) {
    straightcase(p, p->aS);
    return;
  }
  if (norm(centreof(p->E) - s) <= radiusof(p->E) + kTol) {
    setmsg("UILCON");
    return;
  }
  double rho = 0.0;
  if (!circletangentat(s, p->aS, p->E, &rho)) {
    setmsg("UILCON");
    return;
  }
  const zvec o = s + rho * zvec{-std::sin(p->aS), std::cos(p->aS)};
  setcircle(p, o, rho);
  if (p->E.circle != 0) {
    setpoint(&p->E, touchpoint(o, rho, centreof(p->E), signedradius(p->E)));
  } else {
    setpoint(&p->E, e);
  }
}

void arcbychord(zarc* p) {
  // The chord of an arc runs at the mean of its two tangent angles, so one end coordinate yields
  // the other. The chord length keeps its sign, which the direction computed below depends on.
  const double m = (p->aS + p->aE) / 2.0;
  double chord = 0.0;
  if (p->E.known == 1) {
    // A vertical chord has the same x all along, so a known x cannot determine y; the other branch
    // refuses a horizontal chord likewise.
    if (std::fabs(std::cos(m)) < 1e-5) {
      setmsg("UILCON");
      return;
    }
    p->E.y = static_cast<float>(p->S.y + std::tan(m) * (p->E.x - p->S.x));
    chord = (p->E.x - p->S.x) / std::cos(m);
  } else {
    if (std::fabs(std::sin(m)) < 1e-5) {
      setmsg("UILCON");
      return;
    }
    p->E.x = static_cast<float>(p->S.x + (p->E.y - p->S.y) * std::cos(m) / std::sin(m));
    chord = (p->E.y - p->S.y) / std::sin(m);
  }
  p->E.known = 3;
  double h = (p->aE - p->aS) / 2.0;
  while (h <= -kPi) h += kTwoPi;
  while (h > kPi) h -= kTwoPi;
  // Equal start and finish directions leave no turn, and the division by sin(h) below would fail.
  if (std::fabs(h) < 1e-5) {
    setmsg("UILCON");
    return;
  }
  // The sign gives the direction. Start angle 0, finish 90 degrees and an end 10 to the right: the
  // chord is 14.14 at 45 degrees, h is 45 degrees, r is 10 and travel is counterclockwise. The
  // centre is filled in afterwards by drawtypedarc.
  double r = chord * 0.5 / std::sin(h);
  p->d = r > 0.0 ? 1.0 : -1.0;
  p->r = std::fabs(r);
  p->radiusknown = true;
}

void arcfinishradius(zarc* p) {
  const double rho = p->d * p->r;
  const zvec nl{-std::sin(p->aE), std::cos(p->aE)};
  const double c = signedradius(p->S);
  // Contact with the start circle means its centre lies |rho - c| from the arc's centre, so the
  // problem reduces to a point start with radius R.
  const double big = rho - c;
  if (p->S.circle != 0 && std::fabs(big) < kTol) {
    setmsg("UILCON");
    return;
  }
  const double R = std::fabs(big);
  const zvec sc = centreof(p->S);
  const bool xknown = p->E.known == 1;
  // The (shifted) known end coordinate and the centre's coordinate on it.
  const double ek = (xknown ? p->E.x : p->E.y) + c * (xknown ? nl.x : nl.y);
  // The shift by c cancels here: this is the typed coordinate plus rho times the normal, the
  // centre's true coordinate on that axis.
  const double ok = ek + big * (xknown ? nl.x : nl.y);
  const double sk = xknown ? sc.x : sc.y;
  const double m = std::fabs(ok - sk);
  zvec o;
  if (m > R + kTol) {
    if (p->relaxed && p->S.circle == 0) {
      if (xknown)
        p->O.x = sk + rho;
      else
        p->O.y = sk + rho;
      return;
    }
    setmsg("UILCON");
    return;
  }
  // A centre line that only just reaches the circle around the start centre is taken as touching,
  // which avoids the root of a slightly negative number.
  double off = std::fabs(m - R) <= kTol ? 0.0 : std::sqrt(std::max(0.0, R * R - m * m));
  // Two centres are mirror images about the start, and each of three conditions flips the choice.
  // From the origin, counterclockwise with radius 5, finishing at 90 degrees on x = 8: ok is 3,
  // off is 4, two conditions hold, so the centre is (3, 4) and the end (8, 4).
  int odd = 0;
  if (p->d > 0.0) ++odd;
  if (ek > sk) ++odd;
  if (!xknown) ++odd;
  if (odd % 2 == 1) off = -off;
  const double other = (xknown ? sc.y : sc.x) + off;
  o = xknown ? zvec{ok, other} : zvec{other, ok};
  // The end lies where the direction of travel is the finishing angle.
  const zvec e = o - rho * nl;
  setpoint(&p->E, e);
  p->O = o;
  p->cstate = 3;
  p->centreset = true;
  if (p->S.circle != 0) setpoint(&p->S, o + (p->r / R) * (sc - o));
}

// Reads a full centre (two constraints) or one coordinate (one constraint). A complete centre can
// also imply the radius, so the start should be as settled as it will get before this runs.
void readarccentre(zarc* p) {
  if (haskey(KEY_CENTER) || haskey(KEY_CENTRE)) {
    const int k = haskey(KEY_CENTER) ? KEY_CENTER : KEY_CENTRE;
    zcoord_tag c{};
    getkeypoint(k, typedunitscale(), &c);
    if (!msgok()) return;
    p->O = {c.x, c.y};
    p->cstate = 3;
    p->n += 2;
  } else {
    if (haskey(KEY_CENTERX)) {
      float x = 0.0f;
      readkeylength(KEY_CENTERX, &x);
      p->O.x = x;
      p->cstate = 1;
      p->n += 1;
    } else if (haskey(KEY_CENTERY)) {
      float y = 0.0f;
      readkeylength(KEY_CENTERY, &y);
      p->O.y = y;
      p->cstate = 2;
      p->n += 1;
    }
  }
  if (!msgok()) return;
  p->centreset = true;
  if (p->cstate == 3) {
    // Stays negative, meaning no radius is implied, when the start is unknown or the centre lies
    // inside the start circle. A centre 10 away from a start circle of radius 3 implies 7.
    double implied = -1.0;
    // A start circle whose tangent point is already fixed (by AT) is a
    // point the arc passes through.
    if (p->S.known == 3) implied = norm(p->O - pointof(p->S));
    else if (p->S.circle != 0) implied = norm(p->O - centreof(p->S)) - p->S.radius;
    if (implied >= 0.0) {
      if (!p->radiusknown) {
        p->r = implied;
        p->radiusknown = true;
      } else if (std::fabs(implied - p->r) <= kTol) {
        // A typed radius that agrees with the implied one adds nothing, so its count is taken
        // back: centre 2 plus radius 1 leaves 2, with room for one more constraint.
        p->n -= 1;
      }
    }
  }
}

// One candidate centre of arcendoncircle: the end with the finishing angle.
double endbyangle(const zarc* p, zvec o, zvec start, double* dir, zvec* end) {
  // The end lies where travel has the angle aE: at angle 0, counterclockwise, that is straight
  // below the centre. With no direction fixed both are tried and the smaller sweep wins; the sweep
  // is returned so the caller can compare centres.
  double best = 1e30;
  const double dirs[2] = {-1.0, 1.0};
  for (double tryd : dirs) {
    if (std::fabs(p->d) > 0.5 && tryd != p->d) continue;
    const zvec e = o + (p->r * tryd) * zvec{std::sin(p->aE), -std::cos(p->aE)};
    const double sw = std::fabs(sweepof(o, start, e, tryd));
    if (sw < best) {
      best = sw;
      *dir = tryd;
      *end = e;
    }
  }
  return best;
}

// One candidate centre of arcendoncircle: the end with the known coordinate.
double endbycoord(const zarc* p, zvec o, zvec start, double* dir, zvec* end) {
  const bool xknown = p->E.known == 1;
  double known = xknown ? p->E.x : p->E.y;
  const double oc = xknown ? o.x : o.y;
  // Offset of the typed line from the centre. Less than the radius gives two crossings, about
  // equal gives one touching point, and more gives none.
  double a = known - oc;
  double offs[2];
  int count = 0;
  if (std::fabs(a) < p->r - kTol) {
    const double h = std::sqrt(p->r * p->r - a * a);
    offs[0] = -h;
    offs[1] = h;
    count = 2;
  } else if (std::fabs(a) < p->r + kTol) {
    offs[0] = 0.0;
    count = 1;
  } else if (p->relaxed) {
    // In relaxed mode a coordinate out of reach is pulled in to the nearest extreme of the circle,
    // so the end then misses the typed value.
    a = a > 0.0 ? p->r : -p->r;
    offs[0] = 0.0;
    count = 1;
  } else {
    return -1.0;
  }
  const bool longway = haskey(KEY_LONG);
  double best = -1.0;
  bool have = false;
  for (int i = 0; i < count; ++i) {
    const zvec e = xknown ? zvec{oc + a, o.y + offs[i]} : zvec{o.x + offs[i], oc + a};
    for (double tryd : {-1.0, 1.0}) {
      if (std::fabs(p->d) > 0.5 && tryd != p->d) continue;
      const double sw = std::fabs(sweepof(o, start, e, tryd));
      const bool better = !have || (longway ? !(sw < best) : sw < best);
      if (better) {
        best = sw;
        *dir = tryd;
        *end = e;
        have = true;
      }
    }
  }
  if (have && longway) {
    *dir = -*dir;
    best = std::fabs(sweepof(o, start, *end, *dir));
  }
  return best;
}

// Collects one or two candidate centres, lets endbyangle or endbycoord find the end for each, and
// keeps the pair with the smaller measure. A finishing angle takes precedence over a typed end
// coordinate.
void arcendoncircle(zarc* p) {
  const double sr = radiusof(p->S);
  const zvec sc = centreof(p->S);
  zvec cands[2];
  int count = 0;
  if (p->cstate == 3) {
    cands[0] = p->O;
    count = 1;
  } else {
    const bool xline = p->cstate == 1;
    const double q = std::fabs(xline ? p->O.x - sc.x : p->O.y - sc.y);
    // The arc's centre lies r + sr from the start centre. From the origin with radius 5 and centre
    // x = 3, q is 3 and h is 4, giving the centres (3, -4) and (3, 4).
    const double R = p->r + sr;
    double h;
    if (q < R - kTol) {
      h = std::sqrt(R * R - q * q);
      count = 2;
    } else if (q < R + kTol) {
      h = 0.0;
      count = 1;
    } else {
      setmsg("UILCON");
      return;
    }
    for (int i = 0; i < count; ++i) {
      const double off = i == 0 ? -h : h;
      cands[i] = xline ? zvec{p->O.x, sc.y + off} : zvec{sc.x + off, p->O.y};
    }
  }
  double bestm = 1e30;
  int best = -1;
  double bestdir = 1.0;
  zvec bestend{0.0, 0.0};
  for (int i = 0; i < count; ++i) {
    const zvec o = cands[i];
    zvec start = pointof(p->S);
    // A start circle is touched on the line joining the centres, so its start point differs for
    // each candidate and must be computed before the sweep.
    if (p->S.circle != 0) start = sc + (sr / (p->r + sr)) * (o - sc);
    double dir = 1.0;
    zvec end{0.0, 0.0};
    double m;
    if (p->fingiven) {
      m = endbyangle(p, o, start, &dir, &end);
    } else {
      m = endbycoord(p, o, start, &dir, &end);
      // Turns the -1 for no solution into a value above a full turn, which the test below rejects.
      if (m < 0.0) m = 100000.0;
    }
    // On a tie the later candidate wins, the one with the positive offset.
    if (m <= kTwoPi && m <= bestm) {
      bestm = m;
      best = i;
      bestdir = dir;
      bestend = end;
    }
  }
  if (best < 0) {
    setmsg("UILCON");
    return;
  }
  p->O = cands[best];
  p->cstate = 3;
  p->d = bestdir;
  setpoint(&p->E, bestend);
  if (p->S.circle != 0) setpoint(&p->S, sc + (sr / (p->r + sr)) * (p->O - sc));
}

// One centre coordinate is known and both ends are points or circles. It is solved as if x were
// known; a known y is handled by exchanging the axes and changing them back at the end.
void arccentreonline(zarc* p) {
  const bool swap = p->cstate == 2;
  auto sw = [swap](zvec v) { return swap ? zvec{v.y, v.x} : v; };
  const zvec p1 = sw(centreof(p->S));
  const zvec p2 = sw(centreof(p->E));
  // Exchanging x and y mirrors the plane and so reverses every direction of travel. The signed
  // radii are negated here and the direction again when it is stored.
  const double r1 = signedradius(p->S) * (swap ? -1.0 : 1.0);
  const double r2 = signedradius(p->E) * (swap ? -1.0 : 1.0);
  const double cx = swap ? p->O.y : p->O.x;
  // This serves both as the longest arc accepted and as the marker that no candidate was found.
  double bestlen = 1000000.0;
  zvec besto{0.0, 0.0};
  double bestR = 0.0, bests = 1.0;
  for (double s : {-1.0, 1.0}) {
    const double a1 = s * r1, a2 = s * r2;
    // |O-P1|^2 - |O-P2|^2 = (R-a1)^2 - (R-a2)^2 with O = (cx, t).
    const double ky = -2.0 * (p1.y - p2.y);
    const double kc = (p1.x * p1.x + p1.y * p1.y) - (p2.x * p2.x + p2.y * p2.y) - 2.0 * cx * (p1.x - p2.x);
    const double kr = -2.0 * (a1 - a2);
    const double k0 = a1 * a1 - a2 * a2;
    // ky t + kc = kr R + k0
    std::vector<std::pair<double, double>> sols;  // (R, t)
    // With t written as al * R + be, contact with the first end becomes a quadratic in R. For the
    // points (0, 0) and (0, 8) with cx = 3: be is 4, A is -1, C is 25, and the roots are 5 and -5.
    if (std::fabs(p1.y - p2.y) > kTol) {
      const double al = kr / ky, be = (k0 - kc) / ky;
      const double A = al * al - 1.0;
      const double B = 2.0 * (al * (be - p1.y) + a1);
      const double C = (cx - p1.x) * (cx - p1.x) + (be - p1.y) * (be - p1.y) - a1 * a1;
      // The quadratic term has vanished, so the equation is solved as a linear one instead of
      // dividing by almost zero.
      if (std::fabs(A) < kTol) {
        if (std::fabs(B) > 1e-12) sols.push_back({-C / B, 0.0});
      } else {
        const double D = B * B - 4.0 * A * C;
        if (D > 2.5e-5) {
          sols.push_back({(-B - std::sqrt(D)) / (2.0 * A), 0.0});
          sols.push_back({(-B + std::sqrt(D)) / (2.0 * A), 0.0});
        } else if (D > -2.5e-5) {
          sols.push_back({-B / (2.0 * A), 0.0});
        }
      }
      for (auto& sol : sols) sol.second = al * sol.first + be;
    } else if (std::fabs(kr) > 1e-12) {
      const double R = (kc - k0) / kr;
      const double w = (R - a1) * (R - a1) - (cx - p1.x) * (cx - p1.x);
      if (w >= -2.5e-5) {
        const double h = std::sqrt(std::max(0.0, w));
        sols.push_back({R, p1.y - h});
        if (h > 0.0) sols.push_back({R, p1.y + h});
      }
    }
    for (const auto& sol : sols) {
      const double R = sol.first;
      // A negative root describes the same circle travelled the other way, which the other value
      // of s covers.
      if (!(R > kTol)) continue;
      const zvec o{cx, sol.second};
      const zvec t1 = touchpoint(o, s * R, p1, a1 * s);
      const zvec t2 = touchpoint(o, s * R, p2, a2 * s);
      // Candidates are compared by arc length, not by angle, because their radii differ.
      const double len = std::fabs(sweepof(o, t1, t2, s)) * R;
      if (len < bestlen) {
        bestlen = len;
        besto = o;
        bestR = R;
        bests = s;
      }
    }
  }
  if (bestlen >= 1000000.0) {
    setmsg("UILCON");
    return;
  }
  const double a1 = bests * r1, a2 = bests * r2;
  zvec t1 = touchpoint(besto, bests * bestR, p1, a1 * bests);
  zvec t2 = touchpoint(besto, bests * bestR, p2, a2 * bests);
  p->O = sw(besto);
  p->r = bestR;
  p->d = swap ? -bests : bests;
  p->radiusknown = true;
  p->cstate = 3;
  p->centreset = true;
  setpoint(&p->S, sw(t1));
  setpoint(&p->E, sw(t2));
}

void arcthreepoints(zarc* p) {
  const zvec s = pointof(p->S);
  const zvec e = pointof(p->E);
  const zvec A = e - s;
  const zvec B = p->T - s;
  // Positive when the through point lies left of the chord, which makes the arc clockwise. For (0,
  // 0), (2, 0) and the through point (1, 1), ab is 2, the centre (1, 0) and d is -1.
  const double ab = cross(A, B);
  const bool collinear = (std::fabs(B.x) < kTol && std::fabs(A.x) < kTol) ||
                         (std::fabs(B.y) < kTol && std::fabs(A.y) < kTol) || std::fabs(ab) < kTol * norm(A + B);
  if (collinear) {
    setmsg("UILCON");
    // With start and end together there is no chord to project on; only a through point in the
    // same place counts as straight.
    const bool se = std::fabs(A.x) < kTol && std::fabs(A.y) < kTol;
    if (se) {
      p->straight = std::fabs(B.x) < kTol && std::fabs(B.y) < kTol;
    } else {
      const double la = norm(A);
      const double along = dot(B, A) / la;
      // The line replaces the arc only if the through point lies between the ends, give or take
      // the tolerance; otherwise the error stands.
      p->straight = along >= -kTol && along <= la + kTol;
    }
    return;
  }
  // Circumcentre relative to s.
  const double den = 2.0 * ab;
  const double a2 = dot(A, A), b2 = dot(B, B);
  const zvec c{(B.y * a2 - A.y * b2) / den, (A.x * b2 - B.x * a2) / den};
  p->O = s + c;
  p->r = norm(c);
  p->d = ab > 0.0 ? -1.0 : 1.0;
  p->radiusknown = true;
  p->cstate = 3;
  p->centreset = true;
}

void arconitem(zarc* p) {
  p->n += 1;
  if (p->E.known != 3) {
    setmsg("UILUND");
    return;
  }
  zgeomline g{};
  bool construction = false;
  const zkeyslot& slot = keyslot(KEY_THROARC);
  getkeyitemgeom(slot.valuecount > 0 ? slot.firstvalue : 0, slot.firsttext, &g, &construction);
  if (!msgok()) return;
  // A negative radius marks a straight line item, which has no circle to follow.
  if (g.radius < 0.0f) {
    setmsg("UILCON");
    return;
  }
  const zvec o{g.centrex, g.centrey};
  const double r = g.radius;
  if (std::fabs(norm(pointof(p->S) - o) - r) > kTol || std::fabs(norm(pointof(p->E) - o) - r) > kTol) {
    setmsg("UILCON");
    return;
  }
  // The arc follows the direction in which the referenced item was drawn, unless LEFT turns it
  // round.
  double dir = g.sweep < 0.0f ? -1.0 : 1.0;
  if (haskey(KEY_LEFT)) dir = -dir;
  // Centre and radius from the ends on the circle.
  const zvec s = pointof(p->S), e = pointof(p->E);
  const zvec mid = 0.5 * (s + e);
  const zvec chord = e - s;
  const double lc = norm(chord);
  zvec oc = o;
  // The ends may each be off the circle by the tolerance. Projecting the item's centre onto the
  // chord's perpendicular bisector makes both distances equal; coincident ends have no bisector
  // and keep the item's centre.
  if (lc > kTol) {
    const zvec u = (1.0 / lc) * chord;
    const zvec nl = left(u);
    const double h = dot(o - mid, nl);
    oc = mid + h * nl;
  }
  p->O = oc;
  p->r = norm(s - oc);
  p->d = dir;
  p->radiusknown = true;
  p->cstate = 3;
  p->centreset = true;
}

// A point solution of arcthroughtangent from the point P towards the other
// end (centre q, signed radius b): centre, radius and direction.
bool pointsolution(zvec P, zvec T, zvec q, double b, zvec* o, double* r, double* d) {
  // The centre must lie on the perpendicular bisector of P and T, so the one unknown is k, its
  // offset to the right of the direction from P to T.
  const zvec pt = T - P;
  const double l = norm(pt);
  if (l < kTol) {
    setmsg("UILCON");
    return false;
  }
  const zvec m = 0.5 * (P + T);
  const zvec nr{pt.y / l, -pt.x / l};
  // O = m + k nr; |O - P|^2 = l^2/4 + k^2; touch: (|O - q|^2 - (R -+ |b|)^2) = 0.
  // With R^2 = l^2/4 + k^2 and |O - q|^2 = |m - q|^2 + 2k nr.(m - q) + k^2, the
  // tangency |O - q| = |R - s|b|| squared gives a linear relation in k and R;
  // squaring again leaves a quadratic in k: k^2 + u k + v = 0.
  const zvec mq = m - q;
  const double g0 = dot(mq, mq) - l * l / 4.0 - b * b;
  const double g1 = 2.0 * dot(nr, mq);
  // |O-q|^2 - R^2 - b^2 = -2 R s b  ->  (g0 + g1 k)^2 = 4 b^2 (l^2/4 + k^2)
  const double A = g1 * g1 - 4.0 * b * b;
  const double Bq = 2.0 * g0 * g1;
  const double C = g0 * g0 - b * b * l * l;
  double k1, k2;
  // With a point as the other end the condition is linear. For P (0, 0), T (2, 0) and q (2, 2), g0
  // and g1 are both 4, so k is -1 and the centre (1, 1). A zero g1 means the three points are in
  // line.
  if (std::fabs(b) < 1e-12) {
    if (std::fabs(g1) < 1e-12) {
      setmsg("UILCON");
      return false;
    }
    k1 = k2 = -g0 / g1;
  } else {
    if (std::fabs(A) < kTol) {
      setmsg("UILCON");
      return false;
    }
    const double u = Bq / A, v = C / A;
    double w = u * u - 4.0 * v;
    // Rounding can push the discriminant of a just touching solution slightly below zero; such
    // values are taken as a double root.
    if (w < 0.0 && std::fabs(w) < 5e-6 * std::fabs(v)) w = 0.0;
    if (std::fabs(w) < 1e-6 * std::fabs(u)) w = 0.0;
    if (w < 0.0) {
      setmsg("UILCON");
      return false;
    }
    k1 = (-u - std::sqrt(w)) / 2.0;
    k2 = (std::sqrt(w) - u) / 2.0;
  }
  auto evaluate = [&](double k, zvec* oo, double* rr, double* dd, bool* leftside) {
    *oo = m + k * nr;
    *rr = norm(*oo - P);
    const double dq = norm(*oo - q);
    zvec x;
    if (dq > 1e-12) {
      const zvec uq = (1.0 / dq) * (q - *oo);
      // The contact point lies towards q while the centre is outside the other circle, and on the
      // far side of the centre once it is inside.
      x = dq > std::fabs(b) ? *oo + *rr * uq : *oo - *rr * uq;
    } else {
      x = *oo;
    }
    // True for inner contact, where both circles are travelled the same way; with outer contact
    // the directions are opposite. That settles the sign of the result.
    const bool inner = dq < std::fabs(b) || dq < *rr;
    *dd = inner == (b > 0.0) ? 1.0 : -1.0;
    *leftside = cross(pt, x - P) > 0.0;
    return inner;
  };
  zvec o1;
  double r1, d1;
  bool left1;
  const bool inner1 = evaluate(k1, &o1, &r1, &d1, &left1);
  // Keeps the first root if T comes between P and the contact point: going counterclockwise, that
  // point must lie left of the line from P to T. Otherwise the second root is taken without the
  // same test.
  if (left1 == (inner1 == (b > 0.0))) {
    *o = o1;
    *r = r1;
    *d = d1;
    return true;
  }
  bool left2;
  evaluate(k2, o, r, d, &left2);
  return true;
}

void arcthroughtangent(zarc* p) {
  for (const zenddesc* e : {&p->S, &p->E}) {
    if (e->known != 3 && e->circle == 0) {
      setmsg("UILUND");
      return;
    }
  }
  zvec c1 = centreof(p->S), c2 = centreof(p->E);
  double s1 = signedradius(p->S), s2 = signedradius(p->E);
  // The smaller end becomes the anchor, so that a plain point can be solved exactly and the
  // tangency is to the larger circle. On a tie the end is the anchor.
  const bool endanchor = !(std::fabs(s2) > std::fabs(s1));
  if (endanchor) {
    std::swap(c1, c2);
    std::swap(s1, s2);
    // Starting from the end means running the path backwards, which reverses every signed radius;
    // d is negated again before it is stored.
    s1 = -s1;
    s2 = -s2;
  }
  zvec o{0.0, 0.0};
  double r = 0.0, d = 1.0;
  zvec anchorpoint = c1;
  if (std::fabs(s1) < 1e-12) {
    if (!pointsolution(c1, p->T, c2, s2, &o, &r, &d)) return;
  } else {
    const zvec pt = p->T - c1;
    const double l = norm(pt);
    if (l < kTol) {
      setmsg("UILCON");
      return;
    }
    // First guess: the point of the anchor circle where travel is parallel to the line from its
    // centre to the through point.
    zvec guess = c1 + s1 * zvec{pt.y / l, -pt.x / l};
    // Each round solves for a fixed anchor point, then moves that point to where the solved circle
    // comes closest to touching the anchor circle. If the movement has not settled after eleven
    // rounds, the last guess is used.
    for (int i = 0; i < 11; ++i) {
      if (!pointsolution(guess, p->T, c2, s2, &o, &r, &d)) return;
      const zvec dirv = c1 - o;
      const double ld = norm(dirv);
      const zvec next = ld > 1e-12 ? c1 + (d * s1 / ld) * dirv : guess;
      const double moved = norm(next - guess);
      guess = next;
      if (moved < kTol) break;
    }
    anchorpoint = guess;
  }
  // Must come before d is negated, since c2 and s2 are still in the anchor's sense of travel.
  const zvec other = touchpoint(o, d * r, c2, s2);
  if (endanchor) d = -d;
  p->O = o;
  p->r = r;
  p->d = d;
  p->radiusknown = true;
  p->cstate = 3;
  p->centreset = true;
  if (endanchor) {
    setpoint(&p->E, anchorpoint);
    setpoint(&p->S, p->S.circle != 0 ? other : pointof(p->S));
  } else {
    setpoint(&p->S, anchorpoint);
    setpoint(&p->E, p->E.circle != 0 ? other : pointof(p->E));
  }
}

// Two ends plus a radius with a direction: the centre is an intersection of two circles drawn
// around the end centres, and the rest of the work is choosing between the two.
void arcradiusdir(zarc* p) {
  const zvec P1 = centreof(p->S), P2 = centreof(p->E);
  const double r1 = radiusof(p->S), r2 = radiusof(p->E);
  const double dir1 = p->S.circle != 0 ? p->S.dir : 1.0;
  const double dir2 = p->E.circle != 0 ? p->E.dir : 1.0;
  const double d = p->d;
  const double D = norm(P1 - P2);
  if (D < kTol && !(p->relaxed && r1 <= kTol && r2 <= kTol)) {
    setmsg("UILCON");
    return;
  }
  // A circle enclosing the other end can be touched only from inside, which requires the same
  // direction of travel as the arc.
  if ((r2 > r1 + D - kTol && dir2 * d < 0.0) || (r1 > r2 + D - kTol && dir1 * d < 0.0)) {
    setmsg("UILCON");
    return;
  }
  // The magnitudes are the distances from the end centres to the arc's centre; the signs are
  // needed later for the tangent points. A circle of radius 2 and an arc of radius 5 in the same
  // direction give -3.
  const double R1 = r1 - d * dir1 * p->r;
  const double R2 = r2 - d * dir2 * p->r;
  if (D - kTol > std::fabs(R1) + std::fabs(R2)) {
    setmsg("UILCON");
    return;
  }
  if (!p->relaxed && (std::fabs(R1) < kTol || std::fabs(R2) < kTol)) {
    setmsg("UILCON");
    return;
  }
  const zvec u = D > 1e-12 ? (1.0 / D) * (P2 - P1) : zvec{1.0, 0.0};
  // Here a is the distance along the line of centres and h the distance across it. Two points 6
  // apart with radius 5 give a = 3 and h = 4.
  const double a = D > 1e-12 ? (R1 * R1 + D * D - R2 * R2) / (2.0 * D) : 0.0;
  double h;
  if (std::fabs(std::fabs(R1) - std::fabs(a)) <= kTol) {
    h = 0.0;
  } else if (std::fabs(R1) < std::fabs(a)) {
    setmsg("UILCON");
    return;
  } else {
    h = std::sqrt(R1 * R1 - a * a);
  }
  const bool longway = haskey(KEY_LONG);
  zvec normal = left(u);
  bool right = false;
  const bool contains = r2 + kTol > D + r1 || r1 + kTol > D + r2;
  // For separate ends a counterclockwise arc has its centre on the left, which is the short way
  // round, and LONG picks the other side. When one end encloses the other, LONG has no effect.
  if (r1 + r2 + kTol <= D) {
    right = (d < 0.0) != longway;
  } else if (!contains) {
    right = (dir1 * dir2 * d < 0.0) != longway;
  } else {
    right = d > 0.0;
  }
  if (right) normal = -1.0 * normal;
  const zvec o = P1 + a * u + h * normal;
  p->O = o;
  p->cstate = 3;
  p->centreset = true;
  // Dividing by the signed R1 puts the tangent point on the proper side of the end circle. A plain
  // point is returned unchanged, which also avoids dividing by a vanishing R1.
  const zvec t1 = r1 < kTol ? P1 : P1 + (r1 / R1) * (o - P1);
  const zvec t2 = r2 < kTol ? P2 : P2 + (r2 / R2) * (o - P2);
  setpoint(&p->S, t1);
  setpoint(&p->E, t2);
}

// Centre and radius without any end mean a whole circle. Without AT it starts where travel has
// angle 0, at the bottom when counterclockwise, and this point replaces a start taken from the
// pen.
void arcfullcircle(zarc* p) {
  if (!p->atgiven) {
    p->aS = 0.0;
    p->atgiven = true;
  }
  const double d = std::fabs(p->d) < 0.5 ? 1.0 : p->d;
  const zvec s = p->O + (d * p->r) * zvec{std::sin(p->aS), -std::cos(p->aS)};
  setpoint(&p->S, s);
  setpoint(&p->E, s);
  p->full = true;
  // Overrides the running count: 3 passes the final check, while a typed FROM makes 4 and is
  // reported as overdetermined.
  p->n = haskey(KEY_FROM) ? 4 : 3;
}

bool beyond(zvec v) { return std::fabs(v.x) > kMaxCoord || std::fabs(v.y) > kMaxCoord; }

// Everything has been solved by now. This either moves the pen or draws the arc with its end
// circles, and a result out of range is refused before anything is drawn.
void writetypedarc(zarc* p) {
  if (beyond(pointof(p->S)) || beyond(pointof(p->E)) || beyond(p->O)) {
    setmsg("UILSIZ");
    return;
  }
  // Direction of travel at a point: the radius turned left, plus half a turn when clockwise.
  auto travel = [&](zvec at, double d) {
    const zvec rv = at - p->O;
    double a = angleof(left(rv));
    if (d < 0.0) a += kPi;
    while (a >= kTwoPi) a -= kTwoPi;
    return a;
  };
  if (haskey(KEY_MOVE)) {
    if (haskey(KEY_BRIDGE) || haskey(KEY_WIDTH) || haskey(KEY_TYPE)) {
      setmsg("UILMOV");
      return;
    }
    zview_tag* view = getcurview();
    if (view == nullptr) return;
    if (haskey(KEY_REVERSE)) {
      view->lastpoint = {p->S.x, p->S.y};
      // Run backwards, the path finishes at its start, so the pen is left there facing against the
      // travel.
      double a = travel(pointof(p->S), p->d) + kPi;
      while (a >= kTwoPi) a -= kTwoPi;
      view->lastangle = static_cast<float>(a);
    } else {
      view->lastpoint = {p->E.x, p->E.y};
      view->lastangle = static_cast<float>(travel(pointof(p->E), p->d));
    }
    return;
  }
  if (haskey(KEY_REVERSE)) {
    // The ends change places and the direction flips, which keeps the same curve. Circles given by
    // values turn with it; circles taken from items keep the direction already in their
    // descriptor.
    std::swap(p->S, p->E);
    for (zenddesc* e : {&p->S, &p->E})
      if (e->circle != 0 && e->item == 0) e->dir = static_cast<int16_t>(-e->dir);
    p->d = -p->d;
  }
  drawdesccircle(&p->S, true);
  makearcitem({p->S.x, p->S.y}, {p->E.x, p->E.y}, static_cast<float>(p->r),
              {static_cast<float>(p->O.x), static_cast<float>(p->O.y)}, static_cast<float>(p->d),
              p->full || haskey(KEY_CIRCLE), true);
  drawdesccircle(&p->E, false);
}

}  // namespace

// Reads all constraints, then runs each solver whose inputs are present. The order matters,
// because a solver may supply the radius, centre or end point that a later test looks for, and the
// first message set stops the rest.
void drawtypedarc() {
  zarc p;
  p.S = zenddesc{};
  p.E = zenddesc{};
  p.centrekeys = haskey(KEY_CENTER) || haskey(KEY_CENTRE) || haskey(KEY_CENTERX) || haskey(KEY_CENTERY);
  p.relaxed = relaxedmode();
  const bool pair = haskey(KEY_SC) || haskey(KEY_CS);
  readstartdesc(&p.S);
  readenddesc(&p.n, &p.S, &p.E);
  // Counts the arc and one item for each end circle, before any of them is drawn.
  if (!haskey(KEY_MOVE)) checknumberroom(1 + (p.S.circle != 0 ? 1 : 0) + (p.E.circle != 0 ? 1 : 0));
  if (msgok()) {
    float r = 0.0f;
    int sign = 0;
    readradius(&p.radiusknown, &r, &sign, &p.n);
    if (p.radiusknown) {
      p.r = r;
      // A typed radius always decides the direction by its sign. A radius implied by the centre
      // leaves d at 0, so the solvers may choose.
      p.d = sign;
    }
  }
  if (msgok() && haskey(KEY_AT) && !pair) {
    float a = 0.0f;
    readangle(KEY_AT, &p.S, &p.atgiven, &a);
    p.aS = a;
    if (!haskey(KEY_DIAMETER)) p.n += 1;
  }
  if (msgok() && haskey(KEY_FINISH) && !pair) {
    float a = 0.0f;
    readangle(KEY_FINISH, &p.E, &p.fingiven, &a);
    p.aE = a;
    p.n += 1;
  }
  if (msgok() && haskey(KEY_CIRCLE)) {
    p.n += 1;
    // The end becomes a copy of the start so the path closes; clearing its circle flag keeps the
    // start circle from being drawn a second time.
    p.E = p.S;
    p.E.circle = 0;
    if (p.centrekeys) p.n = -10;
  }
  const bool sdef = defined(p.S);
  if (msgok() && sdef && p.E.known == 3 && p.fingiven && !p.radiusknown) arcfinishthrough(&p);
  if (msgok() && p.fingiven && (p.E.known == 1 || p.E.known == 2)) {
    if (p.atgiven) {
      arcbychord(&p);
    } else if (p.radiusknown) {
      arcfinishradius(&p);
    }
  }
  if (msgok() && p.S.known == 3 && defined(p.E) && p.atgiven && !p.radiusknown) arcatthrough(&p);
  // Start, direction and radius place the centre at a right angle to the travel, on the left for a
  // positive direction. This also completes the result of arcbychord, which leaves the centre
  // open.
  if (msgok() && p.atgiven && p.S.known == 3 && p.radiusknown && !p.centreset) {
    const double d = std::fabs(p.d) < 0.5 ? 1.0 : p.d;
    p.d = d;
    p.O = pointof(p.S) + (d * p.r) * zvec{-std::sin(p.aS), std::cos(p.aS)};
    p.cstate = 3;
    p.centreset = true;
  }
  if (msgok() && p.centrekeys) readarccentre(&p);
  if (msgok() && haskey(KEY_THROUGH)) {
    zcoord_tag t{};
    getkeypoint(KEY_THROUGH, typedunitscale(), &t);
    p.T = {t.x, t.y};
    p.n += 1;
    p.through = true;
  }
  if (msgok() && p.radiusknown && p.centreset && p.S.known == 3 && p.E.known != 3 &&
      (p.E.known == 1 || p.E.known == 2 || p.fingiven))
    arcendoncircle(&p);
  if (msgok() && defined(p.S) && defined(p.E) && p.centreset && (p.cstate == 1 || p.cstate == 2))
    arccentreonline(&p);
  if (msgok() && p.through && p.S.known == 3 && p.E.known == 3 && !p.centreset) arcthreepoints(&p);
  // The referenced item takes precedence over a through point, and that over a typed radius.
  if (msgok() && !p.centreset && defined(p.S) && defined(p.E)) {
    if (haskey(KEY_THROARC)) {
      arconitem(&p);
    } else if (p.through) {
      arcthroughtangent(&p);
    } else if (p.radiusknown && std::fabs(p.d) > 0.5) {
      arcradiusdir(&p);
    }
  }
  if (msgok() && p.centreset && p.cstate == 3 && p.E.known == 0 && p.E.circle == 0 && p.radiusknown &&
      !p.fingiven)
    arcfullcircle(&p);
  if (msgok()) {
    // The geometry must be complete and rest on at least three constraints; a complete result with
    // more than three is overdetermined.
    if (!(p.radiusknown && p.E.known == 3 && p.centreset && p.cstate == 3 && p.S.known == 3 && p.n >= 3)) {
      setmsg("UILUND");
    } else if (p.n > 3) {
      setmsg("UILDEF");
    }
  }
  // Has to come before the message test below: the straight cases leave an error set, and
  // makelineitem does nothing while one is pending.
  if (p.straight) {
    clearmsg();
    makelineitem(&p.S, &p.E);
    return;
  }
  if (!msgok()) return;
  if (std::fabs(p.d) < 0.5) p.d = 1.0;
  writetypedarc(&p);
  // With CP the pen ends at the arc's centre, so this has to follow the drawing.
  if (msgok() && haskey(KEY_CP) && !haskey(KEY_MOVE)) {
    if (zview_tag* view = getcurview()) view->lastpoint = {static_cast<float>(p.O.x), static_cast<float>(p.O.y)};
  }
}
