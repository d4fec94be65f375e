// ADJUST: rule geometry reshaped in place, keeping item numbers, attributes
// and the connections to neighbouring items: one line made horizontal or
// vertical, line ends inside a window stretched onto a line, or a run of
// connected items replaced by a new straight line, arc or Bezier.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/cmds/copyitems.h"
#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/cmds/itemedit.h"
#include "core/cmds/reshapes.h"
#include "core/cmds/typeddraw.h"
#include "core/geom/arcs.h"
#include "core/geom/curves.h"
#include "core/geom/intersect.h"
#include "core/geom/itemintersect.h"
#include "core/geom/itemends.h"
#include "core/geom/itemshapes.h"
#include "core/geom/joins.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/nearitem.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// Lengths below this count as zero, and it is also the tolerance for marker crossings and for
// taking an arc as straight.
constexpr float kTol = 0.005f;
// A rule with this typecode is not part of the path itself but a marker that can open or close a
// loop in it.
constexpr int kMarkerRule = 99;

// The other routines filter by this before reading geometry, because they treat whatever is not a
// Bezier as a line.
bool pathitem(const zitem* item) { return item->type == ITEM_LINE || item->type == ITEM_BEZIER; }

zcoord_tag headof(const zitem* item) {
  zcoord_tag p{};
  itemstartpt(item, &p);
  return p;
}
zcoord_tag tailof(const zitem* item) {
  zcoord_tag p{};
  itemendpt(item, &p);
  return p;
}

// The point mover works on starts, so the item is turned round, its new start moved, and turned
// back; without the second reversal its direction of travel would stay flipped.
void moveend(zdoc_tag* doc, zitem* item, zcoord_tag to) {
  reverselineorbezier(item);
  imovestpt_impl(doc, &to, item);
  reverselineorbezier(item);
}

// The numbers of the section's items in order.
std::vector<int> itemnumbers(zitemtree* section) {
  // The numbers are gathered before a caller changes anything, so items can be replaced during the
  // caller's loop without disturbing the walk.
  std::vector<int> out;
  for (int n = nextitemnum(section, 1, nullptr); n >= 1 && n <= 30000; n = nextitemnumafter(section, n, nullptr)) {
    // A number that does not rise ends the walk, so it cannot run for ever.
    if (!out.empty() && n <= out.back()) break;
    out.push_back(n);
  }
  return out;
}

// Levels one item about its middle, then goes through the section and drags along line and Bezier
// ends that touched its old ends.
void adjusthorizontal() {
  zdoc_tag* doc = getcurdoc();
  zitem* copy = nullptr;
  zenviron env{};
  int number = 0;
  if (!readkeyitem(kFreeValuesKey, 0, &copy, &env, &number)) return;
  zcoord_tag s{}, e{};
  // An item without two ends, or with ends that practically coincide, has no direction to level,
  // so it is left as it was and no message is set.
  if (itemendpts(copy, &s, &e) == 0 || pointdistance(s, e) <= kTol) {
    ideleteitem_impl(&copy);
    return;
  }
  zitem* line = copy;
  // Another item type that has two ends is turned into a fresh line; the typecode carries over and
  // the copy is released here.
  if (copy->type != ITEM_LINE) {
    allocitem(&line, ITEM_LINE);
    asline(line)->typecode = ashdr(copy)->typecode;
    asline(line)->pointage = 0;
    ideleteitem_impl(&copy);
  }
  zcoord_tag ns = s, ne = e;
  // The larger extent decides, a tie giving horizontal. From (0,0) to (10,2) the x extent wins, so
  // both ends take y = 1, the mean, and the line runs from (0,1) to (10,1).
  if (std::fabs(e.x - s.x) >= std::fabs(e.y - s.y)) {
    ns.y = ne.y = (s.y + e.y) / 2.0f;
  } else {
    ns.x = ne.x = (s.x + e.x) / 2.0f;
  }
  zgeomline& g = asline(line)->geom;
  // The old length has to be saved before the geometry is cleared, because placebridges needs it
  // once the new length is in place.
  const float before = g.length;
  g = zgeomline{};
  // A negative radius marks a straight line; paramofpoint tells lines from arcs by the same sign.
  g.radius = -1.0f;
  g.startx = ns.x;
  g.starty = ns.y;
  g.endx = ne.x;
  g.endy = ne.y;
  g.length = pointdistance(ns, ne);
  placebridges(0, line, before);
  replaceitemshown(doc, &env, number, line);
  if (!msgok()) return;
  // Neighbours are compared with the old ends s and e, since the line in the section has already
  // moved to the new ones.
  for (int n : itemnumbers(env.node)) {
    if (n == number || !msgok()) continue;
    zitem* other = nullptr;
    copysectionitem(&env, n, &other);
    if (other == nullptr || !msgok() || !pathitem(other)) {
      if (other != nullptr) ideleteitem_impl(&other);
      continue;
    }
    bool moved = false;
    // Both ends are read before either is moved, so an item touching the old line at both of its
    // ends is still recognised at the second test. In the example above, a neighbour starting at
    // (10,2) now starts at (10,1).
    const zcoord_tag h = headof(other), t = tailof(other);
    if (samepoint(h, s) || samepoint(h, e)) {
      const zcoord_tag to = samepoint(h, s) ? ns : ne;
      imovestpt_impl(doc, &to, other);
      moved = true;
    }
    if (samepoint(t, s) || samepoint(t, e)) {
      moveend(doc, other, samepoint(t, s) ? ns : ne);
      moved = true;
    }
    // A changed copy is handed to the section, and an untouched one has to be released here.
    if (moved) {
      replaceitemshown(doc, &env, n, other);
    } else {
      ideleteitem_impl(&other);
    }
  }
}

// Works in two passes: the first moves the ends inside the window and notes what it did, the
// second merges chains that lay wholly inside. Unlike the horizontal form it takes its section
// from the current view, not from an item reference.
void adjustwindow() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (view == nullptr || view->workenv.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const float f = editunitscale();
  zcoord_tag lo{}, hi{}, to{};
  getkeybox(KEY_WINDOW, f, true, &lo, &hi);
  if (!msgok()) return;
  if (!haskey(KEY_EXTEND)) {
    setmsg("UIDMIS");
    return;
  }
  getkeypoint(KEY_EXTEND, f, &to);
  if (!msgok()) return;
  // The window's shape chooses the axis: one 2 wide and 10 high sends ends to the x of the given
  // point, a wide or square one to its y.
  const bool tall = hi.y - lo.y > hi.x - lo.x;
  // The comparison is strict, so an end exactly on the window's border stays where it is.
  auto inside = [&](zcoord_tag p) { return p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y; };
  auto onto = [&](zcoord_tag p) {
    if (tall) p.x = to.x;
    else p.y = to.y;
    return p;
  };
  zenviron env = view->workenv;
  // The points are the ends after the move, but the flags tell whether the ends lay inside before
  // it; the merging pass needs both.
  struct zentry {
    int number;
    zcoord_tag start, end;
    bool startin, endin;
  };
  // Filled in rising item number, which lets the second pass look for connections between adjacent
  // entries alone.
  std::vector<zentry> moved;
  for (int n : itemnumbers(env.node)) {
    if (!msgok()) break;
    zitem* item = nullptr;
    copysectionitem(&env, n, &item);
    if (item == nullptr || !msgok() || !pathitem(item)) {
      if (item != nullptr) ideleteitem_impl(&item);
      continue;
    }
    zcoord_tag s = headof(item), e = tailof(item);
    const bool sin = inside(s), ein = inside(e);
    if (!sin && !ein) {
      ideleteitem_impl(&item);
      continue;
    }
    if (sin) s = onto(s);
    if (ein) e = onto(e);
    // Both ends are passed even when one moved, so the other is held at its old place.
    setitemends(&s, &e, item);
    moved.push_back({n, s, e, sin, ein});
    replaceitemshown(doc, &env, n, item);
  }
  // Runs of connected items with both ends inside become one straight line.
  for (size_t i = 0; i < moved.size() && msgok();) {
    // An item with one end inside was stretched by the first pass and is finished; it also ends a
    // run.
    if (!moved[i].startin || !moved[i].endin) {
      ++i;
      continue;
    }
    size_t j = i;
    // With items 4 from (0,5) to (3,5) and 5 from (3,5) to (7,5), j moves on to item 5; the pair
    // becomes one line from (0,5) to (7,5) under number 4, and item 5 is deleted.
    while (j + 1 < moved.size() && moved[j + 1].startin && moved[j + 1].endin &&
           samepoint(moved[j + 1].start, moved[j].end))
      ++j;
    zitem* first = nullptr;
    // The first pass gave its copies away, so the item is copied again, now with its moved ends,
    // to supply the attributes of the merged line.
    copysectionitem(&env, moved[i].number, &first);
    if (first == nullptr || !msgok()) break;
    zitem* line = first;
    if (first->type != ITEM_LINE) {
      allocitem(&line, ITEM_LINE);
      asline(line)->typecode = ashdr(first)->typecode;
      ideleteitem_impl(&first);
    }
    zgeomline& g = asline(line)->geom;
    const float before = g.length;
    g = zgeomline{};
    g.radius = -1.0f;
    g.startx = moved[i].start.x;
    g.starty = moved[i].start.y;
    g.endx = moved[j].end.x;
    g.endy = moved[j].end.y;
    g.length = pointdistance(moved[i].start, moved[j].end);
    placebridges(0, line, before);
    // The absorbed items go first and the run's first number stays in use until the merged line
    // replaces it.
    for (size_t k = i + 1; k <= j; ++k) deleteitemrange(&env, moved[k].number, moved[k].number);
    replaceitemshown(doc, &env, moved[i].number, line);
    i = j + 1;
  }
}

// Unit direction of travel at an item's start or end.
zcoord_tag itemdirection(const zitem* item, bool atend) {
  // A Bezier's tangent runs along the leg between an end point and its neighbouring control point,
  // taken in the direction of travel.
  if (item->type == ITEM_BEZIER) {
    const zbezieritem* b = asbezier(item);
    zcoord_tag from = atend ? b->p[2] : b->p[0], to = atend ? b->p[3] : b->p[1];
    // A control lying on its end point gives a leg without direction, so the chord from start to
    // end stands in for the tangent.
    if (samepoint(from, to)) {
      from = b->p[0];
      to = b->p[3];
    }
    zcoord_tag u{};
    float d = 0.0f;
    unitvecdist(from, to, &u, &d);
    return u;
  }
  const zgeomline& g = asline(item)->geom;
  zcoord_tag u{};
  angletovec(atend ? ifinishang_impl(&g) : iatang_impl(&g), &u);
  return u;
}

// A Bezier from the path's start to its end whose controls follow the
// path's end tangents, a third of the chord out.
void fitbeziertopath(zitem* bezier, const zitem* first, const zitem* last) {
  zbezieritem* b = asbezier(bezier);
  const zcoord_tag s = headof(first), e = tailof(last);
  // With a chord of 9 from (0,0) and a start direction of (1,0), the first control lands at (3,0).
  // The last control is subtracted from the end because it lies behind it, against the travel.
  const float third = pointdistance(s, e) / 3.0f;
  const zcoord_tag u = itemdirection(first, false), v = itemdirection(last, true);
  b->p[0] = s;
  b->p[1] = {s.x + third * u.x, s.y + third * u.y};
  b->p[2] = {e.x - third * v.x, e.y - third * v.y};
  b->p[3] = e;
}

// The target shaped by the keywords; false (with the code) on failure.
bool shapetarget(zitem** target) {
  const float f = editunitscale();
  // The ends are taken by value, because the geometry they come from is cleared further down.
  const zcoord_tag s = headof(*target), e = tailof(*target);
  if (haskey(KEY_THROUGH)) {
    zcoord_tag p{};
    getkeypoint(KEY_THROUGH, f, &p);
    if (!msgok()) return false;
    beziertoline(target);
    zgeomline& g = asline(*target)->geom;
    const float before = g.length;
    arc3points(&s, &p, &e, &g);
    if (!msgok()) return false;
    // Length squared over radius is about eight times the arc's height. A length of 10 with radius
    // 30000 gives 0.0033, below the tolerance, so the nearly flat arc is stored as a true straight
    // line.
    if (g.radius < 0.0f || g.length * g.length / g.radius < kTol) {
      g = zgeomline{};
      g.radius = -1.0f;
      g.startx = s.x;
      g.starty = s.y;
      g.endx = e.x;
      g.endy = e.y;
      g.length = pointdistance(s, e);
    }
    placebridges(0, *target, before);
    return true;
  }
  // Tested after the through case, which has a third point to work with; the remaining shapes need
  // a chord between two distinct ends.
  if (samepoint(s, e)) {
    setmsg("UILCIR");
    return false;
  }
  if ((*target)->type == ITEM_BEZIER) {
    zcoord_tag x{}, c{};
    getkeypoint(KEY_EXTEND, f, &x);
    if (msgok() && haskey(KEY_COORD)) getkeypoint(KEY_COORD, f, &c);
    if (!msgok()) return false;
    // The second point picks the control to move: for ends (0,0) and (10,0), a point at (2,1) is
    // nearer the start and selects p[1]. Without that point, or at equal distance, p[2] moves.
    const bool nearstart = haskey(KEY_COORD) && pointdistance(c, s) < pointdistance(c, e);
    asbezier(*target)->p[nearstart ? 1 : 2] = x;
    return true;
  }
  // With neither a through point nor a Bezier target the result is the straight connection of the
  // two ends, whatever curve the line had before.
  zgeomline& g = asline(*target)->geom;
  const float before = g.length;
  g = zgeomline{};
  g.radius = -1.0f;
  g.startx = s.x;
  g.starty = s.y;
  g.endx = e.x;
  g.endy = e.y;
  g.length = pointdistance(s, e);
  placebridges(0, *target, before);
  return true;
}

// The target of the wanted type made from the first item of the run and
// reaching from s to e.
zitem* maketarget(const zitem* model, zcoord_tag s, zcoord_tag e) {
  const bool bezier = haskey(KEY_EXTEND);
  zitem* line = nullptr;
  if (model->type == ITEM_LINE) {
    line = icopyitem_impl(model);
  } else {
    zitem* copy = icopyitem_impl(model);
    beziertoline(&copy);
    line = copy;
  }
  // The target is placed as a single item, so it must not keep a link to a following one.
  line->next = nullptr;
  zgeomline& g = asline(line)->geom;
  // A line or arc that already reaches from s to e keeps its geometry; otherwise a straight line
  // is laid between the two points, as when the model is just the first of several items.
  if (!samepoint(s, headof(model)) || !samepoint(e, tailof(model)) || model->type != ITEM_LINE) {
    g = zgeomline{};
    g.radius = -1.0f;
    g.startx = s.x;
    g.starty = s.y;
    g.endx = e.x;
    g.endy = e.y;
    g.length = pointdistance(s, e);
  }
  if (!bezier) return line;
  // A Bezier that already spans the two points is copied afresh instead of going through the line
  // form, so its own controls survive and shapetarget changes one of them.
  if (model->type == ITEM_BEZIER && samepoint(s, headof(model)) && samepoint(e, tailof(model))) {
    ideleteitem_impl(&line);
    zitem* copy = icopyitem_impl(model);
    copy->next = nullptr;
    return copy;
  }
  zitem* out = bezierofline(line);
  ideleteitem_impl(&line);
  return out;
}

// The section is changed in the last step alone, so a failure on the way leaves the item as it
// was.
void adjustreference() {
  zdoc_tag* doc = getcurdoc();
  zitem* copy = nullptr;
  zenviron env{};
  int number = 0;
  if (!readkeyitem(kFreeValuesKey, 0, &copy, &env, &number)) return;
  if (!pathitem(copy)) {
    ideleteitem_impl(&copy);
    setmsg("UILDAT");
    return;
  }
  if (haskey(KEY_CORNER)) {
    // A corner needs two items.
    ideleteitem_impl(&copy);
    setmsg("UILCON");
    return;
  }
  const bool bezier = haskey(KEY_EXTEND);
  // A closed line or arc gives no chord for a Bezier, so it is refused before a target is built.
  if (bezier && copy->type != ITEM_BEZIER && samepoint(headof(copy), tailof(copy))) {
    ideleteitem_impl(&copy);
    setmsg("UILCIR");
    return;
  }
  zitem* target = maketarget(copy, headof(copy), tailof(copy));
  ideleteitem_impl(&copy);
  if (!shapetarget(&target)) {
    ideleteitem_impl(&target);
    return;
  }
  replaceitemshown(doc, &env, number, target);
}

// Numbers written after the verb are read as references, each twice (a
// number and the end of its range): 2 when they come in such pairs.
int freestride() {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (slot.valuecount < 2 || slot.valuecount % 2 != 0) return 1;
  for (int i = 0; i < slot.valuecount; i += 2)
    if (cmdvalue(slot.firstvalue + i) != cmdvalue(slot.firstvalue + i + 1)) return 1;
  return 2;
}

// Where a marker, drawn from ms to me and reaching back from me at least
// reach, crosses the line item: the far end of that reach and the first
// crossing; false when it crosses nothing.
bool markerhit(zcoord_tag ms, zcoord_tag me, float reach, const zitem* item, zcoord_tag* far, zcoord_tag* hit) {
  zcoord_tag u{};
  float d = 0.0f;
  // The direction points from the marker's end back through its start. For a marker from (0,0) to
  // (0,10) and a reach of 50 the far point is (0,-40); a marker longer than the reach is kept at
  // its full length.
  unitvecdist(me, ms, &u, &d);
  *far = {me.x + u.x * std::fmax(reach, d), me.y + u.y * std::fmax(reach, d)};
  // The stretched marker as a line item, so that a Bezier target is
  // crossed as well as a line or arc; the entries come in order along it.
  zitem* ray = nullptr;
  allocitem(&ray, ITEM_LINE);
  makegeomline(far, &me, &asline(ray)->geom);
  int16_t count = 0;
  intentry entries[kMaxIntEntries];
  intitems(ray, item, kTol, &count, entries);
  ideleteitem_impl(&ray);
  // Any message left by the crossing test is dropped, so a miss is reported by the return value
  // alone and the caller may try something else.
  clearmsg();
  if (count <= 0) return false;
  *hit = {entries[0].x, entries[0].y};
  return true;
}

// The two ends are filled in for ordinary items as well; they stay unchanged when the number gives
// no item.
bool ismarker(const zenviron* env, int number, zcoord_tag* start, zcoord_tag* end) {
  zitem* item = nullptr;
  copysectionitem(env, number, &item);
  if (item == nullptr) return false;
  const bool marker = ashdr(item)->typecode == kMarkerRule;
  *start = headof(item);
  *end = tailof(item);
  ideleteitem_impl(&item);
  return marker;
}

// A way split at its closed marker loops (from a marker up to the marker
// that ends where it started): the items between the loops in runs, each
// loop's first and closing marker. A loop left open is dropped with what
// follows it.
struct zmarkerblock {
  int first, closing;
};
// There is always one run more than there are blocks, and block k lies between runs k and k + 1.
// For the way 1 2 3 4 5 6 with markers 3 and 5 closing a loop, the runs are {1,2} and {6}, the
// block is 3 and 5, and item 4 is in neither. Runs can be empty.
void splitatmarkers(const zenviron* env, const std::vector<int>& way, std::vector<std::vector<int>>* runs,
                    std::vector<zmarkerblock>* blocks) {
  // The list starts with one empty run, so back() is valid even when the way opens with a marker.
  runs->assign(1, {});
  blocks->clear();
  bool inblock = false;
  zmarkerblock block{};
  zcoord_tag loopstart{};
  for (int n : way) {
    zcoord_tag s{}, e{};
    const bool marker = ismarker(env, n, &s, &e);
    if (!inblock) {
      if (marker) {
        inblock = true;
        block.first = n;
        loopstart = s;
      } else {
        runs->back().push_back(n);
      }
    } else if (marker && samepoint(e, loopstart)) {
      // Closing a loop opens the next run at once, which keeps the count of runs one ahead of the
      // blocks.
      block.closing = n;
      blocks->push_back(block);
      runs->push_back({});
      inblock = false;
    }
  }
}

// Joins the runs again without the loops, for the steps that need the bare path: measuring it,
// testing its connections and finding its end items.
std::vector<int> pathonly(const zenviron* env, const std::vector<int>& way) {
  std::vector<std::vector<int>> runs;
  std::vector<zmarkerblock> blocks;
  splitatmarkers(env, way, &runs, &blocks);
  std::vector<int> out;
  for (const auto& r : runs) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// The parameter of a point on the curve (0 start, 1 end).
float paramofpoint(const zitem* target, zcoord_tag p) {
  if (target->type == ITEM_LINE) {
    const zgeomline& g = asline(target)->geom;
    if (g.radius < 0.0f) {
      const float len = pointdistance({g.startx, g.starty}, {g.endx, g.endy});
      if (len < kTol) return 0.0f;
      // This is the foot of the perpendicular as a share of the length: for a line from (0,0) to
      // (10,0) the point (4,3) gives 40 / 100 = 0.4.
      return ((p.x - g.startx) * (g.endx - g.startx) + (p.y - g.starty) * (g.endy - g.starty)) / (len * len);
    }
    if (std::fabs(g.sweep) < 1e-6f) return 0.0f;
    const double a0 = std::atan2(static_cast<double>(g.starty) - g.centrey, static_cast<double>(g.startx) - g.centrex);
    const double a = std::atan2(static_cast<double>(p.y) - g.centrey, static_cast<double>(p.x) - g.centrex);
    // The angle from the start is wrapped to the sign of the sweep, so the quotient is not
    // negative. With a sweep of -1.57 a difference of 5.5 becomes -0.78, about halfway along.
    double d = a - a0;
    if (g.sweep > 0.0f) {
      while (d < 0.0) d += 6.283185307179586;
    } else {
      while (d > 0.0) d -= 6.283185307179586;
    }
    return static_cast<float>(d / g.sweep);
  }
  float t = 0.0f;
  zcoord_tag q{};
  projpointbezier(&p, 1e-4f, target, &t, &q);
  return t;
}

// Boundaries between the runs where each loop's first marker, stretched
// back from its end, crosses the target; evenly spaced parameters when one
// of them does not cross.
std::vector<float> runboundaries(const zenviron* env, const std::vector<zmarkerblock>& blocks, const zitem* target) {
  const size_t n = blocks.size();
  std::vector<float> out;
  const zsize_tag& box = env->node->extent;
  // Width plus height is never less than the diagonal of the section's extent, so the stretched
  // marker can span all of it.
  const float reach = (box.xmax - box.xmin) + (box.ymax - box.ymin);
  bool ok = true;
  for (size_t k = 0; k < n && ok; ++k) {
    zitem* marker = nullptr;
    copysectionitem(env, blocks[k].first, &marker);
    if (marker == nullptr) {
      ok = false;
      break;
    }
    const zcoord_tag ms = headof(marker), me = tailof(marker);
    ideleteitem_impl(&marker);
    zcoord_tag far{}, p1{};
    if (!markerhit(ms, me, reach, target, &far, &p1)) {
      ok = false;
      break;
    }
    const float t = paramofpoint(target, p1);
    // Boundaries must lie strictly between the ends and rise from loop to loop, otherwise a piece
    // would be empty or run backwards.
    if (t <= 0.0f || t >= 1.0f || (!out.empty() && t <= out.back())) ok = false;
    out.push_back(t);
  }
  if (!ok) {
    // One bad crossing discards all of them, since mixing measured and even values could break the
    // order. Two loops then give 1/3 and 2/3.
    out.clear();
    for (size_t k = 1; k <= n; ++k) out.push_back(static_cast<float>(k) / static_cast<float>(n + 1));
  }
  return out;
}

// Each run replaced by the target's piece between its boundaries, on the
// run's first number; the loops' markers moved onto the boundaries.
void replaceruns(zdoc_tag* doc, const zenviron* env, const std::vector<std::vector<int>>& runs,
                 const std::vector<zmarkerblock>& blocks, const zitem* target) {
  const std::vector<float> bounds = runboundaries(env, blocks, target);
  zcurveseg seg{};
  itemgeom(target, &seg);
  std::vector<zcoord_tag> points;
  for (float t : bounds) {
    zcoord_tag p{};
    curvepoint(&seg, t, &p);
    points.push_back(p);
  }
  for (size_t k = 0; k < blocks.size() && msgok(); ++k) {
    for (int which = 0; which < 2 && msgok(); ++which) {
      const int number = which == 0 ? blocks[k].first : blocks[k].closing;
      zitem* marker = nullptr;
      copysectionitem(env, number, &marker);
      if (marker == nullptr) continue;
      zcoord_tag s = headof(marker), e = tailof(marker);
      // The first marker's start and the closing marker's end are the two points that coincided;
      // moving both to the boundary keeps the loop closed and attached to the path.
      if (which == 0) s = points[k];
      else e = points[k];
      setitemends(&s, &e, marker);
      replaceitemshown(doc, env, number, marker);
    }
  }
  for (size_t k = 0; k < runs.size() && msgok(); ++k) {
    // A run without items has no number to put a piece on, so its stretch of the target is not
    // drawn.
    if (runs[k].empty()) continue;
    // With boundaries 0.3 and 0.7 the three runs get 0 to 0.3, 0.3 to 0.7 and 0.7 to 1.
    const float t0 = k == 0 ? 0.0f : bounds[k - 1];
    const float t1 = k + 1 == runs.size() ? 1.0f : bounds[k];
    zitem* piece = icopyitem_impl(target);
    piece->next = nullptr;
    curvetoitem(&seg, piece, t0, t1);
    const zcoord_tag s = k == 0 ? headof(target) : points[k - 1];
    const zcoord_tag e = k + 1 == runs.size() ? tailof(target) : points[k];
    // The cut piece is pinned to the same points the markers received, so that rounding in the
    // curve cutting leaves no gap between neighbours.
    setitemends(&s, &e, piece);
    for (size_t j = 1; j < runs[k].size() && msgok(); ++j) deleteitemrange(env, runs[k][j], runs[k][j]);
    if (!msgok()) {
      ideleteitem_impl(&piece);
      return;
    }
    replaceitemshown(doc, env, runs[k].front(), piece);
  }
}

// Where a loop's first marker, stretched back from its end, crosses the
// geometry of the item; false when it does not.
bool markercrossing(const zenviron* env, int number, const zitem* item, zcoord_tag* at, float* along,
                    bool sideways = false) {
  // Beziers are not handled here, because the projection below reads line geometry.
  if (item->type != ITEM_LINE) return false;
  zitem* marker = nullptr;
  copysectionitem(env, number, &marker);
  if (marker == nullptr) return false;
  zcoord_tag ms = headof(marker), me = tailof(marker);
  ideleteitem_impl(&marker);
  if (sideways) {
    // The marker moved across by the offset of its start's projection.
    zcoord_tag foot{};
    float position = 0.0f, side = 0.0f;
    iprojpoint_impl(ms, &asline(item)->geom, &foot, &position, &side);
    const float dx = foot.x - ms.x, dy = foot.y - ms.y;
    ms = {ms.x + dx, ms.y + dy};
    me = {me.x + dx, me.y + dy};
  }
  const zsize_tag& box = env->node->extent;
  const float reach = (box.xmax - box.xmin) + (box.ymax - box.ymin);
  zcoord_tag far{}, p1{};
  if (!markerhit(ms, me, reach, item, &far, &p1)) return false;
  *at = p1;
  *along = pointdistance(far, p1);
  return true;
}

// The corner form over marker loops: the two joined items are cut at the
// loops' crossings; the run in which the crossings pass from the first item
// to the second takes both pieces at the corner.
void replacecornerruns(zdoc_tag* doc, const zenviron* env, const std::vector<std::vector<int>>& runs,
                       const std::vector<zmarkerblock>& blocks, const zitem* first, const zitem* second) {
  // The parameter belongs to the second item when onsecond is set and to the first otherwise, so
  // two of them compare only if the flags agree.
  struct zbound {
    zcoord_tag point;
    bool onsecond;
    float t;
  };
  std::vector<zbound> bounds;
  for (const zmarkerblock& b : blocks) {
    zcoord_tag p1{}, p2{};
    float a1 = 0.0f, a2 = 0.0f;
    const bool c1 = markercrossing(env, b.first, first, &p1, &a1);
    bool c2 = markercrossing(env, b.first, second, &p2, &a2);
    // The shifted marker is a last resort, tried on the second item alone and after both direct
    // attempts have missed.
    if (!c1 && !c2) c2 = markercrossing(env, b.first, second, &p2, &a2, true);
    if (!c1 && !c2) {
      setmsg("UILCON");
      return;
    }
    // Distances count from the far end of the stretched marker, so the smaller one is met first:
    // with 12 on the first item and 8 on the second, the second is taken.
    const bool onsecond = !c1 || (c2 && a1 < a2);
    const zcoord_tag p = onsecond ? p2 : p1;
    bounds.push_back({p, onsecond, paramofpoint(onsecond ? second : first, p)});
  }
  // The crossings must run along the first item and then the second, with rising parameters on
  // either. The check comes before the first change, so a refusal leaves the section intact.
  for (size_t k = 1; k < bounds.size(); ++k) {
    const bool back = bounds[k - 1].onsecond && !bounds[k].onsecond;
    const bool order = bounds[k - 1].onsecond == bounds[k].onsecond && bounds[k].t <= bounds[k - 1].t;
    if (back || order) {
      setmsg("UILCON");
      return;
    }
  }
  // Which run holds the corner: the first whose end lies on the second item.
  size_t corner = runs.size() - 1;
  for (size_t k = 0; k < bounds.size(); ++k)
    if (bounds[k].onsecond) {
      corner = k;
      break;
    }
  zcurveseg s1{}, s2{};
  itemgeom(first, &s1);
  itemgeom(second, &s2);
  auto piece = [&](const zitem* item, const zcurveseg* seg, float t0, float t1, zcoord_tag a, zcoord_tag b) {
    zitem* out = icopyitem_impl(item);
    out->next = nullptr;
    curvetoitem(seg, out, t0, t1);
    setitemends(&a, &b, out);
    return out;
  };
  // The caller has already joined the two items, so the end of the first is the corner both pieces
  // share.
  const zcoord_tag cornerpt = tailof(first);
  for (size_t k = 0; k < blocks.size() && msgok(); ++k) {
    for (int which = 0; which < 2 && msgok(); ++which) {
      const int number = which == 0 ? blocks[k].first : blocks[k].closing;
      zitem* marker = nullptr;
      copysectionitem(env, number, &marker);
      if (marker == nullptr) continue;
      zcoord_tag s = headof(marker), e = tailof(marker);
      if (which == 0) s = bounds[k].point;
      else e = bounds[k].point;
      setitemends(&s, &e, marker);
      replaceitemshown(doc, env, number, marker);
    }
  }
  for (size_t k = 0; k < runs.size() && msgok(); ++k) {
    if (runs[k].empty()) continue;
    const bool startson = k > 0 && bounds[k - 1].onsecond;
    const zcoord_tag a = k == 0 ? headof(first) : bounds[k - 1].point;
    const zcoord_tag b = k + 1 == runs.size() ? tailof(second) : bounds[k].point;
    // In the run with the corner these two parameters belong to different items: t0 to the first
    // and t1 to the second.
    const float t0 = k == 0 ? 0.0f : bounds[k - 1].t;
    const float t1 = k + 1 == runs.size() ? 1.0f : bounds[k].t;
    const int head = runs[k].front();
    for (size_t j = 1; j < runs[k].size() && msgok(); ++j) deleteitemrange(env, runs[k][j], runs[k][j]);
    if (!msgok()) return;
    if (k != corner) {
      replaceitemshown(doc, env, head, startson ? piece(second, &s2, t0, t1, a, b) : piece(first, &s1, t0, t1, a, b));
      continue;
    }
    zitem* p1 = piece(first, &s1, t0, 1.0f, a, cornerpt);
    zitem* p2 = piece(second, &s2, 0.0f, t1, cornerpt, b);
    // The corner run needs two numbers, and its other items were deleted just above, so the number
    // after its head may have come free. nextitemnum returning the number itself means it is
    // taken.
    int n1 = head, n2 = head + 1;
    if (n2 > 30000 || nextitemnum(env->node, n2, nullptr) == n2) {
      n1 = head - 1;
      n2 = head;
      // Stepping down is allowed only for a last run of one item with a free number below. With
      // head 7, 8 taken and 6 free, the first piece goes to 6 and the second to 7.
      if (k + 1 != runs.size() || runs[k].size() != 1 || n1 < 1 || nextitemnum(env->node, n1, nullptr) == n1) {
        ideleteitem_impl(&p1);
        ideleteitem_impl(&p2);
        setmsg("UILEXT");
        return;
      }
    }
    if (n1 == head) {
      replaceitemshown(doc, env, head, p1);
      if (!placeitemat(doc, env, n2, p2) && msgok()) setmsg("UILEXT");
    } else {
      replaceitemshown(doc, env, head, p2);
      if (!placeitemat(doc, env, n1, p1) && msgok()) setmsg("UILEXT");
    }
  }
}

// The connected way of the numbers, its summed length, or a negative value
// when it does not connect; its two ends when asked.
float waylength(const zenviron* env, const std::vector<int>& way, zcoord_tag* head = nullptr,
                zcoord_tag* tail = nullptr) {
  float total = 0.0f;
  zcoord_tag end{};
  for (size_t i = 0; i < way.size(); ++i) {
    zitem* item = nullptr;
    copysectionitem(env, way[i], &item);
    if (item == nullptr || !msgok()) {
      if (item != nullptr) ideleteitem_impl(&item);
      return -1.0f;
    }
    // The first item has nothing before it to join; each later one must start where the previous
    // one ended, so direction matters and not just touching.
    const bool ok = i == 0 || samepoint(headof(item), end);
    if (i == 0 && head != nullptr) *head = headof(item);
    end = tailof(item);
    if (tail != nullptr) *tail = end;
    total += itemlength(item);
    ideleteitem_impl(&item);
    if (!ok) return -1.0f;
  }
  return total;
}

// Finds the items near two points, chooses the way through the numbering that joins them, and puts
// the new shape on the first number of that way. Whatever can fail early is checked before items
// are deleted.
void adjustpoints() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || view->workenv.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (doc->displayed == 0) {
    setmsg("UIPNOC");
    return;
  }
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  const int stride = freestride();
  zcoord_tag p[2];
  for (int i = 0; i < 2; ++i) {
    readvaluelength(kFreeValuesKey, slot.firstvalue + stride * 2 * i, &p[i].x);
    // With a stride of 2 the four coordinates sit at value positions 0, 2, 4 and 6.
    readvaluelength(kFreeValuesKey, slot.firstvalue + stride * (2 * i + 1), &p[i].y);
  }
  if (!msgok()) return;
  auto picks = std::make_unique<zpickresult[]>(2);
  int found = 0;
  for (int i = 0; i < 2; ++i) found += finditemnear(&view->workenv, nullptr, p[i], 0, 0, 0, 0.1f, &picks[i]);
  auto done = [&] {
    clearpickresult(&picks[0]);
    clearpickresult(&picks[1]);
  };
  if (found < 2 || picks[0].item == nullptr || picks[1].item == nullptr) {
    done();
    setmsg("WILNON");
    return;
  }
  // The numbers, and the environment below, are copied out before done() clears the picks they
  // come from.
  const int n1 = ashdr(picks[0].item)->itemnum, n2 = ashdr(picks[1].item)->itemnum;
  if (picks[0].node != picks[1].node || n1 == n2 || !pathitem(picks[0].item) || !pathitem(picks[1].item)) {
    done();
    setmsg("UIRERR");
    return;
  }
  zenviron env = picks[0].env;
  done();
  // The way between the two items in number order, or the other way round
  // the end of the numbering, whichever connects (the shorter when both do).
  std::vector<int> all;
  for (int n : itemnumbers(env.node)) {
    zitem* item = nullptr;
    copysectionitem(&env, n, &item);
    if (item != nullptr && msgok() && pathitem(item)) all.push_back(n);
    if (item != nullptr) ideleteitem_impl(&item);
    if (!msgok()) return;
  }
  const int lo = std::min(n1, n2), hi = std::max(n1, n2);
  std::vector<int> between, around;
  // For items 1 to 8 with 3 and 6 picked, the way between is 3 4 5 6 and the way around is 6 7 8 1
  // 2 3; both include the picked items.
  for (int n : all)
    if (n >= lo && n <= hi) between.push_back(n);
  for (int n : all)
    if (n >= hi) around.push_back(n);
  for (int n : all)
    if (n <= lo) around.push_back(n);
  // Each way is measured with the distances from the two points to its ends:
  // the way between runs from the lower number's point, the other from the
  // higher one's.
  const zcoord_tag lowpoint = n1 <= n2 ? p[0] : p[1], highpoint = n1 <= n2 ? p[1] : p[0];
  zcoord_tag bs{}, be{}, as{}, ae{};
  // Loops are left out of the measurement, since their items lead away from the path and would
  // make it look broken.
  float lb = waylength(&env, pathonly(&env, between), &bs, &be);
  float la = waylength(&env, pathonly(&env, around), &as, &ae);
  // A negative length is not added to, so that a broken way cannot climb back above zero and be
  // chosen.
  if (lb >= 0.0f) lb += pointdistance(lowpoint, bs) + pointdistance(highpoint, be);
  if (la >= 0.0f) la += pointdistance(highpoint, as) + pointdistance(lowpoint, ae);
  std::vector<int> way;
  // The way between wins a tie; the way around is used when it is shorter or the only one that
  // connects.
  if (lb >= 0.0f && !(la >= 0.0f && la < lb)) {
    way = between;
  } else if (la >= 0.0f) {
    way = around;
  } else {
    setmsg("UIRERR");
    return;
  }
  std::vector<std::vector<int>> runs;
  std::vector<zmarkerblock> blocks;
  splitatmarkers(&env, way, &runs, &blocks);
  const std::vector<int> path = pathonly(&env, way);
  // A way can consist of marker loops alone, which leaves no item to take the shape from.
  if (path.empty()) {
    setmsg("UIRERR");
    return;
  }
  zitem* first = nullptr;
  zitem* last = nullptr;
  copysectionitem(&env, path.front(), &first);
  if (msgok()) copysectionitem(&env, path.back(), &last);
  if (first == nullptr || last == nullptr || !msgok()) {
    if (first != nullptr) ideleteitem_impl(&first);
    if (last != nullptr) ideleteitem_impl(&last);
    if (msgok()) setmsg("UILNEX");
    return;
  }
  const bool markers = !blocks.empty();
  if (markers && haskey(KEY_CORNER)) {
    // Both copies are changed here, and replacecornerruns just copies from them, so they are
    // released in this branch.
    mergeintersect(first, last);
    if (msgok()) replacecornerruns(doc, &env, runs, blocks, first, last);
    ideleteitem_impl(&first);
    ideleteitem_impl(&last);
    return;
  }
  const int head = way.front();
  if (haskey(KEY_CORNER)) {
    // The path's two end items joined at their corner take its first two
    // numbers (or the one below and the first, when the one above is taken).
    mergeintersect(first, last);
    int n1 = head, n2 = head + 1;
    // The number above the head also counts as available when it belongs to the way, because the
    // way's items are deleted before the second item is placed.
    const bool above = n2 <= 30000 && (nextitemnum(env.node, n2, nullptr) != n2 ||
                                       std::find(way.begin(), way.end(), n2) != way.end());
    if (!above) {
      n1 = head - 1;
      n2 = head;
      if (n1 < 1 || nextitemnum(env.node, n1, nullptr) == n1) setmsg("UILEXT");
    }
    if (!msgok()) {
      ideleteitem_impl(&first);
      ideleteitem_impl(&last);
      return;
    }
    // Starts at 1 so that the head number stays occupied until its item is replaced.
    for (size_t k = 1; k < way.size() && msgok(); ++k) deleteitemrange(&env, way[k], way[k]);
    if (!msgok()) {
      ideleteitem_impl(&first);
      ideleteitem_impl(&last);
      return;
    }
    if (n1 == head) {
      replaceitemshown(doc, &env, head, first);
      if (!placeitemat(doc, &env, n2, last) && msgok()) setmsg("UILEXT");
    } else {
      replaceitemshown(doc, &env, head, last);
      if (!placeitemat(doc, &env, n1, first) && msgok()) setmsg("UILEXT");
    }
    return;
  }
  zitem* target = maketarget(first, headof(first), tailof(last));
  // A path that is one Bezier keeps its own controls; every other path gets controls that follow
  // its end tangents before the keywords adjust them.
  if (target->type == ITEM_BEZIER && (first->type != ITEM_BEZIER || path.size() > 1))
    fitbeziertopath(target, first, last);
  if (markers) {
    ideleteitem_impl(&first);
    ideleteitem_impl(&last);
    if (shapetarget(&target)) replaceruns(doc, &env, runs, blocks, target);
    ideleteitem_impl(&target);
    return;
  }
  if (!shapetarget(&target)) ideleteitem_impl(&target);
  ideleteitem_impl(&first);
  ideleteitem_impl(&last);
  if (target == nullptr || !msgok()) {
    if (target != nullptr) ideleteitem_impl(&target);
    return;
  }
  // The old items are deleted once the new shape exists, so a failure in shaping it leaves the
  // path whole.
  for (size_t k = 1; k < way.size() && msgok(); ++k) deleteitemrange(&env, way[k], way[k]);
  if (!msgok()) {
    ideleteitem_impl(&target);
    return;
  }
  replaceitemshown(doc, &env, head, target);
}

}  // namespace

// The undo step is opened before the dispatch, ahead of any change. The keywords go first; without
// them, four free values (eight when they come in pairs) mean two points, and fewer mean an item
// reference.
void cmdadjust() {
  if (zdoc_tag* doc = getcurdoc()) openundostep(doc);
  if (haskey(KEY_HORIZONTAL)) {
    adjusthorizontal();
  } else if (haskey(KEY_WINDOW)) {
    adjustwindow();
  } else if (keyslot(kFreeValuesKey).valuecount >= 4 * freestride()) {
    adjustpoints();
  } else {
    adjustreference();
  }
}
