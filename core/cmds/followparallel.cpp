// FOLLOWARC and PARALLEL: a new line or arc traced along an existing line,
// arc or construction between two points on it, or moved sideways from an
// existing line or arc. The item referenced stays as it is.
#include <cmath>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/cmds/itemedit.h"
#include "core/cmds/reshapes.h"
#include "core/cmds/typeddraw.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgereset.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// Makes a new item from a private copy of a referenced one and leaves the original alone. One
// command cuts or extends the copy's geometry to run between two points, the other shifts it
// sideways or changes its radius. Both then pass the copy to the same helper, which places it in
// the current section and records it for undo. Errors travel through the message state, which is
// tested between the steps, and a copy not yet placed is deleted on failure.
constexpr float kTol = 0.005f;
constexpr float kTwoPi = 6.2831855f;

// The first reference written after the verb: its value index and text slot.
bool freereference(int* v, int* s) {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (slot.valuecount <= 0) {
    setmsg("UIDMIS");
    return false;
  }
  *v = slot.firstvalue;
  *s = slot.textcount > 0 ? slot.firsttext : 0;
  return true;
}

}  // namespace

// Returns a new item that the caller owns, or null with a message set. It also returns null at
// once when a message is already pending, so the caller need not test after reading its points.
zitem* followgeom(zcoord_tag from, zcoord_tag to, int v, int s, bool reverse) {
  if (!msgok()) return nullptr;
  zdoc_tag* doc = getcurdoc();
  zitem* copy = nullptr;
  zenviron env{};
  getkeysecref(v, s, false, &copy, &env);
  if (!msgok()) {
    if (copy != nullptr) ideleteitem_impl(&copy);
    return nullptr;
  }
  if (copy == nullptr) {
    setmsg("UILNEX");
    return nullptr;
  }
  bool converted = false;
  if (copy->type == ITEM_CONLINE) {
    zlineitem rec{};
    const int16_t defaults[2] = {doc != nullptr ? doc->drawdefaults.linetype : int16_t{1},
                                 doc != nullptr ? doc->drawdefaults.pointage : int16_t{2}};
    readruleattrs(defaults, &rec);
    // The construction geometry must be taken out before its item is deleted; the new line gets
    // its rule attributes from the command or the drawing defaults.
    const zconline con = conlineofitem(ascon(copy));
    ideleteitem_impl(&copy);
    if (!msgok()) return nullptr;
    allocitem(&copy, ITEM_LINE);
    zlineitem* line = asline(copy);
    line->typecode = rec.typecode;
    line->pointage = rec.pointage;
    line->bridgeset = rec.bridgeset;
    icongeomline_impl(&con, &line->geom);
    converted = true;
  } else if (copy->type != ITEM_LINE) {
    ideleteitem_impl(&copy);
    setmsg("UILDAT");
    return nullptr;
  }
  zgeomline& g = asline(copy)->geom;
  // The new arc runs the way the referenced one does unless reversal is asked for. For a straight
  // item this has no effect, as the two points give the direction.
  bool clockwise = g.sweep < 0.0f;
  if (reverse) clockwise = !clockwise;
  for (zcoord_tag p : {from, to}) {
    zcoord_tag nearest{};
    float position = 0.0f, side = 0.0f;
    iprojpoint_impl(p, &g, &nearest, &position, &side);
    // Both points must lie within 0.005 of the item, measured sideways. The position along it is
    // not tested.
    if (std::fabs(side) > kTol) {
      ideleteitem_impl(&copy);
      setmsg("UILCON");
      return nullptr;
    }
  }
  // The bridges are placed again below in relation to this old length, so it is kept before the
  // geometry changes.
  const float before = g.length;
  g.startx = from.x;
  g.starty = from.y;
  g.endx = to.x;
  g.endy = to.y;
  const float d = pointdistance(from, to);
  // Two points that coincide on an arc give a straight item of almost no length, not a full
  // circle.
  if (d < kTol || g.radius < 0.0f) {
    g.radius = -1.0f;
    g.sweep = 0.0f;
    g.length = d;
  } else {
    const zcoord_tag c{g.centrex, g.centrey};
    float r1 = 0.0f, a1 = 0.0f, r2 = 0.0f, a2 = 0.0f;
    distangle(c, from, &r1, &a1);
    distangle(c, to, &r2, &a2);
    float sweep = normangle(static_cast<double>(a2) - a1);
    // The angle difference alone does not tell which way round to go. From 10 to 350 degrees the
    // sweep is -20 when clockwise and 340 when counterclockwise, whichever of the two normangle
    // returned.
    if (clockwise && sweep > 0.0f) sweep -= kTwoPi;
    if (!clockwise && sweep < 0.0f) sweep += kTwoPi;
    g.sweep = sweep;
    g.length = std::fabs(sweep) * g.radius;
    fixarccentre(&g);
  }
  if (converted) {
    // A converted construction has no bridges from an earlier length to carry over, so they are
    // set afresh.
    resetitembridges(doc, copy);
  } else {
    placebridges(1, copy, before);
  }
  return copy;
}

// Takes over the item: with a message pending it is deleted here, so callers must not free it
// after this call.
zitemtree* addnewitemundo(zitem* item) {
  if (!msgok()) {
    if (item != nullptr) ideleteitem_impl(&item);
    return nullptr;
  }
  zitemtree* section = additematcurrent(0, nullptr, item, 0, 0);
  // A warning (numbering ran out of room after the item) leaves the item
  // placed: it is recorded all the same. Inside a rubber piece being edited
  // the relayout's whole record of the piece's type takes its place; an
  // item placed anywhere else keeps it.
  if (section == nullptr || msgfailed()) return section;
  if (zdoc_tag* doc = getcurdoc()) {
    zkeepmsg keep;
    zenviron where{};
    initenviron(doc, section, &where);
    // The number is read after placing, because PARALLEL hands its copy over with number 0.
    undorecordenvitem(doc, &where, ashdr(item)->itemnum);
  }
  return section;
}

void cmdfollowarc() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc != nullptr) openundostep(doc);
  int v = 0, s = 0;
  if (!freereference(&v, &s)) return;
  if (!haskey(KEY_TO)) {
    setmsg("UIDMIS");
    return;
  }
  const float f = editunitscale();
  // Without a starting point the trace goes on from the view's last point, or from the origin when
  // there is no view.
  zcoord_tag from = view != nullptr ? view->lastpoint : zcoord_tag{};
  if (haskey(KEY_FROM)) getkeypoint(KEY_FROM, f, &from);
  zcoord_tag to{};
  if (msgok()) getkeypoint(KEY_TO, f, &to);
  zitem* made = followgeom(from, to, v, s, haskey(KEY_NEGATE));
  if (made == nullptr || !msgok()) return;
  // The geometry is copied out while the item still belongs to this command; the finishing angle
  // is needed after it has been handed over.
  const zgeomline g = asline(made)->geom;
  if (addnewitemundo(made) == nullptr || !msgok()) return;
  if (view != nullptr) {
    // The end and direction of the new item become the view's last point and angle, but only once
    // it has been placed.
    view->lastpoint = to;
    view->lastangle = ifinishang_impl(&g);
  }
}

void cmdparallel() {
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr) openundostep(doc);
  int v = 0, s = 0;
  if (!freereference(&v, &s)) return;
  // When both keywords are given, the point decides and the offset is ignored.
  const bool through = haskey(KEY_THROUGH);
  if (!through && !haskey(KEY_OFFSET)) {
    setmsg("UIDMIS");
    return;
  }
  zcoord_tag t{};
  float d = 0.0f;
  if (through) {
    getkeypoint(KEY_THROUGH, editunitscale(), &t);
  } else {
    readkeylength(KEY_OFFSET, &d);
  }
  if (!msgok()) return;
  zitem* copy = nullptr;
  zenviron env{};
  int number = 0;
  if (!readitemat(v, s, &copy, &env, &number)) return;
  if (copy->type != ITEM_LINE) {
    // Both refusals only set the message; the test below frees the copy for either.
    setmsg("UIDLIN");
  } else if (asline(copy)->geom.length < kTol) {
    setmsg("UILZER");
  }
  if (!msgok()) {
    ideleteitem_impl(&copy);
    return;
  }
  zgeomline& g = asline(copy)->geom;
  if (g.radius >= 0.0f) {
    const zcoord_tag c{g.centrex, g.centrey};
    // A positive offset enlarges an arc and a negative one shrinks it, whichever way it sweeps.
    // Radius 5 with offset -7 would give -2 and is refused.
    const float r = through ? pointdistance(c, t) : g.radius + d;
    // A negative radius would mark the copy straight.
    if (r < 0.0f) {
      ideleteitem_impl(&copy);
      setmsg("UILCON");
      return;
    }
    zcoord_tag us{}, ue{};
    float ds = 0.0f, de = 0.0f;
    // The ends keep their angles about the centre, so the sweep stays the same and only the length
    // scales. A quarter arc going from radius 5 to 7 grows from about 7.85 to 11.
    unitvecdist(c, {g.startx, g.starty}, &us, &ds);
    unitvecdist(c, {g.endx, g.endy}, &ue, &de);
    const float before = g.length;
    g.startx = c.x + r * us.x;
    g.starty = c.y + r * us.y;
    g.endx = c.x + r * ue.x;
    g.endy = c.y + r * ue.y;
    g.radius = r;
    g.length = std::fabs(g.sweep) * r;
    placebridges(0, copy, before);
  } else if (through) {
    zcoord_tag s2{}, e2{};
    parallelthrough(&g, t.x, t.y, &s2, &e2);
    g.startx = s2.x;
    g.starty = s2.y;
    g.endx = e2.x;
    g.endy = e2.y;
  } else {
    zcoord_tag u{};
    float len = 0.0f;
    unitvecdist({g.startx, g.starty}, {g.endx, g.endy}, &u, &len);
    // A positive offset moves the line to the right of its direction: (0, 0) to (10, 0) with d = 2
    // becomes (0, -2) to (10, -2). Both ends shift equally, so the length and the bridges need no
    // change.
    g.startx += d * u.y;
    g.starty -= d * u.x;
    g.endx += d * u.y;
    g.endy -= d * u.x;
  }
  // The copy still carries the original's number; zero makes the placing give it one of its own.
  ashdr(copy)->itemnum = 0;
  addnewitemundo(copy);
}
