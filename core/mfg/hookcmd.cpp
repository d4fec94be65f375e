// HOOK: a hook at the end of one line, shaped by the members of a record
// variable (LTA side, HKTYP type, HKRAD radius, HKLEN length, HKANG angle):
// a rounded bend with a leg, a cross bar, or a cut-back with a bar.
#include "core/mfg/hookcmd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/geom/fillets.h"
#include "core/geom/primitives.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/handlers.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "korvid/context.h"
#include "korvid/dragpaint.h"

namespace {

// Builds a hook at the end of one line or Bezier and puts it into the design. The command reads
// the hook's members from a record variable, finds the item by section and number, and has
// makehookitems shape a copy of it, so that a failure up to that point leaves the section as it
// was. The copy and the hook items then replace the original, either as one group section under
// the old number or as the line in place with the hook items numbered after the section's last.
// The shared message code carries failures between the steps: a helper sets it and returns false
// or null, and the caller stops.
constexpr float kDegree = 0.017453292f;
// 30 degrees in radians. The test in hookcmd allows 0.005 rad below it, so 29.8 degrees (0.5201 +
// 0.005 = 0.5251) still passes.
constexpr float kMinAngle = 0.5235988f;
// 120 degrees (2.0943951) with the 0.005 rad of slack already added, so the upper test compares
// against it directly.
constexpr float kMaxAngle = 2.0993953f;
constexpr float kMaxLength = 1000000.0f;

float unitscale() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->unitscale : 25.4f;
}

// A member as a real; false with the code the variable service leaves.
bool recreal(zdoc_tag* doc, const std::string& record, const char* member, float* out) {
  *out = 0.0f;
  const std::string name = record + member;
  float v = 0.0f;
  if (getrealvarbyname(doc, name.c_str(), &v) == 0) {
    // The general code is set where the variable service left none, so a more exact code of its
    // own is not overwritten.
    if (msgok()) setmsg("UIVTYP");
    return false;
  }
  // A NaN makes every comparison false, so the length and angle limits tested later would let it
  // through.
  if (!std::isfinite(v)) {
    setmsg("UIVTYP");
    return false;
  }
  *out = v;
  return true;
}

void endofitem(const zitem* it, zcoord_tag* e, float* t) {
  if (it->type == ITEM_BEZIER) {
    const zbezieritem* b = static_cast<const zbezieritem*>(it);
    *e = b->p[3];
    zcoord_tag from = b->p[2];
    // The end tangent runs from the last control point to the end. Where the two coincide it has
    // no direction, so the point before is tried, then the start; with all four together atan2(0,
    // 0) gives 0.
    if (std::hypot(b->p[3].x - from.x, b->p[3].y - from.y) < 1e-6f) from = b->p[1];
    if (std::hypot(b->p[3].x - from.x, b->p[3].y - from.y) < 1e-6f) from = b->p[0];
    *t = std::atan2(b->p[3].y - from.y, b->p[3].x - from.x);
    return;
  }
  const zgeomline& g = asline(const_cast<zitem*>(it))->geom;
  *e = {g.endx, g.endy};
  *t = ifinishang_impl(&g);
}

// A Bezier's end moved to the point with its last control point moved
// alike: the curve still leaves along its old end tangent.
void movebezierend(zitem* it, zcoord_tag p) {
  zbezieritem* b = asbezier(it);
  // The shift is taken before p[3] is overwritten, since p[2] has to move by the same amount.
  const float dx = p.x - b->p[3].x, dy = p.y - b->p[3].y;
  b->p[2].x += dx, b->p[2].y += dy;
  b->p[3] = p;
}

}  // namespace

zlineitem* newstraightline(float x1, float y1, float x2, float y2) {
  zlineitem* l = newlinexy(x1, y1, x2, y2);
  l->itemnum = 0;
  l->typecode = 1;
  return l;
}

bool getreclength(zdoc_tag* doc, const std::string& record, const char* member, float* out) {
  float v = 0.0f;
  if (!recreal(doc, record, member, &v)) {
    *out = 0.0f;
    return false;
  }
  *out = v * unitscale();
  if (std::fabs(*out) > kMaxLength) {
    *out = 0.0f;
    setmsg("UILSIZ");
    return false;
  }
  return true;
}

// The line is changed in place for types 1, 2 and 4, so the caller passes a copy or accepts the
// change. The list returned belongs to the caller and does not include the line.
zitem* makehookitems(zitem* line, int side, float r, int type, float length, float angle, bool orientation) {
  if (line == nullptr || length == 0.0f || type < 1 || type > 4) return nullptr;
  zcoord_tag e{};
  float t = 0.0f;
  endofitem(line, &e, &t);
  // Types 3 and 4 have a bar square to the line, whatever angle is passed.
  const float a = type >= 3 ? 1.5707964f : angle;
  const float ct = std::cos(t), st = std::sin(t);
  float u = 0.0f;
  // The sign makes a side mean the same side of the page whichever way the line runs. For side 1
  // at 90 degrees, a line running right (ct 1) gets s = -1 and one running left (ct -1) gets s =
  // 1, and both give d = (0, -1). The 0.005 keeps rounding near the vertical from flipping it.
  if (!orientation) u = ct > -0.005f && st > -1.0f ? -1.0f : 1.0f;
  else u = st < 0.005f && ct > -1.0f ? 1.0f : -1.0f;
  const float s = static_cast<float>(side) * u;
  // The unit direction of the line's end, turned by s times a.
  const zcoord_tag d{ct * std::cos(a) - s * st * std::sin(a), s * ct * std::sin(a) + st * std::cos(a)};
  zitem* list = nullptr;
  if (type == 1 || type == 2) {
    zlineitem* leg = newstraightline(e.x, e.y, e.x + length * d.x, e.y + length * d.y);
    if (line->type == ITEM_BEZIER && r > 0.0f) {
      // The rounding is made on the curve's end tangent and the curve
      // brought back to where the arc begins, so that it runs on into it.
      const zbezieritem* b = asbezier(line);
      const float reach = std::max(std::hypot(b->p[3].x - b->p[0].x, b->p[3].y - b->p[0].y), 0.1f);
      zlineitem* tangent = newstraightline(e.x - reach * ct, e.y - reach * st, e.x, e.y);
      zgeomline fillet{};
      // Remembered so that a failed rounding clears just its own message, not one that was there
      // before the call.
      const bool wasok = msgok();
      if (filletgeomlines(&tangent->geom, &leg->geom, r, &fillet) != 0 && msgok()) {
        zlineitem* arc = newstraightline(0, 0, 0, 0);
        arc->geom = fillet;
        calcitemlength(arc);
        calcitemlength(leg);
        movebezierend(line, {tangent->geom.endx, tangent->geom.endy});
        appenditem(&list, arc);
      } else {
        // The attempt may have changed the leg, so it is set again to run from the line's unmoved
        // end.
        leg->geom.startx = e.x, leg->geom.starty = e.y;
        leg->geom.endx = e.x + length * d.x, leg->geom.endy = e.y + length * d.y;
        calcitemlength(leg);
        if (wasok) clearmsg();
      }
      // The tangent served the calculation alone and was never put in the list.
      zitem* gone = tangent;
      ideleteitem_impl(&gone);
    }
    if (line->type == ITEM_LINE && r > 0.0f) {
      zgeomline& g = asline(line)->geom;
      // The fillet trims the line's own geometry, so the old state is needed to undo a failed
      // attempt.
      const zgeomline keep = g;
      zgeomline fillet{};
      const bool wasok = msgok();
      if (filletgeomlines(&g, &leg->geom, r, &fillet) != 0 && msgok()) {
        zlineitem* arc = newstraightline(0, 0, 0, 0);
        arc->geom = fillet;
        calcitemlength(arc);
        calcitemlength(line);
        calcitemlength(leg);
        appenditem(&list, arc);
      } else {
        // No room for the rounding: the leg alone, the line as it was.
        g = keep;
        leg->geom.startx = e.x, leg->geom.starty = e.y;
        leg->geom.endx = e.x + length * d.x, leg->geom.endy = e.y + length * d.y;
        calcitemlength(leg);
        if (wasok) clearmsg();
      }
    }
    appenditem(&list, leg);
    // The head of the list is the arc where the rounding worked and the leg where it did not, so
    // the mark goes on the first piece after the line.
    if (type == 2 && list->type == ITEM_LINE) asline(list)->bridgekind = 4;
    return list;
  }
  // The bar is centred on the line's end, so a length of 5 gives a bar 10 long.
  if (type == 3) return newstraightline(e.x + length * d.x, e.y + length * d.y, e.x - length * d.x, e.y - length * d.y);
  // Type 4: the line cut back, two chamfer lines and the bar.
  const zcoord_tag p0{e.x - r * ct, e.y - r * st};
  if (line->type == ITEM_BEZIER) movebezierend(line, p0);
  if (line->type == ITEM_LINE) {
    zgeomline& g = asline(line)->geom;
    g.endx = p0.x, g.endy = p0.y;
    // Moving the end of an arc leaves its centre out of step with its end points.
    if (g.radius > 0.0f && g.sweep != 0.0f) fixarccentre(&g);
    calcitemlength(line);
  }
  appenditem(&list, newstraightline(p0.x, p0.y, e.x + r * d.x, e.y + r * d.y));
  const float lt = static_cast<float>(side);
  appenditem(&list, newstraightline(p0.x, p0.y, e.x - lt * r * d.x, e.y - lt * r * d.y));
  appenditem(&list, newstraightline(e.x + length * d.x, e.y + length * d.y, e.x - length * d.x, e.y - length * d.y));
  return list;
}

void hookcmd() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!haskey(KEY_VARIABLE) || gwork->parsedcmd.varnamecount < 1) {
    setmsg("UIDMIS");
    return;
  }
  const bool group = haskey(KEY_GROUP);
  char var[160] = {0};
  int last = 0;
  formatvarname(&gwork->parsedcmd.varnames[0], 1, &last, var);
  var[last > 0 && last < 150 ? last : 0] = '\0';
  std::string record = var;
  // The member names are appended directly, so the record name must end in a dot: "HK" becomes
  // "HK." and then "HK.LTA".
  if (!record.empty() && record.back() != '.') record += '.';
  float lta = 0, type = 0, r = 0, length = 0, degrees = 0;
  if (!recreal(doc, record, "LTA", &lta) || !recreal(doc, record, "HKTYP", &type) ||
      !getreclength(doc, record, "HKRAD", &r) || !getreclength(doc, record, "HKLEN", &length))
    return;
  if (!recreal(doc, record, "HKANG", &degrees)) {
    clearmsg();
    degrees = 0.0f;
  }
  const float angle = degrees * kDegree;
  if (angle + 0.005f < kMinAngle || angle > kMaxAngle) {
    setmsg("UIDINV");
    return;
  }
  if (!haskey(kFreeValuesKey) || keyslot(kFreeValuesKey).valuecount <= 0) {
    setmsg("UIDMIS");
    return;
  }
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  zenviron env{};
  getkeysection(slot.textcount > 0 ? slot.firsttext : 0, &env);
  if (!msgok()) return;
  if (env.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  int16_t number = 0;
  getkeyhundredths(slot.firstvalue, &number);
  if (!msgok()) return;
  if (number < 1 || number > 30000) {
    setmsg("UILINV");
    return;
  }
  zitemtree* node = nullptr;
  finditembynum(env.node, number, &node);
  if (node == nullptr) {
    setmsg("UILNEX");
    return;
  }
  if (node->kind != TREE_LEAF || node->item == nullptr ||
      (node->item->type != ITEM_LINE && node->item->type != ITEM_BEZIER)) {
    setmsg("UILDAT");
    return;
  }
  // The hook is made on a copy: the design changes only once it is whole.
  zitem* line = icopyitem_impl(node->item);
  // The type is rounded, so a stored 1.9999 counts as 2.
  zitem* hook = makehookitems(line, static_cast<int16_t>(lta), r, static_cast<int>(std::lround(type)), length, angle,
                              false);
  // A zero length or a type outside 1 to 4 gives no hook and no message: the command ends quietly
  // with the design untouched.
  if (!msgok() || hook == nullptr) {
    ideleteitem_impl(&line);
    idelitemlist_impl(&hook);
    return;
  }
  const zitemhdr* hooked = ashdr(node->item);
  const int16_t second =
      node->item->type == ITEM_LINE ? asline(node->item)->pointage : asbezier(node->item)->pointage;
  for (zitem* it = hook; it != nullptr; it = it->next) {
    // Each hook item takes the line's type and second code in place of the defaults from
    // newstraightline.
    ashdr(it)->typecode = hooked->typecode;
    if (it->type == ITEM_LINE) asline(it)->pointage = second;
  }
  const int count = countlist(hook);
  // Checked before the undo step opens. Three items after number 29980 would need 30010, so they
  // are refused. A group stays under the one existing number and needs no such room.
  if (!group && lastitemnum(env.node) + 10 * count > 30000) {
    ideleteitem_impl(&line);
    idelitemlist_impl(&hook);
    setmsg("UILSPA");
    return;
  }
  openundostep(doc);
  // The original is saved before it is unlinked. Once its leaf is freed below, node and hooked
  // must not be used.
  undosaveitem(doc, &env, number);
  if (group) {
    zitemtree* old = nullptr;
    unlinkitembynum(env.node, number, &old);
    freeleafnode(&old);
    line->next = hook;
    zitemtree* t = nullptr;
    treeadditems(doc, line, 0, &t);
    if (t == nullptr) return;
    char name[16];
    std::snprintf(name, sizeof name, "S%d", number);
    addsectionnode(t, name, number, env.node);
    t->header->classcode = 1000;
    undorecordnode(doc, t);
    return;
  }
  // The hooked line in place, the hook items after the section's last.
  zitemtree* old = nullptr;
  unlinkitembynum(env.node, number, &old);
  freeleafnode(&old);
  ashdr(line)->itemnum = static_cast<uint16_t>(number);
  additemnode(doc, line, env.node, nullptr);
  undorecordenvitem(doc, &env, number);
  // Read after the line is back in the section, as the line itself may hold the last number.
  const int first = lastitemnum(env.node) + 10;
  int n = first;
  while (hook != nullptr) {
    zitem* it = hook;
    // The next item is taken first, because each one is detached before it gets a node of its own.
    hook = it->next;
    it->next = nullptr;
    ashdr(it)->itemnum = static_cast<uint16_t>(n);
    additemnode(doc, it, env.node, nullptr);
    drawitemincurview(0, it);
    n += 10;
  }
  // With 40 as the last number, two items get 50 and 60, n ends at 70 and the range recorded is 50
  // to 60.
  if (n > first) undorecordrange(doc, &env, first, n - 10);
}

void cmdhook() { hookcmd(); }
