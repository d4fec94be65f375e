// ANGLEOFF and ANGLEOFFC: a line (after a tangent arc with ANGLEOFFC) from
// the current point at an angle up to a line offset from a reference point.
// ALIGNHOR and ALIGNVER: item ends moved onto a horizontal or vertical line.
#include <cmath>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/cmds/itemedit.h"
#include "core/cmds/reshapes.h"
#include "core/cmds/typeddraw.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/sectionpath.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr float kDegToRad = 0.01745329f;
constexpr double kMaxLength = 1000000.0;

// Filled by readoffsetargs in design units with the angle in radians. Either angle or length holds
// the value read, as bylength tells.
struct zoffsetargs {
  zcoord_tag p;  // the current point
  zcoord_tag q;  // the reference point
  int type;
  bool bylength; // a negative a: the length L replaces the angle
  float angle;
  float length;
  float offset;  // |b|
};

// The map from the frame in which every type behaves as type 1 to the
// design: (dx, dy) = (m11 x + m12 y, m21 x + m22 y).
void typeframe(int type, ztransform_tag* t) {
  // Rows are indexed by type, so row 0 just fills the place before type 1. Type 2 maps (x, y) to
  // (y, x), turning a step to the right into one along y.
  static const float kMaps[9][4] = {
      {-1, 0, 0, -1},  // any other type behaves as 5
      {1, 0, 0, 1},   {0, 1, 1, 0},  {0, -1, 1, 0}, {-1, 0, 0, 1},
      {-1, 0, 0, -1}, {0, -1, -1, 0}, {0, 1, -1, 0}, {1, 0, 0, -1},
  };
  const float* m = kMaps[type >= 1 && type <= 8 ? type : 5];
  t->m11 = m[0];
  t->m12 = m[1];
  t->m21 = m[2];
  t->m22 = m[3];
}

// Expects three free values: the type, a as an angle or length, and the offset b. Failures are
// reported through the message, so callers test msgok() before using the result.
void readoffsetargs(zoffsetargs* o) {
  zview_tag* view = getcurview();
  const float f = editunitscale();
  o->p = view != nullptr ? view->lastpoint : zcoord_tag{};
  // Without a reference point the offset is measured from the current point itself.
  o->q = o->p;
  if (haskey(KEY_EXTEND)) getkeypoint(KEY_EXTEND, f, &o->q);
  if (!msgok()) return;
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (slot.valuecount < 3) {
    setmsg("UIDMIS");
    return;
  }
  int16_t type = 0;
  getkeycount(slot.firstvalue, &type);
  if (!msgok()) return;
  o->type = type >= 1 && type <= 8 ? type : 5;
  const double a = cmdvalue(slot.firstvalue + 1);
  const double b = std::fabs(static_cast<double>(cmdvalue(slot.firstvalue + 2))) * f;
  if (b > kMaxLength) {
    setmsg("UILSIZ");
    return;
  }
  o->offset = static_cast<float>(b);
  // The sign of a selects its meaning: 30 is an angle of 30 degrees, while -30 is a length of 30
  // units and the angle stays unused.
  if (a >= 0.0) {
    if (a > 720.0) {
      setmsg("UIDVAL");
      return;
    }
    o->bylength = false;
    o->angle = static_cast<float>(a) * kDegToRad;
  } else {
    const double l = -a * f;
    if (l > kMaxLength) {
      setmsg("UILSIZ");
      return;
    }
    o->bylength = true;
    o->length = static_cast<float>(l);
  }
}

// The reference point in the type's frame.
zcoord_tag localpoint(const zoffsetargs& o, const ztransform_tag& t) {
  // The inverse is applied by swapping m12 and m21. For type 3, a reference point 4 above the
  // current one becomes (4, 0) in the frame.
  const float dx = o.q.x - o.p.x, dy = o.q.y - o.p.y;
  // The maps are their own transposes' inverses.
  return {t.m11 * dx + t.m21 * dy, t.m12 * dx + t.m22 * dy};
}

// The tangent grows without bound towards a right angle, so from just below it upwards a fixed
// slope of 1000 is used.
float slopeof(float a) { return a >= 1.5707864f ? 1000.0f : static_cast<float>(std::tan(static_cast<double>(a))); }

// Makes a separate item from the record, so one record can serve for both the arc and the line;
// the caller owns the result.
zitem* lineofrecord(const zlineitem& rec) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->typecode = rec.typecode;
  l->pointage = rec.pointage;
  l->bridgeset = rec.bridgeset;
  l->geom = rec.geom;
  return item;
}

// Mode 0 moves both ends, 1 the start and 2 the end, matching the order of the keys in
// cmdalignhor. The item is changed in place and stays with the caller.
void alignitem(zdoc_tag* doc, bool vertical, zcoord_tag pos, int mode, zitem* item) {
  const int type = item->type;
  zcoord_tag s{}, e{};
  // The old ends are read once, before the start moves, so the end's target and the dimension's
  // shift are measured from the original position.
  if (itemendpts(item, &s, &e) == 0) return;
  const float before = type == ITEM_LINE ? asline(item)->geom.length : 0.0f;
  if (mode != 2) {
    zcoord_tag to = s;
    if (vertical) to.x = pos.x;
    else to.y = pos.y;
    imovestpt_impl(doc, &to, item);
  }
  if (mode != 1) {
    zcoord_tag to = e;
    if (vertical) to.x = pos.x;
    else to.y = pos.y;
    // How an end is moved depends on the type: lines and Beziers are reversed so their end can be
    // moved as a start, an arrow's end is written directly, and a dimension takes the shift rather
    // than the target.
    if (type == ITEM_LINE || type == ITEM_BEZIER) {
      reverselineorbezier(item);
      imovestpt_impl(doc, &to, item);
      reverselineorbezier(item);
    } else if (type == ITEM_ARROW) {
      asarrow(item)->end = to;
    } else if (type == ITEM_DIM1) {
      movedimensionend(doc, to.x - e.x, to.y - e.y, item);
    }
  }
  // Runs after both moves, so the bridges are placed for the final length.
  if (type == ITEM_LINE) placebridges(0, item, before);
}

}  // namespace

void cmdangleoff() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc != nullptr) openundostep(doc);
  zoffsetargs o{};
  readoffsetargs(&o);
  if (!msgok()) return;
  const zcoord_tag p = o.p, q = o.q;
  const float b = o.offset;
  // With a length given the slope is 0, and the coordinate it would have set is overwritten in the
  // second switch.
  const float t = o.bylength ? 0.0f : slopeof(o.angle);
  zcoord_tag e{};
  // The offset line fixes one coordinate and the slope gives the other. For type 1 from (0,0) with
  // the reference at (10,0), offset 2 and 45 degrees, the end is (12,12).
  switch (o.type) {
    case 1: e.x = q.x + b; e.y = p.y + t * (e.x - p.x); break;
    case 2: e.y = q.y + b; e.x = p.x + t * (e.y - p.y); break;
    case 3: e.y = q.y + b; e.x = p.x - t * (e.y - p.y); break;
    case 4: e.x = q.x - b; e.y = p.y + t * (p.x - e.x); break;
    case 6: e.y = q.y - b; e.x = p.x - t * (p.y - e.y); break;
    case 7: e.y = q.y - b; e.x = p.x + t * (p.y - e.y); break;
    case 8: e.x = q.x + b; e.y = p.y - t * (e.x - p.x); break;
    default: e.x = q.x - b; e.y = p.y - t * (p.x - e.x); break;
  }
  if (o.bylength) {
    const float l = o.length;
    switch (o.type) {
      case 2: case 7: e.x = q.x + l; break;
      case 3: case 6: e.x = q.x - l; break;
      case 1: case 4: e.y = q.y + l; break;
      default: e.y = q.y - l; break;
    }
  }
  // The finiteness tests are needed because a comparison with a NaN is false and would let it
  // through.
  if (std::fabs(e.x) > kMaxLength || std::fabs(e.y) > kMaxLength || !std::isfinite(e.x) || !std::isfinite(e.y)) {
    setmsg("UILSIZ");
    return;
  }
  zlineitem rec{};
  filllinerecord(&rec, p, e);
  if (!msgok()) return;
  if (addtypeditem(&rec, true) == nullptr || !msgok()) return;
  // The current point and angle move on after the line was added, so a failed command leaves them
  // as they were.
  if (view != nullptr) {
    view->lastpoint = e;
    view->lastangle = ifinishang_impl(&rec.geom);
  }
}

// Solves the arc and the line in a frame where the current point is the origin and every type
// behaves as type 1, then transforms both into the design together.
void cmdangleoffc() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc != nullptr) openundostep(doc);
  zoffsetargs o{};
  readoffsetargs(&o);
  if (!msgok()) return;
  if (!haskey(KEY_AT) || !haskey(KEY_RADIUS)) {
    setmsg("UIDMIS");
    return;
  }
  float at = 0.0f, r = 0.0f;
  getkeyangle(KEY_AT, editunitscale(), &at);
  if (msgok()) readkeylength(KEY_RADIUS, &r);
  if (!msgok()) return;
  r = std::fabs(r);
  ztransform_tag frame{o.p.x, o.p.y, 1, 0, 0, 1};
  typeframe(o.type, &frame);
  const zcoord_tag ql = localpoint(o, frame);
  // The start direction in the type's frame.
  const float cx = std::cos(at), sx = std::sin(at);
  // The start direction is a vector, so it goes through the inverse map without the shift by the
  // current point.
  const float A = std::atan2(frame.m12 * cx + frame.m22 * sx, frame.m11 * cx + frame.m21 * sx);
  const float X = ql.x + o.offset;
  zgeomline arc{}, line{};
  arc.startx = arc.starty = 0.0f;
  if (!o.bylength) {
    const float a = o.angle;
    const float sweep = normangle(static_cast<double>(a) - A);
    // The sign of k puts the centre on the side of the turn. Starting along x with radius 5 and
    // ending at 90 degrees, k is 5, the centre is (0,5) and the arc ends at (5,5).
    const float k = sweep < 0.0f ? -r : r;
    arc.centrex = -k * std::sin(A);
    arc.centrey = k * std::cos(A);
    arc.endx = k * std::sin(a) - k * std::sin(A);
    arc.endy = k * std::cos(A) - k * std::cos(a);
    arc.sweep = sweep;
    const zcoord_tag ae{arc.endx, arc.endy};
    zcoord_tag le = ae;
    // A direction parallel to the offset line never meets it, so the line then collapses to the
    // arc's end instead of dividing by a cosine near zero.
    if (std::fabs(std::cos(a)) >= 1e-5f) le = {X, (X - ae.x) * std::sin(a) / std::cos(a) + ae.y};
    makegeomline(&ae, &le, &line);
  } else {
    const zcoord_tag t{X, ql.y + o.length};
    const float sa = std::sin(A), ca = std::cos(A);
    const float ratio = std::fabs(sa) < 1e-5f ? 1e10f : ca / sa;
    // The ratio is the cotangent of the start angle. At 45 degrees it is 1, so an offset of 8 with
    // a length of 4 gives 2 and the arc turns right.
    const bool right = o.offset / o.length > ratio;
    const float k = right ? -r : r;
    const zcoord_tag m{-k * sa, k * ca};
    const float d = pointdistance(m, t);
    zcoord_tag tp = t;
    // No tangent can be drawn from a point inside the circle. A point on it, within the tolerance,
    // is itself the end of the arc and the line has no length.
    if (d < r - 0.005f) {
      setmsg("UILCON");
      return;
    }
    if (d > r + 0.005f) {
      const zcoord_tag u{(t.x - m.x) / d, (t.y - m.y) / d}, n{-u.y, u.x};
      // The tangent points lie at this distance from the centre towards T and h to either side:
      // radius 3 and distance 5 give 1.8 and 2.4.
      const float foot = r * r / d;
      const float h = realsqrt(r * r - foot * foot);
      // Of the two tangent points, the one from which the travel runs on to T.
      for (float sign : {1.0f, -1.0f}) {
        const zcoord_tag c{m.x + u.x * foot + sign * n.x * h, m.y + u.y * foot + sign * n.y * h};
        const float dir = std::atan2(c.y - m.y, c.x - m.x) + (right ? -1.5707964f : 1.5707964f);
        if ((t.x - c.x) * std::cos(dir) + (t.y - c.y) * std::sin(dir) > 0.0f) {
          tp = c;
          break;
        }
      }
    }
    const float dir = std::atan2(tp.y - m.y, tp.x - m.x) + (right ? -1.5707964f : 1.5707964f);
    float sweep = normangle(static_cast<double>(dir) - A);
    // The sweep has to carry the sign of the chosen turn, so a right turn that came out as 1.57
    // becomes -4.71, the long way round.
    if (right && sweep > 0.0f) sweep -= 6.2831855f;
    if (!right && sweep < 0.0f) sweep += 6.2831855f;
    arc.centrex = m.x;
    arc.centrey = m.y;
    arc.endx = tp.x;
    arc.endy = tp.y;
    arc.sweep = sweep;
    makegeomline(&tp, &t, &line);
  }
  arc.radius = r;
  arc.length = std::fabs(arc.sweep) * r;
  zlineitem rec{};
  // Called for the record's other fields; the dummy points are overwritten by the computed
  // geometry.
  filllinerecord(&rec, {0.0f, 0.0f}, {0.0f, 0.0f});
  if (!msgok()) return;
  rec.geom = arc;
  zitem* first = lineofrecord(rec);
  rec.geom = line;
  zitem* second = lineofrecord(rec);
  // Linked into one list so that the transform and the insertion treat the arc and the line as a
  // unit.
  first->next = second;
  itransitemlist_impl(&frame, first);
  // The arc starts exactly at the current point.
  asline(first)->geom.startx = o.p.x;
  asline(first)->geom.starty = o.p.y;
  readbridgekeys(doc, second);
  if (!msgok()) {
    idelitemlist_impl(&first);
    return;
  }
  // Copied out while the list is still owned here; it supplies the new current point and angle
  // after the insertion.
  const zgeomline placed = asline(second)->geom;
  const int number = placedrefnumber();
  zitemtree* section = additematcurrent(0, "AO", first, 0, 1);
  if (section == nullptr || !msgok()) return;
  if (doc != nullptr && number > 0) {
    zenviron where{};
    initenviron(doc, section, &where);
    undorecordenvitem(doc, &where, number);
  }
  if (view != nullptr) {
    view->lastpoint = {placed.endx, placed.endy};
    view->lastangle = ifinishang_impl(&placed);
  }
}

void cmdalignhor(int direction) {
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr) openundostep(doc);
  const bool vertical = direction == 2;
  if (!haskey(KEY_POSITION)) {
    setmsg("UIDMIS");
    return;
  }
  zcoord_tag pos{};
  getkeypoint(KEY_POSITION, editunitscale(), &pos);
  if (!msgok()) return;
  const zrubbereditscope rubber(vertical ? "ALIGNVER" : "ALIGNHOR");
  zview_tag* view = getcurview();
  if (view == nullptr || view->workenv.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const int keys[3] = {kFreeValuesKey, KEY_STARTPT, KEY_ENDPT};
  // The index of the key is also the mode passed to alignitem, so the order of the array matters.
  for (int mode = 0; mode < 3 && msgok(); ++mode) {
    if (keyitemcount(keys[mode]) <= 0) continue;
    zselitemref* refs = getkeyitemrefs(keys[mode], 0, &view->workenv);
    for (zselitemref* ref = refs; ref != nullptr && msgok(); ref = ref->next) {
      for (zitemrangenode* r = ref->ranges; r != nullptr && msgok(); r = r->next) {
        // The walk continues from the number and not from the item, which stays valid because a
        // replaced item keeps its number.
        for (int n = nextitemnum(ref->env.node, r->from, nullptr); n >= 1 && n <= r->to && n <= 30000 && msgok();
             n = nextitemnumafter(ref->env.node, n, nullptr)) {
          zitem* copy = nullptr;
          copysectionitem(&ref->env, n, &copy);
          if (copy == nullptr || !msgok()) break;
          const int type = copy->type;
          if (type != ITEM_LINE && type != ITEM_ARROW && type != ITEM_DIM1 && type != ITEM_BEZIER) {
            ideleteitem_impl(&copy);
            continue;
          }
          alignitem(doc, vertical, pos, mode, copy);
          // A failed change is not stored: the copy is released, and the msgok() tests in the
          // enclosing loops end the command after the references are freed.
          if (!msgok()) {
            ideleteitem_impl(&copy);
            break;
          }
          replaceitemshown(doc, &ref->env, n, copy);
        }
      }
    }
    if (refs != nullptr) idelselitemlst_impl(&refs);
  }
}
