/*
 * Keeps the stack of form records in promptarea in step with the control levels of menu blocks,
 * and moves the running file back into those blocks or past them. startmenuop pushes a control
 * level and then a form level, startformlevel fills the new record from the command, and closeform
 * pops it and hands a message down to the enclosing form. The form number is repeated in
 * glevels.formcount, so both change together. leavemenublock jumps first and pops afterwards,
 * because the jump reads the control level; the jumps do nothing when the top control level is not
 * a menu's.
 */
#include "core/lang/formlevels.h"

#include <cstring>

#include "core/func/execlevels.h"
#include "core/lang/blockstore.h"
#include "core/lang/controllevels.h"
#include "core/lang/evaluate.h"
#include "core/lang/formgrid.h"
#include "core/lang/formrecords.h"
#include "core/lang/formruntime.h"
#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"
#include "korvid/cmdoptions.h"
#include "korvid/cmdwindows.h"
#include "korvid/plotsetup.h"

namespace {

int curlevel() {
  // Clamped to 0..kExecLevels because the result indexes the level arrays directly.
  const int l = gwork->execlevel;
  return l < 0 ? 0 : (l > kExecLevels ? kExecLevels : l);
}

bool isformkind(int32_t kind) {
  return kind == kCtlAction || kind == kCtlMenuClosed || kind == kCtlMenuTitle || kind == kCtlMenuAction;
}

// The innermost control level of the current execution level when it
// belongs to a menu; null otherwise.
zcontrollevel* menublock() {
  const int mark = gcontrol.controlmark[curlevel()];
  // The mark is the count below which control levels belong to outer execution levels: with mark 3
  // and count 3 this level owns none, with count 4 entry 4 is its innermost.
  if (gcontrol.count <= mark) return nullptr;
  zcontrollevel* lv = &gcontrol.levels[gcontrol.count];
  return isformkind(lv->kind) ? lv : nullptr;
}

bool textlevel() {
  const zexeclevel& l = gwork->execlevels[curlevel()];
  if (l.filecode == 0) return false;
  const zfilecode* f = filecodeentry(l.filecode);
  return f != nullptr && f->type == kFileText;
}

// Moves the running file to a block position: a text file's line * 256
// (+ column), a compiled file's code position.
void gotoblockposition(int32_t position, bool pastline) {
  zexeclevel& l = gwork->execlevels[curlevel()];
  if (textlevel()) {
    const int line = position / 256 + (pastline ? 1 : 0);
    positiontextfile(l.filecode, line, pastline ? 0 : position % 256);
  } else {
    l.codepos = position;
  }
}

}  // namespace

// ---------------------------------------------------------------- form levels

void pushformlevel() {
  zpromptarea& a = promptarea;
  // Tested before anything changes, so a refused push leaves the stack and the menu level as they
  // were.
  if (a.formnumber >= kFormLinks) {
    setmsg("AEXLEV");
    return;
  }
  const int n = a.formnumber + 1;
  // Records stay allocated after a form closes and are used again, so a reused one still holds old
  // values until startformlevel and resetformlevel overwrite them.
  zform* f = a.forms[n];
  if (f == nullptr) {
    f = new zform{};
    a.forms[n] = f;
  }
  a.formnumber = static_cast<int16_t>(n);
  f->tag = n;
  f->plotted = 0;
  f->state = kFormClosing;
  f->pdstart = a.pdcount;
  // closeform puts this value back, so nested forms restore the menu level in reverse order.
  f->savedmenulevel = gwork->menulevel;
  gwork->menulevel = gwork->execlevel;
  a.pendingbyte = ' ';
  glevels.formcount = a.formnumber;
}

void startformlevel() {
  zpromptarea& a = promptarea;
  zform* f = currentform();
  if (f == nullptr) return;
  f->overview = haskey(KEY_OVERVIEW) ? 1 : 0;
  f->state = kFormClosing;
  f->initaction = 0;
  f->action = zformaction{};
  f->preaction = zformaction{};
  f->assist = zformaction{};
  f->seed = 0;
  f->curitem = 0;
  f->seedanswer = 0;
  f->winitem = 0;
  f->actionitem = 0;
  f->editflag = 0;
  f->saved = 0;
  releaseformsaves();
  const int n = a.formnumber;
  const zform* below = n > 1 ? a.forms[n - 1] : nullptr;
  f->returnmode = below != nullptr && below->shown != 0 ? 1 : 2;
  // The action code is read here and the show flag below before both are reset at the end of the
  // function; resetting them earlier would lose what the caller asked for.
  bool initial = a.actioncode == 99;
  if (haskey(KEY_INITIAL) && keyslot(KEY_INITIAL).valuecount > 0) {
    const float v = cmdvalue(keyslot(KEY_INITIAL).firstvalue);
    if (v == 0.0f) initial = true;
    else if (v <= 1.5f) initial = false;
  }
  f->initial = initial ? 1 : 0;
  // An overview form that is not initial starts hidden whatever the show flag says; in the other
  // cases the flag decides.
  f->shown = f->overview != 0 && !initial ? 0 : a.showflag;
  resetformlevel();
  a.actioncode = 376;
  a.showflag = 1;
}

void resetformlevel() {
  zpromptarea& a = promptarea;
  a.curline = 1;
  a.curcolumn = 0;
  a.colstep = 40;
  a.headerline = 1;
  zform* f = currentform();
  if (f != nullptr) {
    std::memcpy(f->answerlabels, a.answerlabels, sizeof f->answerlabels);
    f->entryvalues[0] = a.defaultdisplay;
    f->itemcount = 0;
    f->action = zformaction{};
    // A row set earlier is kept; only a record whose first row is still 0 gets row 2.
    if (f->firstrow == 0) f->firstrow = 2;
  }
  a.resultcode = 376;
  a.itemmandatory = 0;
  a.curitem = 0;
}

void markformlevel(int n) {
  if (n < 1 || n > kFormLinks) return;
  zform* f = promptarea.forms[n];
  if (f == nullptr) return;
  // Must be tested before shown is set, since it applies only to a form that was hidden; a return
  // mode already above 0 is kept.
  if (f->returnmode == 0 && f->shown == 0) f->returnmode = 1;
  f->shown = 1;
}

void selectformentry(int entry) {
  zpromptarea& a = promptarea;
  zform* f = currentform();
  if (f == nullptr) return;
  // Maps a button with a positive seed to that seed and leaves any other entry number as it is.
  auto forwarded = [&](int e) {
    const zformitem* item = e >= 1 && e <= f->itemcount ? f->items[e] : nullptr;
    return item != nullptr && item->kind == kItemButton && item->seed > 0 ? static_cast<int>(item->seed) : e;
  };
  int chosen = entry;
  int source = entry;
  if (entry != 0) {
    chosen = forwarded(entry);
  } else {
    source = 0;
    // The loop has no early exit, so the last match wins: for prompt, button without seed, check
    // box, the result is entry 2.
    for (int e = 1; e <= f->itemcount; ++e) {
      const zformitem* item = f->items[e];
      if (item == nullptr || item->kind == kItemRadioGroup || item->kind == kItemCheckbox) continue;
      chosen = forwarded(e);
      source = e;
    }
    // With no eligible item the position is taken from item 1, while the chosen entry stays 0.
    if (source == 0) source = 1;
  }
  a.entry = static_cast<int16_t>(chosen);
  if (f->shown == 0) return;
  // The position comes from the source item, not from the item a button forwards to: button 3 with
  // seed 7 makes entry 7 current but reports the place of button 3.
  const zformitem* item = source >= 1 && source <= f->itemcount ? f->items[source] : nullptr;
  if (item == nullptr) return;
  if (item->kind == kItemRadioGroup) {
    f->entryvalues[0] = 0;
    return;
  }
  const bool prompt = item->kind == kItemPrompt;
  f->entryvalues[0] = prompt ? item->valueline : item->line;
  f->entryvalues[1] = prompt ? item->valuecolumn : item->column;
  f->entryvalues[2] = item->width;
}

// ---------------------------------------------------------------- closing

void closeform() {
  zpromptarea& a = promptarea;
  zform* f = currentform();
  if (f == nullptr) return;
  zwork_tag* w = gwork;
  // The plot a menu drew goes with the menu.
  if (f->plotted != 0) {
    f->plotted = 0;
    resetviewplot();
  }
  // A failing message takes precedence over a cancel answer; with neither, a form message left by
  // an inner form stays and travels on outwards.
  if (!msgok()) {
    std::memcpy(a.formmessage, w->messagecode, 6);
  } else if (f->seedanswer == kAnswerCancel) {
    std::memcpy(a.formmessage, "ZZEXIT", 6);
  }
  // Copied before the record is released and popped, because it is still needed to decide whether
  // the enclosing form is shown again.
  const int16_t answer = f->seedanswer;
  releaseformitems();
  releaseformsaves();
  f->state = kFormClosing;
  f->shown = 0;
  w->menulevel = f->savedmenulevel;
  --a.formnumber;
  glevels.formcount = a.formnumber;
  const zform* below = a.formnumber > 0 ? a.forms[a.formnumber] : nullptr;
  gcmdoptions.menuplotted = below != nullptr && below->plotted != 0 ? 1 : 0;
  // A blank first character means that there is no form message.
  const bool message = a.formmessage[0] != ' ';
  if (a.formnumber > 0) {
    if (message || answer == kAnswerOverview) markformlevel(a.formnumber);
  } else {
    // The window front end learns how the last form ended from the code.
    if (message && getguirunning() != 0) std::memcpy(w->messagecode, a.formmessage, 6);
    std::memset(a.formmessage, ' ', sizeof a.formmessage);
    a.terminate = 0;
  }
  a.resultcode = 376;
  a.actioncode = 376;
  a.showflag = 1;
}

void closeformsto(int count) {
  if (count < 0) count = 0;
  while (promptarea.formnumber > count) {
    const int16_t before = promptarea.formnumber;
    char code[6];
    std::memcpy(code, gwork->messagecode, 6);
    closeform();
    // Closing while levels unwind leaves the unwinding code as it was.
    std::memcpy(gwork->messagecode, code, 6);
    // closeform returns without popping when there is no current form; this stops the loop from
    // running forever then.
    if (promptarea.formnumber >= before) break;
  }
}

// ---------------------------------------------------------------- blocks

void returntoformblock() {
  const zcontrollevel* lv = menublock();
  const zform* f = currentform();
  if (lv == nullptr || f == nullptr) return;
  if (f->returnmode > 0) {
    gotoblockposition(lv->start, false);
  } else {
    // While the definition is still open there is no end position to go to, so the start is used
    // instead.
    gotoblockposition(lv->end == kMenuDefinitionEnd ? lv->start : lv->end, false);
  }
}

void leaveformblock() {
  const zcontrollevel* lv = menublock();
  if (lv == nullptr) return;
  if (lv->end == kMenuDefinitionEnd) return;  // the definition has not ended: the file goes on
  if (textlevel()) {
    gotoblockposition(lv->end, true);
  } else {
    // Compiled code continues at the position after the end instruction, as a text file continues
    // on the line after the end line.
    gotoblockposition(lv->end + 1, false);
  }
}

void leavemenublock() {
  // Noted before the form closes, so that a control level is dropped only if the menu block was
  // there at the start.
  const bool block = menublock() != nullptr;
  leaveformblock();
  closeform();
  if (block && gcontrol.count > gcontrol.controlmark[curlevel()]) --gcontrol.count;
}

void startmenuop(int32_t position) {
  zwork_tag* w = gwork;
  w->parsedcmd.cmdcode = VERB_MTITLE;
  zcontrollevel* lv = menublock();
  if (lv != nullptr && menudepth() > 0) {
    // The block is entered again after an action returned: the same form.
    if (lv->kind == kCtlMenuAction || (lv->kind == kCtlMenuTitle && lv->start == position)) return;
    // A title at another position while a definition is still open would nest menus, which is
    // refused; the same position is a re-entry and returned above.
    if (lv->kind == kCtlMenuTitle) {
      setmsg("AENDME");
      return;
    }
  }
  pushcontrol();
  if (!msgok()) return;
  zcontrollevel& top = gcontrol.levels[gcontrol.count];
  top.start = position;
  top.end = kMenuDefinitionEnd;
  pushformlevel();
  // Takes back the control level when no form level could be made, so that the two stacks stay
  // paired.
  if (!msgok()) --gcontrol.count;
}

void endmenuop(int32_t position) {
  gwork->parsedcmd.cmdcode = VERB_ENDMENU;
  finishmenudefinition(position);
}

int menuseedhandled(int form) {
  if (form <= 1 || form > kFormLinks) return 0;
  const zform* f = promptarea.forms[form];
  zform* outer = promptarea.forms[form - 1];
  if (f == nullptr || outer == nullptr || f->shown != 0 || outer->seed <= 0) return 0;
  // With 5 items, seeds 1 to 4 are taken and 5 is refused. On success the seed becomes both the
  // current item and the answer of the enclosing form, so the call is more than a test.
  if (outer->seed >= outer->itemcount) return 0;
  outer->curitem = outer->seed;
  outer->seedanswer = outer->seed;
  return 1;
}

bool hasitempending(int form) {
  if (form <= 1 || form > kFormLinks) return false;
  const zform* f = promptarea.forms[form];
  const zform* below = promptarea.forms[form - 1];
  if (f == nullptr || below == nullptr || f->shown != 0) return false;
  // The last item does not count as pending: with 5 items, only a current item of 1 to 4 gives
  // true.
  return below->curitem > 0 && below->curitem < below->itemcount;
}

bool evalcondcode(const uint8_t* code, int length) {
  if (length <= 0 || code == nullptr) return true;
  return runexprcode(code, length) > 0.0f;
}

int menudepth() { return promptarea.formnumber; }
