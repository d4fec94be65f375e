// ADJUSTARC and ADJUSTBEZ: one item reshaped in place, keeping its number and
// attributes: into the arc through its own ends (by a radius or a through
// point), or into a Bezier with one control point moved. The arc writers
// serve the merge commands too.
#include <cmath>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/cmds/itemedit.h"
#include "core/cmds/reshapes.h"
#include "core/cmds/typeddraw.h"
#include "core/geom/arcs.h"
#include "core/geom/curves.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/undo.h"
#include "korvid/context.h"

namespace {

// Both commands read a copy of one item, change the copy and hand it to replaceitemshown under the
// old number; when the reshaping fails, the copy is deleted and nothing is replaced. The sign of a
// line item's radius decides its kind: negative is straight, positive is an arc. A Bezier becomes
// a line before it takes an arc, and a line becomes a Bezier before a control point moves. After
// new arc geometry placebridges gets the length from before the change.
constexpr float kTol = 0.005f;

zcoord_tag startofitem(const zitem* item) {
  zcoord_tag p{};
  itemstartpt(item, &p);
  return p;
}
zcoord_tag endofitem(const zitem* item) {
  zcoord_tag p{};
  itemendpt(item, &p);
  return p;
}

bool editable(const zitem* item) { return item->type == ITEM_LINE || item->type == ITEM_BEZIER; }

// The item of the reference written after the verb, a line, arc or Bezier.
bool readeditem(zitem** copy, zenviron* env, int* number) {
  if (!readkeyitem(kFreeValuesKey, 0, copy, env, number)) return false;
  if (!editable(*copy)) {
    // A wrong type releases the copy here, so callers can return on false without freeing it.
    ideleteitem_impl(copy);
    setmsg("UILDAT");
    return false;
  }
  return true;
}

void adjustcircle(zitem* item) {
  zgeomline& g = asline(item)->geom;
  const zcoord_tag centre{g.centrex, g.centrey};
  const float before = g.length;
  if (haskey(KEY_THROUGH)) {
    zcoord_tag p{};
    getkeypoint(KEY_THROUGH, editunitscale(), &p);
    if (!msgok()) return;
    // The centre stays. With centre (0, 0), the through point (3, 4) gives radius 5, start and end
    // at that point, and length 31.4.
    const float r = pointdistance(centre, p);
    g.startx = g.endx = p.x;
    g.starty = g.endy = p.y;
    g.radius = r;
    g.length = 6.2831855f * r;
  } else if (haskey(KEY_RADIUS)) {
    float r = 0.0f;
    readkeylength(KEY_RADIUS, &r);
    if (!msgok()) return;
    // A negative radius would mark the item straight: the size is what counts.
    r = std::fabs(r);
    if (r < kTol) {
      setmsg("UILCON");
      return;
    }
    zcoord_tag u{};
    float d = 0.0f;
    // The start keeps its direction from the centre: with centre (0, 0) and start (10, 0), radius
    // 4 moves it to (4, 0).
    unitvecdist(centre, {g.startx, g.starty}, &u, &d);
    g.startx = g.endx = centre.x + r * u.x;
    g.starty = g.endy = centre.y + r * u.y;
    g.radius = r;
    g.length = std::fabs(g.sweep) * r;
  } else {
    setmsg("UIDMIS");
    return;
  }
  placebridges(0, item, before);
}

}  // namespace

bool arcendsradius(zcoord_tag p, zcoord_tag q, float r, bool longway, zgeomline* out) {
  const float f = pointdistance(p, q) / 2.0f;
  const float g = std::fabs(r);
  if (f - kTol > g) return false;
  // The distance from the chord's middle to the centre. A radius within kTol of half the chord
  // counts as a half circle, which also keeps a negative value out of the root.
  float h = g <= f + kTol ? 0.0f : realsqrt(g * g - f * f);
  // The sign of r gives the turning direction, and longway swaps the side of the centre. From (0,
  // 0) to (6, 0) with r = 5 the distance is 4 and the centre (3, 4); longway puts it at (3, -4).
  if (longway == (r < 0.0f)) h = -h;
  zcoord_tag u{};
  float d = 0.0f;
  unitvecdist(p, q, &u, &d);
  *out = zgeomline{};
  out->startx = p.x;
  out->starty = p.y;
  out->endx = q.x;
  out->endy = q.y;
  out->centrex = (p.x + q.x) / 2.0f + h * u.y;
  out->centrey = (p.y + q.y) / 2.0f - h * u.x;
  out->radius = g;
  if (samepoint(p, q)) {
    out->sweep = 0.0f;
  } else {
    calcarcangles(r < 0.0f ? -1.0f : 1.0f, out);
  }
  out->length = std::fabs(out->sweep) * g;
  return true;
}

void beziertoline(zitem** item) {
  // Anything but a Bezier is left as it is, so callers need not check the type first.
  if (item == nullptr || *item == nullptr || (*item)->type != ITEM_BEZIER) return;
  const zbezieritem* b = asbezier(*item);
  zitem* line = nullptr;
  allocitem(&line, ITEM_LINE);
  zlineitem* l = asline(line);
  l->itemnum = b->itemnum;
  l->typecode = b->typecode;
  l->pointage = b->pointage;
  l->bridgeset = b->flag;
  l->bridgekind = 0;
  l->bridge = nullptr;
  l->geom = zgeomline{};
  l->geom.radius = -1.0f;
  l->geom.startx = b->p[0].x;
  l->geom.starty = b->p[0].y;
  l->geom.endx = b->p[3].x;
  l->geom.endy = b->p[3].y;
  l->geom.length = pointdistance(b->p[0], b->p[3]);
  // The new line takes over the chain link, and the old item is unlinked before its deletion so
  // that the rest of the chain stays out of it. Pointers into the old item are invalid afterwards.
  line->next = (*item)->next;
  (*item)->next = nullptr;
  ideleteitem_impl(item);
  *item = line;
}

void arcfromto(zitem** item, zcoord_tag s, zcoord_tag e) {
  if (!msgok()) return;
  // The arc is built aside first: a bad radius or point returns with the item unchanged, even if
  // it is a Bezier.
  zgeomline g{};
  if (haskey(KEY_RADIUS)) {
    float r = 0.0f;
    readkeylength(KEY_RADIUS, &r);
    if (!msgok()) return;
    if (!arcendsradius(s, e, r, haskey(KEY_LONG), &g)) {
      setmsg("UILCON");
      return;
    }
  } else if (haskey(KEY_THROUGH)) {
    zcoord_tag p{};
    getkeypoint(KEY_THROUGH, editunitscale(), &p);
    if (!msgok()) return;
    arc3points(&s, &p, &e, &g);
    if (!msgok()) return;
  } else {
    setmsg("UIDMIS");
    return;
  }
  beziertoline(item);
  zlineitem* line = asline(*item);
  const float before = line->geom.length;
  line->geom = g;
  placebridges(0, *item, before);
}

zitem* bezierofline(const zitem* item) {
  const zlineitem* l = asline(item);
  const zgeomline& g = l->geom;
  zitem* out = nullptr;
  allocitem(&out, ITEM_BEZIER);
  zbezieritem* b = asbezier(out);
  b->itemnum = l->itemnum;
  b->typecode = l->typecode;
  b->pointage = l->pointage;
  b->flag = l->bridgeset;
  b->p[0] = {g.startx, g.starty};
  b->p[3] = {g.endx, g.endy};
  // A straight line gets its controls at 35 and 65 percent of its way: from (0, 0) to (10, 0) they
  // are (3.5, 0) and (6.5, 0), so the curve stays straight.
  if (g.radius < 0.0f) {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    b->p[1] = {g.startx + 0.35f * dx, g.starty + 0.35f * dy};
    b->p[2] = {g.startx + 0.65f * dx, g.starty + 0.65f * dy};
  } else {
    ifitbezier1_impl(&g, &b->p[1], &b->p[2]);
  }
  return out;
}

void cmdadjustarc() {
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr) openundostep(doc);
  zitem* copy = nullptr;
  zenviron env{};
  int number = 0;
  if (!readeditem(&copy, &env, &number)) return;
  const zrubbereditscope rubber("ADJUSTARC");
  const zcoord_tag s = startofitem(copy), e = endofitem(copy);
  // An arc whose ends coincide has only one point to pass through, which fixes no new arc, so it
  // is resized about its centre instead.
  const bool circle = copy->type == ITEM_LINE && asline(copy)->geom.radius > 0.0f && samepoint(s, e);
  if (circle) {
    adjustcircle(copy);
  } else if (haskey(KEY_THROUGH)) {
    zcoord_tag p{};
    getkeypoint(KEY_THROUGH, editunitscale(), &p);
    if (msgok()) {
      beziertoline(&copy);
      zlineitem* line = asline(copy);
      const float before = line->geom.length;
      arc3points(&s, &p, &e, &line->geom);
      if (msgok()) placebridges(0, copy, before);
    }
  } else {
    arcfromto(&copy, s, e);
  }
  if (!msgok()) {
    ideleteitem_impl(&copy);
    return;
  }
  replaceitemshown(doc, &env, number, copy);
}

void cmdadjustbez() {
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr) openundostep(doc);
  const float f = editunitscale();
  zcoord_tag control{};
  int which = 0;
  // The control point is read before the item, so a failure here has no copy to free. The value of
  // which is the index into p.
  if (haskey(KEY_CONTROL1)) {
    getkeypoint(KEY_CONTROL1, f, &control);
    which = 1;
  } else if (haskey(KEY_CONTROL2)) {
    getkeypoint(KEY_CONTROL2, f, &control);
    which = 2;
  } else {
    setmsg("UIDMIS");
  }
  if (!msgok()) return;
  zitem* copy = nullptr;
  zenviron env{};
  int number = 0;
  if (!readeditem(&copy, &env, &number)) return;
  const zrubbereditscope rubber("ADJUSTBEZ");
  if (copy->type == ITEM_LINE) {
    // The Bezier is made from the line, so the line can be deleted only afterwards. The control
    // that is not named keeps its fitted place.
    zitem* bezier = bezierofline(copy);
    ideleteitem_impl(&copy);
    copy = bezier;
  }
  asbezier(copy)->p[which] = control;
  replaceitemshown(doc, &env, number, copy);
}
