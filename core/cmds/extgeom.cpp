// EXTGEOM: a circle touching two or three items becomes a real arc item from
// its tangent point on the first to its tangent point on the last.
#include <cmath>

#include "core/cmds/handlers.h"
#include "core/cmds/throughelems.h"
#include "core/cmds/typeddraw.h"
#include "core/geom/intersect.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/tangents.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;

zgeomline fullcircle(zcoord_tag c, float r) {
  zgeomline g{};
  g.radius = r;
  g.centrex = c.x;
  g.centrey = c.y;
  g.startx = g.endx = c.x + r;
  g.starty = g.endy = c.y;
  g.sweep = 6.2831853f;
  g.length = 6.2831853f * r;
  return g;
}

// Where the circle touches the element: a point element is its own touch.
bool touchpoint(const zgeomline& circle, const ztanelem& e, zcoord_tag* out) {
  if (e.kind == TANELEM_POINT) {
    *out = tanelemcentre(e);
    return true;
  }
  zintstage& s = intstage;
  s.linea = e.geom;
  s.lineb = circle;
  s.tol = kTol;
  s.unbounda = 1;
  s.unboundb = 1;
  intstaged();
  if (s.count <= 0) return false;
  // A touch found as two close crossings is their middle.
  *out = s.count == 2 ? zcoord_tag{(s.pta1.x + s.pta2.x) / 2, (s.pta1.y + s.pta2.y) / 2} : s.pta1;
  return true;
}

bool arctouches(const zgeomline& arc, const zgeomline& middle) {
  zintstage& s = intstage;
  s.linea = arc;
  s.lineb = middle;
  s.tol = kTol;
  s.unbounda = 0;
  s.unboundb = 1;
  intstaged();
  return intortouch() > 0;
}

// Unit tangent of travel of a line or arc at the point.
zcoord_tag tangentat(const zgeomline& g, zcoord_tag p) {
  if (g.radius < 0.0f) return geomlinedir(&g);
  const zcoord_tag rv = unitvector(p.x - g.centrex, p.y - g.centrey);
  return g.sweep < 0.0f ? zcoord_tag{rv.y, -rv.x} : zcoord_tag{-rv.y, rv.x};
}

zlineitem arcrecord(zcoord_tag s, zcoord_tag e, zcoord_tag c, float r, float dir) {
  zlineitem rec{};
  fillarcrecord(&rec, s, e, c, r, dir, false);
  return rec;
}

}  // namespace

void cmdextgeom() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || getcurview() == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!haskey(KEY_THROUGH)) {
    setmsg("UIDMIS");
    return;
  }
  const bool hasradius = haskey(KEY_RADIUS);
  float radius = 0.0f;
  if (hasradius) readkeylength(KEY_RADIUS, &radius);
  if (!msgok()) return;
  const zkeyslot& slot = keyslot(KEY_THROUGH);
  ztanelem elems[3]{};
  int count = 2;
  zcoord_tag centre{};
  float r = 0.0f;
  // Three item references compile to the count and the references alone;
  // two references with their form code also make four values, but only two
  // texts.
  if (slot.valuecount == 4 && slot.textcount == 3) {
    // Three item references: the circle touching the three lines.
    count = 3;
    int16_t n = 0;
    getkeycount(slot.firstvalue, &n);
    for (int i = 0; i < 3 && msgok(); ++i) {
      zgeomline g{};
      bool construction = false;
      const int s = i < slot.textcount ? slot.firsttext + i : 0;
      getkeyitemgeom(slot.firstvalue + 1 + i, s, &g, &construction);
      if (msgok() && g.radius >= 0.0f) setmsg("UILCON");
      if (msgok()) elems[i] = tanlineelem(g);
    }
    if (!msgok()) return;
    if (itouch3lines_impl(&elems[0].geom, &elems[1].geom, &elems[2].geom, n & 7, &centre, &r) == 0 ||
        !(r > kTol)) {
      setmsg("UILCON");
      return;
    }
  } else {
    int n = 0;
    if (!readthroughelements(&n, elems)) return;
    // Two elements leave a circle's size open unless a radius is given.
    if (!hasradius) {
      setmsg("UILCON");
      return;
    }
    zconline out{};
    const int found = tanarccentre(&elems[0], n, &elems[1], radius, &out);
    if (found == 1) setmsg("UILCON");
    else if (found == 2) setmsg("UILUND");
    if (!msgok()) return;
    centre = out.point;
    r = std::sqrt(out.vector.x * out.vector.x + out.vector.y * out.vector.y);
    if (!(r > kTol)) {
      setmsg("UILCON");
      return;
    }
  }
  const zgeomline circle = fullcircle(centre, r);
  zcoord_tag first{}, last{};
  if (!touchpoint(circle, elems[0], &first) || !touchpoint(circle, elems[count - 1], &last)) {
    setmsg("UILCON");
    return;
  }
  float dir = 1.0f;
  zlineitem rec = arcrecord(first, last, centre, r, dir);
  if (!msgok()) return;
  if (count == 3) {
    if (!arctouches(rec.geom, elems[1].geom)) dir = -1.0f;
  } else {
    bool test;
    if (elems[0].kind != TANELEM_POINT) {
      const zcoord_tag a = tangentat(rec.geom, first), b = tangentat(elems[0].geom, first);
      test = a.x * b.x + a.y * b.y < 0.0f;
    } else if (elems[1].kind != TANELEM_POINT) {
      test = tangentsreverse(last, &rec.geom, &elems[1].geom);
    } else {
      test = rec.geom.sweep < 0.0f;
    }
    if (test != haskey(KEY_LEFT)) dir = -1.0f;
  }
  if (dir < 0.0f) rec = arcrecord(first, last, centre, r, dir);
  if (!msgok()) return;
  addtypeditem(&rec, true);
}
