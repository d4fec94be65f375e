// Plane geometry on values of the real stack: vector arithmetic,
// projections, points at a length from another point, offsets from lines and
// arcs, circles through three points or tangent to a direction, the inside
// test against the design's loops and the area of the designs on a layout.
//
// The linear vector functions work in document units as they come; the
// others turn lengths and coordinates into millimetres (the unit scale, 25.4
// without a document) and give their results back in document units.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/func/builtins.h"
#include "core/func/valuestack.h"
#include "core/geom/arcs.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"

namespace {

// The last n reals in call order (args[0] the first), popped.
bool popargs(int n, float* args) {
  // A false return comes before any pop and leaves args unset, so each caller returns at once
  // without touching it.
  if (!needreals(n)) return false;
  // realat counts down from the top: with n = 2, args[0] is realat(1) and args[1] is realat(0).
  // All values are read before the first pop, because popping shifts what realat counts from.
  for (int i = 0; i < n; ++i) args[i] = realat(n - 1 - i);
  for (int i = 0; i < n; ++i) {
    float dummy = 0;
    popreal(&dummy);
  }
  return true;
}

// y ends on top, the order popargs expects, so a pair can serve directly as the last two arguments
// of another vector function.
void pushpair(float x, float y) {
  pushreal(x);
  pushreal(y);
}

float dsin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float dcos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }

// A selector compared exactly with its values.
int selector(float v, int highest) {
  // Small whole numbers are exact in a float, so 2.0 matches 2, while 1.5, a NaN or a value above
  // highest falls through to 0. Callers turn that 0 into UIDVAL.
  for (int k = 1; k <= highest; ++k)
    if (v == static_cast<float>(k)) return k;
  return 0;
}

// Handles the functions that need no unit scale, and is also where vectorfunction sends an index
// it does not list. An index unknown here too leaves the stack as it was.
void linear(int index) {
  float a[6];
  switch (index) {
    case FUNC_VECADD:
    case FUNC_VECSUB:
      if (!popargs(4, a)) return;
      if (index == FUNC_VECADD) pushpair(a[0] + a[2], a[1] + a[3]);
      else pushpair(a[0] - a[2], a[1] - a[3]);
      return;
    case FUNC_VECSCALE:
      if (!popargs(3, a)) return;
      pushpair(a[0] * a[1], a[0] * a[2]);
      return;
    case FUNC_VECROTATE: {
      if (!popargs(4, a)) return;
      const float r = a[0] * kDegToRad;
      const float c = dcos(r), s = dsin(r);
      float x = a[2] * c - a[3] * s;
      const float y = a[2] * s + a[3] * c;
      // The mirror flag is rounded before the test, so 0.5 mirrors and 0.4 does not. Mirroring
      // follows the rotation and negates x alone: turning (0, 1) by 90 degrees gives (-1, 0), or
      // (1, 0) with the flag set.
      if (std::trunc(a[1] + 0.5f) != 0.0f) x = -x;
      pushpair(x, y);
      return;
    }
    case FUNC_VECBYANG: {
      if (!popargs(2, a)) return;
      const float r = a[1] * kDegToRad;
      pushpair(a[0] * dcos(r), a[0] * dsin(r));
      return;
    }
    case FUNC_ANCHOR:
      if (!popargs(5, a)) return;
      // The direction is not normalised, so the third argument is a factor rather than a length:
      // from (0, 0), factor 2 along (3, 4) gives (6, 8).
      pushpair(a[0] + a[2] * a[3], a[1] + a[2] * a[4]);
      return;
    case FUNC_SCALE3PTS: {
      if (!popargs(6, a)) return;
      const float dx = a[2] - a[0], dy = a[3] - a[1];
      const float l2 = dx * dx + dy * dy;
      // Coinciding first and second points define no line and give 0. The negated comparison sends
      // a NaN the same way, before the division by l2.
      if (!(realsqrt(l2) >= GEOMTOL)) {
        pushreal(0.0f);
        return;
      }
      // The position of the third point's foot on the line, 0 at the first point and 1 at the
      // second: (0, 0), (4, 0) and (1, 5) give 4 / 16 = 0.25.
      pushreal(((a[4] - a[0]) * dx + (a[5] - a[1]) * dy) / l2);
      return;
    }
    case FUNC_ARCTHRO: {
      if (!popargs(6, a)) return;
      const zcoord_tag p1{a[0], a[1]}, p2{a[2], a[3]}, p3{a[4], a[5]};
      zgeomline g{};
      arc3points(&p1, &p2, &p3, &g);
      // A negative radius from arc3points gives 0. Otherwise the sign of the result carries the
      // turning direction, positive only for a sweep above 0.
      if (g.radius < 0.0f) pushreal(0.0f);
      else pushreal(g.sweep > 0.0f ? g.radius : -g.radius);
      return;
    }
    default: return;
  }
}

void projection(int index) {
  float a[5];
  if (!popargs(5, a)) return;
  const float s = unitscale();
  const float dx = (a[0] - a[2]) * s, dy = (a[1] - a[3]) * s;
  float r = a[4] * kDegToRad;
  float d = 0;
  // PROJLEN is the unsigned length along the angle. PROJRAD turns the angle by 90 degrees and
  // keeps the sign, so swapping the points negates it. For (3, 4) against (0, 0) at angle 0 they
  // give 3 and 4.
  if (index == FUNC_PROJLEN) {
    d = std::fabs(dx * dcos(r) + dy * dsin(r));
  } else {
    r = (a[4] + 90.0f) * kDegToRad;
    d = dx * dcos(r) + dy * dsin(r);
  }
  pushreal(d / s);
}

// The signed distance of OFFset (positive on the left of the direction) and,
// for OFFSET2, the distance to the item itself signed the other way.
void offset(int index) {
  zitem* item = popitemref();
  if (item == nullptr) {
    // A UILINV message already set by popitemref is kept; otherwise the null item is reported as
    // UILNEX.
    if (!msgis("UILINV")) setmsg("UILNEX");
    return;
  }
  zgeomline g{};
  bool ok = true;
  if (item->type == ITEM_LINE) {
    g = asline(item)->geom;
  } else if (item->type == ITEM_CONLINE && index == FUNC_OFFSET) {
    // A construction line is first converted to line geometry, and only for OFFSET: OFFSET2
    // measures to the ends of an item, so it accepts just ITEM_LINE and reports UILDAT for the
    // rest.
    const zconline con = conlineofitem(ascon(item));
    icongeomline_impl(&con, &g);
  } else {
    ok = false;
  }
  // The item belongs to this function once popped. Its geometry is already copied into g, so
  // deleting it here covers each of the returns below.
  ideleteitem_impl(&item);
  if (!ok) {
    setmsg("UILDAT");
    return;
  }
  float a[2];
  if (!popargs(2, a)) return;
  const float s = unitscale();
  const zcoord_tag p{a[0] * s, a[1] * s};
  const zcoord_tag start{g.startx, g.starty}, end{g.endx, g.endy};
  float d = 0;
  // An item too short to have a direction is measured as a point, and the result is then unsigned
  // for both functions.
  if (g.length < GEOMTOL) {
    d = pointdistance(p, start);
  } else {
    zcoord_tag foot{};
    float pos = 0;
    iprojpoint_impl(p, &g, &foot, &pos, &d);
    if (g.radius > 0.0f && g.sweep > 0.0f) d = -d;
    if (index == FUNC_OFFSET2) {
      // The distance to the item itself: to an end when the foot lies
      // beyond it.
      float to = std::fabs(d);
      if (pos <= 0.0f) to = pointdistance(p, start);
      else if (pos >= g.length) to = pointdistance(p, end);
      // With the foot 4 beyond the end and d = 3, the distance to the end is 5 and the result -5.
      // A d of exactly 0 gives a positive result.
      d = d > 0.0f ? -to : to;
    }
  }
  pushreal(d / s);
}

void lengthoffset() {
  float a[4];
  if (!popargs(4, a)) return;
  const float s = unitscale();
  const float len = a[0] * s;
  float off = a[1] * s;
  float rest = 0;
  // An offset longer than the length is cut to it and keeps its own sign: length 5 and offset -8
  // give -5 and a remainder of 0. The side selector is not looked at in this case.
  if (std::fabs(off) > std::fabs(len)) {
    off = off < 0.0f ? -std::fabs(len) : std::fabs(len);
  } else {
    const int sel = selector(a[2], 2);
    if (sel == 0) {
      setmsg("UIDVAL");
      return;
    }
    // Length 5 and offset 3 leave a remainder of 4, or -4 with selector 2. The branch above
    // guarantees that the root's argument is not negative.
    rest = realsqrt(len * len - off * off);
    if (sel == 2) rest = -rest;
  }
  // Chooses which of the two results is pushed first. The arguments are already popped, so a bad
  // value leaves no result on the stack.
  const int order = selector(a[3], 2);
  if (order == 0) {
    setmsg("UIDVAL");
    return;
  }
  if (order == 1) pushpair(off / s, rest / s);
  else pushpair(rest / s, off / s);
}

// LENXORD (along x) and LENYORD (along y).
void lengthordinate(int index) {
  float a[5];
  if (!popargs(5, a)) return;
  const float s = unitscale();
  const float len = a[0] * s;
  float given = a[1] * s;
  const bool alongx = index == FUNC_LENXORD;
  const float px = a[2] * s, py = a[3] * s;
  const float base = alongx ? px : py;
  const float d = given - base;
  float m = 0;
  // An ordinate out of reach is moved to the length's distance from the point, on the same side:
  // point at 10, ordinate 2 and length 5 give 5. m stays 0, so the other coordinate is the point's
  // own.
  if (std::fabs(d) > std::fabs(len)) {
    given = base > given ? base - len : base + len;
  } else {
    m = realsqrt(len * len - d * d);
  }
  const int sel = selector(a[4], 2);
  if (sel == 0) {
    setmsg("UIDVAL");
    return;
  }
  // For the point (0, 0), length 5 and x = 3, m is 4: selector 1 gives (3, 4) and selector 2 gives
  // (3, -4).
  const float other = (alongx ? py : px) + (sel == 1 ? m : -m);
  if (alongx) pushpair(given / s, other / s);
  else pushpair(other / s, given / s);
}

void onwardpoint() {
  float a[6];
  if (!popargs(6, a)) return;
  const float s = unitscale();
  const zcoord_tag p0{a[0] * s, a[1] * s}, p{a[2] * s, a[3] * s};
  const float len = a[4] * s;
  float dist = 0, t = 0;
  igetdistangle_impl(static_cast<double>(p.x) - p0.x, static_cast<double>(p.y) - p0.y, &dist, &t);
  const float c = dcos(t), sn = dsin(t);
  zcoord_tag r{};
  // The length is measured along the direction from p0 to p for selector 1, along x for 2 and
  // along y for 3.
  switch (selector(a[5], 3)) {
    case 1: r = zcoord_tag{p.x + len * c, p.y + len * sn}; break;
    case 2: {
      // An upright direction never advances in x, and the step below divides by c. Case 3 guards
      // sn in the same way for a level direction.
      if (std::fabs(c) < GEOMTOL) {
        setmsg("UILCON");
        return;
      }
      // The sign follows the direction, so a positive length leads onward, away from p0. From (0,
      // 0) through (3, 4), length 3 along x gives (6, 8).
      const float k = c < 0.0f ? -len : len;
      r = zcoord_tag{p.x + k, p.y + k * sn / c};
      break;
    }
    case 3: {
      if (std::fabs(sn) < GEOMTOL) {
        setmsg("UILCON");
        return;
      }
      const float k = sn < 0.0f ? -len : len;
      r = zcoord_tag{p.x + k * c / sn, p.y + k};
      break;
    }
    default: setmsg("UIDVAL"); return;
  }
  pushpair(r.x / s, r.y / s);
}

// Where a tangent from p touches the circle of radius |r| about o, the sign
// of r choosing the side (p itself when p lies inside).
zcoord_tag tangentpoint(zcoord_tag p, zcoord_tag o, float r) {
  zcoord_tag u{};
  float f = 0;
  unitvecdist(p, o, &u, &f);
  const float ar = std::fabs(r);
  // A point at the centre, or inside by more than the tolerance, has no tangent and is returned
  // unchanged. A radius near zero makes the circle its centre.
  if (f < GEOMTOL || ar > f + GEOMTOL) return p;
  if (ar < GEOMTOL) return o;
  // Within the tolerance p counts as lying on the circle. Taking h as 0 there keeps a slightly
  // negative f * f - r * r out of the root.
  const float h = std::fabs(ar - f) <= GEOMTOL ? 0.0f : realsqrt(f * f - r * r);
  // For p (0, 0), o (5, 0) and r 3, f is 5 and h is 4, giving the touching point (3.2, -2.4); r =
  // -3 gives (3.2, 2.4).
  const float side = r < 0.0f ? -1.0f : 1.0f;
  return zcoord_tag{o.x - (r * r / f) * u.x + (h * ar / f) * side * u.y,
                    o.y - (r * r / f) * u.y - (h * ar / f) * side * u.x};
}

void tangentdirection() {
  float a[6];
  if (!popargs(6, a)) return;
  const float s = unitscale();
  const zcoord_tag p0{a[0] * s, a[1] * s}, p1{a[2] * s, a[3] * s};
  const float r = a[4] * s;
  const float ang = a[5] * kDegToRad;
  // q is the centre of the circle that passes through p0 in direction ang: to the left for a
  // positive radius, to the right for a negative one.
  const zcoord_tag q{p0.x - r * dsin(ang), p0.y + r * dcos(ang)};
  const float ar = std::fabs(r);
  const float dq = pointdistance(p1, q);
  zcoord_tag t{};
  if (ar < dq) {
    // The radius is negated because tangentpoint looks from p1 back to the circle, while the path
    // runs from p0 round the arc and on to p1. With p0 (0, 0), angle 0, radius 3 and p1 (5, 3), it
    // leaves at (1.8, 0.6) and the result is about 36.87 degrees.
    t = tangentpoint(p1, q, -r);
  } else {
    zcoord_tag u{};
    float f = 0;
    unitvecdist(q, p1, &u, &f);
    const zcoord_tag plus{q.x + ar * u.x, q.y + ar * u.y}, minus{q.x - ar * u.x, q.y - ar * u.y};
    // With p1 on or inside the circle, the nearer of the two circle points on the line through the
    // centre and p1 stands in for the tangent point.
    t = pointdistance(plus, p1) <= pointdistance(minus, p1) ? plus : minus;
  }
  float len = 0, dir = 0;
  igetdistangle_impl(static_cast<double>(p1.x) - t.x, static_cast<double>(p1.y) - t.y, &len, &dir);
  pushreal(dir / kDegToRad);
}

void scatpoint() {
  float a[7];
  if (!popargs(7, a)) return;
  const float s = unitscale();
  float radius = 0;
  scatptradius(zcoord_tag{a[0] * s, a[1] * s}, zcoord_tag{a[2] * s, a[3] * s}, a[4] * kDegToRad,
               zcoord_tag{a[5] * s, a[6] * s}, &radius);
  // A message set by scatptradius means that radius holds no result, so nothing is pushed.
  if (!msgok()) return;
  pushreal(radius / s);
}

void insidetest() {
  zdoc_tag* doc = getcurdoc();
  // Only the low byte of loaded is tested. This check comes before the pop, so without a usable
  // document the two reals stay on the stack.
  if (doc == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return;
  }
  float a[2];
  if (!popargs(2, a)) return;
  const float s = unitscale();
  float winding = 0;
  uint8_t broken = 0;
  const zcoord_tag point{a[0] * s, a[1] * s};
  const int r = pointinlooptest(&point, doc->rootsection, GEOMTOL, &winding, &broken);
  if (!msgok()) return;
  // 0 stands for a test result of 0; a test result of 1 becomes 1 for a positive winding and 2
  // otherwise; any other test result stays 3.
  float result = 3.0f;
  if (r == 0) result = 0.0f;
  else if (r == 1) result = winding > 0.0f ? 1.0f : 2.0f;
  pushreal(result);
}

// The two areas of a design's loops (lines and arcs of rule type 1 and
// sections, limited to a print item's overlay when it has one).
bool designareas(zdoc_tag* design, int printitem, float* area, float* lessholes) {
  *area = *lessholes = 0.0f;
  // A missing design or one without a tree counts as success with both areas 0, so it adds nothing
  // to a layout's total.
  if (design == nullptr || design->rootsection == nullptr) return true;
  zseldata filter;
  iinitseldata_impl(&filter);
  makerulefilter(&filter, 1, false);
  zenviron env;
  icopyenviron_impl(&design->workenv, &env);
  // A work environment without a node gives the search no place to start, so it is set up at the
  // root section instead.
  if (env.node == nullptr) initenviron(design, design->rootsection, &env);
  zsearch* state = nullptr;
  startnearsearch(&env, nullptr, GEOMTOL, &filter, 0, nullptr, 1, &state);
  if (state != nullptr && printitem > 0) {
    int count = 0;
    // The overlay is cut to the entries actually written. An empty one switches the limit off, so
    // the whole design is then searched.
    getprintitemoverlay(design, printitem, &state->overlay, &count);
    state->overlay.resize(static_cast<size_t>(count > 0 ? count : 0));
    state->overlayactive = count > 0 ? 1 : 0;
    if (!msgok()) endsearch(&state);
  }
  zitem* found = nullptr;
  while (state != nullptr) {
    zitem* item = nullptr;
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    // Only line items, arcs among them, are kept, linked at the front and so in reverse order of
    // finding. The rest are deleted at once because nextnearitem hands them over.
    if (item->type == ITEM_LINE) {
      item->next = found;
      found = item;
    } else {
      ideleteitem_impl(&item);
    }
  }
  idelseldata_impl(&filter);
  // A message from the search makes the list incomplete, so it is freed and no area is measured
  // from it.
  if (!msgok()) {
    idelitemlist_impl(&found);
    return false;
  }
  // From here the list is left to treefromnumbered: found is not freed again below.
  zitemtree* tree = found != nullptr ? treefromnumbered(design, found) : nullptr;
  zitem* gapitems = nullptr;
  int32_t openparts = 0;
  // Measuring areas uses the tree up.
  if (msgok()) buildloops(5, 0.254f, tree, &gapitems, area, lessholes, &openparts);
  else if (tree != nullptr) ideletetree_impl(&tree);
  idelitemlist_impl(&gapitems);
  return msgok();
}

void layoutarea() {
  zdoc_tag* doc = getcurdoc();
  // The argument is checked but left in place, since the result overwrites that same stack entry.
  if (!needreals(1)) return;
  const bool second = realat(0) != 0.0f;
  if (doc == nullptr) {
    realat(0) = 0.0f;
    return;
  }
  zenviron layer;
  findsectionbyname(":L1", 3, &doc->workenv, &layer);
  float total = 0.0f;
  if (!msgok() || layer.node == nullptr) {
    // A missing :L1 section is no error here: the message is cleared and the current document is
    // measured as a single design.
    clearmsg();
    float a = 0, b = 0;
    if (!designareas(doc, doc->curprintitem, &a, &b)) return;
    total = second ? b : a;
  } else {
    struct zpair {
      zdoc_tag* design;
      int printitem;
      int count;
      float area;
    };
    std::vector<zpair> pairs;
    // Item numbers are visited in ascending order, and a number above 30000 ends the walk.
    for (int n = nextitemnum(layer.node, 1, nullptr); n <= 30000; n = nextitemnum(layer.node, n + 1, nullptr)) {
      zitemtree* node = nullptr;
      finditembynum(layer.node, n, &node);
      if (node == nullptr || node->header == nullptr || node->header->placement == nullptr) continue;
      zdoc_tag* design = node->header->placement->document;
      const int printitem = node->header->classcode;
      // Searching a design and building its loops is costly, so each pair of design and print item
      // is measured once and then counted: three placements with area 2 add 6.
      bool seen = false;
      for (zpair& p : pairs)
        if (p.design == design && p.printitem == printitem) {
          ++p.count;
          seen = true;
        }
      if (seen) continue;
      float a = 0, b = 0;
      if (!designareas(design, printitem, &a, &b)) return;
      pairs.push_back({design, printitem, 1, second ? b : a});
    }
    for (const zpair& p : pairs) total += static_cast<float>(p.count) * p.area;
  }
  realat(0) = total;
}

}  // namespace

// Each branch takes its own arguments from the stack and reports failure by message, so there is
// no result to return here.
void vectorfunction(int index) {
  switch (index) {
    case FUNC_PROJLEN:
    case FUNC_PROJRAD: projection(index); return;
    case FUNC_OFFSET:
    case FUNC_OFFSET2: offset(index); return;
    case FUNC_LENOFF: lengthoffset(); return;
    case FUNC_LENXORD:
    case FUNC_LENYORD: lengthordinate(index); return;
    case FUNC_OURUNPT: onwardpoint(); return;
    case FUNC_CSRADAT: tangentdirection(); return;
    case FUNC_SCATPT: scatpoint(); return;
    case FUNC_INSIDE: insidetest(); return;
    case FUNC_AREAM: layoutarea(); return;
    default: linear(index); return;
  }
}
