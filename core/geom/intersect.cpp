// Intersections of geometric lines through the staging record.
#include "core/geom/intersect.h"

#include <cmath>

#include "core/geom/points.h"
#include "core/lang/message.h"
#include "korvid/viewmarkers.h"

// Finds where two geometric lines meet by copying both into one global record, picking a solver by
// the sign of each radius (negative means straight) and leaving count, points and positions in
// that record. The solvers work on the whole straight line or circle; the filters then compare the
// positions with the line lengths and lower the count or substitute a touching end. Because the
// record is shared, results must be read before the next staging overwrites them. Points are
// meaningful only up to the count, since a solver that finds nothing leaves the old ones in place.
zintstage intstage;

namespace {

constexpr float kTouch = 0.0025f;

zcoord_tag startof(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag endof(const zgeomline& g) { return {g.endx, g.endy}; }
zcoord_tag centreof(const zgeomline& g) { return {g.centrex, g.centrey}; }

// Unit direction of a straight line; zero below the point tolerance.
zcoord_tag unitdir(const zgeomline& g) {
  // Relies on the stored length matching the end points; with a stale length the result is not a
  // unit vector and the distances built on it are off.
  if (g.length < GEOMTOL) return {0.0f, 0.0f};
  return {(g.endx - g.startx) / g.length, (g.endy - g.starty) / g.length};
}

void project(zcoord_tag p, const zgeomline& g, zcoord_tag* nearest, float* pos, float* sdist) {
  float sd;
  iprojpoint_impl(p, &g, nearest, pos, sdist ? sdist : &sd);
}

// Line L straight and arc C: the straight line's points and positions go to
// (lp, lpos), the arc's to (cp, cpos).
void linewitharc(const zgeomline& l, const zgeomline& c, zcoord_tag* lp1, float* lpos1,
                 zcoord_tag* lp2, float* lpos2, zcoord_tag* cp1, float* cpos1, zcoord_tag* cp2,
                 float* cpos2) {
  zintstage& s = intstage;
  zcoord_tag u = unitdir(l);
  float qx = c.centrex - l.startx;
  float qy = c.centrey - l.starty;
  // Distance of the centre from the unbounded line, as the cross product of the unit direction
  // with the vector from the line's start.
  float r = std::fabs(qx * u.y - qy * u.x);
  if (l.length < GEOMTOL || c.radius < GEOMTOL) {
    if (r >= GEOMTOL) {
      s.count = 0;
      return;
    }
    s.count = 1;
    *cpos1 = 0.0f;
    *lp1 = *cp1 = centreof(c);
    if (l.length < GEOMTOL) *lpos1 = 0.0f;
    else project(centreof(c), l, lp1, lpos1, nullptr);
    *lp2 = *lp1;
    *cp2 = *cp1;
    *lpos2 = *lpos1;
    *cpos2 = *cpos1;
    return;
  }
  // A line that misses the circle by no more than tol still counts as touching. With radius 5,
  // distance 5.004 and tol 0.005, rr is negative, so w becomes 0 and one point is left at the foot
  // of the perpendicular.
  if (r > s.tol + c.radius) {
    s.count = 0;
    return;
  }
  s.count = 2;
  float rr = c.radius * c.radius - r * r;
  float w = rr > 0 ? realsqrt(rr) : 0.0f;
  // Near a tangent the two points merge into one. With radius 5 and distance 4.998 the half chord
  // w is still about 0.14, but the gap of 0.002 is below kTouch, so w is set to 0.
  if (std::fabs(c.radius - r) < kTouch || w <= kTouch) {
    s.count = 1;
    w = 0.0f;
  }
  // m is the foot of the centre along the line, so the first point has the smaller position, an
  // order intpointbysense builds on. For a line from (0, 0) to (10, 0) and a circle of radius 5
  // about (4, 3): r = 3, w = 4, m = 4, giving positions 0 and 8.
  float m = qx * u.x + qy * u.y;
  *lpos1 = m - w;
  *lpos2 = m + w;
  *lp1 = {l.startx + (m - w) * u.x, l.starty + (m - w) * u.y};
  *lp2 = {l.startx + (m + w) * u.x, l.starty + (m + w) * u.y};
  project(*lp1, c, cp1, cpos1, nullptr);
  project(*lp2, c, cp2, cpos2, nullptr);
}

// The caller has already added the tolerance to e; only the lower limit adds its own here.
bool outside(float pos, float e) { return pos < -GEOMTOL || pos > e; }

void stage(const zgeomline* a, const zgeomline* b, float tol, uint8_t ua, uint8_t ub) {
  intstage.linea = *a;
  intstage.lineb = *b;
  intstage.tol = tol;
  intstage.unbounda = ua;
  intstage.unboundb = ub;
}

// Leaves count alone; the caller must set it to 1 afterwards.
void secondtofirst() {
  zintstage& s = intstage;
  s.pta1 = s.pta2;
  s.ptb1 = s.ptb2;
  s.posa1 = s.posa2;
  s.posb1 = s.posb2;
}

// Whether the current document asks for fallback points when two lines of a
// drawing command do not meet. The document record keeps no such option yet,
// so the plain behaviour (no fallback) holds.
bool intfallbackset() { return false; }

}  // namespace

void intlineline() {
  zintstage& s = intstage;
  const zgeomline& a = s.linea;
  const zgeomline& b = s.lineb;
  s.count = 1;
  if (a.length < GEOMTOL || b.length < GEOMTOL) {
    s.count = 0;
    return;
  }
  zcoord_tag ua = unitdir(a), ub = unitdir(b);
  float m = ua.x * ub.y - ua.y * ub.x;
  float wx = b.startx - a.startx;
  float wy = b.starty - a.starty;
  // m is the sine of the angle between the lines, so this test also guards the division. For A
  // from (0, 0) to (10, 0) and B from (4, -3) to (4, 3): m = 1, posa1 = 4, posb1 = 3, and the
  // point is (4, 0).
  if (std::fabs(m) >= ANGTOL) {
    s.posa1 = (wx * ub.y - wy * ub.x) / m;
    s.posb1 = (wx * ua.y - wy * ua.x) / m;
    s.pta1 = {a.startx + s.posa1 * ua.x, a.starty + s.posa1 * ua.y};
    s.ptb1 = s.pta1;
    return;
  }
  float r = std::fabs(wx * ub.y - wy * ub.x);
  // Parallel lines coincide when their distance is under tol plus a share of their lengths: two
  // lines of length 100 with tol 0.005 may lie almost 0.007 apart. The extents are not compared,
  // so -1 does not prove that the lines overlap, and no points are set.
  s.count = (a.length + b.length) * 1e-5f + s.tol > r ? -1 : 0;
}

void intlinearc() {
  zintstage& s = intstage;
  linewitharc(s.linea, s.lineb, &s.pta1, &s.posa1, &s.pta2, &s.posa2, &s.ptb1, &s.posb1, &s.ptb2,
              &s.posb2);
}

// Runs the same solver with the outputs swapped, so the A fields still belong to the arc. The
// points are ordered along the straight line B, not along the arc.
void intarcline() {
  zintstage& s = intstage;
  linewitharc(s.lineb, s.linea, &s.ptb1, &s.posb1, &s.ptb2, &s.posb2, &s.pta1, &s.posa1, &s.pta2,
              &s.posa2);
}

void intarcarc() {
  zintstage& s = intstage;
  const zgeomline& a = s.linea;
  const zgeomline& b = s.lineb;
  s.count = 0;
  zcoord_tag ca = centreof(a), cb = centreof(b);
  float e = pointdistance(ca, cb);
  float ra = a.radius, rb = b.radius;
  if (e < GEOMTOL) {
    if (ra > GEOMTOL || rb > GEOMTOL) {
      s.count = -1;
      return;
    }
    s.count = 1;
    s.pta1 = s.ptb1 = s.pta2 = s.ptb2 = ca;
    s.posa1 = s.posb1 = s.posa2 = s.posb2 = 0.0f;
    return;
  }
  if (e - (ra + rb) >= s.tol) return;
  bool asmaller = ra <= rb;
  float sm = asmaller ? ra : rb;
  float gr = asmaller ? rb : ra;
  // Distance from the smaller circle's centre to the common chord; l converts it to a distance
  // from A's centre. With ra = 3, rb = 4 and e = 5 it is (25 - 16 + 9) / 10 = 1.8 and h = 2.4;
  // with the radii exchanged l becomes 3.2.
  float lsmall = (e * e - gr * gr + sm * sm) / (2.0f * e);
  float l = asmaller ? lsmall : e - lsmall;
  float h2 = sm * sm - lsmall * lsmall;
  float h;
  if (e - std::fabs(ra - rb) > 0) {
    s.count = 2;
    h = h2 > 0 ? realsqrt(h2) : 0.0f;
  } else {
    // One circle lies inside the other. Beyond GEOMTOL they miss; within it they touch once.
    if (e - std::fabs(ra - rb) < -GEOMTOL) return;
    s.count = 1;
    h = 0.0f;
    // The inner touch lies on the centre line, and the sign of l gives the side. For ra = 2, rb =
    // 5, e = 3, l is -2: the point lies on A's far side from B.
    l = l > 0 ? ra : -ra;
  }
  if (h <= kTouch) {
    s.count = 1;
    h = 0.0f;
  }
  zcoord_tag d{(cb.x - ca.x) / e, (cb.y - ca.y) / e};
  // d turned clockwise, so the first point lies to the right of the direction from A to B and the
  // second to the left. intpointbysense depends on this order.
  zcoord_tag n{d.y, -d.x};
  s.pta1 = {ca.x + l * d.x + h * n.x, ca.y + l * d.y + h * n.y};
  s.pta2 = {ca.x + l * d.x - h * n.x, ca.y + l * d.y - h * n.y};
  zcoord_tag dummy;
  if (ra < GEOMTOL) {
    s.posa1 = s.posa2 = 0.0f;
  } else {
    project(s.pta1, a, &dummy, &s.posa1, nullptr);
    project(s.pta2, a, &dummy, &s.posa2, nullptr);
  }
  if (rb < GEOMTOL) {
    s.ptb1 = s.pta1;
    s.ptb2 = s.pta2;
    s.posb1 = s.posb2 = 0.0f;
  } else {
    project(s.pta1, b, &s.ptb1, &s.posb1, nullptr);
    project(s.pta2, b, &s.ptb2, &s.posb2, nullptr);
  }
}

void intstaged() {
  bool astraight = intstage.linea.radius < 0;
  bool bstraight = intstage.lineb.radius < 0;
  if (astraight && bstraight) intlineline();
  else if (astraight) intlinearc();
  else if (bstraight) intarcline();
  else intarcarc();
}

void iintersect_impl(const zgeomline* a, const zgeomline* b, int16_t* count, zcoord_tag* p1,
                     zcoord_tag* p2) {
  zintstage& s = intstage;
  stage(a, b, GEOMTOL, 0, 0);
  intstaged();
  const zgeomline& la = s.linea;
  const zgeomline& lb = s.lineb;
  float ea = la.length + GEOMTOL;
  float eb = lb.length + GEOMTOL;
  // The second point is tested first, so a count still at 2 below means that it is valid and may
  // replace a first point that fails.
  if (s.count == 2 && (outside(s.posa2, ea) || outside(s.posb2, eb))) s.count = 1;
  if (s.count > 0 && (outside(s.posa1, ea) || outside(s.posb1, eb))) {
    if (s.count == 2) {
      secondtofirst();
      s.count = 1;
    } else {
      // A single point just off an end can still be a touch. If A stops 0.002 short of B at an
      // angle whose sine is 0.1, the computed point lies 0.02 past A's end, outside the tolerance,
      // yet the end itself is within kTouch of B and is taken instead.
      bool beforea = s.posa1 < -GEOMTOL;
      bool beyonda = s.posa1 > ea;
      bool beforeb = s.posb1 < -GEOMTOL;
      bool beyondb = s.posb1 > eb;
      zcoord_tag nearp;
      float u, sd;
      bool done = false;
      if (beforea) {
        project(startof(la), lb, &nearp, &u, &sd);
        if (std::fabs(sd) < kTouch && -GEOMTOL < u && u < eb) {
          s.pta1 = startof(la);
          s.posa1 = 0.0f;
          s.ptb1 = nearp;
          s.posb1 = u;
          beforea = false;
          // The projection was already checked against B's window, so accepting the end of A
          // settles both lines.
          beforeb = beyondb = false;
        }
      }
      if (beyonda) {
        project(endof(la), lb, &nearp, &u, &sd);
        if (std::fabs(sd) < kTouch && -GEOMTOL < u && u < eb) {
          s.pta1 = endof(la);
          s.posa1 = la.length;
          s.ptb1 = nearp;
          s.posb1 = u;
          beyonda = false;
          beforeb = beyondb = false;
          done = true;
        }
      }
      // An end of B clears only B's flag; if the point also lies past an end of A, the count still
      // drops to 0.
      if (!done && beforeb) {
        project(startof(lb), la, &nearp, &u, &sd);
        if (std::fabs(sd) < kTouch && -GEOMTOL < u && u < ea) {
          s.pta1 = nearp;
          s.posa1 = u;
          s.ptb1 = startof(lb);
          s.posb1 = 0.0f;
          beforeb = false;
        }
      }
      if (!done && beyondb) {
        project(endof(lb), la, &nearp, &u, &sd);
        if (std::fabs(sd) < kTouch && -GEOMTOL < u && u < ea) {
          s.pta1 = nearp;
          s.posa1 = u;
          s.ptb1 = endof(lb);
          s.posb1 = lb.length;
          beyondb = false;
        }
      }
      if (beforea || beyonda || beforeb || beyondb) s.count = 0;
    }
  }
  *count = s.count;
  *p1 = s.pta1;
  *p2 = s.pta2;
}

void intwithin(const zgeomline* a, const zgeomline* b, float tol, int16_t* count, zcoord_tag* p1,
               zcoord_tag* p2) {
  zintstage& s = intstage;
  stage(a, b, std::fabs(tol), 0, 0);
  intstaged();
  // The solver gets the absolute tolerance but the window keeps the sign, so a negative tol
  // shrinks it. With tol -0.1 and length 10, positions from 0.1 to 9.9 pass.
  float t = tol;
  auto in = [t](float p, float len) { return -t <= p && p <= len + t; };
  float la = s.linea.length, lb = s.lineb.length;
  if (s.count == 2 && !(in(s.posa2, la) && in(s.posb2, lb))) s.count = 1;
  if (s.count > 0 && !(in(s.posa1, la) && in(s.posb1, lb))) {
    if (s.count == 2) {
      secondtofirst();
      s.count = 1;
    } else {
      s.count = 0;
    }
  }
  *count = s.count;
  *p1 = s.pta1;
  *p2 = s.pta2;
}

bool inwindows(float posa, float posb) {
  const zintstage& s = intstage;
  // The upper limit is the bare length, tighter than the windows in intortouch, which add tol. An
  // end passed in as exactly the length is accepted.
  bool ina = s.unbounda || (posa >= -s.tol && posa <= s.linea.length);
  bool inb = s.unboundb || (posb >= -s.tol && posb <= s.lineb.length);
  return ina && inb;
}

int intortouch() {
  zintstage& s = intstage;
  const zgeomline& la = s.linea;
  const zgeomline& lb = s.lineb;
  // A line too short to have a direction returns the same -1 as coincident lines.
  if (la.length < GEOMTOL || lb.length < GEOMTOL) {
    s.count = -1;
    return s.count;
  }
  intstaged();
  auto ina = [&](float p) { return s.unbounda || (p >= -s.tol && p <= la.length + s.tol); };
  auto inb = [&](float p) { return s.unboundb || (p >= -s.tol && p <= lb.length + s.tol); };
  if (s.count == 2 && !(ina(s.posa2) && inb(s.posb2))) s.count = 1;
  if (s.count <= 0) return s.count;
  if (ina(s.posa1) && inb(s.posb1)) return s.count;
  if (!s.unbounda) {
    zcoord_tag nearp;
    float u, sd;
    // An end is tried once the point lies past it, even within the window:
    // the point may still be outside B's window while A's end is not.
    if (s.posa1 > la.length) {
      project(endof(la), lb, &nearp, &u, &sd);
      if (std::fabs(sd) < GEOMTOL && inwindows(la.length, u)) {
        s.pta1 = endof(la);
        s.posa1 = la.length;
        s.ptb1 = nearp;
        s.posb1 = u;
        return s.count;
      }
    } else if (s.posa1 < 0.0f) {
      project(startof(la), lb, &nearp, &u, &sd);
      if (std::fabs(sd) < GEOMTOL && inwindows(0.0f, u)) {
        s.pta1 = startof(la);
        s.posa1 = 0.0f;
        s.ptb1 = nearp;
        s.posb1 = u;
        return s.count;
      }
    }
  }
  // A count of 2 here means that the second point passed its window test above, so it can move up
  // without another check.
  if (s.count == 1) {
    s.count = 0;
  } else {
    secondtofirst();
    s.count = 1;
  }
  return s.count;
}

void intpointbysense(const zgeomline* a, const zgeomline* b, int sense, zcoord_tag* out) {
  zintstage& s = intstage;
  stage(a, b, GEOMTOL, 1, 1);
  intstaged();
  if (s.count <= 0) {
    setmsg("UILCON");
    return;
  }
  if (s.count == 2) {
    bool computed;
    // Decides which point the sense flag stands for. For a straight A and a counterclockwise B,
    // computed is false: sense 0 gives the first point along A and sense 1 the second. Reversing
    // one line or swapping the arguments flips the choice, so argument order matters.
    if (a->radius < 0) computed = (s.posa2 > s.posa1) == (b->sweep < 0);
    else if (b->radius < 0) computed = (s.posb1 > s.posb2) == (a->sweep < 0);
    else computed = (a->sweep > 0) != (b->sweep > 0);
    if ((sense != 0) != computed) {
      *out = s.pta2;
      return;
    }
  }
  *out = s.pta1;
}

void intpointbymode(const zgeomline* a, const zgeomline* b, int extenda, int extendb, int mode,
                    zcoord_tag* out) {
  // Modes 4 and up ignore the extend flags, because the sense routine stages both lines as
  // unbounded.
  if (mode >= 4) {
    intpointbysense(a, b, mode == 4, out);
    return;
  }
  zintstage& s = intstage;
  stage(a, b, GEOMTOL, extenda ? 1 : 0, extendb ? 1 : 0);
  intstaged();
  const zgeomline& la = s.linea;
  const zgeomline& lb = s.lineb;
  int n = s.count > 0 ? s.count : 0;
  zcoord_tag pts[2] = {s.pta1, s.pta2};
  float pa[2] = {s.posa1, s.posa2};
  float pb[2] = {s.posb1, s.posb2};
  int nvalid = 0;
  zcoord_tag vp[2];
  float vpa[2];
  for (int i = 0; i < n; ++i) {
    // Arc positions are shifted by one full turn, A's forwards and B's backwards. On a circle of
    // radius 2 a position of -1 on A becomes about 11.57, which then counts as past A's end
    // instead of before its start.
    if (la.radius >= 0 && pa[i] < -GEOMTOL) pa[i] += TWOPI_F * la.radius;
    if (lb.radius >= 0 && pb[i] > lb.length + GEOMTOL) pb[i] -= TWOPI_F * lb.radius;
    // Modes 0 and 1 hold both lines to their extents. The other modes let A run on past its end
    // and B start before its beginning even without the extend flags, which suits joining the end
    // of A to the start of B.
    bool early = mode == 0 || mode == 1;
    bool invalid = (pa[i] < -GEOMTOL && !extenda) ||
                   (pa[i] > la.length + GEOMTOL && !extenda && early) ||
                   (pb[i] < -GEOMTOL && !extendb && early) ||
                   (pb[i] > lb.length + GEOMTOL && !extendb);
    if (!invalid) {
      vp[nvalid] = pts[i];
      vpa[nvalid] = pa[i];
      ++nvalid;
    }
  }
  if (nvalid == 0) {
    setmsg("UILCON");
    return;
  }
  if (nvalid == 2) {
    // Odd modes take the point farther along A, even modes the nearer one, compared after the
    // full-turn shift.
    bool larger = (mode & 1) != 0;
    bool firstsmaller = vpa[0] <= vpa[1];
    *out = (larger != firstsmaller) ? vp[0] : vp[1];
    return;
  }
  *out = vp[0];
}

void nearestapproach(const zgeomline* a, const zgeomline* b, zcoord_tag* out) {
  bool astraight = a->radius < 0;
  bool bstraight = b->radius < 0;
  if (astraight && bstraight) {
    setmsg("UILCON");
    return;
  }
  if (!astraight && !bstraight) {
    zcoord_tag u;
    float d;
    unitvecdist(centreof(*a), centreof(*b), &u, &d);
    *out = {a->centrex + a->radius * u.x, a->centrey + a->radius * u.y};
    return;
  }
  // One circle towards the other, straight line.
  const zgeomline& c = astraight ? *b : *a;
  const zgeomline& l = astraight ? *a : *b;
  zcoord_tag n{1.0f, 0.0f};
  if (l.length >= GEOMTOL) n = {(l.endy - l.starty) / l.length, -(l.endx - l.startx) / l.length};
  // Turns the normal so that it points from the centre to the line. For a circle of radius 2 about
  // (0, 0) and a line from (-5, 6) to (5, 6), n starts as (0, -1), side is -6, n flips and the
  // result is (0, 2). The arc's extent is not considered.
  float side = (l.startx - c.centrex) * n.x + (l.starty - c.centrey) * n.y;
  if (side < 0) n = {-n.x, -n.y};
  *out = {c.centrex + c.radius * n.x, c.centrey + c.radius * n.y};
}

void intpointcmd(const zgeomline* a, const zgeomline* b, int extenda, int extendb, int mode,
                 zcoord_tag* out) {
  intpointbymode(a, b, extenda, extendb, mode, out);
  if (msgok() || !intfallbackset()) return;
  if (mode < 4) {
    clearmsg();
    intpointbymode(a, b, 1, 1, mode, out);
    if (msgok()) return;
  }
  clearmsg();
  nearestapproach(a, b, out);
  if (msgok()) addtemppoint(2, out);
}

void extendlinetobox(const zsize_tag* extent, zgeomline* line) {
  const zgeomline g = *line;
  zcoord_tag corners[4] = {{extent->xmin, extent->ymin},
                           {extent->xmax, extent->ymin},
                           {extent->xmax, extent->ymax},
                           {extent->xmin, extent->ymax}};
  // The limits start at the line's own ends, so it can only grow. A line from (2, 0) to (4, 0)
  // with a box from 0 to 10 both ways gets corner positions -2 and 8 and becomes (0, 0) to (10,
  // 0).
  float lo = 0.0f, hi = g.length;
  zcoord_tag plo{}, phi{};
  bool movestart = false, moveend = false;
  for (const zcoord_tag& c : corners) {
    zcoord_tag nearp;
    float pos, sd;
    project(c, g, &nearp, &pos, &sd);
    if (pos < 0 && pos < lo) {
      lo = pos;
      plo = nearp;
      movestart = true;
    }
    if (pos > g.length && pos > hi) {
      hi = pos;
      phi = nearp;
      moveend = true;
    }
  }
  if (movestart) {
    line->startx = plo.x;
    line->starty = plo.y;
  }
  if (moveend) {
    line->endx = phi.x;
    line->endy = phi.y;
  }
  line->length = pointdistance(startof(*line), endof(*line));
}
