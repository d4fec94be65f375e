// WORk (the working section), ITEm and LASt (the number the next item takes)
// and SCRoll (the height of the console's text area).
#include <cstdio>
#include <cstring>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/consoleline.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/terminal.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "korvid/cmdwindows.h"
#include "korvid/context.h"
#include "korvid/viewmarkers.h"

namespace {

// A stored default step of 0 (ITEM n INITIAL without a step) would divide
// by zero wherever numbering rounds to the step: it counts as the smallest.
int usablestep(int step) { return step > 0 ? step : 1; }

// The first number of the section's numbering above its highest item, or
// numbering off with "WILNUM" when that passes the last number.
void numberafterlast(zview_tag* view) {
  const int step = usablestep(view->defaultstep);
  const int highest = lastitemnum(view->workenv.node);
  const int next = highest + step - highest % step;
  view->itemstep = static_cast<int16_t>(step);
  if (next > kMaxItemNumber) {
    view->numberingon = 0;
    view->curitem = 0;
    setmsg("WILNUM");
    return;
  }
  view->numberingon = 1;
  view->curitem = static_cast<uint16_t>(next);
}

}  // namespace

void cmdwork() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return;
  }
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  const bool withpath = slot.textcount > 0;
  if (withpath) {
    zenviron env = view->workenv;
    getkeysection(slot.firsttext, &env);
    if (!msgok()) return;
    if (env.node == nullptr) {
      setmsg("USNNOT");
      return;
    }
    // Only the place changes: the current item number and point stay, so a
    // number set before WORK is the one the next item takes.
    view->workenv = env;
  }
  if (!msgok() || (withpath && gwork->execlevel != 0)) return;
  char path[4096];
  path[0] = '\0';
  if (!sameenviron(&view->workenv, &doc->workenv))
    getrelativepath(&view->workenv, &doc->workenv, path, sizeof path);
  outtext("Working section is ");
  if (path[0] == '\0') {
    outline("top section.");
  } else {
    if (path[0] != ':') outtext(":");
    outline(path);
  }
}

void cmditem() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  int16_t number = 0;
  int16_t step = 0;
  if (gwork->parsedcmd.cmdcode == VERB_ITEM && slot.valuecount > 0 && cmdvalue(slot.firstvalue) > 0.0f) {
    getkeyhundredths(slot.firstvalue, &number);
    if (msgok() && slot.valuecount > 1) getkeyhundredths(slot.firstvalue + 1, &step);
    if (!msgok()) return;
  }
  if (haskey(KEY_INITIAL)) {
    doc->defcuritem = static_cast<uint16_t>(number);
    view->defaultstep = static_cast<int16_t>(usablestep(step));
    return;
  }
  if (checkwritablesection(&view->workenv) == 0) return;
  if (number < 1) {
    numberafterlast(view);
    if (!msgok()) return;
  } else {
    if (nextitemnum(view->workenv.node, number, nullptr) == number) {
      setmsg("UILEXT");
      return;
    }
    view->numberingon = 1;
    view->curitem = static_cast<uint16_t>(number);
    view->itemstep = static_cast<int16_t>(step > 0 ? step : usablestep(view->defaultstep));
  }
  if (haskey(KEY_CP)) return;
  initviewcurrentitem(view);
  printcurposition(view);
}

void cmdscroll() {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  int16_t lines = 0;
  if (slot.valuecount > 0) getkeycount(slot.firstvalue, &lines);
  if (!msgok()) return;
  // Only a console window has a scroll area; the plain console has none.
  if (textwindowid() == qb::kNoWindow || lines < 9) return;
  settextrows(lines);
  gterminal.scroll = lines;
  setpaintmargins();
}
