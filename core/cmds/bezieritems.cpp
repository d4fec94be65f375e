// BEZier: a cubic Bezier rule item at the current item position, and the
// keyword reader that the change of an existing Bezier shares.
#include <cmath>

#include "core/cmds/annotations.h"
#include "core/cmds/handlers.h"
#include "core/cmds/typeddraw.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// The command builds a Bezier from the drawing defaults and the view's last point, fills it from
// the keywords, places it, records it for undo and then moves the view's drawing state to its end.
// Until the placement it owns the item and deletes it on failure.
constexpr float kLimit = 1000000.0f;

void readbezpoint(int k, zcoord_tag* p) {
  zcoord_tag v = *p;
  getkeypoint(k, typedunitscale(), &v);
  // The limit is tested on a copy, so a refused point leaves the old one in place; exactly 1000000
  // still passes.
  if (msgok() && (std::fabs(v.x) > kLimit || std::fabs(v.y) > kLimit)) {
    unparsekeyword(k, typedunitscale());
    setmsg("UILSIZ");
  }
  if (msgok()) *p = v;
}

}  // namespace

// Each keyword replaces its own field; the reading stops at the first failure.
void readbezierkeys(zbezieritem* b) {
  if (msgok() && haskey(KEY_FROM)) readbezpoint(KEY_FROM, &b->p[0]);
  if (msgok() && haskey(KEY_TO)) readbezpoint(KEY_TO, &b->p[3]);
  if (msgok() && haskey(KEY_CONTROL1)) readbezpoint(KEY_CONTROL1, &b->p[1]);
  if (msgok() && haskey(KEY_CONTROL2)) readbezpoint(KEY_CONTROL2, &b->p[2]);
  if (msgok() && haskey(KEY_TYPE)) {
    getkeyint(keyslot(KEY_TYPE).firstvalue, &b->typecode);
    if (!msgok()) unparsekeyword(KEY_TYPE, typedunitscale());
  }
  if (msgok() && haskey(KEY_SUBTYPE)) {
    int16_t v = 0;
    getkeyint(keyslot(KEY_SUBTYPE).firstvalue, &v);
    // Only the low byte is kept: 258 is stored as 2.
    if (msgok()) b->flag = static_cast<uint8_t>(v & 0xff);
    else unparsekeyword(KEY_SUBTYPE, typedunitscale());
  }
  if (msgok() && haskey(KEY_POINTAGE)) {
    int16_t p = b->pointage;
    getkeybyte(&p);
    if (msgok()) b->pointage = p;
  }
}

void cmdbezier() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (!haskey(KEY_TO)) {
    setmsg("UIDMIS");
    return;
  }
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!haskey(KEY_ITEM) && view->numberingon == 0) {
    setmsg("UILCUR");
    return;
  }
  zitem* item = nullptr;
  allocitem(&item, ITEM_BEZIER);
  zbezieritem* b = asbezier(item);
  b->typecode = doc->drawdefaults.linetype;
  b->pointage = doc->drawdefaults.pointage;
  b->p[0] = view->lastpoint;
  if (haskey(KEY_FROM)) readbezpoint(KEY_FROM, &b->p[0]);
  if (msgok()) readbezpoint(KEY_TO, &b->p[3]);
  // Each control starts on its own end, so both ends must be read before this. The call below
  // reads them again and then puts in CONTROL1 and CONTROL2 if given.
  b->p[1] = b->p[0];
  b->p[2] = b->p[3];
  if (msgok()) readbezierkeys(b);
  if (!msgok()) {
    ideleteitem_impl(&item);
    return;
  }
  // Opened only after all keywords are read, so a bad one starts no undo step.
  openundostep(doc);
  const zcoord_tag end = b->p[3];
  const zcoord_tag c2 = b->p[2];
  zitemtree* section = additematcurrent(0, nullptr, item, 0, 0);
  if (section == nullptr || !msgok()) return;
  zenviron where{};
  initenviron(doc, section, &where);
  undorecordenvitem(doc, &where, b->itemnum);
  view->lastpoint = end;
  const float dx = end.x - c2.x, dy = end.y - c2.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // This is the length of the last control arm, not of the curve; the arm's direction is the
  // tangent at the end. Without CONTROL2 the arm is zero and the angle falls back to a quarter
  // turn.
  view->curlength = length;
  if (length < 1e-6f) {
    view->lastangle = 1.5707964f;
  } else {
    float a = std::atan2(dy, dx);
    // An arm of (4, -4) gives -0.785, which is stored as 5.498.
    if (a < 0.0f) a += 6.2831853f;
    view->lastangle = a;
  }
}
