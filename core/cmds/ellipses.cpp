// ELLipse: an axis-parallel ellipse as a closed chain of arcs through points
// of the true ellipse, added as one group "EL".
#include <cmath>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/cmds/typeddraw.h"
#include "core/geom/arcpieces.h"
#include "core/geom/curves.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
// More arcs than a section can number are never wanted.
constexpr double kMaxArcs = 29900.0;

}  // namespace

void ellipsecommand() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc != nullptr) openundostep(doc);
  const float f = editunitscale();
  zcoord_tag c{};
  if (haskey(KEY_FROM)) {
    getkeypoint(KEY_FROM, f, &c);
  } else if (view != nullptr) {
    c = view->lastpoint;
  }
  if (!msgok()) return;
  float a = 0.0f, b = 0.0f;
  if (haskey(KEY_TO)) {
    zcoord_tag p{};
    getkeypoint(KEY_TO, f, &p);
    // TO names a corner seen from the centre, so the differences already are the half axes,
    // whereas BY gives full width and height. About a centre at 0,0, TO 4,3 and BY 8,6 draw the
    // same ellipse.
    a = std::fabs(p.x - c.x);
    b = std::fabs(p.y - c.y);
  } else if (haskey(KEY_BY)) {
    zcoord_tag d{};
    getkeypoint(KEY_BY, f, &d);
    a = std::fabs(d.x) / 2.0f;
    b = std::fabs(d.y) / 2.0f;
  } else {
    setmsg("UIDMIS");
  }
  if (!msgok()) return;
  const float m = std::fmin(a, b);
  int n = 0;
  if (haskey(KEY_STEP)) {
    const zkeyslot& slot = keyslot(KEY_STEP);
    const double v = slot.valuecount > 0 ? static_cast<double>(cmdvalue(slot.firstvalue)) : 0.0;
    // The negated comparison also refuses a value that is not a number.
    if (!(v + 0.5 <= kMaxArcs + 0.5)) {
      setmsg("UIDVAL");
      return;
    }
    // Rounds to the nearest count, 12.5 to 13; anything below 0.5 gives 0, and the command then
    // ends without drawing.
    n = v + 0.5 >= 1.0 ? static_cast<int>(v + 0.5) : 0;
  } else if (m >= 0.005f) {
    float step = 0.0f;
    // The smaller half axis serves as the unit: a = 4 and b = 2 pass the ratios 2 and 1. The
    // branch needs m of at least 0.005, so the division is never by zero, and a thinner ellipse
    // without a step count draws nothing.
    iellipsedt_impl(m, kTwoPi, a / m, b / m, 0.2f, &step, &n);
    // A very flat ellipse would need more arcs than a section can number.
    if (n > kMaxArcs) {
      setmsg("UIDVAL");
      return;
    }
  }
  if (n <= 0) return;
  zlineitem rec{};
  fillarcrecord(&rec, {0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}, 1.0f, 1.0f, true);
  if (!msgok()) return;
  zitem* circle = nullptr;
  allocitem(&circle, ITEM_LINE);
  zlineitem* line = asline(circle);
  line->typecode = rec.typecode;
  line->pointage = rec.pointage;
  line->bridgeset = rec.bridgeset;
  line->geom = rec.geom;
  // Scales the unit circle by a along x and b along y and moves its centre to c, while the call
  // splits it into n arcs.
  const ztransform_tag t{c.x, c.y, a, 0.0f, 0.0f, b};
  transformarcpieces(&t, n, &circle);
  // Fetched before the group is added and used afterwards to name it in the undo record; with 0 no
  // record is made.
  const int groupnum = placedrefnumber();
  zitemtree* section = additematcurrent(0, "EL", circle, 0, 1);
  if (section == nullptr || !msgok() || doc == nullptr || groupnum == 0) return;
  zenviron where{};
  initenviron(doc, section, &where);
  undorecordenvitem(doc, &where, groupnum);
}
