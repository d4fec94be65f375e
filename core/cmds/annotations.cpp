// ARRow and TEXt: arrow and text items added at the current item position.
#include <cmath>

#include "core/cmds/annotations.h"
#include "core/cmds/handlers.h"
#include "core/geom/arcs.h"
#include "core/geom/primitives.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "core/model/sectiontree.h"
#include "core/model/textitems.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/doccolours.h"
#include "core/style/fonts.h"
#include "korvid/context.h"

namespace {

// Two commands each build one item in a new undo step, fill it from the keywords and hand it to
// additematcurrent. The message code is the state the steps share: keyword reading stops once it
// is set, and an item that fails before its placement is deleted by its command. A successful
// placement is then recorded for undo. The arrow finally moves the view's last point, length and
// angle to its tip.
constexpr float kHalfTurn = 3.1415927f;

float unitfactor() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->unitscale : 25.4f;
}

void recordplaced(zitemtree* section, int number) {
  zdoc_tag* doc = getcurdoc();
  if (section == nullptr || doc == nullptr || !msgok()) return;
  zenviron where{};
  initenviron(doc, section, &where);
  undorecordenvitem(doc, &where, number);
}

// The number the placement will give (for the undo record of a sub-section).
int placenumber() {
  if (haskey(KEY_ITEM)) {
    int16_t n = 0, step = 0;
    getkeyitemnum(KEY_ITEM, &n, unitfactor(), &step);
    // Any message from this read is dropped, since only a number for the undo record is wanted
    // here.
    clearmsg();
    return n;
  }
  const zkeyslot& ref = keyslot(KEY_ITEMREF);
  // The added 0.1 keeps a product just below a whole number from being cut to the one before: 2.5
  // gives 250.1 and so 250.
  if (ref.valuecount > 0) return static_cast<int>(cmdvalue(ref.firstvalue) * 100.0f + 0.1f);
  return getcurview()->curitem;
}

// Only a view without a current item and without ITEm or ITEMREF fails here;
// the placement itself reads the number those give.
bool havecurrentitem() {
  zview_tag* view = getcurview();
  if (view == nullptr || getcurdoc() == nullptr) {
    setmsg("UWSCUR");
    return false;
  }
  if (!haskey(KEY_ITEM) && !haskey(KEY_ITEMREF) && view->numberingon == 0) {
    setmsg("UILCUR");
    return false;
  }
  return true;
}

// Bulge of the arc through start and end of radius r: its signed sweep.
float bulgeofradius(zcoord_tag start, zcoord_tag end, float r) {
  if (std::fabs(r) < 0.005f) return 0.0f;
  const double c = std::hypot(static_cast<double>(end.x) - start.x, static_cast<double>(end.y) - start.y);
  const double u = c / (2.0 * r);
  // Here u is the sine of half the sweep, with the sign of r. Chord 10 and radius 10 give u = 0.5
  // and a sweep of 1.047. Radius 4 gives 1.25, too small to span the chord, so the sweep stops at
  // a half turn.
  if (std::fabs(u) >= 1.0) return u < 0.0 ? -kHalfTurn : kHalfTurn;
  return static_cast<float>(2.0 * std::atan2(u, std::sqrt(1.0 - u * u)));
}

}  // namespace

void readarrowkeys(zarrowitem* a) {
  const float unit = unitfactor();
  if (msgok() && haskey(KEY_TYPE)) {
    getkeyint(keyslot(KEY_TYPE).firstvalue, &a->typecode);
    if (!msgok()) unparsekeyword(KEY_TYPE, unit);
  }
  // FROm is read before BY and AT because both measure from a->start. A field whose keyword is
  // absent keeps the value it came with.
  if (msgok() && haskey(KEY_FROM)) getkeypoint(KEY_FROM, unit, &a->start);
  if (msgok() && haskey(KEY_TO)) getkeypoint(KEY_TO, unit, &a->end);
  if (msgok() && haskey(KEY_BY)) {
    if (haskey(KEY_TO)) {
      setmsg("UIKCON");
    } else {
      zcoord_tag d{0.0f, 0.0f};
      getkeypoint(KEY_BY, unit, &d);
      if (msgok()) a->end = zcoord_tag{a->start.x + d.x, a->start.y + d.y};
    }
  }
  // AT sets the end anew, over one from TO or BY, and needs BYX, BYY or LENgth to say how far; the
  // first present in that order wins.
  if (msgok() && haskey(KEY_AT)) {
    float angle = 0.0f;
    getkeyangle(KEY_AT, unit, &angle);
    const double c = std::cos(static_cast<double>(angle)), s = std::sin(static_cast<double>(angle));
    if (!msgok()) {
    } else if (haskey(KEY_BYX)) {
      float dx = 0.0f;
      getkeylength(KEY_BYX, unit, &dx);
      // A vertical direction has no finite end for a given BYX, so a cosine near zero fails before
      // the result is stored. At 45 degrees BYX 10 moves the end by 10 in both x and y.
      if (msgok() && std::fabs(c) < 1e-5) setmsg("UILCON");
      if (msgok()) a->end = zcoord_tag{a->start.x + dx, static_cast<float>(a->start.y + dx * s / c)};
    } else if (haskey(KEY_BYY)) {
      float dy = 0.0f;
      getkeylength(KEY_BYY, unit, &dy);
      if (msgok() && std::fabs(s) < 1e-5) setmsg("UILCON");
      if (msgok()) a->end = zcoord_tag{static_cast<float>(a->start.x + dy * c / s), a->start.y + dy};
    } else if (haskey(KEY_LENGTH)) {
      float l = 0.0f;
      getkeylength(KEY_LENGTH, unit, &l);
      if (msgok()) a->end = zcoord_tag{static_cast<float>(a->start.x + l * c), static_cast<float>(a->start.y + l * s)};
    } else {
      setmsg("UIDMIS");
    }
  }
  if (msgok() && haskey(KEY_SIZE)) getkeylength(KEY_SIZE, unit, &a->headsize);
  if (msgok() && haskey(KEY_SWIDTH)) getkeylength(KEY_SWIDTH, unit, &a->width);
  if (msgok() && haskey(KEY_HEADTYPE)) {
    int16_t head = 0;
    getkeycount(keyslot(KEY_HEADTYPE).firstvalue, &head);
    if (msgok()) a->headflags = head;
    else unparsekeyword(KEY_HEADTYPE, unit);
  }
  if (!msgok()) return;
  // The bulge comes last because it depends on the final start and end. RADius wins over THRough;
  // with neither, the sweep stays as it was.
  if (haskey(KEY_RADIUS)) {
    float r = 0.0f;
    getkeylength(KEY_RADIUS, unit, &r);
    if (msgok()) a->sweep = bulgeofradius(a->start, a->end, r);
  } else if (haskey(KEY_THROUGH)) {
    zcoord_tag p{0.0f, 0.0f};
    getkeypoint(KEY_THROUGH, unit, &p);
    if (msgok()) {
      zgeomline g{};
      arc3points(&a->start, &p, &a->end, &g);
      a->sweep = g.sweep;
    }
  }
}

void cmdarrow() {
  if (!havecurrentitem()) return;
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  openundostep(doc);
  zitem* item = nullptr;
  allocitem(&item, ITEM_ARROW);
  zarrowitem* a = asarrow(item);
  a->typecode = doc->drawdefaults.linetype;
  a->headsize = doc->drawdefaults.textsize;
  a->start = view->lastpoint;
  a->end = view->lastpoint;
  readarrowkeys(a);
  if (!msgok()) {
    ideleteitem_impl(&item);
    return;
  }
  // The shaft as a line or arc, read before the section takes the item.
  zgeomline shaft{};
  curvetogeomline(a, &shaft);
  zitemtree* section = additematcurrent(0, nullptr, item, 0, 0);
  if (section == nullptr) return;
  recordplaced(section, a->itemnum);
  if (!msgok()) return;
  // Drawing goes on from the arrow's tip, the way its shaft runs there.
  view->lastpoint = {shaft.endx, shaft.endy};
  view->curlength = shaft.length;
  float angle = ifinishang_impl(&shaft);
  const float turn = static_cast<float>(2.0 * M_PI);
  // Brings the angle into the range from 0 up to, but not including, a full turn: -1.57 becomes
  // 4.71. The second test also catches a tiny negative angle that rounds to exactly one turn in
  // the addition.
  if (angle < 0.0f) angle += turn;
  if (angle >= turn) angle -= turn;
  view->lastangle = angle;
}

void cmdtext() {
  if (!havecurrentitem()) return;
  zdoc_tag* doc = getcurdoc();
  openundostep(doc);
  zitem* item = nullptr;
  allocitem(&item, ITEM_TEXT);
  ztextitem* text = astext(item);
  inittextfromcommand(text);
  if (msgok() && (haskey(KEY_FONT) || haskey(KEY_TYPE))) fontfromkeyword(doc, &text->typecode);
  if (msgok()) readtextcommand(text, nullptr);
  int colour = -1;
  // The colour is added only after the whole text has been read, so a failing keyword adds none.
  if (msgok() && haskey(KEY_CMYK)) colour = addcurrentcolor(doc);
  if (!msgok()) {
    ideleteitem_impl(&item);
    return;
  }
  if (colour < 0) {
    zitemtree* section = additematcurrent(0, nullptr, item, 0, 0);
    if (section != nullptr) recordplaced(section, text->itemnum);
    return;
  }
  // The colour rides on a sub-section of its own that holds the text alone.
  text->itemnum = 100;
  const int number = placenumber();
  // Colour 7 is passed as 1007 and 1234 as 1234: the remainder keeps the value between 1000 and
  // 1999, which fits int16_t.
  zitemtree* section = additematcurrent(0, "COLOR", item, static_cast<int16_t>(1000 + colour % 1000), 0);
  // The record takes the number worked out before the placement, not the text's own 100 inside the
  // sub-section.
  if (section != nullptr) recordplaced(section, number);
}
