// The option and setting verbs: OPTion, RERUN, UNIts, LDEfault, INPut,
// PICKUP, SNAPPOINT and POINTSEL.
#include "core/lang/settingcmds.h"

#include <cmath>
#include <cstring>

#include "core/lang/cmdtransform.h"
#include "core/lang/consoleline.h"
#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/echo.h"

namespace {

// Carries out setting verbs whose arguments have already been compiled into numbers and keyword
// slots. Each handler reads those slots and writes to the document, the view, the work area or the
// console switches. The option verb unpacks one number and uses it as an index shared by a text
// table and a pair of switches that read and set, so an option number must mean the same in all
// three. Values that a getter may reject are held in locals and stored after msgok(), so a
// rejected value leaves the old setting. Errors are reported through setmsg and an early return.
constexpr int kOptionCount = 20;
// Applies at a unit scale of 1; unitscmd divides it by the scale in force.
constexpr float kPointTolerance = 0.005f;

// The state is the remainder of the packed option code divided by 4. The remainder 3 has no
// meaning and is refused.
enum : int { OPT_SHOW = 0, OPT_OFF = 1, OPT_ON = 2 };

// One option: what it is called when shown (null: never shown) and whether
// the plain listing includes it.
struct zoptiontext {
  // Null also changes what naming the option alone does: optioncmd then switches it off instead of
  // showing it.
  const char* text;
  // Also limits a bare ON or OFF: options 19 and 20 have a text but are left as they are by it.
  bool listed;
};
// Indexed by option number, hence the unused entry 0. The order must follow optionwords, whose
// index plus one is the number compiled into the statement.
const zoptiontext kOptionTexts[kOptionCount + 1] = {
    {nullptr, false},
    {"Automatic bridging (BRIDGES)", true},
    {nullptr, false},
    {"Automatic plot following (FOLLOW)", true},
    {"Current position following (CP)", true},
    {"Origin position following (ORIGIN)", true},
    {"Beep (BEEP)", true},
    {nullptr, false},
    {nullptr, false},
    {nullptr, false},
    {nullptr, false},
    {"Plot complement (COMP)", true},
    {"Seed menu cursor (SEED)", true},
    {"Menu graphics cursor (CURSOR)", true},
    {"Fill for graphics (FILL)", true},
    {nullptr, false},
    {nullptr, false},
    {nullptr, false},
    {nullptr, false},
    {"Graphics in image (BMPGRAPH)", false},
    {"Disable error for NEW/SEC [standard overlay] (NEWOLAY)", false},
};

bool menucurrent() { return gwork->menulevel > 0; }

// The value of option n; a switch without its record reads as off.
int optionvalue(int n, const zdoc_tag* doc, const zview_tag* view) {
  const zwork_tag* w = gwork;
  switch (n) {
    // The switch is the low byte of a wider field, so the higher bits must not make it read as on.
    case 1: return doc != nullptr ? (doc->bridging.autobridging & 0xff) : 0;
    case 3: return view != nullptr ? view->followoption : 0;
    case 4: return view != nullptr ? view->cpoption : 0;
    case 5: return view != nullptr ? view->originoption : 0;
    case 6: return w->beep;
    case 7: return view != nullptr ? view->quickmode : 0;
    case 8: return w->debug;
    case 9: return gconsoleswitches.multiplot;
    case 10: return w->echo;
    case 11: return view != nullptr ? view->compressoption : 0;
    case 12: return gconsoleswitches.seedcursor;
    case 13: return gconsoleswitches.menucursor;
    case 14: return view != nullptr ? view->fillgraphics : 0;
    case 15: return w->bezier;
    case 16: return gcolourmap;
    case 17: return w->skipmain;
    case 18: return view != nullptr ? view->updatefullsection : 0;
    case 19: return view != nullptr ? view->graphicsinimage : 0;
    case 20: return doc != nullptr ? doc->newoverlayok : 0;
    default: return 0;
  }
}

// An option whose document or view is absent is passed over without a message, so a bare ON still
// sets the others.
void setoption(int n, uint8_t on, zdoc_tag* doc, zview_tag* view) {
  zwork_tag* w = gwork;
  switch (n) {
    case 1:
      // Replaces the low byte and keeps the rest: 0x0301 with on = 0 becomes 0x0300.
      if (doc != nullptr) doc->bridging.autobridging = (doc->bridging.autobridging & ~0xff) | on;
      break;
    case 3:
      if (view != nullptr) view->followoption = on;
      break;
    case 4:
      if (view != nullptr) view->cpoption = on;
      break;
    case 5:
      if (view != nullptr) view->originoption = on;
      break;
    case 6: w->beep = on; break;
    case 7:
      if (view != nullptr) view->quickmode = on;
      break;
    case 8: w->debug = on; break;
    case 9: gconsoleswitches.multiplot = on; break;
    case 10: w->echo = on; break;
    case 11:
      if (view != nullptr) view->compressoption = on;
      break;
    case 12: gconsoleswitches.seedcursor = on; break;
    case 13: gconsoleswitches.menucursor = on; break;
    case 14:
      if (view != nullptr) view->fillgraphics = on;
      break;
    case 15: w->bezier = on; break;
    case 16: gcolourmap = on; break;
    case 17: w->skipmain = on; break;
    case 18:
      if (view != nullptr) view->updatefullsection = on;
      break;
    case 19:
      if (view != nullptr) view->graphicsinimage = on;
      break;
    case 20:
      if (doc != nullptr) doc->newoverlayok = on;
      break;
    default: break;  // PLOtfit changes nothing
  }
}

// The option must have a text. The callers see to that: listed entries all have one, and a single
// option is tested first.
void showoption(int n, const zdoc_tag* doc, const zview_tag* view) {
  outtext(kOptionTexts[n].text);
  outline(optionvalue(n, doc, view) != 0 ? " is ON." : " is OFF.");
}

// On null the message is already set, so a caller just returns.
zdoc_tag* needdoc() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) setmsg("UWSCUR");
  return doc;
}

// The first value written without a keyword, as a whole number.
int firstvalue() { return static_cast<int>(cmdvalue(keyslot(kFreeValuesKey).firstvalue)); }

}  // namespace

// The code is option * 4 + state: 14 gives option 3 and state 2, which is FOLlow ON. Option 0
// stands for all listed options, so code 0 lists them, 1 turns them off and 2 turns them on.
void optioncmd(zdoc_tag* doc, zview_tag* view) {
  // With no value given the slot's firstvalue is not read, and the verb lists the options.
  const int code = keyslot(kFreeValuesKey).valuecount > 0 ? firstvalue() : 0;
  const int n = code / 4;
  const int state = code % 4;
  // Keeps n within kOptionTexts before it is used as an index: code 84 would give option 21.
  if (n < 0 || n > kOptionCount || state > OPT_ON) {
    setmsg("UIDINV");
    return;
  }
  if (n == 0) {
    for (int i = 1; i <= kOptionCount; ++i) {
      if (!kOptionTexts[i].listed) continue;
      if (state == OPT_SHOW) {
        showoption(i, doc, view);
      } else {
        setoption(i, state == OPT_ON ? 1 : 0, doc, view);
      }
    }
    return;
  }
  if (state == OPT_SHOW) {
    if (kOptionTexts[n].text != nullptr) {
      showoption(n, doc, view);
    } else {
      // OPTion QUIck compiles to 28, so option 7 and state 0. It has no text to show, and naming
      // it turns it off.
      setoption(n, 0, doc, view);
    }
    return;
  }
  setoption(n, state == OPT_ON ? 1 : 0, doc, view);
}

void reruncmd(zdoc_tag* doc) {
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const zkeyslot& k = keyslot(kFreeValuesKey);
  if (k.valuecount > 0) {
    int16_t n = 0;
    getkeycount(k.firstvalue, &n);
    // The level is kept as 0 or 1: a written 5 is stored as 1, and zero or less as 0.
    if (msgok()) doc->rerun = n > 0 ? 1 : 0;
    return;
  }
  outtext("RERUN level");
  outnumber(doc->rerun, 1, 0);
  newline();
}

void unitscmd() {
  zdoc_tag* doc = needdoc();
  if (doc == nullptr) return;
  // 0 means no unit was written, 1 inches and 2 millimetres, as compileunits emits them. With 0
  // the scale stays and is reported.
  const int code = firstvalue();
  if (code == 1) doc->unitscale = kInchUnitScale;
  if (code == 2) doc->unitscale = 1.0f;
  // The report is left out when a unit was given while a menu is current. Asking without a unit is
  // answered even there.
  if (!(code != 0 && menucurrent())) {
    outtext("Current input is in ");
    outline(doc->unitscale != 1.0f ? "inches." : "metric.");
    newline();
  }
  // Must follow the scale change, as it uses the new scale: 1 gives 0.005, and a scale of 2 would
  // give 0.0025.
  doc->pointtol = kPointTolerance / doc->unitscale;
}

void linedefaultcmd() {
  zdoc_tag* doc = needdoc();
  if (doc == nullptr) return;
  zdrawdefaults& d = doc->drawdefaults;
  const bool type = haskey(KEY_TYPE);
  const bool pointage = haskey(KEY_POINTAGE);
  if (!type && !pointage) {
    outline("  Current defaults:");
    outtext("    Type    = ");
    outnumber(d.linetype, 0, 0);
    newline();
    outtext("    Pointage= ");
    outnumber(d.pointage, 0, 0);
    newline();
    return;
  }
  // Starting from the current values lets both be written back at the end even if one keyword was
  // given. Nothing is stored until both have been read, so a bad pointage also leaves the type as
  // it was.
  int16_t newtype = d.linetype;
  int16_t newpointage = d.pointage;
  if (type) getkeycount(keyslot(KEY_TYPE).firstvalue, &newtype);
  if (!msgok()) return;
  if (pointage) getkeybyte(&newpointage);
  if (!msgok()) return;
  d.linetype = newtype;
  d.pointage = newpointage;
}

void inputcmd() {
  zwork_tag* w = gwork;
  // The last digit is the device (0 keyboard, 1 cursor, 2 stylus, 3 digitiser) and 10 is added for
  // DEFault: 12 makes the stylus the default.
  const int code = firstvalue();
  const int device = code % 10;
  const bool asdefault = code >= 10;
  // A menu level outside the table falls back to level 0, so that the index into execlevels stays
  // valid.
  const int level = w->menulevel >= 0 && w->menulevel < kExecLevels ? w->menulevel : 0;
  zexeclevel& l = w->execlevels[level];
  switch (device) {
    case 0:
      // The keyboard can be chosen as the current device but not as the default.
      if (asdefault) {
        setmsg("UDGDEV");
        return;
      }
      l.inputdevice = 0;
      break;
    case 1:
    case 2:
      if (asdefault) {
        l.defaultinputdevice = device;
      } else {
        // Using the cursor or stylus now needs a displayed design; naming it as the default does
        // not.
        const zdoc_tag* doc = getcurdoc();
        if (doc == nullptr || doc->displayed == 0) {
          setmsg("UIPNOC");
          return;
        }
        l.inputdevice = device;
      }
      break;
    case 3:
      if (asdefault) l.defaultinputdevice = 3;
      break;
    default:
      setmsg("UIDINV");
      break;
  }
}

void pickupcmd() {
  zpickup& p = gwork->pickup;
  // One kind of setting is taken per call, tested in the order ROTATE, STRETCH, move. With ROTATE
  // present the other keywords are not looked at.
  if (haskey(KEY_ROTATE)) {
    float angle = 0;
    getkeyangle(KEY_ROTATE, getdocunitscale(), &angle);
    if (msgok()) p.angle = angle;
    return;
  }
  if (haskey(KEY_STRETCH)) {
    const zkeyslot& k = keyslot(KEY_STRETCH);
    // Both factors are read from consecutive values, so a single one is refused before either is
    // stored.
    if (k.valuecount < 2) {
      setmsg("UIDMIS");
      return;
    }
    p.stretch[0] = cmdvalue(k.firstvalue);
    p.stretch[1] = cmdvalue(k.firstvalue + 1);
    return;
  }
  zcoord_tag from{}, pivot{}, move{}, position{};
  ztransform_tag t{};
  buildcmdtransform(&from, &t, &pivot, &move, &position);
  // Whatever message the transform left is replaced by the one for missing data.
  if (!msgok()) {
    setmsg("UIDMIS");
    return;
  }
  // The displacement is held as two points. POSITION or TOLINE gives it from the from point to the
  // position, the other forms from the pivot to the move point.
  if (haskey(KEY_POSITION) || haskey(KEY_TOLINE)) {
    p.from[0] = from.x;
    p.from[1] = from.y;
    p.to[0] = position.x;
    p.to[1] = position.y;
  } else {
    p.from[0] = pivot.x;
    p.from[1] = pivot.y;
    p.to[0] = move.x;
    p.to[1] = move.y;
  }
}

void snappointcmd() {
  zview_tag* view = getcurview();
  const zkeyslot& k = keyslot(kFreeValuesKey);
  // Without both a position and a text the verb clears the current view's snap points. With no
  // view it does nothing and sets no message.
  if (!haskey(KEY_POSITION) || k.textcount <= 0) {
    if (view != nullptr) idelitemlist_impl(&view->snappoints);
    return;
  }
  zdoc_tag* doc = needdoc();
  if (doc == nullptr) return;
  if (view == nullptr) {
    setmsg("UIPNOC");
    return;
  }
  // The document's default line type serves unless TYPE is given.
  int16_t type = doc->drawdefaults.linetype;
  if (haskey(KEY_TYPE)) getkeycount(keyslot(KEY_TYPE).firstvalue, &type);
  if (!msgok()) return;
  zcoord_tag at{};
  getkeypoint(KEY_POSITION, doc->unitscale, &at);
  if (!msgok()) return;
  char text[134];
  int16_t length = 0;
  getkeyline(kFreeValuesKey, text, &length);
  if (!msgok()) return;
  // The item is allocated after the last check that can return, so no early return has an item to
  // free.
  zitem* item = nullptr;
  allocitem(&item, ITEM_TEXT);
  ztextitem* t = astext(item);
  t->typecode = type;
  t->cell.anchorx = at.x;
  t->cell.anchory = at.y;
  setlongstr(&t->text, text, length);
  // Walking the links rather than the items lets an empty list and a filled one be extended by the
  // same assignment, with the new point last.
  zitem** tail = &view->snappoints;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = item;
  // The new point shows at once on a shown design, as picked items do.
  if (doc->displayed != 0) echoitem(item);
}

void pointselcmd() {
  zdoc_tag* doc = needdoc();
  if (doc == nullptr) return;
  // The switches are rewritten on each call, so a keyword left out turns its kind of point off.
  doc->pickends = haskey(KEY_ENDPT) ? 1 : 0;
  doc->pickmidpoints = haskey(KEY_MIDPT) ? 1 : 0;
  doc->pickdivisions = haskey(KEY_DIVPT) ? 1 : 0;
  // The offset point lies at the offset length along the item.
  doc->pickdivdistswitch = haskey(KEY_OFFSET) ? 1 : 0;
  // Without OFFSET its switch is now off and the stored distance is left as it was.
  if (!haskey(KEY_OFFSET)) return;
  float length = 0;
  getkeylength(KEY_OFFSET, doc->unitscale, &length);
  if (msgok()) doc->pickdivdistance = length;
}
