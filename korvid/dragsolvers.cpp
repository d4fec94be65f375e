#include "korvid/dragsolvers.h"

#include <cmath>

#include "core/geom/dragconstruct.h"
#include "core/geom/points.h"
#include "korvid/constructarcs.h"
#include "korvid/dragstate.h"

namespace {

float tol() { return gcmddrag.tolerance; }
float fsin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float fcos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float fsqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

void clearflags() {
  gcmddrag.failure = 0;
  gcmddrag.fallback = 0;
}

zcoord_tag midpoint(zcoord_tag a, zcoord_tag b) { return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f}; }
zcoord_tag add(zcoord_tag p, float k, zcoord_tag v) { return {p.x + k * v.x, p.y + k * v.y}; }
float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }
float cross(zcoord_tag a, zcoord_tag b) { return a.x * b.y - a.y * b.x; }
zcoord_tag sub(zcoord_tag a, zcoord_tag b) { return {a.x - b.x, a.y - b.y}; }

// Unit vector from p to q with their distance; none under the tolerance.
zcoord_tag unit(zcoord_tag p, zcoord_tag q, float* length) {
  *length = dragdist(p, q);
  if (*length < tol() || *length <= 0.0f) return {0.0f, 0.0f};
  return {(q.x - p.x) / *length, (q.y - p.y) / *length};
}

// Projection of x on the line p-q and its signed position.
zcoord_tag project(zcoord_tag x, zcoord_tag p, zcoord_tag q, float* t) {
  float offset = 0.0f;
  return footonline(p, q, x, t, &offset);
}

zcoord_tag bisectorcentre(zcoord_tag f, float theta, zcoord_tag x) { return midangpoint(f, theta, x); }

// Straight part from s at theta meeting an arc of radius r that ends at e.
zcoord_tag straightarcjoin(zcoord_tag s, float theta, zcoord_tag e, float r, zcoord_tag* centre) {
  return tangentcircleonray(s, e, r, theta, centre);
}

// Both directions given: the solution of the straight part from s at ts
// into an arc that ends at e in direction te.
void twodirections(zcoord_tag s, float ts, zcoord_tag e, float te, float* radius, zcoord_tag* centre,
                   zcoord_tag* junction, uint8_t* failure) {
  clearflags();
  const float t = tol();
  const zcoord_tag ds{fcos(ts), fsin(ts)}, ns{-ds.y, ds.x}, de{fcos(te), fsin(te)};
  const zcoord_tag w = sub(e, s);
  const float u = dot(ns, de), v = dot(ds, de), beta = dot(w, ns), gamma = dot(w, ds);
  const float k = dot(w, de), l = dot(w, w);
  if (std::fabs(u) > t * t) {
    const float j = beta * v - gamma * u;
    const float m = j * j - (l * u - 2.0f * k * beta) * u;
    bool solved = true;
    float n = 0.0f;
    if (m > t * t)
      n = beta > 0.0f ? (-j - fsqrt(m)) / u : (fsqrt(m) - j) / u;
    else if (m > -t * t)
      n = -j / u;
    else
      solved = false;
    if (!solved || !std::isfinite(n)) {
      gcmddrag.fallback = 1;
    } else {
      if (std::fabs(n) < t) n = 0.0f;
      if (n < 0.0f) gcmddrag.fallback = 1;
      const float r = (k - v * n) / u;
      if (std::fabs(r) < t || !std::isfinite(r)) gcmddrag.fallback = 1;
      if (std::isfinite(r)) {
        *junction = add(s, n, ds);
        *centre = add(*junction, r, ns);
        *radius = -r;
      }
    }
  } else if (v >= 0.0f) {
    gcmddrag.failure = 1;
  } else {
    const float g0 = std::fabs(gamma) < t ? 0.0f : gamma;
    const zcoord_tag tp = add(s, g0, ds);
    const zcoord_tag h = midpoint(tp, e);
    float r = dragdist(tp, h);
    if (gamma < 0.0f || r < t) gcmddrag.fallback = 1;
    if (beta > 0.0f) r = -r;
    *junction = tp;
    *centre = h;
    *radius = r;
  }
  if (gcmddrag.failure != 0 || gcmddrag.fallback != 0) {
    *junction = e;
    *failure = 1;
    clearflags();
  } else {
    *failure = 0;
  }
}

// Straight part from s towards e at a held angle, arc of a held radius into
// e; p says on which side the arc bends.
void constradius(zcoord_tag s, zcoord_tag e, zcoord_tag p, float theta, bool orient, float r, float* angle,
                 zcoord_tag* centre, zcoord_tag* junction, uint8_t* failure, float* sign, bool anglealways) {
  float l = 0.0f;
  const zcoord_tag u = unit(s, e, &l);
  const zcoord_tag sp = sub(p, s);
  const float h = cross(u, sp);
  if (std::fabs(h) < tol()) {
    gcmddrag.failure = 1;
    *failure = 1;
    *junction = e;
    return;
  }
  if (dot(u, sp) * h < 0.0f) *sign = -1.0f;
  const float rho = *sign * std::fabs(r);
  const float t = orient ? orientangle(s, e, theta) : theta;
  *junction = straightarcjoin(s, t, e, rho, centre);
  if (gcmddrag.fallback != 0) {
    if (std::fabs(rho) > l / 2.0f) {
      *centre = chordcentre(s, e, rho);
      *junction = s;
    } else {
      *junction = tangentfrompoint(s, e, -2.0f * rho);
      *centre = midpoint(e, *junction);
    }
    gcmddrag.fallback = 0;
  }
  if (anglealways || gcmddrag.failure == 0) *angle = dragnormalangle(*centre, rho, e);
}

// Held end angle and radius: the straight part from s touches the arc that
// ends at e; p chooses the side.
bool constendangle(zcoord_tag s, zcoord_tag e, zcoord_tag p, float theta, float r, float* angle,
                   zcoord_tag* centre, zcoord_tag* junction, uint8_t* failure, float* sign, bool swapsign) {
  const int side = dragside(s, e, p);
  if (side == 0) {
    gcmddrag.failure = 1;
    *failure = 1;
    *junction = e;
    return false;
  }
  const bool plus = swapsign ? side == 1 : side == -1;
  *sign = plus ? 1.0f : -1.0f;
  const float rho = plus ? std::fabs(r) : -std::fabs(r);
  *junction = tangentfrom(s, e, theta, s, rho, centre);
  if (gcmddrag.fallback != 0) {
    *centre = chordcentre(s, e, rho);
    *junction = s;
    *angle = dragnormalangle(*centre, rho, s);
    gcmddrag.fallback = 0;
    return true;
  }
  *angle = vecangle(s, *junction);
  return false;
}

// Radius with a held direction of the straight part, which runs from s; the
// arc ends at e. d is the direction of the first steps, d3 of the rest.
void radconstraight(zcoord_tag p0, zcoord_tag s, zcoord_tag e, float d, float d3, float* angle, float* radius,
                    zcoord_tag* centre, zcoord_tag* junction, zcoord_tag* q, uint8_t* failure) {
  const zcoord_tag f = iPtPtAng_impl(p0, s, d);
  *junction = f;
  float t1 = 0.0f, t2 = 0.0f;
  *q = project(e, f, s, &t1);
  *q = project(p0, s, *q, &t2);
  const bool open = t1 > 0.0f && t2 > 0.0f;
  const zcoord_tag o = bisectorcentre(f, d + HALFPI_F, e);
  *centre = o;
  const float side = static_cast<float>(handside(d, f, o));
  *radius = dragdist(e, o) * side;
  if (!open) {
    *radius = snaplength(*radius);
    *junction = straightarcjoin(s, d3, e, *radius, centre);
    if (gcmddrag.fallback != 0) {
      gcmddrag.fallback = 0;
      const float r0 = *radius;
      *centre = bisectorcentre(s, d3 + HALFPI_F, e);
      *radius = dragdist(s, *centre) * static_cast<float>(handside(d3, s, *centre));
      *junction = s;
      if (std::fabs(*radius) > std::fabs(r0)) {
        const float sgn = *radius < 0.0f ? -1.0f : 1.0f;
        *junction = iPtPtAng_impl(e, s, d3);
        *radius = sgn * std::fabs(snaplength(dragdist(*junction, e) / 2.0f));
        *centre = midpoint(e, *junction);
      }
    }
  } else {
    *junction = iPtPtAng_impl(e, s, d3);
    *radius = dragdist(*junction, e) / 2.0f * side;
    *centre = midpoint(e, *junction);
  }
  *angle = gcmddrag.failure != 0 ? angleinturn(d3 + PI_F) : dragnormalangle(*centre, *radius, e);
  *q = iPtAngLen_impl(*junction, d3 + HALFPI_F, dragdist(*junction, p0), p0);
  *failure = gcmddrag.failure;
}

// Radius with a held direction at the arc's end e; the straight part runs
// from s.
void radconend(zcoord_tag p0, zcoord_tag s, zcoord_tag e, float d, float* angle, float* radius,
               zcoord_tag* centre, zcoord_tag* junction, zcoord_tag* foot, zcoord_tag* q, uint8_t* failure) {
  *foot = iPtPtAng_impl(p0, e, d + HALFPI_F);
  float t = 0.0f;
  *q = project(s, e, *foot, &t);
  if (t < 0.0f) {
    gcmddrag.failure = 1;
  } else {
    *foot = snappedpoint(e, *foot);
    *radius = snaplength(dragdist(e, *foot));
    const zcoord_tag probe{e.x + *radius * fcos(d), e.y + *radius * fsin(d)};
    const int side = dragside(e, s, probe);
    if (side == 0) {
      gcmddrag.failure = 1;
    } else {
      *q = iPtAngLen_impl(*foot, d, dragdist(p0, *foot), p0);
      *radius *= static_cast<float>(side);
      *junction = tangentfrom(s, e, d, s, *radius, centre);
    }
  }
  if (gcmddrag.failure != 0) {
    *junction = e;
    *angle = vecangle(s, *junction);
  } else if (gcmddrag.fallback != 0) {
    *centre = chordcentre(s, e, *radius);
    *junction = s;
    *angle = dragnormalangle(*centre, *radius, s);
    gcmddrag.fallback = 0;
  } else {
    *angle = vecangle(s, *junction);
  }
  *failure = gcmddrag.failure;
}

}  // namespace

// ---------------------------------------------------------------- steps

// The sign an arc's radius takes when it leaves F along THETA with its
// centre at X: positive when the centre lies to the right of the direction
// or so close to the line (0.5) that the side cannot be told. The point on
// the line goes first: with the two points the other way round the band
// near the line would come out negative.
int handside(float theta, zcoord_tag f, zcoord_tag x) { return idethand_impl(fcos(theta), fsin(theta), f, x); }

int dragside(zcoord_tag p, zcoord_tag q, zcoord_tag x) {
  float l = 0.0f;
  const zcoord_tag u = unit(p, q, &l);
  const float d = cross(u, sub(x, p));
  if (d < -1.0f) return -1;
  if (d > 1.0f) return 1;
  return 0;
}

float orientangle(zcoord_tag p, zcoord_tag q, float theta) {
  float l = 0.0f;
  const zcoord_tag u = unit(p, q, &l);
  return dot(u, {fcos(theta), fsin(theta)}) < 0.0f ? theta + PI_F : theta;
}

float dragnormalangle(zcoord_tag o, float r, zcoord_tag x) {
  // The direction of travel at X of the arc about O in the sense R's sign
  // gives: a quarter turn from the direction out from the centre.
  return angleinturn(vecangle(o, x) + (r < 0.0f ? HALFPI_F : -HALFPI_F));
}

zcoord_tag tangentfrom(zcoord_tag p1, zcoord_tag p2, float theta, zcoord_tag x, float r, zcoord_tag* centre) {
  if (std::fabs(r) < tol()) {
    gcmddrag.failure = 1;
    return p2;
  }
  const zcoord_tag o = iPtAngLen_impl(p2, theta + HALFPI_F, r, x);
  *centre = o;
  if (dragdist(p1, o) >= std::fabs(r)) return tangentfrompoint(p1, o, -r);
  gcmddrag.fallback = 1;
  return p1;
}

// ---------------------------------------------------------------- solvers

void iSCCalcDragAngs_impl(const zcoord_tag* a, const zcoord_tag* b, float anga, float angb, float* radius,
                          zcoord_tag* centre, zcoord_tag* junction, uint8_t* failure) {
  twodirections(*a, anga, *b, angb, radius, centre, junction, failure);
}

void iCSCalcDragAngs_impl(const zcoord_tag* a, const zcoord_tag* b, float anga, float angb, float* radius,
                          zcoord_tag* centre, zcoord_tag* junction, uint8_t* failure) {
  // Solved backwards from the straight end.
  twodirections(*b, angb + PI_F, *a, anga + PI_F, radius, centre, junction, failure);
}

void iSCCalcDragSangConRad_impl(const zcoord_tag* a, const zcoord_tag* b, const zcoord_tag* p, float ang,
                                float r, float* angle, zcoord_tag* centre, zcoord_tag* junction,
                                uint8_t* failure, float* sign) {
  clearflags();
  *angle = ang + PI_F;
  *sign = 1.0f;
  *failure = 0;
  constradius(*a, *b, *p, ang, true, r, angle, centre, junction, failure, sign, true);
}

void iCSCalcDragEangConRad_impl(const zcoord_tag* a, const zcoord_tag* b, const zcoord_tag* p, float ang,
                                float r, float* angle, zcoord_tag* centre, zcoord_tag* junction,
                                uint8_t* failure, float* sign) {
  clearflags();
  *angle = ang + PI_F;
  *sign = 1.0f;
  *failure = 0;
  constradius(*b, *a, *p, ang + PI_F, false, r, angle, centre, junction, failure, sign, false);
}

void iSCCalcDragEangConRad_impl(const zcoord_tag* a, const zcoord_tag* b, const zcoord_tag* p, float ang,
                                float r, float* angle, zcoord_tag* centre, zcoord_tag* junction,
                                uint8_t* failure, float* sign) {
  clearflags();
  *failure = 0;
  constendangle(*a, *b, *p, ang, r, angle, centre, junction, failure, sign, false);
}

void iCSCalcDragSangConRad_impl(const zcoord_tag* a, const zcoord_tag* b, zcoord_tag* p, float ang, float r,
                                zcoord_tag* angle, zcoord_tag* centre, zcoord_tag* junction, uint8_t* failure,
                                float* sign) {
  clearflags();
  *failure = 0;
  float out = angle->x;
  if (constendangle(*b, *a, *p, ang + PI_F, r, &out, centre, junction, failure, sign, true)) {
    *junction = *a;
    *p = *a;
  }
  angle->x = out;
}

void iSCCalcDragRadConSang_impl(const zcoord_tag* p0, const zcoord_tag* p1, const zcoord_tag* p2, float ang,
                                float* angle, float* radius, zcoord_tag* centre, zcoord_tag* junction,
                                zcoord_tag* q, uint8_t* failure) {
  clearflags();
  radconstraight(*p0, *p1, *p2, ang, ang, angle, radius, centre, junction, q, failure);
}

void iCSCalcDragRadConEang_impl(const zcoord_tag* p0, const zcoord_tag* p1, const zcoord_tag* p2, float ang,
                                float* angle, float* radius, zcoord_tag* centre, zcoord_tag* junction,
                                zcoord_tag* q, uint8_t* failure) {
  clearflags();
  const float d = ang + PI_F;
  radconstraight(*p0, *p2, *p1, d, orientangle(*p2, *p1, d), angle, radius, centre, junction, q, failure);
}

void iSCCalcDragRadConEang_impl(const zcoord_tag* p0, const zcoord_tag* p1, const zcoord_tag* p2, float ang,
                                float* angle, float* radius, zcoord_tag* centre, zcoord_tag* junction,
                                zcoord_tag* foot, zcoord_tag* q, uint8_t* failure) {
  clearflags();
  radconend(*p0, *p1, *p2, ang, angle, radius, centre, junction, foot, q, failure);
}

void iCSCalcDragRadConSang_impl(const zcoord_tag* p0, const zcoord_tag* p1, const zcoord_tag* p2, float ang,
                                float* angle, float* radius, zcoord_tag* centre, zcoord_tag* junction,
                                zcoord_tag* foot, zcoord_tag* q, uint8_t* failure) {
  clearflags();
  radconend(*p0, *p2, *p1, ang + PI_F, angle, radius, centre, junction, foot, q, failure);
}

void iSCCalcDragRad_impl(const zcoord_tag* a, const zcoord_tag* b, const zcoord_tag* p, float* angle,
                         float* startangle, float* radius, zcoord_tag* centre) {
  clearflags();
  *radius = dragdist(*b, *p);
  *startangle = angleinturn(vecangle(*b, *p) - HALFPI_F);
  float l = 0.0f;
  const zcoord_tag u = unit(*b, *a, &l);
  const zcoord_tag bp = sub(*p, *b);
  if (dot(u, bp) * cross(u, bp) < 0.0f) *radius = -*radius;
  tangentfrom(*a, *b, *startangle, *p, *radius, centre);
  if (gcmddrag.fallback != 0) {
    // No tangent line: the arc of the radius through both ends instead,
    // about the chord's midpoint when the radius cannot span the chord.
    const float rest = *radius * *radius - (l / 2.0f) * (l / 2.0f);
    const float d = rest > 0.0f ? fsqrt(rest) : 0.0f;
    *centre = iPtAngLen_impl(midpoint(*a, *b), vecangle(*a, *b) + HALFPI_F, d, *p);
    gcmddrag.fallback = 0;
  }
  *angle = dragnormalangle(*centre, *radius, *a);
}
