/*
 * Drives a menu form at run time: it fills the form's rows from document variables, stores and
 * checks typed answers, and turns an answer into the next step. That step is an item's action, the
 * form's own action, a return to the form's block or its close. runanswer picks the step and
 * starts an action as a new execution level; returnaction then judges the outcome and carries on
 * with runanswer, resumes the form or leaves its block. These steps share the current form record,
 * promptarea and the kind of the innermost control level, by which finishmenudefinition tells a
 * fresh definition from a rerun. A blank form message doubles as the sign that no step has failed.
 */
#include "core/lang/formruntime.h"

#include "core/func/execlevels.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/func/execlevels.h"
#include "core/func/handlers.h"
#include "core/func/numformat.h"
#include "core/func/numparse.h"
#include "core/func/textutil.h"
#include "core/lang/blockstore.h"
#include "core/lang/compilecmd.h"
#include "core/lang/consoleline.h"
#include "core/lang/controllevels.h"
#include "core/lang/exprparse.h"
#include "core/lang/formgrid.h"
#include "core/lang/formlevels.h"
#include "core/lang/formrecords.h"
#include "core/lang/handlers.h"
#include "core/lang/icode.h"
#include "core/lang/keycompile.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/pulldowntree.h"
#include "core/lang/stmtcache.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/windowmenus.h"

namespace {

// Absolute tolerance on both bounds of a check, so that rounding does not refuse a value: with a
// lower bound of 10, 9.99995 passes and 9.9998 does not.
constexpr float kBoundSlack = 0.0001f;

// Index 0 stands for no item and gives null, so callers can pass curitem or the result of a search
// directly. An index within range may also give null, so the result has to be tested.
zformitem* formitem(int index) {
  zform* f = currentform();
  if (f == nullptr || index < 1 || index > f->itemcount || index > kFormItems) return nullptr;
  return f->items[index];
}

// Only the first character is looked at, so a message code must not begin with a blank.
bool formmessageblank() { return promptarea.formmessage[0] == ' '; }

// Copies exactly six bytes without a terminator, so the code must be at least six characters long;
// six blanks clear the message.
void setformmessage(const char* code) { std::memcpy(promptarea.formmessage, code, 6); }

// A message code left by a step becomes the form message.
void movecodetoform() {
  // Without an error the form message is left as it is, so an earlier one survives. Otherwise the
  // error is cleared after the copy, because later steps test msgok and would stop on it.
  if (msgok()) return;
  std::memcpy(promptarea.formmessage, gwork->messagecode, 6);
  clearmsg();
}

int curlevel() {
  const int l = gwork->execlevel;
  return l < 0 ? 0 : (l > kExecLevels ? kExecLevels : l);
}

// The innermost control level of the current execution level, if any.
zcontrollevel* innermostlevel() {
  // Entries up to the mark belong to outer execution levels. With a mark of 3 and a count of 3
  // there is no level here; with a count of 4, entry 4 is the innermost.
  const int mark = gcontrol.controlmark[curlevel()];
  return gcontrol.count > mark ? &gcontrol.levels[gcontrol.count] : nullptr;
}

void setcontrolkind(int32_t kind) {
  if (zcontrollevel* lv = innermostlevel()) lv->kind = kind;
}

// False also when the level runs no file or its file entry is gone, so runcheck never takes a code
// position from such a level.
bool levelcompiled() {
  const zexeclevel& l = gwork->execlevels[curlevel()];
  if (l.filecode == 0) return false;
  const zfilecode* f = filecodeentry(l.filecode);
  return f != nullptr && f->type != kFileText;
}

// Drops numbers and texts together with their marks, so that the count a check leaves is its own
// alone.
void emptyvaluestack() {
  zparsedcmd& pc = gwork->parsedcmd;
  pc.valuecount = 0;
  pc.valuemark = 0;
  pc.textcount = 0;
  pc.textlen = 0;
  pc.textmark = 0;
}

// Compiles the condition text of a check into memory code and runs it; the
// numbers it leaves stay on the value stack.
void runchecktext(const zlongstring* condition) {
  zwork_tag* w = gwork;
  char text[kCmdTextSize + 1];
  int16_t len = 0;
  igettextstr_impl(condition, text, &len);
  // The condition is compiled out of the command text, which overwrites the command in progress.
  // Its text, verb code and compile position are kept here and put back at the end, also after a
  // failure.
  const std::string savedtext(w->cmdtext, static_cast<size_t>(w->cmdtextlen > 0 ? w->cmdtextlen : 0));
  const int32_t savedcode = w->parsedcmd.cmdcode;
  const zcompilepos saved = savecompilepos();
  stmtcacheenter();
  startexprbudget();
  // New memory code is begun only when the compile position is in a file or outside the code
  // pages; otherwise the condition is added at the current position.
  if (w->compilefilecode != 0 || w->compilepage < kCodePageFirst || w->compilepage > kCodePageLast)
    startmemorycode();
  // Taken after startmemorycode may have moved the position and before compilecondition advances
  // it, as the run has to begin at the condition's first code.
  const int16_t page = w->compilepage;
  const int32_t start = w->compilepos;
  std::memcpy(w->cmdtext, text, static_cast<size_t>(len));
  w->cmdtextlen = len;
  w->scanpos = w->scanpos;  // the file's scan position is not the check's
  compilecondition();
  // The end code stops the run behind the condition; without it runicode would go on into whatever
  // follows on the page.
  if (msgok()) emitopcode(kOpEnd);
  if (msgok()) {
    int32_t pos = start;
    runicode(0, 0, &pos, page);
  }
  stmtcacheleave();
  restorecompilepos(saved);
  std::memcpy(w->cmdtext, savedtext.data(), savedtext.size());
  w->cmdtextlen = static_cast<int16_t>(savedtext.size());
  w->parsedcmd.cmdcode = savedcode;
}

void runcheck(const zformitem* item) {
  // A condition kept as text wins over a code position. In a text file without such a text nothing
  // runs, the value stack stays empty and the check passes.
  if (item->checktext != nullptr) {
    runchecktext(item->checktext);
    return;
  }
  zexeclevel& l = gwork->execlevels[curlevel()];
  if (levelcompiled()) {
    int32_t pos = item->check;
    runicode(l.filecode, l.tocpos, &pos, 0);
  }
}

// Gives 0 for an item without a numeric variable, which the caller cannot tell from a stored zero.
float itemnumber(const zformitem* item) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || item->varslot == 0 || item->vartype != 0) return 0.0f;
  zvarslot v{};
  getslotvalue(doc, item->varslot, &v);
  return v.real;
}

int itemtextlength(const zformitem* item) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || item->varslot == 0 || item->vartype != 1) return 0;
  static char text[kVarTextSize + 1];
  int len = 0;
  getslottextvalue(doc, item->varslot, text, &len);
  // A failed read must not leave an error behind: checkmenuitem goes on to judge the item by the
  // form message.
  clearmsg();
  return len;
}

// Reads a number of a typed answer the way a number of a data line is read.
void readnumbertext(const char* text, int length, float* value) {
  zwork_tag* w = gwork;
  *value = 0.0f;
  if (length > kCmdTextSize) {
    setmsg("UITBUF");
    return;
  }
  // The command text is put back after the parse whether or not a number was read, so the command
  // in progress is not disturbed.
  const std::string saved(w->cmdtext, static_cast<size_t>(w->cmdtextlen > 0 ? w->cmdtextlen : 0));
  parsemixednumbertext(text, 1, length, value);
  std::memcpy(w->cmdtext, saved.data(), saved.size());
  w->cmdtextlen = static_cast<int16_t>(saved.size());
}

void startaction(int32_t position) { startexeclevel(4, "", position); }

}  // namespace

// ---------------------------------------------------------------- checks

void checkmenuitem(int index, int* invalid) {
  *invalid = 0;
  zform* f = currentform();
  zformitem* item = formitem(index);
  if (f == nullptr || item == nullptr) return;
  // Numbers left by earlier work would be counted as results of this check, so the stack is
  // emptied before it and again after it.
  emptyvaluestack();
  if (item->check != 0 || item->checktext != nullptr) {
    runcheck(item);
    zparsedcmd& pc = gwork->parsedcmd;
    if (msgok()) {
      // The count of numbers left tells the kind of check. One is a truth value, and 0 fails; with
      // two or more, entries 1 and 2 are the lower and upper bound; none passes. If 1 and 10 are
      // left, a value of 12 gives VLARGE.
      if (pc.valuecount == 1) {
        if (pc.values[1] == 0.0f) setformmessage("VCHECK");
      } else if (pc.valuecount >= 2) {
        const float v = itemnumber(item);
        if (v < pc.values[1] - kBoundSlack) setformmessage("VSMALL");
        else if (v > pc.values[2] + kBoundSlack) setformmessage("VLARGE");
      }
    } else {
      movecodetoform();
    }
  }
  emptyvaluestack();
  // The length is tested only while no message is set, so the message of the condition itself
  // takes precedence.
  if (formmessageblank() && item->vartype == 1 && itemtextlength(item) < item->minlength) setformmessage("VSHORT");
  // Validity is read from the form message alone, so a message already set before the call makes
  // the item invalid as well.
  item->valid = formmessageblank() ? 1 : 0;
  if (item->valid == 0) {
    *invalid = 1;
    // The cursor goes to the refused item, so the form comes back at the place to correct.
    f->curitem = static_cast<int16_t>(index);
    f->seedanswer = static_cast<int16_t>(controlid(index));
    promptarea.seedflag = 1;
  }
}

void checkallmenuitems(int* firstinvalid) {
  *firstinvalid = 0;
  const zform* f = currentform();
  if (f == nullptr) return;
  // Stops at the first refusal, as each failed check moves the cursor and sets the message. Items
  // behind it keep their earlier valid flag.
  for (int i = 1; i <= f->itemcount; ++i) {
    int invalid = 0;
    checkmenuitem(i, &invalid);
    if (invalid != 0) {
      *firstinvalid = i;
      return;
    }
  }
}

// ---------------------------------------------------------------- answers

void storeanswertext(const char* text, int length, int* failed) {
  *failed = 0;
  // An empty answer leaves the variable unchanged and is not a failure.
  if (text == nullptr || length <= 0) return;
  zform* f = currentform();
  zformitem* item = f != nullptr ? formitem(f->curitem) : nullptr;
  zdoc_tag* doc = getcurdoc();
  if (item == nullptr || doc == nullptr || item->varslot == 0) return;
  if (length > kFormAnswerSize) length = kFormAnswerSize;
  if (item->vartype == 1) {
    char buf[kFormAnswerSize + 1];
    std::memcpy(buf, text, static_cast<size_t>(length));
    buf[length] = '\0';
    for (int i = 0; i < length; ++i) {
      const char c = buf[i];
      // The second byte of a pair can fall in the letter range: after 0x81, a byte 0x61 would
      // otherwise be turned into 0x41 in upper case mode.
      if (static_cast<unsigned char>(c) >= 0x80 && i + 1 < length) {
        ++i;  // a double-byte character stays as it is
        continue;
      }
      if (item->casemode == 1 && c >= 'a' && c <= 'z') buf[i] = static_cast<char>(c - 'a' + 'A');
      if (item->casemode == 2 && c >= 'A' && c <= 'Z') buf[i] = static_cast<char>(c - 'A' + 'a');
    }
    if (item->pack != 0) squeezeblanks(buf, &length);
    setslottext(doc, item->varslot, buf, length);
    return;
  }
  float v = 0.0f;
  readnumbertext(text, length, &v);
  if (!msgok()) {
    *failed = 1;
    // The variable keeps its old value, and the reason for the refusal moves to the form message.
    movecodetoform();
    return;
  }
  setslotreal(doc, item->varslot, v);
}

void storeanswer() {
  zpromptarea& a = promptarea;
  if (a.answerlength <= 0) return;
  const zform* f = currentform();
  const zformitem* item = f != nullptr ? formitem(f->curitem) : nullptr;
  int n = a.answerlength;
  // Cut to the field: of 8 characters typed for a width of 5, the first 5 are stored.
  if (item != nullptr && item->width > 0 && n > item->width) n = item->width;
  int failed = 0;
  storeanswertext(a.answer, n, &failed);
  // The answer is used up, so a second call does nothing until something new is typed. A failure
  // is not returned; callers find it in the form message.
  a.answerlength = 0;
  a.answer[0] = ' ';
}

void restoremenudefaults(int redraw) {
  zform* f = currentform();
  zdoc_tag* doc = getcurdoc();
  if (f == nullptr || doc == nullptr) return;
  // showmenuitem puts new records at the head, so the walk runs from the newest to the oldest. If
  // a slot was saved twice, the older value is written last and stands.
  for (const zsavedvalue* s = f->saves; s != nullptr; s = s->next) {
    if (s->slot == 0) continue;
    if (s->type == 1) {
      char text[kVarTextSize + 1];
      int16_t len = 0;
      igettextstr_impl(s->text, text, &len);
      setslottext(doc, s->slot, text, len);
    } else {
      setslotreal(doc, s->slot, s->value);
    }
  }
  if (f->shown != 0 && redraw != 0) {
    showmenuitems();
    consoletouchall();
  }
}

void specialanswer(int answer, int* close) {
  zpromptarea& a = promptarea;
  zform* f = currentform();
  if (f == nullptr) return;
  if (answer == kAnswerCancel) {
    // Form 1 has no enclosing form, so there is nothing to mark below level 2.
    if (a.formnumber >= 2) markformlevel(a.formnumber - 1);
    restoremenudefaults(f->shown);
    *close = 1;
  } else if (answer == kAnswerReset) {
    *close = 0;
    // No drawing here: return mode 1 makes finishmenudefinition show the restored values when the
    // form's block has run again.
    restoremenudefaults(0);
    if (f->shown != 0) f->returnmode = 1;
  }
}

void findseed(int* current, int* seed) {
  zform* f = currentform();
  if (f == nullptr) return;
  // The last active item wins unless one with an answer above 200 ends the search. If items 2, 5
  // and 7 are active and 7 gives 202, the result is item 7. With none active, the caller's values
  // stand.
  for (int i = 1; i <= f->itemcount; ++i) {
    if (!controlisactive(i)) continue;
    *current = i;
    *seed = controlid(i);
    if (*seed > 200) break;
  }
  f->curitem = static_cast<int16_t>(*current);
  f->seedanswer = static_cast<int16_t>(*seed);
}

void runanswer(int accept, int item, int answer, int* close, int* start, int* resume) {
  zpromptarea& a = promptarea;
  zform* f = currentform();
  if (f == nullptr) return;
  if (item == 0) {
    *close = 1;
    // A plain answer without an item is replaced by one that findseed finds; an answer above 200
    // keeps item 0 and goes on to the closing checks.
    if (answer <= 200) {
      int cur = f->curitem, seed = f->seedanswer;
      findseed(&cur, &seed);
      item = cur;
      answer = seed;
    }
  }
  *start = 0;
  *resume = 1;
  // The initial action runs again in place of an answer, so the form neither closes nor resumes
  // until that action returns.
  if (answer == kAnswerReinit) {
    *start = 1;
    *resume = 0;
    startinitaction();
    *close = 0;
    return;
  }
  if (answer == kAnswerCancel || answer == kAnswerReset) {
    specialanswer(answer, close);
    // CANCEL reports a start with no resume, so returnaction leaves the block. RESET keeps start
    // at 0, which makes returnaction resume the form.
    if (answer == kAnswerCancel) {
      *resume = 0;
      *start = 1;
      f->state = kFormClosing;
    }
    return;
  }

  // The item's action, or that of an earlier mandatory item still to do.
  bool found = false;
  bool notdone = false;
  int at = 1;
  for (;;) {
    const zformitem* it = formitem(at);
    // Disabled items and items without an action are passed over, so they never hold up a later
    // answer, even when they are mandatory.
    if (it != nullptr && it->enabled != 0 && it->action.position != 0) {
      if (at == item) {
        found = true;
        *start = (accept != 0 && f->shown != 0) || answer > 200 ? 0 : 1;
        if (it->done == 0) notdone = true;
      } else if (at < item && it->mandatory != 0) {
        if (it->done == 0) {
          notdone = true;
          *start = 1;
          break;
        }
        // An action that ran earlier has to run again if its item has since lost its valid flag,
        // which returnaction clears for the items behind the one just done.
        if (it->valid == 0) {
          *start = 1;
          break;
        }
      }
    }
    // Ends with the number of the item whose action is to start. If item 5 is answered while
    // mandatory item 2 is not done, the walk stops at 2 and its action goes first.
    if (!(*start == 0 && at < item && at < f->itemcount)) break;
    ++at;
  }

  bool accepted = found;
  const zformitem* given = formitem(item);
  // A typed answer is stored only when no earlier mandatory item stopped the walk, since at then
  // still equals item.
  if (accept != 0 && a.answerlength > 0 && at == item && given != nullptr && given->kind == kItemPrompt) {
    storeanswer();
    if (formmessageblank()) {
      int invalid = 0;
      checkmenuitem(item, &invalid);
      *resume = invalid;
    }
    // Tested a second time because checkmenuitem may have set a message; the item's action starts
    // only with a stored and accepted value.
    if (formmessageblank()) {
      *start = given->action.position != 0 ? 1 : 0;
      *resume = *start != 0 ? 0 : 1;
    }
    accepted = *start != 0;
  }

  if (*start != 0) {
    a.actioncode = notdone ? 201 : 99;
    a.showflag = accepted ? 1 : 0;
    // The action of an earlier mandatory item was not the one asked for, and it runs with the form
    // taken as not shown.
    if (!accepted) f->shown = 0;
    startitemaction(at);
    *resume = 0;
    return;
  }

  if (*close != 0 || answer > 200) {
    int first = 0;
    // A form is not closed, nor its own action started, while an item fails its check;
    // checkmenuitem has already moved the cursor there.
    checkallmenuitems(&first);
    if (first != 0) {
      *start = 0;
      f->editflag = 0;
      markformlevel(a.formnumber);
      return;
    }
    // The form's own action comes before the close. The close is withdrawn here and decided by
    // returnaction once the action has ended.
    if (f->action.position != 0) {
      *start = 1;
      startformaction(item);
      *resume = 0;
      *close = 0;
      return;
    }
    // An overview form stays open after an answer unless it came through the window front end or
    // the menu seed was handled; start is still 0, so the form resumes.
    if (f->overview != 0 && f->winitem == 0 && menuseedhandled(a.formnumber) == 0) {
      markformlevel(a.formnumber);
      *close = 0;
      return;
    }
    *close = 1;
    f->state = kFormClosing;
    *resume = 0;
    *start = 1;
    return;
  }

  *resume = 0;
  // A prompt with no action to start is checked, and the cursor goes on to the next control;
  // behind the last one the form closes.
  if (given != nullptr && given->kind == kItemPrompt) {
    int invalid = 0;
    checkmenuitem(item, &invalid);
    if (invalid == 0) {
      const int next = nextcontrol(item);
      if (next == 0) {
        *close = 1;
        *start = 1;
        f->state = kFormClosing;
      } else {
        f->curitem = static_cast<int16_t>(next);
        f->seedanswer = static_cast<int16_t>(controlid(next));
        if (a.exitstate == 0) a.seedflag = 1;
      }
    }
  }
}

// ---------------------------------------------------------------- actions

void startitemaction(int index) {
  zpromptarea& a = promptarea;
  zform* f = currentform();
  zformitem* item = formitem(index);
  if (f == nullptr || item == nullptr) return;
  // returnaction takes a blank message for success, so one left from an earlier step would mark
  // this item as failed.
  setformmessage("      ");
  a.updateposition = 0;
  selectformentry(index);
  f->actionitem = static_cast<int16_t>(index);
  f->state = kFormWaiting;
  if (item->mandatory != 0 && f->overview != 0) f->shown = 0;
  // Mode 0 leaves the form's return mode as it was, unlike startformaction, which takes over a 0
  // for a shown form.
  if (item->action.updatemode != 0) f->returnmode = item->action.updatemode;
  // setcontrolkind reaches only levels of the current execution level, so the form's level is
  // marked before the action opens another.
  setcontrolkind(kCtlAction);
  f->editflag = 0;
  startaction(item->action.position);
}

void startformaction(int index) {
  zform* f = currentform();
  if (f == nullptr) return;
  promptarea.updateposition = 0;
  setcontrolkind(kCtlAction);
  selectformentry(index);
  if (f->shown != 0) f->returnmode = f->action.updatemode;
  // This state makes returnaction choose between closing and showing the form instead of looking
  // for a next item, and resumeform keeps it.
  f->state = kFormOwnAction;
  f->actionitem = static_cast<int16_t>(index);
  f->editflag = 0;
  startaction(f->action.position);
}

void startinitaction() {
  zform* f = currentform();
  if (f == nullptr) return;
  setformmessage("      ");
  promptarea.updateposition = 0;
  // With 0 here returnaction marks no item as done and leaves the valid flags alone.
  f->actionitem = 0;
  f->state = kFormWaiting;
  f->returnmode = 1;
  setcontrolkind(kCtlAction);
  startaction(f->initaction);
}

void starttypedcommand(const char* text, int length) {
  zform* f = currentform();
  if (f == nullptr) {
    setmsg("ABFORM");
    return;
  }
  setformmessage("      ");
  // State 5 makes returnaction pass over the search for a next step. It lasts until
  // finishmenudefinition applies the console seed and sets the form waiting again.
  f->state = 5;
  // Caught like an action's failure: the form is shown again with it.
  setcontrolkind(kCtlAction);
  starttypedlevel(text, length);
  // If the level did not start, nothing will return from it, so state and control kind are put
  // back at once.
  if (!msgok()) {
    f->state = kFormWaiting;
    setcontrolkind(kCtlMenuAction);
  }
}

void returnaction() {
  zpromptarea& a = promptarea;
  zform* f = currentform();
  if (f == nullptr) return;
  const int n = f->itemcount;
  if (f->actionitem >= 1 && f->actionitem <= n) {
    zformitem* item = formitem(f->actionitem);
    if (item != nullptr) {
      if (formmessageblank()) {
        item->done = 1;
        item->valid = 1;
      } else {
        item->valid = 0;
        markformlevel(a.formnumber);
      }
    }
    // Values further down may depend on what this action did, so they count as unchecked. After
    // item 2 of 5, items 3 to 5 lose the flag, and a mandatory one with an action runs again
    // before a later answer.
    for (int i = f->actionitem + 1; i <= n; ++i)
      if (zformitem* later = formitem(i)) later->valid = 0;
  }

  bool close = false;
  const bool seeded = a.consoleseed > 0;
  if (seeded) {
    f->seedanswer = a.consoleseed;
    f->curitem = static_cast<int16_t>(controlindex(a.consoleseed));
    // A seed that belongs to no control of this form closes it, as does the terminate flag.
    close = a.terminate != 0 || f->curitem == 0;
  }

  bool resume = true;
  if (f->state == 5 || !formmessageblank()) {
    // The menu level decides, or the message is shown.
  } else if (f->state == kFormOwnAction) {
    // After its own action the form closes if it was chosen through the window or if the enclosing
    // form is not shown; otherwise it is shown again.
    if (f->winitem != 0) close = true;
    if (a.formnumber >= 2 && a.forms[a.formnumber - 1] != nullptr && a.forms[a.formnumber - 1]->shown == 0)
      close = true;
  } else {
    // The form waits for a new answer when the action left a seed or moved the cursor to another
    // item; otherwise the answer just handled is carried further.
    const bool waits = !close && (seeded || (f->curitem != 0 && f->curitem != f->actionitem) ||
                                  f->seedanswer >= kAnswerReset || f->state == 4 ||
                                  (f->seedanswer >= kAnswerAccept && f->seedanswer <= 205 && f->state == 2));
    if (!waits) {
      bool carry = true;
      // A hidden overview form runs its mandatory items one after another. The first control that
      // is not mandatory, or that gives an answer above 200, ends the chain and the form is marked
      // instead.
      if (f->overview != 0 && f->shown == 0 && f->curitem == f->actionitem) {
        const int next = nextcontrol(f->curitem);
        f->curitem = static_cast<int16_t>(next);
        f->actionitem = static_cast<int16_t>(next);
        f->seedanswer = static_cast<int16_t>(controlid(next));
        const zformitem* item = formitem(next);
        if (next == 0 || f->seedanswer > 200 || item == nullptr || item->mandatory == 0) {
          markformlevel(a.formnumber);
          carry = false;
        }
      }
      if (carry) {
        int c = 0, start = 0, r = 0;
        runanswer(1, f->curitem, f->seedanswer, &c, &start, &r);
        close = c != 0;
        // If runanswer started nothing, its resume value is ignored and the form resumes.
        if (start != 0) resume = r != 0;
      }
    }
  }

  a.consoleseed = 0;
  f = currentform();
  if (f == nullptr) return;
  // A close is dropped when a check failed on the way: the message is then set and curitem names
  // the refused item, so the form is resumed there. Without a current item the form closes all the
  // same.
  if (close && (f->curitem == 0 || formmessageblank())) {
    leavemenublock();
    return;
  }
  if (resume) {
    if (f->curitem == 0) {
      int cur = 0, seed = 0;
      findseed(&cur, &seed);
      if (gwork->debug != 0) {
        char line[48];
        std::snprintf(line, sizeof line, "DORETACTION valid seed = %d", f->curitem);
        outline(line);
      }
    }
    resumeform();
  }
}

void resumeform() {
  zform* f = currentform();
  if (f == nullptr) return;
  // After a typed command the form keeps its state while its block runs
  // again: the display stays, and the end of the definition refreshes it.
  if (f->state != kFormOwnAction && f->state != 5) f->state = kFormWaiting;
  // The block is entered again first; the kind set after it tells finishmenudefinition that this
  // pass is a rerun.
  returntoformblock();
  setcontrolkind(kCtlMenuAction);
}

// ---------------------------------------------------------------- the end of a definition

void endmenudefinition(uint8_t* done) {
  zwork_tag* w = gwork;
  *done = 0;
  compilecmd(kStmtCommand, 0, done);
  if (!msgok()) {
    // A definition whose end cannot be read is not left half open for the
    // statements after it: its form goes, as on any other failed end.
    const zcontrollevel* lv = innermostlevel();
    // Only a level that belongs to a form is left here; another kind of block around the statement
    // stays untouched.
    if (lv != nullptr && currentform() != nullptr &&
        (lv->kind == kCtlMenuTitle || lv->kind == kCtlAction || lv->kind == kCtlMenuAction))
      leavemenublock();
    return;
  }
  w->parsedcmd.cmdcode = VERB_ENDMENU;
  *done = 1;
  finishmenudefinition(w->curlinenum * 256);
}

void finishmenudefinition(int32_t endposition) {
  zform* f = currentform();
  zcontrollevel* lv = innermostlevel();
  if (lv == nullptr || f == nullptr) {
    setmsg("ABFORM");
    return;
  }
  if (f->returnmode > 0) {
    showmenuitems();
    if (msgok() && f->shown != 0) flushscreen();
  }
  if (msgok()) {
    // Labels defined inside the form's block are dropped when its end is reached.
    gcontrol.labelcount = lv->labelmark;
    switch (lv->kind) {
      case kCtlMenuTitle:
        lv->kind = kCtlMenuClosed;
        lv->end = endposition;
        findmenuseed();
        break;
      case VERB_READ:
        // The read of a menu choice is the window front end's: the block
        // ends as a closed menu.
        lv->kind = kCtlMenuClosed;
        lv->end = endposition;
        break;
      case kCtlAction:
      case kCtlMenuAction:
        lv->kind = f->returnmode > 0 ? kCtlMenuTitle : kCtlMenuClosed;
        // A seed from the typed command is applied only now, when the items exist again and
        // controlindex can find them.
        if (f->state == 5) {
          applyconsoleseed();
          f->state = kFormWaiting;
        }
        break;
      default:
        setmsg("ABFORM");
        break;
    }
  }
  // A failure in drawing, in the search for a seed or by a wrong kind of level ends the form
  // rather than leaving it half open.
  if (!msgok()) leavemenublock();
}

void refreshpulldowns() {
  const zform* f = currentform();
  const int from = f != nullptr ? f->pdstart : 0;
  bool any = false;
  // Only pull-downs added since this form level began are refreshed, the newest first: with a
  // start of 3 and a count of 6, records 6, 5 and 4. The menu bar is rebuilt once, after all of
  // them.
  for (int p = promptarea.pdcount; p > from && p >= 1; --p) {
    const zpulldown* pd = p <= kPulldowns ? promptarea.pulldowns[p] : nullptr;
    if (pd == nullptr || pd->menubar != 1) continue;
    const int m = pdfindmenu(pd->name, kPulldownNameSize);
    if (m > 0) {
      pdsetcurrent(m);
      pdmenuaction(3);
      any = true;
    }
  }
  if (any) rebuildmenubar();
}

// ---------------------------------------------------------------- item rows

void showmenuitem(int index, int store, int show, char* text) {
  // The text is made empty first because several paths below return early, and callers then get an
  // empty string.
  text[0] = '\0';
  zform* f = currentform();
  zformitem* item = formitem(index);
  zdoc_tag* doc = getcurdoc();
  if (f == nullptr || item == nullptr) return;
  // Values are saved only during the form's first pass, before answers can change them; CANCEL and
  // RESET return to these.
  if (store != 0 && f->saved == 0 && item->varslot != 0 && doc != nullptr) {
    zsavedvalue* s = newsavedvalue();
    s->slot = item->varslot;
    s->type = item->vartype;
    if (item->vartype == 1) {
      static char t[kVarTextSize + 1];
      int len = 0;
      getslottextvalue(doc, item->varslot, t, &len);
      clearmsg();
      makelongstr(t, len, &s->text);
    } else {
      s->value = itemnumber(item);
    }
    s->next = f->saves;
    f->saves = s;
  }
  // The value as it is shown.
  static char value[kNumTextSize + 2];
  int vlen = 0;
  if (item->vartype == 1 && doc != nullptr && item->varslot != 0) {
    static char t[kVarTextSize + 1];
    int len = 0;
    getslottextvalue(doc, item->varslot, t, &len);
    clearmsg();
    vlen = len > kScreenColumns + 1 ? kScreenColumns + 1 : len;
    std::memcpy(value, t, static_cast<size_t>(vlen));
  } else if (item->vartype == 0 && msgok()) {
    const float v = itemnumber(item);
    if (item->kind == kItemPrompt && f->shown != 0) {
      if (v == 0.0f && item->bwz != 0) {
        vlen = 0;
      } else {
        int pos = 0;
        formatnumber(v, item->formatletter != '\0' ? item->formatletter : 'D', item->width, item->decimals, value, 0,
                     &pos);
        if (!msgok()) {
          clearmsg();
          // One more than the field holds, so the overflow branch below fills the whole field with
          // stars: a width of 6 gives 7 here and six stars on the screen.
          vlen = item->width + 1;
          std::memset(value, '*', static_cast<size_t>(vlen));
        } else {
          // Leading blanks are cut so that the number starts at the left edge of its field.
          int b = 0;
          while (b < pos && value[b] == ' ') ++b;
          vlen = pos - b;
          if (vlen > kScreenColumns + 1) vlen = kScreenColumns + 1;
          std::memmove(value, value + b, static_cast<size_t>(vlen));
        }
      }
    }
    // A numeric item of a hidden form ends here with an empty text; its value has already been
    // saved above.
    if (f->shown == 0) return;
    if (item->kind == kItemCheckbox || item->kind == kItemRadioGroup) {
      setcontrolstate(index, static_cast<int>(v));
      return;
    }
  }
  if (vlen > kScreenColumns + 1) vlen = kScreenColumns + 1;
  std::memcpy(text, value, static_cast<size_t>(vlen));
  text[vlen] = '\0';
  if (f->shown == 0 || item->kind != kItemPrompt) return;
  const int width = item->width;
  char field[kScreenColumns + 1];
  uint8_t attribute = kAttrField;
  // A field past the console's edge is refused before it is filled.
  const int screen = promptarea.screenwidth > kScreenColumns ? kScreenColumns : promptarea.screenwidth;
  if (width < 0 || item->valuecolumn + width > screen) {
    setmsg("UIDROW");
    return;
  }
  // A value too long for its field shows as stars, as a cut number or text could be taken for the
  // real one.
  if (vlen > width) {
    std::memset(field, '*', static_cast<size_t>(width));
  } else if (vlen == 0 && item->optional != 0) {
    // An empty length covers a zero hidden by bwz too, so an optional number of that kind shows
    // dots.
    std::memset(field, '.', static_cast<size_t>(width));
    attribute = kAttrHighlight;
  } else {
    std::memcpy(field, value, static_cast<size_t>(vlen));
    std::memset(field + vlen, ' ', static_cast<size_t>(width - vlen));
  }
  // Set last, so that a disabled field loses its highlight too.
  if (item->enabled == 0) attribute = kAttrPlain;
  if (show != 0)
    for (int c = 0; c < width; ++c) putcell(item->valuecolumn + c, item->valueline, attribute, field[c]);
}

void showmenuitems() {
  zform* f = currentform();
  if (f == nullptr) return;
  // Room for the 91 characters showmenuitem may return and the terminator.
  char text[kScreenColumns + 2];
  for (int i = 1; i <= f->itemcount && msgok(); ++i) {
    const zformitem* item = formitem(i);
    if (item == nullptr) continue;
    if (item->kind == kItemRadioGroup || item->kind == kItemCheckbox || item->kind == kItemPrompt)
      showmenuitem(i, 1, 1, text);
  }
  // Set only after the loop; set earlier, it would keep the remaining items from saving their
  // values.
  f->saved = 1;
}

void findmenuseed() {
  zpromptarea& a = promptarea;
  zform* f = currentform();
  if (f == nullptr) return;
  if (f->overview != 0) a.consoleseed = 0;
  if (a.consoleseed > 0) {
    f->seedanswer = a.consoleseed;
    f->curitem = static_cast<int16_t>(controlindex(a.consoleseed));
    a.consoleseed = 0;
  } else {
    // A shown overview form and a hidden plain form start at ACCEPT; a hidden overview form and a
    // shown plain form start at their first control.
    if ((f->overview != 0) == (f->shown != 0) || menuseedhandled(a.formnumber) != 0) {
      f->seedanswer = kAnswerAccept;
      f->curitem = static_cast<int16_t>(controlindex(kAnswerAccept));
    } else {
      const int next = nextcontrol(0);
      f->curitem = static_cast<int16_t>(next);
      f->seedanswer = static_cast<int16_t>(controlid(next));
    }
    a.seedflag = 1;
  }
  // The seed may name a control this form lacks, such as ACCEPT without such a button. The first
  // control then takes its place; if there is none, NOSEED makes finishmenudefinition leave the
  // block.
  if (f->curitem == 0) {
    const int next = nextcontrol(0);
    if (next == 0) {
      setmsg("NOSEED");
    } else {
      f->curitem = static_cast<int16_t>(next);
      f->seedanswer = static_cast<int16_t>(controlid(next));
    }
    a.seedflag = 1;
  }
  f->winitem = 0;
  f->actionitem = 0;
}

void applyconsoleseed() {
  zpromptarea& a = promptarea;
  zform* f = currentform();
  if (f == nullptr || a.consoleseed <= 0) return;
  const int seed = a.consoleseed;
  // The seed is used up even when it names no control; the cursor then stays where it was.
  a.consoleseed = 0;
  const int index = controlindex(seed);
  if (index != 0 && controlisactive(seed)) {
    f->curitem = static_cast<int16_t>(index);
    f->seedanswer = static_cast<int16_t>(seed);
  }
}
