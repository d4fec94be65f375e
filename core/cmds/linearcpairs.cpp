// Line-arc pairs: SC draws a straight line followed by a tangent arc, CS an
// arc followed by a tangent line, fixed by the end point and two of the
// start angle, the end angle and the radius. A CS problem is mirrored and
// solved as SC.
#include <cmath>
#include <cstring>
#include <utility>

#include "core/cmds/typeddraw.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// kTol is the tolerance for lengths; kTiny is used for sines and for discriminants, which are
// squared lengths.
constexpr double kTol = 0.005;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kTiny = 2.5e-5;

struct zpv {
  double x, y;
};
zpv add(zpv a, zpv b) { return {a.x + b.x, a.y + b.y}; }
zpv sub(zpv a, zpv b) { return {a.x - b.x, a.y - b.y}; }
zpv mul(double k, zpv a) { return {k * a.x, k * a.y}; }
double dot(zpv a, zpv b) { return a.x * b.x + a.y * b.y; }
double len(zpv a) { return std::sqrt(dot(a, a)); }

// The problem in SC form: a line from S to J, then an arc around O from J to E. aS and aE are the
// directions of travel at S and E in radians. A sign of 1 puts the centre on the side of the
// direction plus 90 degrees, -1 on the other side. curvefirst marks a CS pair that has been
// mirrored into this form.
struct zpair {
  int sign = 0;        // the arc's direction, 0 without a radius
  bool curvefirst = false;
  zpv O{0.0, 0.0}, J{0.0, 0.0};
  double aS = 0.0, aE = 0.0, r = 0.0;
  bool atgiven = false, fingiven = false, radiusgiven = false;
  zenddesc S{}, E{};
};

zpv pt(const zenddesc& d) { return {d.x, d.y}; }

// Subtracts one turn at most, which is enough for an angle below a full turn plus kPi.
double reduce2pi(double a) { return a >= kTwoPi ? a - kTwoPi : a; }

void pairbyangles(zpair* p, bool relaxed) {
  const zpv S = pt(p->S), E = pt(p->E);
  const zpv V = sub(E, S);
  if (relaxed) {
    const double lv = len(V);
    // In relaxed mode a start direction that points away from E is turned round by half a turn.
    if (lv > 0.0 && dot(V, {std::cos(p->aS), std::sin(p->aS)}) / lv < 0.0) p->aS = reduce2pi(p->aS + kPi);
  }
  const zpv t1{std::cos(p->aS), std::sin(p->aS)};
  const zpv n1{-std::sin(p->aS), std::cos(p->aS)};
  const zpv t2{std::cos(p->aE), std::sin(p->aE)};
  const double s = dot(t2, n1);
  const double c = dot(t2, t1);
  const double nv = dot(n1, V), tv = dot(t1, V);
  // With J = S + u*t1 and O = J + rho*n1, the arc must pass through E with its radius there
  // perpendicular to t2. That gives s*u*u + 2*B*u + C = 0. For S (0,0), aS 0, E (10,5) and aE 90
  // degrees: B = -10, C = 75, D = 25, so u = 5 and rho = 5, with J (5,0) and O (5,5).
  if (std::fabs(s) > kTiny) {
    const double B = nv * c - tv * s;
    const double C = dot(V, V) * s - 2.0 * nv * dot(t2, V);
    const double D = B * B - s * C;
    double u;
    if (D > kTiny) {
      // Both roots touch the end tangent, but only one arrives in the direction aE; the other
      // arrives the opposite way. The side of the start line on which E lies (the sign of nv)
      // picks the right one.
      u = nv * dot(n1, t2) * s > 0.0 ? (-B - std::sqrt(D)) / s : (std::sqrt(D) - B) / s;
    } else if (D > -kTiny) {
      u = -B / s;
    } else {
      setmsg("UILCON");
      return;
    }
    if (std::fabs(u) < kTol) u = 0.0;
    // A negative u would put the joint behind the start point. Values within the tolerance were
    // set to 0 above, which gives a line of no length.
    if (u < 0.0) {
      setmsg("UILCON");
      return;
    }
    const double rho = (dot(t2, V) - c * u) / s;
    if (rho > kTol) {
      p->sign = 1;
    } else if (rho < -kTol) {
      p->sign = -1;
    } else {
      setmsg("UILCON");
      return;
    }
    p->r = std::fabs(rho);
    p->J = add(S, mul(u, t1));
    p->O = add(p->J, mul(rho, n1));
    return;
  }
  // The end direction is opposite to the start direction, so the arc is a half circle with J and E
  // at the ends of a diameter. For S (0,0), aS 0 and E (10,4), J is (10,0), O is (10,2) and r is
  // 2.
  if (c < 0.0) {
    double u = tv;
    if (std::fabs(u) < kTol) u = 0.0;
    p->J = add(S, mul(u, t1));
    p->O = mul(0.5, add(p->J, E));
    p->sign = nv > 0.0 ? 1 : -1;
    p->r = len(sub(p->J, p->O));
    if (u < 0.0 || p->r < kTol) setmsg("UILCON");
    return;
  }
  // With equal start and end directions no arc turns from one to the other.
  setmsg("UILCON");
}

void pairbystartradius(zpair* p, bool relaxed) {
  const zpv S = pt(p->S);
  const zpv t1{std::cos(p->aS), std::sin(p->aS)};
  const zpv n1{-std::sin(p->aS), std::cos(p->aS)};
  const double sigma = p->sign;
  zpv Q;
  float q = 0.0f;
  int delta = 1;
  if (p->E.circle != 0) {
    Q = {p->E.cx, p->E.cy};
    q = p->E.radius;
    delta = p->E.dir;
  } else {
    Q = pt(p->E);
  }
  // The distance the arc's centre must keep from Q, with a sign: r - q when arc and end circle run
  // the same way, r + q when they run opposite ways. For a plain end point q is 0 and e is r.
  const double e = p->r - delta * sigma * q;
  if (std::fabs(e) < kTol) {
    setmsg("UILCON");
  } else {
    // W is the centre for u = 0, seen from Q. Sliding it along t1 until its distance from Q is |e|
    // gives u*u + 2*b*u + W*W - e*e = 0. For S (0,0), angle 0, r 5, sign 1 and E (10,5), b = -10
    // and disc = 25.
    const zpv W = sub(add(S, mul(sigma * p->r, n1)), Q);
    const double b = dot(W, t1);
    double disc = b * b - (dot(W, W) - e * e);
    if (disc > -kTiny) {
      if (disc < kTiny) disc = 0.0;
      // The smaller root is taken, so the shorter line wins; in the example u = 10 - 5 = 5.
      double u = -b - std::sqrt(disc);
      if (u < kTol) {
        if (u > -kTol) {
          u = 0.0;
        } else {
          setmsg("UILCON");
        }
      }
      if (msgok()) {
        p->J = add(S, mul(u, t1));
        p->O = add(p->J, mul(sigma * p->r, n1));
        if (p->E.circle != 0) {
          // The point where arc and end circle touch lies on the line through both centres. It
          // replaces the end point, which was not known until the arc was solved.
          const zpv tp = sub(Q, mul(delta * sigma * q / e, sub(p->O, Q)));
          p->E.x = static_cast<float>(tp.x);
          p->E.y = static_cast<float>(tp.y);
          p->E.known = 3;
        }
      }
    } else {
      setmsg("UILCON");
    }
  }
  // Tried only after the solution above failed, and only for a plain end point. The diameter may
  // not exceed the distance from S to E, which also keeps the argument of asin at 1 or below.
  if (!msgok() && relaxed && p->E.circle == 0 && p->r <= len(sub(Q, S)) / 2.0) {
    // The start angle is dropped: a half circle ending at E, tangent to the
    // line from S.
    const double L = len(sub(Q, S));
    const double beta = std::asin(2.0 * p->r / L);
    // S, J and E form a right triangle with its right angle at J: a distance of 10 and a radius of
    // 3 give a line of 8 and a sine of 0.6.
    const double t = std::sqrt(std::max(0.0, L * L - 4.0 * p->r * p->r));
    const zpv u = mul(1.0 / L, sub(Q, S));
    const double ang = -sigma * beta;
    const zpv dir{u.x * std::cos(ang) - u.y * std::sin(ang), u.x * std::sin(ang) + u.y * std::cos(ang)};
    p->J = add(S, mul(t, dir));
    p->O = mul(0.5, add(p->J, Q));
    clearmsg();
  }
}

void pairbyendradius(zpair* p) {
  const double sigma = p->sign;
  const zpv E = pt(p->E);
  // End point, end direction and radius fix the centre alone; the line is then the tangent from
  // the start to that circle.
  p->O = add(E, mul(sigma * p->r, zpv{-std::sin(p->aE), std::cos(p->aE)}));
  zenddesc start = p->S;
  zenddesc circle{};
  circle.circle = 1;
  circle.cx = static_cast<float>(p->O.x);
  circle.cy = static_cast<float>(p->O.y);
  circle.radius = static_cast<float>(p->r);
  circle.dir = static_cast<int16_t>(p->sign);
  tangentpoints(&start, &circle);
  if (!msgok()) return;
  p->J = {circle.x, circle.y};
  // With a start circle, tangentpoints works out the start point too, so the changed copy is kept;
  // a plain start point stays as it was read.
  if (p->S.circle != 0) p->S = start;
}

float finishangle(const zgeomline& g) { return ifinishang_impl(&g); }

void writelinearcpair(zpair* p) {
  auto big = [](const zenddesc& d) { return std::fabs(d.x) > 1e6 || std::fabs(d.y) > 1e6; };
  if (big(p->S) || big(p->E)) {
    setmsg("UILSIZ");
    return;
  }
  if (haskey(KEY_MOVE)) {
    if (haskey(KEY_BRIDGE) || haskey(KEY_WIDTH) || haskey(KEY_TYPE)) {
      setmsg("UILMOV");
      return;
    }
  }
  // Undoes the mirroring of a CS pair: the ends swap back and the directions turn round. J, O and
  // r are the same either way.
  if (p->curvefirst) {
    std::swap(p->S, p->E);
    for (zenddesc* d : {&p->S, &p->E})
      if (d->circle != 0) d->dir = static_cast<int16_t>(-d->dir);
    p->sign = -p->sign;
  }
  // REVERSE draws the same shape from the other end, so line and arc change places as well. A
  // circle that refers to an item keeps its direction.
  if (haskey(KEY_REVERSE)) {
    std::swap(p->S, p->E);
    for (zenddesc* d : {&p->S, &p->E})
      if (d->circle != 0 && d->item == 0) d->dir = static_cast<int16_t>(-d->dir);
    p->curvefirst = !p->curvefirst;
    p->sign = -p->sign;
  }
  const zcoord_tag s{p->S.x, p->S.y}, e{p->E.x, p->E.y};
  const zcoord_tag j{static_cast<float>(p->J.x), static_cast<float>(p->J.y)};
  const zcoord_tag o{static_cast<float>(p->O.x), static_cast<float>(p->O.y)};
  zlineitem first{}, second{};
  if (p->curvefirst) {
    fillarcrecord(&first, s, j, o, static_cast<float>(p->r), static_cast<float>(p->sign), false);
    filllinerecord(&second, j, e);
  } else {
    filllinerecord(&first, s, j);
    fillarcrecord(&second, j, e, o, static_cast<float>(p->r), static_cast<float>(p->sign), false);
  }
  if (!msgok()) return;
  if (haskey(KEY_MOVE)) {
    // Without items the pair only moves the current point along it.
    if (zview_tag* view = getcurview()) {
      view->lastpoint = {second.geom.endx, second.geom.endy};
      view->lastangle = finishangle(second.geom);
    }
    return;
  }
  // The circle at the start is drawn before the pair and the one at the end after it.
  drawdesccircle(&p->S, true);
  if (!msgok()) return;
  zdoc_tag* doc = getcurdoc();
  if (haskey(KEY_ITEMREF)) {
    zitem* items[2] = {nullptr, nullptr};
    zlineitem* recs[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
      allocitem(&items[i], ITEM_LINE);
      zlineitem* l = asline(items[i]);
      l->typecode = recs[i]->typecode;
      l->pointage = recs[i]->pointage;
      l->bridgeset = recs[i]->bridgeset;
      l->geom = recs[i]->geom;
    }
    // The bridge keys are read into the line, whichever place it has in the pair.
    const int lineindex = p->curvefirst ? 1 : 0;
    readbridgekeys(doc, items[lineindex]);
    if (!msgok()) {
      // Until the items are handed to additematcurrent they belong to this function, so both are
      // freed on an error.
      for (zitem*& it : items) ideleteitem_impl(&it);
      return;
    }
    // Linked, the two are placed with a single call, line and arc in drawing order.
    items[0]->next = items[1];
    zenviron env{};
    int number = 0;
    resolveitemref(doc, &env, &number);
    if (!msgok()) {
      for (zitem*& it : items) ideleteitem_impl(&it);
      return;
    }
    if (doc != nullptr) openundostep(doc);
    if (additematcurrent(0, "SC", items[0], 0, 1) == nullptr || !msgok()) return;
    if (doc != nullptr && placedrefnumber() > 0) undorecordenvitem(doc, &env, number);
    if (zview_tag* view = getcurview()) {
      view->lastpoint = {second.geom.endx, second.geom.endy};
      view->lastangle = finishangle(second.geom);
    }
  } else {
    // The flag is true for the straight part and false for the arc.
    addtypeditem(&first, !p->curvefirst);
    addtypeditem(&second, p->curvefirst);
  }
  drawdesccircle(&p->E, false);
}

}  // namespace

bool drawlinearcpair() {
  const bool sc = haskey(KEY_SC), cs = haskey(KEY_CS);
  if (sc && cs) {
    setmsg("UIFDEF");
    return false;
  }
  for (int k : {KEY_CENTER, KEY_CENTRE, KEY_CENTERX, KEY_CENTERY, KEY_CIRCLE, KEY_DIAMETER}) {
    if (haskey(k)) {
      setmsg("UIFDEF");
      return false;
    }
  }
  zpair p;
  int n = 0;
  readstartdesc(&p.S);
  readenddesc(&n, &p.S, &p.E);
  if (msgok() && (p.E.known == 1 || p.E.known == 2)) setmsg("UILUND");
  // Room is needed for line and arc, plus one more item for a circle at either end. MOVE adds no
  // items and skips the check.
  if (!haskey(KEY_MOVE)) checknumberroom((p.S.circle != 0 ? 3 : 2) + (p.E.circle != 0 ? 1 : 0));
  if (msgok() && haskey(KEY_AT)) {
    float a = 0.0f;
    readangle(KEY_AT, &p.S, &p.atgiven, &a);
    p.aS = a;
    n += 1;
  }
  if (msgok() && haskey(KEY_FINISH)) {
    float a = 0.0f;
    readangle(KEY_FINISH, &p.E, &p.fingiven, &a);
    p.aE = a;
    n += 1;
  }
  if (msgok()) {
    float r = 0.0f;
    int sign = 0;
    readradius(&p.radiusgiven, &r, &sign, &n);
    p.r = r;
    p.sign = p.radiusgiven ? sign : 0;
  }
  if (msgok()) {
    // n counts the conditions given: the end description and the radius add theirs through the
    // pointer, and an angle adds 1. Exactly 4 fix the pair; fewer leave it open, more over-define
    // it.
    if (n < 4) {
      setmsg("UILUND");
    } else if (n > 4) {
      setmsg("UILDEF");
    }
  }
  if (!msgok()) return false;
  // An arc followed by a line is a line followed by an arc when travelled backwards. The ends
  // swap, circles and arc change direction, and the angles swap with half a turn added: a start of
  // 0 and an end of 90 degrees become 270 and 180.
  if (cs) {
    std::swap(p.S, p.E);
    for (zenddesc* d : {&p.S, &p.E})
      if (d->circle != 0) d->dir = static_cast<int16_t>(-d->dir);
    p.sign = -p.sign;
    const double as = reduce2pi(p.aE + kPi), ae = reduce2pi(p.aS + kPi);
    p.aS = as;
    p.aE = ae;
    std::swap(p.atgiven, p.fingiven);
    p.curvefirst = true;
  }
  if (!p.radiusgiven) {
    pairbyangles(&p, relaxedmode());
  } else {
    // With a radius and no finish angle the start angle must have been given, since the count is
    // 4. For a CS pair these flags were swapped above and refer to the mirrored problem.
    if (!p.fingiven) {
      pairbystartradius(&p, relaxedmode());
    } else {
      pairbyendradius(&p);
    }
    if (!msgok()) return true;
  }
  if (msgok()) writelinearcpair(&p);
  return false;
}
