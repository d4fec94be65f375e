// The verbs with which command files define pull-down menus and fast keys:
// MPULLDOWN and PULldown name a pull-down (a soft key of the forms) and the
// command file it runs, or switch the defined pull-downs on and off for the
// current form level; PDBUTTON, PDCASCADE and PDSUBMENU add items to the
// current menu of the tree (core/lang/pulldowntree.h), ENDPULL ends it,
// PDUPDATE selects a menu again and FASTKEY attaches a key to a menu.
#include <cstring>

#include "core/lang/compileentry.h"
#include "core/lang/controllevels.h"
#include "core/lang/evaluate.h"
#include "core/lang/formrecords.h"
#include "core/lang/handlers.h"
#include "core/lang/icode.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/pulldowntree.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"

namespace {

constexpr int kLongText = 4095;

int curlevel() {
  const int l = gwork->execlevel;
  return l < 0 ? 0 : (l > kExecLevels ? kExecLevels : l);
}

// The form level whose enable states a definition sets: the current form
// while its title or one of its actions runs, else the level above it.
int enablelevel() {
  const int mark = gcontrol.controlmark[curlevel()];
  const int n = promptarea.formnumber;
  if (gcontrol.count > mark) {
    const int32_t kind = gcontrol.levels[gcontrol.count].kind;
    if (kind == kCtlMenuTitle || kind == kCtlMenuAction) return n;
  }
  return n + 1;
}

int clamplevel(int level) { return level < 0 ? 0 : (level > kFormLinks + 1 ? kFormLinks + 1 : level); }

// The first text of keyword k; false when it was not written.
bool keywordtext(int k, const char** text, int* length) {
  *length = 0;
  *text = nullptr;
  const zkeyslot& slot = keyslot(k);
  if (slot.textcount <= 0) return false;
  *text = cmdtextslot(slot.firsttext, length);
  return *text != nullptr;
}

// A name of 50 characters, blank-padded; a longer text is cut with "~" in
// the last place when mark is set.
void padname(const char* text, int length, char* name, bool mark) {
  std::memset(name, ' ', kPulldownNameSize);
  if (length > kPulldownNameSize) {
    std::memcpy(name, text, kPulldownNameSize);
    if (mark) name[kPulldownNameSize - 1] = '~';
  } else if (length > 0) {
    std::memcpy(name, text, static_cast<size_t>(length));
  }
}

// EXEcute (required when asked) and GOSUB as zero-filled 260-byte texts.
bool readfiles(char* execfile, char* gosub, bool required) {
  std::memset(execfile, 0, kPulldownTextSize);
  std::memset(gosub, 0, kPulldownTextSize);
  if (!haskey(KEY_EXECUTE) || keyslot(KEY_EXECUTE).textcount <= 0) {
    if (required) setmsg("UIDMIS");
    return !required;
  }
  if (getkeypathpadded(KEY_EXECUTE, execfile) != 0) {
    setmsg("UIFLNG");
    return false;
  }
  if (haskey(KEY_GOSUB) && keyslot(KEY_GOSUB).textcount > 0 && getkeypathpadded(KEY_GOSUB, gosub) != 0) {
    setmsg("UIFLNG");
    return false;
  }
  return true;
}

// The SELection text compiled as a logical expression into code; false on
// a failure. *length 0 without SELection.
bool compileselection(uint8_t* code, int* length) {
  *length = 0;
  std::memset(code, 0, kExprCodeSize);
  const char* text = nullptr;
  int n = 0;
  if (!keywordtext(KEY_SELECTION, &text, &n)) return true;
  if (n > kLongText) {
    setmsg("UITBUF");
    return false;
  }
  compileexprtext(text, n, code, length, kKindLogical);
  return msgok();
}

zpulldown* pulldownrecord(int n) {
  if (n < 1 || n > kPulldowns) return nullptr;
  zpulldown*& p = promptarea.pulldowns[n];
  if (p == nullptr) p = new zpulldown{};
  return p;
}

int findpulldown(const char* name) {
  for (int n = 1; n <= promptarea.pdcount && n <= kPulldowns; ++n) {
    const zpulldown* p = promptarea.pulldowns[n];
    if (p != nullptr && std::memcmp(p->name, name, kPulldownNameSize) == 0) return n;
  }
  return 0;
}

void definepulldown(const char* text, int length, int level, bool menubar) {
  zpromptarea& a = promptarea;
  const bool on = haskey(KEY_ON);
  const bool off = haskey(KEY_OFF);
  char name[kPulldownNameSize];
  padname(text, length, name, true);
  if (const int found = findpulldown(name)) {
    a.pulldowns[found]->states[level] = off ? 2 : 0;
    return;
  }
  if (!haskey(KEY_EXECUTE)) return;
  const bool outside = level == a.formnumber + 1;
  if (outside && !on && !off) {
    setmsg("ABFORM");
    return;
  }
  if (!outside && (on || off)) {
    setmsg("UIKCON");
    return;
  }
  if (a.pdcount >= kPulldowns) {
    setmsg("PDMAXD");
    return;
  }
  char execfile[kPulldownTextSize], gosub[kPulldownTextSize];
  if (!readfiles(execfile, gosub, false)) return;
  uint8_t code[kExprCodeSize];
  int codelength = 0;
  if (!compileselection(code, &codelength)) return;
  if (codelength > kPulldownCondSize) {
    setmsg("UITBUF");
    return;
  }
  zpulldown* p = pulldownrecord(a.pdcount + 1);
  std::memcpy(p->name, name, sizeof p->name);
  p->namelength = static_cast<int16_t>(length > kPulldownNameSize ? kPulldownNameSize : length);
  p->menubar = menubar ? 1 : 0;
  std::memcpy(p->execfile, execfile, sizeof p->execfile);
  std::memcpy(p->gosub, gosub, sizeof p->gosub);
  std::memcpy(p->condition, code, static_cast<size_t>(codelength));
  p->condlength = static_cast<int16_t>(codelength);
  p->states[level] = off ? 2 : 0;
  for (int l = 1; l < level; ++l) p->states[l] = 2;
  if (menubar) pdnewmenu(name, kPulldownNameSize);
  ++a.pdcount;
}

}  // namespace

void pulldowncmd() {
  zpromptarea& a = promptarea;
  const bool menubar = gwork->parsedcmd.cmdcode == VERB_MPULLDOWN;
  const int level = clamplevel(enablelevel());
  const char* text = nullptr;
  int length = 0;
  if (keywordtext(kFreeValuesKey, &text, &length)) {
    const int16_t before = a.pdcount;
    definepulldown(text, length, level, menubar);
    if (menubar && msgok() && a.pdcount > before) {
      // Items that follow go into the menu of this name.
      char name[kPulldownNameSize];
      padname(text, length, name, true);
      pdsetcurrent(pdfindmenu(name, kPulldownNameSize));
    }
    return;
  }
  const bool on = haskey(KEY_ON);
  const bool off = haskey(KEY_OFF);
  if (haskey(KEY_EXECUTE) || haskey(KEY_GOSUB) || (!on && !off)) {
    setmsg("UIKCON");
    return;
  }
  for (int n = 1; n <= a.pdcount && n <= kPulldowns; ++n) {
    zpulldown* p = a.pulldowns[n];
    if (p == nullptr) continue;
    if (off) {
      p->states[level] = 2;
    } else if (level > 1 && p->states[level - 1] != 2 && p->states[level] != 0) {
      p->states[level] = 1;
    }
  }
}

void pdbuttoncmd() {
  const int code = gwork->parsedcmd.cmdcode;
  const char* text = nullptr;
  int length = 0;
  if (!keywordtext(kFreeValuesKey, &text, &length)) {
    setmsg("NOSFRM");
    return;
  }
  char name[kPulldownNameSize];
  padname(text, length, name, false);
  char execfile[kPulldownTextSize], gosub[kPulldownTextSize];
  if (!readfiles(execfile, gosub, true)) return;
  uint8_t condition[kExprCodeSize];
  int condlength = 0;
  if (!compileselection(condition, &condlength)) return;
  int32_t enabled = 1;
  if (condlength > 0) {
    const float v = runexprcode(condition, condlength);
    if (!msgok()) return;
    enabled = v > 0.0f ? 1 : 0;
  }
  const int type = code == VERB_PDBUTTON ? kMenuCommand : code == VERB_PDSUBMENU ? kMenuDialog : kMenuSubAlt;
  if (type == kMenuSubAlt && pdnewmenu(name, kPulldownNameSize) < 0) {
    setmsg("PDFULL");
    return;
  }
  const int item = pdadditem(name, kPulldownNameSize, type, execfile, static_cast<int>(std::strlen(execfile)), gosub,
                             static_cast<int>(std::strlen(gosub)), condition, condlength, enabled,
                             type == kMenuSubAlt ? name : "", type == kMenuSubAlt ? kPulldownNameSize : 0, 0);
  if (item < 0) setmsg("PDFULL");
}

void pdupdatecmd() {
  const char* text = nullptr;
  int length = 0;
  if (!keywordtext(kFreeValuesKey, &text, &length)) {
    setmsg("NOSFRM");
    return;
  }
  const int menu = pdfindmenu(text, length > kPulldownNameSize ? kPulldownNameSize : length);
  if (menu < 0) {
    setmsg("NOSFRM");
    return;
  }
  pdsetcurrent(menu);
  if (haskey(KEY_SELECTION)) {
    pdmarkupdate(menu);
  } else {
    pdmenuaction(2);
  }
}

void endpullcmd() {
  if (pdmenuaction(1) == 0) setmsg("PDNORD");
}

void fastkeycmd() {
  const char* text = nullptr;
  int length = 0;
  if (!keywordtext(kFreeValuesKey, &text, &length) || length == 0) {
    setmsg("NOSFRM");
    return;
  }
  if (length > 1) {
    setmsg("UITBUF");
    return;
  }
  char key = text[0];
  if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
  const char* menutext = nullptr;
  int menulength = 0;
  if (!keywordtext(KEY_PULLDOWN, &menutext, &menulength)) {
    setmsg("UIDMIS");
    return;
  }
  char menuname[kPulldownNameSize];
  padname(menutext, menulength, menuname, false);
  char execfile[kPulldownTextSize], gosub[kPulldownTextSize];
  if (!readfiles(execfile, gosub, true)) return;
  uint8_t condition[kExprCodeSize];
  int condlength = 0;
  if (!compileselection(condition, &condlength)) return;
  if (condlength > 0) {
    runexprcode(condition, condlength);
    if (!msgok()) return;
  }
  if (pdaddentry(menuname, kPulldownNameSize, key, execfile, gosub, condition, condlength) == nullptr)
    setmsg("NOSFRM");
}
