// EXTLINE and MOVEEXT: one end of a line or arc lengthened or shortened by a
// length or along the nearer axis, and the free ends of dimension extension
// lines slid to line up with a point.
#include <cmath>

#include "core/cmds/handlers.h"
#include "core/cmds/itemedit.h"
#include "core/cmds/typeddraw.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/sectionpath.h"
#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "korvid/context.h"

namespace {

// Moves single ends of existing items while the opposite end stays where it is. Both commands
// check their keywords before they open an undo step, then work on a copy of the item and hand it
// to replaceitem under the old number. The first command computes a new end point, either at a
// distance along the item or by crossing it with a vertical or horizontal line, and afterwards
// corrects results that wrapped round or turned over. The second projects a given point onto each
// extension line of the referenced dimensions.
constexpr float kTol = 0.005f;
constexpr float kLimit = 1000000.0f;
constexpr double kTwoPi = 6.283185307179586;

bool near(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }

// A negative radius marks a straight line. For an arc the sweep is returned instead of an angle,
// and the caller compares the result for straight lines only.
float directionof(const zgeomline& g) {
  if (g.radius >= 0.0f) return g.sweep;
  return std::atan2(g.endy - g.starty, g.endx - g.startx);
}

// Direction of travel leaving the item at the chosen end (into the item
// reversed at the start).
zcoord_tag travel(const zgeomline& g, bool atstart) {
  float a = atstart ? ifinishang_impl(&g) : ifinishang_impl(&g);
  if (atstart) {
    if (g.radius >= 0.0f) {
      // The tangent is a quarter turn from the radius, on the side the sweep runs to. A
      // counterclockwise arc starting at (1, 0) about the origin has tangent 90 degrees there; the
      // half turn added below makes it 270, so travel leaves the arc downwards.
      const float r = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
      a = g.sweep > 0.0f ? r + 1.5707964f : r - 1.5707964f;
    } else {
      a = std::atan2(g.endy - g.starty, g.endx - g.startx);
    }
    a += 3.1415927f;
  }
  return zcoord_tag{std::cos(a), std::sin(a)};
}

// Where the item's geometric line (a full circle for an arc) meets the line
// x = c (axis 0) or y = c (axis 1); the point nearest to m.
bool crossaxis(const zgeomline& g, int axis, float c, zcoord_tag m, zcoord_tag* out) {
  if (g.radius < 0.0f) {
    const double dx = static_cast<double>(g.endx) - g.startx, dy = static_cast<double>(g.endy) - g.starty;
    const double along = axis == 0 ? dx : dy;
    // A line parallel to the axis line has no single crossing, and the division below would blow
    // up.
    if (std::fabs(along) < 1e-9) return false;
    // t is not limited to 0 to 1, so the crossing may lie beyond the ends: from (0, 0) to (10, 0)
    // with x = 12 gives t = 1.2.
    const double t = ((axis == 0 ? c - g.startx : c - g.starty)) / along;
    *out = zcoord_tag{static_cast<float>(g.startx + t * dx), static_cast<float>(g.starty + t * dy)};
    return true;
  }
  const double off = axis == 0 ? c - g.centrex : c - g.centrey;
  const double r = g.radius;
  if (std::fabs(off) > r + kTol) return false;
  // The reach test lets the offset exceed the radius by the tolerance, so the difference can be
  // slightly negative and is held at zero before the root. Radius 5 and offset 3 give crossings 4
  // either side of the centre.
  const double h = std::sqrt(std::fmax(0.0, r * r - off * off));
  zcoord_tag p1, p2;
  if (axis == 0) {
    p1 = {c, static_cast<float>(g.centrey + h)};
    p2 = {c, static_cast<float>(g.centrey - h)};
  } else {
    p1 = {static_cast<float>(g.centrex + h), c};
    p2 = {static_cast<float>(g.centrex - h), c};
  }
  *out = pointdistance(p1, m) <= pointdistance(p2, m) ? p1 : p2;
  return true;
}

}  // namespace

void cmdextline() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const float f = typedunitscale();
  const bool bylength = haskey(KEY_BYLENGTH), byx = haskey(KEY_BYX);
  const bool byend = haskey(KEY_STARTPT) || haskey(KEY_ENDPT);
  // Three things are required: an item reference, a way to tell which end, and an amount. When
  // both amounts are given, the length one is used.
  if (keyslot(kFreeValuesKey).valuecount == 0 || (!byend && !haskey(KEY_FROM)) || (!bylength && !byx)) {
    setmsg("UIDMIS");
    return;
  }
  zcoord_tag from{};
  if (!byend) {
    getkeypoint(KEY_FROM, f, &from);
    if (!msgok()) return;
    if (std::fabs(from.x) > kLimit || std::fabs(from.y) > kLimit) {
      unparsekeyword(KEY_FROM, f);
      setmsg("UILSIZ");
      return;
    }
  }
  float d = 0.0f;
  readkeylength(bylength ? KEY_BYLENGTH : KEY_BYX, &d);
  if (!msgok()) return;
  openundostep(doc);
  zitem* item = nullptr;
  zenviron env{};
  int number = 0;
  if (!readkeyitem(kFreeValuesKey, 0, &item, &env, &number)) return;
  if (item->type != ITEM_LINE) {
    ideleteitem_impl(&item);
    setmsg("UILDAT");
    return;
  }
  zgeomline& g = asline(item)->geom;
  bool atstart;
  if (byend) {
    atstart = haskey(KEY_STARTPT);
  } else if (near(from, {g.startx, g.starty})) {
    // The start is tested first, so on a closed circle, where both ends coincide, the start is the
    // end that moves.
    atstart = true;
  } else if (near(from, {g.endx, g.endy})) {
    atstart = false;
  } else {
    ideleteitem_impl(&item);
    setmsg("UIDINV");
    return;
  }
  // An end named by keyword can only be shortened; lengthening needs the end picked by a point.
  if (byend && d > 0.0f) {
    ideleteitem_impl(&item);
    setmsg("UILCON");
    return;
  }
  const bool arc = g.radius >= 0.0f;
  const float oldlength = g.length;
  const float olddir = directionof(g);
  const float oldsweep = g.sweep;
  // The geometry is a reference into the item that setitemend changes, so the old values and the
  // fixed end are saved first.
  const zcoord_tag kept = atstart ? zcoord_tag{g.endx, g.endy} : zcoord_tag{g.startx, g.starty};
  zcoord_tag p{};
  if (bylength) {
    float total = oldlength + d;
    if (arc) {
      const float round = static_cast<float>(kTwoPi * g.radius);
      // An arc cannot be longer than its full circle: with radius 2 the total is held at about
      // 12.57.
      if (std::fabs(total) > round) total = total < 0.0f ? -round : round;
    }
    // Positions count from the start of the item. For length 10 and d = 3 the new end lies at 13,
    // and a new start at -3.
    ipointonline_impl(&g, atstart ? oldlength - total : total, &p);
  } else {
    const zcoord_tag end = atstart ? zcoord_tag{g.startx, g.starty} : zcoord_tag{g.endx, g.endy};
    const zcoord_tag t = travel(g, atstart);
    // The axis closer to the direction of travel is used, x on a tie, and the sign makes a
    // positive d point outwards. The line (0, 0) to (10, 5) with d = 2 aims at x = 12 and its end
    // lands on (12, 6).
    const int axis = std::fabs(t.y) > std::fabs(t.x) ? 1 : 0;
    const float step = (axis == 0 ? t.x : t.y) < 0.0f ? -1.0f : 1.0f;
    const zcoord_tag moved = axis == 0 ? zcoord_tag{end.x + d * step, end.y} : zcoord_tag{end.x, end.y + d * step};
    if (!crossaxis(g, axis, axis == 0 ? moved.x : moved.y, moved, &p)) {
      ideleteitem_impl(&item);
      setmsg("UILCON");
      return;
    }
  }
  setitemend(atstart ? 4 : 3, &p, item);
  // An arc that got shorter although it was lengthened has run past its own other end. It becomes
  // a full circle from the fixed end, in its old direction.
  if (d > 0.0f && !byend && arc && g.length < oldlength) {
    g.startx = g.endx = kept.x;
    g.starty = g.endy = kept.y;
    g.sweep = static_cast<float>(oldsweep < 0.0f ? -kTwoPi : kTwoPi);
    g.length = static_cast<float>(kTwoPi * g.radius);
  } else if (d < 0.0f && ((arc && g.length > oldlength) ||
                          (!arc && (g.length < kTol || std::fabs(std::remainder(directionof(g) - olddir, kTwoPi)) > kTol)))) {
    g = zgeomline{};
    // Radius zero would read as an arc, so the cleared geometry must be marked straight again.
    g.radius = -1.0f;
    g.startx = g.endx = kept.x;
    g.starty = g.endy = kept.y;
  }
  replaceitem(doc, &env, number, item);
}

void cmdmoveext() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!haskey(KEY_EXTEND) || !(haskey(KEY_STARTPT) || haskey(KEY_ENDPT))) {
    setmsg("UIDMIS");
    return;
  }
  const float f = typedunitscale();
  zcoord_tag x{};
  getkeypoint(KEY_EXTEND, f, &x);
  if (!msgok()) return;
  if (std::fabs(x.x) > kLimit || std::fabs(x.y) > kLimit) {
    unparsekeyword(KEY_EXTEND, f);
    setmsg("UILSIZ");
    return;
  }
  openundostep(doc);
  zenviron top{};
  initenviron(doc, doc->rootsection, &top);
  // One pass for each end keyword; when both are given, both ends of a dimension can move.
  for (int which = 0; which < 2 && msgok(); ++which) {
    const int k = which == 0 ? KEY_STARTPT : KEY_ENDPT;
    if (!haskey(k)) continue;
    zselitemref* refs = getkeyitemrefs(k, 0, &top);
    if (!msgok()) {
      idelselitemlst_impl(&refs);
      return;
    }
    for (zselitemref* e = refs; e != nullptr && msgok(); e = e->next) {
      for (const zitemrangenode* r = e->ranges; r != nullptr && msgok(); r = r->next) {
        // A range whose upper number is not above the lower one stands for the lower number alone.
        const int last = r->to > r->from ? r->to : r->from;
        for (int n = nextitemnum(e->env.node, r->from, nullptr); n >= 1 && n <= last && n <= 30000 && msgok();
             n = nextitemnumafter(e->env.node, n, nullptr)) {
          zitem* copy = nullptr;
          copysectionitem(&e->env, n, &copy);
          if (!msgok() || copy == nullptr) {
            // An item that cannot be copied is passed over; without clearing the message, the loop
            // conditions would end the whole command.
            clearmsg();
            ideleteitem_impl(&copy);
            continue;
          }
          if (copy->type != ITEM_DIM1 && copy->type != ITEM_DIM2) {
            ideleteitem_impl(&copy);
            continue;
          }
          zdimpoints& pts = asdim(copy)->pts;
          const zcoord_tag measured = which == 0 ? pts.a : pts.b;
          zcoord_tag& free = which == 0 ? pts.g : pts.h;
          const float length = pointdistance(free, measured);
          // An extension line of no length has no direction to slide along, and the division below
          // needs a length.
          if (length < kTol) {
            ideleteitem_impl(&copy);
            continue;
          }
          const zcoord_tag u{(measured.x - free.x) / length, (measured.y - free.y) / length};
          // The free end moves to the foot of the perpendicular from the given point. With the
          // free end at (0, 0), the measured point at (0, 10) and the given point (7, 4), s is 4
          // and the end moves to (0, 4).
          const float s = (x.x - free.x) * u.x + (x.y - free.y) * u.y;
          free = zcoord_tag{free.x + s * u.x, free.y + s * u.y};
          replaceitem(doc, &e->env, n, copy);
        }
      }
    }
    idelselitemlst_impl(&refs);
  }
}
