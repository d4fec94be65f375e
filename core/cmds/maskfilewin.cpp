// MASk and FILEWIN: a rectangular mask item at the lowest free number of the
// working section, and a file-window item at the current item position;
// with the keyword readers the change of existing items shares.
#include <cmath>

#include "core/cmds/annotations.h"
#include "core/cmds/handlers.h"
#include "core/cmds/itemedit.h"
#include "core/cmds/typeddraw.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/mfg/resultitems.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// Builds mask and file-window items from keywords and puts them into the design as undoable steps.
// Each command fills a new item with defaults, passes it to its key reader, and stores it once no
// message is set. The readers change just the fields whose keywords are present, which lets them
// work on existing items too. They report through the shared message, and a set message stops the
// reading of later keys.
constexpr float kTol = 0.005f;

float unitfactor() { return typedunitscale(); }

// Returns the index of the i-th number after the verb, or 0 when fewer were given.
int freevalue(int i) {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  return i < slot.valuecount ? slot.firstvalue + i : 0;
}

// A number truncated toward zero into the field.
void truncatedvalue(int k, int32_t* out) {
  const float v = cmdvalue(keyslot(k).firstvalue);
  // 2147483520 is the largest float below 2^31; casting anything beyond it to int32_t would be
  // undefined. Within the bound 7.9 becomes 7 and -7.9 becomes -7. On failure *out keeps its old
  // value.
  if (std::fabs(v) > 2147483520.0f) {
    unparsekeyword(k, unitfactor());
    setmsg("UIDVAL");
    return;
  }
  *out = static_cast<int32_t>(std::trunc(v));
}

}  // namespace

// AT, the numbers after the verb (unless skipped), TYPe, POSition, LENgth
// and WIDth into the mask; *placed tells whether a position was given.
void readmaskkeys(zmaskitem* m, bool freevalues, bool* placed) {
  const float f = unitfactor();
  // AT comes first because the four-number form below measures length and width along m->dir.
  if (haskey(KEY_AT)) {
    float a = 0.0f;
    getkeyangle(KEY_AT, f, &a);
    if (msgok()) m->dir = zcoord_tag{std::cos(a), std::sin(a)};
  }
  const int count = keyslot(kFreeValuesKey).valuecount;
  // Two or three numbers give the centre, four or more give two opposite corners.
  if (freevalues && count >= 2) {
    char before[6];
    // A message left by AT is set aside so that the numbers can still be read, and is put back at
    // the end, where it replaces one set meanwhile. A blank first character means that there was
    // none.
    for (int i = 0; i < 6; ++i) before[i] = gwork->messagecode[i];
    clearmsg();
    zcoord_tag p{}, q{};
    getvaluelength(freevalue(0), &p.x, f);
    if (msgok()) getvaluelength(freevalue(1), &p.y, f);
    if (msgok() && count >= 4) {
      getvaluelength(freevalue(2), &q.x, f);
      if (msgok()) getvaluelength(freevalue(3), &q.y, f);
    }
    if (msgok()) {
      *placed = true;
      if (count >= 4) {
        m->pos = zcoord_tag{(p.x + q.x) / 2, (p.y + q.y) / 2};
        const float dx = q.x - p.x, dy = q.y - p.y;
        // Projects the diagonal on the mask direction and on its normal. Corners (0, 0) and (10,
        // 4) give length 10 and width 4 for direction (1, 0), but length 4 and width 10 for (0,
        // 1).
        m->length = std::fabs(dx * m->dir.x + dy * m->dir.y);
        m->width = std::fabs(-dx * m->dir.y + dy * m->dir.x);
      } else {
        m->pos = p;
      }
    }
    if (before[0] != ' ') {
      for (int i = 0; i < 6; ++i) gwork->messagecode[i] = before[i];
    }
  }
  if (msgok() && haskey(KEY_TYPE)) {
    getkeyint(keyslot(KEY_TYPE).firstvalue, &m->typecode);
    if (!msgok()) unparsekeyword(KEY_TYPE, f);
  }
  // Read after the numbers, so POSition, LENgth and WIDth override what the corners gave.
  if (msgok() && haskey(KEY_POSITION)) {
    getkeypoint(KEY_POSITION, f, &m->pos);
    if (msgok()) *placed = true;
  }
  if (msgok() && haskey(KEY_LENGTH)) {
    getkeylength(KEY_LENGTH, f, &m->length);
    // The refused value is already in the mask, so a caller must discard the item when a message
    // is set, as cmdmask does.
    if (msgok() && m->length < kTol) setmsg("UIRERR");
  }
  if (msgok() && haskey(KEY_WIDTH)) {
    getkeylength(KEY_WIDTH, f, &m->width);
    if (msgok() && m->width < kTol) setmsg("VSMALL");
  }
}

void cmdmask() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UISWRT");
    return;
  }
  if (!checkwritablesection(&view->workenv)) return;
  zitem* item = nullptr;
  allocitem(&item, ITEM_MASK);
  zmaskitem* m = asmask(item);
  // The defaults must be in place before the keys are read, since readmaskkeys leaves fields
  // without a keyword alone; the direction (1, 0) also serves the corner form when AT is absent.
  m->typecode = doc->drawdefaults.contype;
  m->width = doc->drawdefaults.conwidth;
  m->length = doc->drawdefaults.conlength;
  m->pos = view->lastpoint;
  m->dir = zcoord_tag{1.0f, 0.0f};
  bool placed = false;
  readmaskkeys(m, true, &placed);
  // A missing position outranks other errors: their message is replaced by UIPMIS.
  if (!placed) {
    clearmsg();
    setmsg("UIPMIS");
  }
  if (!msgok()) {
    ideleteitem_impl(&item);
    return;
  }
  // Opened after the keys are accepted, so a refused command leaves no empty undo step.
  openundostep(doc);
  zenviron env{};
  icopyenviron_impl(&view->workenv, &env);
  const int number = putfirstfreeitem(doc, view, item);
  if (number == 0) {
    setmsg("UILSPA");
    return;
  }
  // "WILNUM" is a warning: the mask is made and its number recorded.
  const bool warned = msgis("WILNUM");
  // The warning is lifted for the undo record, which would otherwise run with a message set, and
  // put back afterwards unless a real error has come up.
  if (warned) clearmsg();
  undorecordenvitem(doc, &env, number);
  if (warned && msgok()) setmsg("WILNUM");
}

void readfilewinkeys(zfilewinitem* w) {
  const float f = unitfactor();
  if (msgok() && haskey(KEY_TYPE)) {
    getkeyint(keyslot(KEY_TYPE).firstvalue, &w->typecode);
    if (!msgok()) unparsekeyword(KEY_TYPE, f);
  }
  if (msgok() && haskey(KEY_FILETYPE)) truncatedvalue(KEY_FILETYPE, &w->filetype);
  if (msgok() && haskey(KEY_FILENUM)) truncatedvalue(KEY_FILENUM, &w->filenum);
  if (msgok() && haskey(KEY_WSIDE)) truncatedvalue(KEY_WSIDE, &w->sideup);
  if (msgok() && haskey(KEY_ORIENT)) truncatedvalue(KEY_ORIENT, &w->rotation);
  if (msgok() && haskey(KEY_SCALE)) w->scale = cmdvalue(keyslot(KEY_SCALE).firstvalue);
  if (msgok() && haskey(KEY_OFFSET)) getkeylength(KEY_OFFSET, f, &w->margin);
  if (msgok() && haskey(KEY_LAYERS)) {
    const zkeyslot& slot = keyslot(KEY_LAYERS);
    truncatedvalue(KEY_LAYERS, &w->ivals[0]);
    // Cleared first so that a single value doesn't leave the second layer of an existing item
    // standing.
    w->ivals[1] = 0;
    if (msgok() && slot.valuecount >= 2) {
      // The second layer takes the same bound as the first: a float beyond
      // the field has no whole value to truncate to.
      const float v = cmdvalue(slot.firstvalue + 1);
      if (std::fabs(v) > 2147483520.0f) {
        unparsekeyword(KEY_LAYERS, f);
        setmsg("UIDVAL");
      } else {
        w->ivals[1] = static_cast<int32_t>(std::trunc(v));
      }
    }
  }
  if (msgok() && haskey(KEY_CALCEXPR)) getkeylongstr(KEY_CALCEXPR, &w->filename);
  if (msgok() && haskey(KEY_WINDOW)) getkeybox(KEY_WINDOW, f, false, &w->corner1, &w->corner2);
  if (msgok()) {
    // getjustification works on a 16-bit value, so the anchor goes through a copy and is stored
    // back on success.
    int16_t just = static_cast<int16_t>(w->anchor);
    getjustification(&just);
    if (msgok()) w->anchor = just;
  }
}

void cmdfilewin() {
  if (!haskey(KEY_WINDOW)) {
    setmsg("UIDMIS");
    return;
  }
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // Without an item keyword the number must come from the view's running numbering, so that has to
  // be on.
  if (!haskey(KEY_ITEM) && !haskey(KEY_ITEMREF) && view->numberingon == 0) {
    setmsg("UILCUR");
    return;
  }
  zitem* item = nullptr;
  allocitem(&item, ITEM_FILEWIN);
  zfilewinitem* w = asfilewin(item);
  // Starting values for the fields whose keywords are absent; file type 2 is the one the listing
  // prints as design.
  w->typecode = 20;
  w->filetype = 2;
  w->filenum = 1;
  w->scale = 0.0f;
  w->anchor = 4;
  // The item selectors' TYPes shares TYPe's spelling here: it names the type.
  if (haskey(KEY_TYPES)) {
    getkeyint(keyslot(KEY_TYPES).firstvalue, &w->typecode);
    if (!msgok()) unparsekeyword(KEY_TYPES, unitfactor());
  }
  // Called even after a TYPes error: each key there is guarded by msgok, so nothing more is read
  // and the test below drops the item.
  readfilewinkeys(w);
  if (!msgok()) {
    ideleteitem_impl(&item);
    return;
  }
  openundostep(doc);
  zitemtree* section = additematcurrent(0, nullptr, item, 0, 0);
  if (section == nullptr || !msgok()) return;
  zenviron where{};
  // The undo record takes the section the item went into, as returned by the call above, which
  // need not be the view's working section.
  initenviron(doc, section, &where);
  undorecordenvitem(doc, &where, w->itemnum);
}
