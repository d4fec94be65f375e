// RECTangle: four sides spanned by two corners (or a centre and a corner),
// optionally with rounded corners, or three sides built on an existing
// straight line through a point or at an offset; added as one group "R".
// Also the rubber-element check the reshaping commands share.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "core/cmds/blends.h"
#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/cmds/itemedit.h"
#include "core/cmds/reshapes.h"
#include "core/cmds/typeddraw.h"
#include "core/geom/points.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgereset.h"
#include "core/mfg/rubbercongruent.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Builds a rectangle as a chain of line items, numbers them in steps of 100 and hands the chain to
// addrectgroup(), which adds it or frees it. Free values select the form built on an existing
// line, which makes the three missing sides; otherwise two corners give all four. Errors travel in
// the message code, and each form deletes its temporary line before the group is added. The rest
// is shared with other commands: the parallel of a line through a point, and a scope object that
// has a rubber piece laid out again when an edit ends well.
constexpr float kTol = 0.005f;

// Only the attributes come from the model; the geometry is wiped and rebuilt. The radius of -1
// marks a straight line, since zero and above is taken as an arc throughout. The caller owns the
// copy.
zitem* linecopy(const zitem* model, zcoord_tag s, zcoord_tag e) {
  zitem* copy = icopyitem_impl(model);
  copy->next = nullptr;
  zgeomline& g = asline(copy)->geom;
  g = zgeomline{};
  g.radius = -1.0f;
  g.startx = s.x;
  g.starty = s.y;
  g.endx = e.x;
  g.endy = e.y;
  g.length = pointdistance(s, e);
  return copy;
}

// The chain (numbers already set) as a new group "R" at the current item.
void addrectgroup(zitem* chain) {
  // The chain belongs to this function from the call on, so callers need not check for errors
  // first: a message set while building leads to its release here.
  if (!msgok()) {
    idelitemlist_impl(&chain);
    return;
  }
  // Asked for before the group goes in, because the add may move the current position. Zero means
  // there is no number to record for undo.
  const int number = placedrefnumber();
  zitemtree* section = additematcurrent(0, "R", chain, 0, 0);
  if (section == nullptr || !msgok() || number == 0) return;
  if (zdoc_tag* doc = getcurdoc()) {
    zenviron where{};
    initenviron(doc, section, &where);
    undorecordenvitem(doc, &where, number);
  }
}

void rectonline() {
  zdoc_tag* doc = getcurdoc();
  const float f = editunitscale();
  bool through = false;
  zcoord_tag t{};
  float d = 0.0f;
  // THROUGH takes precedence when OFFSET is given too.
  if (haskey(KEY_THROUGH)) {
    getkeypoint(KEY_THROUGH, f, &t);
    through = true;
  } else if (haskey(KEY_OFFSET)) {
    readkeylength(KEY_OFFSET, &d);
  } else {
    setmsg("UIDMIS");
  }
  if (!msgok()) return;
  zitem* copy = nullptr;
  zenviron env{};
  int number = 0;
  if (!readkeyitem(kFreeValuesKey, 0, &copy, &env, &number)) return;
  if (copy->type != ITEM_LINE) {
    setmsg("UIDLIN");
  } else if (asline(copy)->geom.radius >= 0.0f) {
    setmsg("UILARC");
  } else if (asline(copy)->geom.length < kTol) {
    // A line this short has no usable direction for the sides to follow.
    setmsg("UILZER");
  }
  if (!msgok()) {
    ideleteitem_impl(&copy);
    return;
  }
  // A reference into the copy, so it must not be used once the copy is deleted below.
  const zgeomline& g = asline(copy)->geom;
  const zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
  zcoord_tag s2{}, e2{};
  if (through) {
    parallelthrough(&g, t.x, t.y, &s2, &e2);
  } else {
    zcoord_tag u{};
    float len = 0.0f;
    unitvecdist(s, e, &u, &len);
    // A positive offset goes to the right of the direction from s to e. For a line from (0, 0) to
    // (10, 0) and an offset of 2, s2 is (0, -2) and e2 is (10, -2).
    s2 = {s.x + d * u.y, s.y - d * u.x};
    e2 = {e.x + d * u.y, e.y - d * u.x};
  }
  zitem* side1 = linecopy(copy, e, e2);
  resetitembridges(doc, side1);
  // A full copy of the given line, run backwards. Its length needs no update because the parallel
  // side is equally long.
  zitem* side2 = icopyitem_impl(copy);
  side2->next = nullptr;
  zgeomline& g2 = asline(side2)->geom;
  g2.startx = e2.x;
  g2.starty = e2.y;
  g2.endx = s2.x;
  g2.endy = s2.y;
  // Copied after side1's bridges were reset, and of the same length, so only its ends have to be
  // set.
  zitem* side3 = icopyitem_impl(side1);
  side3->next = nullptr;
  zgeomline& g3 = asline(side3)->geom;
  g3.startx = s2.x;
  g3.starty = s2.y;
  g3.endx = s.x;
  g3.endy = s.y;
  ashdr(side1)->itemnum = 100;
  ashdr(side2)->itemnum = 200;
  ashdr(side3)->itemnum = 300;
  // The chain runs from the end of the given line round to its start, so that line closes the
  // rectangle as the fourth side.
  side1->next = side2;
  side2->next = side3;
  ideleteitem_impl(&copy);
  addrectgroup(side1);
}

void rectcorners(float blend) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  const float f = editunitscale();
  zcoord_tag p1{};
  if (haskey(KEY_FROM)) {
    getkeypoint(KEY_FROM, f, &p1);
  } else if (view != nullptr) {
    p1 = view->lastpoint;
  }
  if (!msgok()) return;
  zcoord_tag p2{};
  if (haskey(KEY_TO)) {
    getkeypoint(KEY_TO, f, &p2);
  } else if (haskey(KEY_BY)) {
    zcoord_tag by{};
    getkeypoint(KEY_BY, f, &by);
    p2 = {p1.x + by.x, p1.y + by.y};
  } else {
    setmsg("UIDMIS");
  }
  if (!msgok()) return;
  // The first point is the centre here and is replaced by the corner opposite p2: centre (5, 5)
  // and corner (8, 7) give (2, 3). This must follow the BY step, which measures from the centre.
  if (haskey(KEY_CENTER) || haskey(KEY_CENTRE)) p1 = {2.0f * p1.x - p2.x, 2.0f * p1.y - p2.y};
  // Tested after the mirroring, which can put a corner outside the limit even if both typed points
  // were inside.
  if (std::fabs(p1.x) > 1e6f || std::fabs(p1.y) > 1e6f || std::fabs(p2.x) > 1e6f || std::fabs(p2.y) > 1e6f) {
    setmsg("UILSIZ");
    return;
  }
  const zcoord_tag c[4] = {{p1.x, p1.y}, {p2.x, p1.y}, {p2.x, p2.y}, {p1.x, p2.y}};
  zlineitem first{}, second{};
  filllinerecord(&first, c[0], c[1]);
  filllinerecord(&second, c[1], c[2]);
  if (!msgok()) return;
  zitem* model = nullptr;
  allocitem(&model, ITEM_LINE);
  zlineitem* m = asline(model);
  // The model carries just the attributes common to all sides; linecopy() supplies the geometry.
  m->typecode = first.typecode;
  m->pointage = first.pointage;
  m->bridgeset = first.bridgeset;
  zitem* sides[4];
  for (int i = 0; i < 4; ++i) {
    // The modulo brings the fourth side back to the first corner.
    sides[i] = linecopy(model, c[i], c[(i + 1) % 4]);
    if (i > 0) sides[i - 1]->next = sides[i];
  }
  ideleteitem_impl(&model);
  zitem* chain = sides[0];
  // The address is passed so that the chain's head can change. If a message is set here,
  // addrectgroup() frees the chain and no group is added.
  if (blend > kTol) blendcorners(blend, &chain);
  // Sides take 100 .. 400, the arc after a side its number plus one.
  int n = 0;
  for (zitem* it = chain; it != nullptr; it = it->next) {
    const bool arc = asline(it)->geom.radius >= 0.0f;
    // With rounded corners this gives 100, 101, 200, 201 and so on: after arc 101, 101 / 100 + 1
    // is 2, so the next side becomes 200.
    n = arc ? n + 1 : (n / 100 + 1) * 100;
    ashdr(it)->itemnum = static_cast<uint16_t>(n);
    resetitembridges(doc, it);
  }
  addrectgroup(chain);
  // Moved only on success, so that a following command can start from this corner.
  if (view != nullptr && msgok()) view->lastpoint = p2;
}

}  // namespace

// The distance is signed along the normal (u.y, -u.x). For a line from (0, 0) to (10, 0) and the
// point (3, 4) it is -4, giving (0, 4) and (10, 4). The line must have some length, or there is no
// direction to work with.
void parallelthrough(const zgeomline* line, float tx, float ty, zcoord_tag* s2, zcoord_tag* e2) {
  const zcoord_tag s{line->startx, line->starty}, e{line->endx, line->endy};
  zcoord_tag u{};
  float len = 0.0f;
  unitvecdist(s, e, &u, &len);
  const zcoord_tag n{u.y, -u.x};
  const float off = (tx - s.x) * n.x + (ty - s.y) * n.y;
  *s2 = {s.x + off * n.x, s.y + off * n.y};
  const float full = pointdistance(s, e);
  *e2 = {s2->x + full * u.x, s2->y + full * u.y};
}

// Nothing is looked up when there is no design or an error is already pending.
zrubbereditscope::zrubbereditscope(const char* verb) {
  doc_ = getcurdoc();
  if (doc_ != nullptr && msgok()) piece_ = congruentrubberfromcommand(verb, doc_, nullptr);
}

zrubbereditscope::~zrubbereditscope() {
  if (piece_ == nullptr) return;
  if (msgok()) {
    // Runs when the owning command returns, so changed items must have been written back by then.
    // The message is cleared afterwards to keep a layout problem from failing a command that
    // succeeded.
    relayoutrubberelement(doc_, piece_);
    clearmsg();
  } else {
    zkeepmsg keep;
    relayoutrubberelement(nullptr, nullptr);  // drops the prepared list only
  }
}

// For a command that gives up the relayout: the prepared list is released and the null piece makes
// the destructor do nothing.
void zrubbereditscope::drop() {
  if (piece_ == nullptr) return;
  zkeepmsg keep;
  relayoutrubberelement(nullptr, nullptr);
  piece_ = nullptr;
}

void rectcommand() {
  if (zdoc_tag* doc = getcurdoc()) openundostep(doc);
  // The blend radius is checked whichever form follows.
  float blend = 0.0f;
  if (haskey(KEY_BLEND)) readkeylength(KEY_BLEND, &blend);
  if (!msgok()) return;
  // Any free value selects the form on a line, which takes no blend radius.
  if (keyslot(kFreeValuesKey).valuecount > 0) {
    rectonline();
  } else {
    rectcorners(blend);
  }
}
