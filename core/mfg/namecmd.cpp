// NAMEADD: a text written as rule items (a name engraved or cut into the
// tool) in a new section "NAME".
#include <cmath>

#include "core/geom/textoutlines.h"
#include "core/geom/transform.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/handlers.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/namedsection.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/textitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/style/fonts.h"
#include "korvid/context.h"

namespace {

// Radians in one degree; multiplying by it gives radians, dividing gives degrees.
constexpr float kDegree = 0.01745329f;

// The rotation and the mirrors about the point.
ztransform_tag nametransform(zcoord_tag p, float degrees, int negate) {
  const float a = degrees * kDegree;
  const float c = std::cos(a), s = std::sin(a);
  // An odd negate flips x and a value above 1 flips y, so 0 mirrors nothing, 1 flips x, 2 flips y
  // and 3 flips both.
  const float mx = (negate % 2) != 0 ? -1.0f : 1.0f;
  const float my = negate > 1 ? -1.0f : 1.0f;
  // Mirror first, then turn: M = R * diag(mx, my).
  ztransform_tag t{0, 0, c * mx, -s * my, s * mx, c * my};
  // The shift solves M * p + t = p, which keeps p fixed whatever the turn and mirrors. With 90
  // degrees and negate 1 the point one unit right of p lands one unit below it.
  t.tx = p.x - (t.m11 * p.x + t.m12 * p.y);
  t.ty = p.y - (t.m21 * p.x + t.m22 * p.y);
  return t;
}

}  // namespace

void cmdnameadd() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || view->workenv.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // Font and position are the two keys without a default; rotation, mirror and rule type may be
  // left out.
  if (!haskey(KEY_FONT) || !haskey(KEY_POSITION)) {
    setmsg("UIDMIS");
    return;
  }
  const float unit = doc->unitscale;
  zcoord_tag p{};
  getkeypoint(KEY_POSITION, unit, &p);
  float degrees = 0.0f;
  // From here each step runs only while no message is set, so the first failing key is the one
  // reported.
  if (msgok() && haskey(KEY_ROTATE)) {
    float radians = 0.0f;
    getkeyangle(KEY_ROTATE, unit, &radians);
    // Turned back into degrees because nametransform takes degrees.
    degrees = radians / kDegree;
  }
  int16_t negate = 0;
  if (msgok() && haskey(KEY_NEGATE) && keyslot(KEY_NEGATE).valuecount > 0)
    getkeycount(keyslot(KEY_NEGATE).firstvalue, &negate);
  // Rule type given to the outlines when the command names none.
  int16_t rule = 107;
  if (msgok() && haskey(KEY_TYPE) && keyslot(KEY_TYPE).valuecount > 0) getkeycount(keyslot(KEY_TYPE).firstvalue, &rule);
  if (!msgok()) return;
  zitem* item = nullptr;
  allocitem(&item, ITEM_TEXT);
  ztextitem* text = astext(item);
  inittextfromcommand(text);
  zfont* font = msgok() ? fontfromkeyword(doc, &text->typecode) : nullptr;
  if (msgok()) readtextcommand(text, nullptr);
  if (!msgok()) {
    ideleteitem_impl(&item);
    return;
  }
  zitem* outline = nullptr;
  textoutlines(&view->workenv, nullptr, font, 0, item, false, &outline);
  if (!msgok()) {
    idelitemlist_impl(&outline);
    return;
  }
  zitem* rules = nullptr;
  // Without a rotation or mirror key the items stay exactly where textoutlines put them.
  const bool moved = haskey(KEY_ROTATE) || haskey(KEY_NEGATE);
  const ztransform_tag t = nametransform(p, degrees, negate);
  while (outline != nullptr) {
    zitem* it = outline;
    outline = it->next;
    // Unlinked first, so that deleting or appending touches this one item and not the rest of the
    // list.
    it->next = nullptr;
    if (it->type != ITEM_LINE && it->type != ITEM_BEZIER) {
      ideleteitem_impl(&it);
      continue;
    }
    if (moved) itranspitem_impl(&t, it);
    ashdr(it)->typecode = rule;
    appenditem(&rules, it);
  }
  // A text that yields no line or curve adds no section.
  if (rules == nullptr) return;
  addnamedsection(1, "NAME", rules, 0, 1);
}
