// Each construction works on copies of the two lines and writes them back
// only with a fillet: a blend that fails leaves its corner as it was.
#include "core/geom/fillets.h"

#include <cmath>

#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/item.h"

namespace {

constexpr float kShortest = 0.1f;
// Cosine of about 0.8 degrees: directions closer than that count as parallel.
constexpr float kParallel = 0.9999f;

zcoord_tag startof(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag endof(const zgeomline& g) { return {g.endx, g.endy}; }
zcoord_tag sub(zcoord_tag a, zcoord_tag b) { return {a.x - b.x, a.y - b.y}; }
zcoord_tag add(zcoord_tag a, zcoord_tag b) { return {a.x + b.x, a.y + b.y}; }
zcoord_tag scale(zcoord_tag a, float k) { return {a.x * k, a.y * k}; }
zcoord_tag left(zcoord_tag a) { return {-a.y, a.x}; }
zcoord_tag right(zcoord_tag a) { return {a.y, -a.x}; }

zcoord_tag unit(zcoord_tag from, zcoord_tag to) {
  zcoord_tag u{};
  float d = 0.0f;
  unitvecdist(from, to, &u, &d);
  return u;
}

// Direction of travel of an arc at a point of its circle.
zcoord_tag arctangent(const zgeomline& g, zcoord_tag p) {
  zcoord_tag t = left(unit({g.centrex, g.centrey}, p));
  return g.sweep < 0.0f ? scale(t, -1.0f) : t;
}

void setstart(zgeomline* g, zcoord_tag p) {
  g->startx = p.x;
  g->starty = p.y;
}

void setend(zgeomline* g, zcoord_tag p) {
  g->endx = p.x;
  g->endy = p.y;
}

void finishfillet(zgeomline* f, float r, zcoord_tag centre, zcoord_tag start, zcoord_tag end, float hint) {
  f->radius = r;
  f->centrex = centre.x;
  f->centrey = centre.y;
  setstart(f, start);
  setend(f, end);
  calcarcangles(hint, f);
  f->length = std::fabs(f->sweep) * r;
}

// The sweep of the arc recomputed for its moved ends, keeping its sense.
// False when the sweep grew.
bool resweep(zgeomline* g) {
  // A trim may shorten an arc but not lengthen it. Once the moved end passes the opposite one, the
  // sweep in the same sense runs almost full circle: 30 degrees with the start moved 5 past the
  // end becomes 355.
  const float old = std::fabs(g->sweep);
  calcarcangles(g->sweep, g);
  return !(std::fabs(g->sweep) > old);
}

// B's start moved to the fillet's end (line-arc and arc-arc): B keeps its
// sense; a B the fillet passes beyond collapses to its end when that is
// where the fillet ends, else no fillet.
bool trimsecondarc(zgeomline* b, zgeomline* f) {
  setstart(b, endof(*f));
  if (resweep(b)) {
    b->length = std::fabs(b->sweep) * b->radius;
    return true;
  }
  if (!samepoint(startof(*b), endof(*b))) return false;
  setstart(b, endof(*b));
  b->sweep = 0.0f;
  b->length = 0.0f;
  // The fillet's end is snapped onto B's end so that the two still join exactly.
  setend(f, endof(*b));
  return true;
}

bool failwith(const char* code) {
  setmsg(code);
  return false;
}

bool lineline(float r, zgeomline* a, zgeomline* b, zgeomline* f) {
  if (a->length < kShortest || b->length < kShortest) return failwith("UILCON");
  const zcoord_tag k = endof(*a);
  const zcoord_tag ua = unit(k, startof(*a));
  const zcoord_tag ub = unit(k, endof(*b));
  // Both directions point away from the corner, so opposite ones mean that B continues A. A B
  // folded back on A passes here and fails below, where ua - ub vanishes.
  if (dotprod(ua, ub) < -kParallel) return failwith("WILNBL");
  float hint;
  zcoord_tag na, nb;
  if (icross_prod_impl(ua, ub) > 0.0f) {
    hint = -1.0f;
    na = scale(left(ua), r);
    nb = scale(right(ub), r);
  } else {
    hint = 1.0f;
    na = scale(right(ua), r);
    nb = scale(left(ub), r);
  }
  // Both lines, offset by r into the corner, meet at the centre; w is the distance from the corner
  // to either touch point, and the larger component serves as divisor. A (0, 0)-(10, 0), B (10,
  // 0)-(10, 10), r = 2: na = (0, 2), nb = (-2, 0), w = 2, centre (8, 2).
  const float dx = ua.x - ub.x, dy = ua.y - ub.y;
  float w;
  if (std::fabs(dx) > std::fabs(dy) - GEOMTOL) {
    if (!(std::fabs(dx) > GEOMTOL)) return failwith("UILCON");
    w = (nb.x - na.x) / dx;
  } else {
    if (!(std::fabs(dy) > GEOMTOL)) return failwith("UILCON");
    w = (nb.y - na.y) / dy;
  }
  if (w > a->length + GEOMTOL || w > b->length + GEOMTOL) return failwith("UILCON");
  const zcoord_tag centre = add(add(k, scale(ua, w)), na);
  // w may exceed a length by up to GEOMTOL; the touch point is then the line's own far end, so the
  // line shrinks to nothing instead of turning round.
  const zcoord_tag s = w >= a->length ? startof(*a) : add(k, scale(ua, w));
  const zcoord_tag e = w >= b->length ? endof(*b) : add(k, scale(ub, w));
  finishfillet(f, r, centre, s, e, hint);
  setend(a, s);
  setstart(b, e);
  a->length = pointdistance(startof(*a), endof(*a));
  b->length = pointdistance(startof(*b), endof(*b));
  return true;
}

bool linearc(zgeomline* a, zgeomline* b, float r, zgeomline* f) {
  if (a->length < kShortest || b->radius < kShortest || b->length < kShortest) return failwith("UILCON");
  const zcoord_tag s = endof(*a);
  const zcoord_tag q{b->centrex, b->centrey};
  const zcoord_tag u = unit(s, startof(*a));
  const zcoord_tag t = arctangent(*b, startof(*b));
  const zcoord_tag qs = sub(q, s);
  float sense = b->sweep > 0.0f ? 1.0f : -1.0f;
  if (dotprod(qs, u) < 0.0f) sense = -sense;
  zcoord_tag n = scale(left(u), r);
  if (dotprod(n, t) < 0.0f) n = scale(n, -1.0f);
  const float k = dotprod(t, u);
  float big;
  if (std::fabs(k) < kParallel) {
    // big is the distance between the arc's centre and the fillet's: the difference of the radii
    // inside the arc's circle, their sum outside it.
    big = dotprod(u, qs) > 0.0f ? b->radius - r : b->radius + r;
  } else if (k >= kParallel) {
    // B turns back along A.
    if (dotprod(n, qs) < 0.0f) n = scale(n, -1.0f);
    big = b->radius + r;
    sense = b->sweep > 0.0f ? -1.0f : 1.0f;
  } else {
    return failwith("WILNBL");
  }
  if (big < kShortest) return failwith("UILCON");
  // The fillet's centre lies on A shifted by n and on the circle of radius big about q; d is q's
  // distance from the shifted line and h half the chord.
  const zcoord_tag off = sub(q, add(s, n));
  const float d = std::fabs(dotprod(scale(n, 1.0f / r), off));
  float h;
  if (big > d + GEOMTOL) h = realsqrt(big * big - d * d);
  else if (big > d - GEOMTOL) h = 0.0f;
  else return failwith("UILCON");
  // A negative e lies beyond A's end, so the other crossing is taken. A (0, 0)-(10, 0), an arc of
  // radius 5 about (15, 0) leaving upwards, r = 1: big = 6, d = 1, h = 5.92, e = -10.92 and then
  // 0.92.
  float e = dotprod(u, off) - h;
  if (e < 0.0f) e += 2.0f * h;
  if (e > a->length + GEOMTOL) return failwith("UILCON");
  const zcoord_tag newend = e >= a->length ? startof(*a) : add(s, scale(u, e));
  setend(a, newend);
  a->length = pointdistance(startof(*a), endof(*a));
  const zcoord_tag centre = add(newend, n);
  // Steps r from the centre, towards q for an outside fillet and away from q for an inside one,
  // where big - radius is negative.
  const zcoord_tag touch = add(centre, scale(sub(q, centre), (big - b->radius) / big));
  finishfillet(f, r, centre, newend, touch, sense);
  return trimsecondarc(b, f) || failwith("UILCON");
}

bool arcarc(zgeomline* a, zgeomline* b, float r, zgeomline* f) {
  const zcoord_tag c1{a->centrex, a->centrey}, c2{b->centrex, b->centrey};
  const float d = pointdistance(c1, c2);
  if (a->radius < kShortest || b->radius < kShortest || a->length < kShortest || b->length < kShortest ||
      d < kShortest)
    return failwith("UILCON");
  const zcoord_tag k = endof(*a);
  // Turned round so that both tangents point away from the corner: w near 1 is then a fold back, w
  // near -1 a smooth continuation.
  const zcoord_tag ta = scale(arctangent(*a, k), -1.0f);
  const zcoord_tag tb = arctangent(*b, k);
  const zcoord_tag q1 = unit(k, c1), q2 = unit(k, c2);
  float f1 = dotprod(q1, tb) < 0.0f ? a->radius + r : a->radius - r;
  float f2 = dotprod(q2, ta) < 0.0f ? b->radius + r : b->radius - r;
  if (f1 < kShortest || f2 < kShortest) return failwith("UILCON");
  zcoord_tag p = right(unit(c1, c2));
  const float w = dotprod(tb, ta);
  if (std::fabs(w) < kParallel) {
    // p decides which crossing of the two offset circles is used: the one on the corner's side of
    // the line of centres.
    if (dotprod(q1, p) > 0.0f) p = scale(p, -1.0f);
  } else if (w >= kParallel) {
    f1 = a->radius + r;
    f2 = b->radius + r;
    if (dotprod(ta, p) < 0.0f) p = scale(p, -1.0f);
  } else {
    return failwith("WILNBL");
  }
  // e is the fillet centre's position along c1-c2 and h its distance from that line: d = 5, f1 = 3
  // and f2 = 4 give e = 1.8 and h = 2.4.
  const float e = (d * d - f2 * f2 + f1 * f1) / (2.0f * d);
  const float hh = f1 * f1 - e * e;
  // A negative hh means the two offset circles do not meet: no centre.
  if (hh < 0.0f) return failwith("UILCON");
  float h;
  if (f1 > e + GEOMTOL) h = realsqrt(hh);
  else if (f1 > e - GEOMTOL) h = 0.0f;
  else return failwith("UILCON");
  const zcoord_tag centre = add(add(c1, scale(sub(c2, c1), e / d)), scale(p, h));
  const zcoord_tag s = add(centre, scale(sub(c1, centre), (f1 - a->radius) / f1));
  const zcoord_tag end = add(centre, scale(sub(c2, centre), (f2 - b->radius) / f2));
  // The hint's sign makes an outside fillet turn against A and an inside one turn with it.
  finishfillet(f, r, centre, s, end, (a->radius - f1) * a->sweep);
  setend(a, s);
  if (resweep(a)) {
    a->length = std::fabs(a->sweep) * a->radius;
  } else {
    // The counterpart of trimsecondarc for A: an end that overshoots A's start is accepted when
    // the two coincide, and the fillet then begins at that start.
    if (!samepoint(startof(*a), endof(*a))) return failwith("UILCON");
    setend(a, startof(*a));
    a->sweep = 0.0f;
    a->length = 0.0f;
    setstart(f, startof(*a));
  }
  return trimsecondarc(b, f) || failwith("UILCON");
}

// Runs a construction on copies and writes the lines and the fillet back
// only when it succeeds.
template <typename Fn>
void oncopies(zgeomline* a, zgeomline* b, zgeomline* f, Fn fn) {
  zgeomline ca = *a, cb = *b, cf = *f;
  if (!fn(&ca, &cb, &cf)) return;
  *a = ca;
  *b = cb;
  *f = cf;
}

}  // namespace

void filletlineline(float r, zgeomline* a, zgeomline* b, zgeomline* f) {
  oncopies(a, b, f, [r](zgeomline* x, zgeomline* y, zgeomline* z) { return lineline(r, x, y, z); });
}

void filletlinearc(zgeomline* a, zgeomline* b, float r, zgeomline* f) {
  oncopies(a, b, f, [r](zgeomline* x, zgeomline* y, zgeomline* z) { return linearc(x, y, r, z); });
}

void filletarcarc(zgeomline* a, zgeomline* b, float r, zgeomline* f) {
  oncopies(a, b, f, [r](zgeomline* x, zgeomline* y, zgeomline* z) { return arcarc(x, y, r, z); });
}

int filletgeomlines(zgeomline* a, zgeomline* b, float r, zgeomline* f) {
  // A negative radius marks straight geometry.
  const bool astraight = a->radius < 0.0f;
  const bool bstraight = b->radius < 0.0f;
  if (astraight && bstraight) {
    filletlineline(r, a, b, f);
  } else if (astraight) {
    filletlinearc(a, b, r, f);
  } else if (!bstraight) {
    filletarcarc(a, b, r, f);
  } else {
    // The mirror case: B reversed is the line, A reversed the arc.
    reversegeomline(a);
    reversegeomline(b);
    // Reversed, B ends and A starts at the corner, the order filletlinearc needs. Both are turned
    // back whatever the outcome, the fillet just on success, since a failure leaves it unwritten.
    filletlinearc(b, a, r, f);
    reversegeomline(a);
    reversegeomline(b);
    if (msgok()) reversegeomline(f);
  }
  // The outcome is read from the message code, so none may be pending on entry: it would be taken
  // for a failure and cleared.
  if (msgok()) return 1;
  clearmsg();
  return 0;
}

void filletitems(zitem* a, zitem* b, bool* reverseda, bool* reversedb, zcoord_tag p, float r, int kind,
                 zlineitem* out) {
  zgeomline& f = out->geom;
  f = zgeomline{};
  // Marks the output as straight; a failed construction leaves it as this point at p.
  f.radius = -1.0f;
  f.startx = f.endx = f.centrex = p.x;
  f.starty = f.endy = f.centrey = p.y;
  zlineitem* la = asline(a);
  zlineitem* lb = asline(b);
  if (kind == 0) {
    filletlineline(r, &la->geom, &lb->geom, &f);
    return;
  }
  if (kind == 2) {
    filletarcarc(&la->geom, &lb->geom, r, &f);
    return;
  }
  // Kinds other than 0 and 2 land here, and kind is not checked against the items, so the caller
  // must pass the matching one.
  if (la->geom.radius < 0.0f) {
    filletlinearc(&la->geom, &lb->geom, r, &f);
    return;
  }
  reverseline(la);
  reverseline(lb);
  filletlinearc(&lb->geom, &la->geom, r, &f);
  if (!msgok()) {
    reverseline(la);
    reverseline(lb);
    return;
  }
  if (*reverseda) *reverseda = false;
  else reverseline(la);
  if (*reversedb) *reversedb = false;
  else reverseline(lb);
  reversegeomline(&f);
}
