// Control levels of command files and procedures: IF/ELSe/ENDIf, TRY/
// RECover/ENDTry with their recover lists, action, assist, menu-init and
// subroutine bodies, menu titles, labels and GOTo, and the recovery of a
// failure by the innermost matching trap.
//
// A text command file is interpreted line by line: the execution loop hands
// each block statement to runblockverb (LABel and GOTo to runlabelstatement
// and rungotostatement) and passes over other statements while a skip is in
// progress. Compiled code carries the same structure as jumps and control
// instructions (TRY 152, recover pattern 161, jump-and-close 153, computed
// GOTo 257) that use the same stack.
//
// Each execution level remembers the control-level count and the label
// count at its entry (controlmark, labelmark); its blocks and labels lie
// above those marks.
#pragma once

#include <cstdint>
#include "core/geom/geomtypes.h"

struct zdoc_tag;

constexpr int kControlLevels = 50;
constexpr int kLabels = 200;
constexpr int kRecoverPatterns = 50;

// Kinds of a control level: the command code of the verb that opened it,
// changed as the block moves on.
enum : int32_t {
  kCtlAction = 0,
  kCtlAssist = 16,
  kCtlDefSub = 69,
  kCtlMenuClosed = 100,   // a menu definition was closed
  kCtlIf = 139,
  kCtlMinit = 201,
  kCtlMenuTitle = 221,
  kCtlMenuAction = 239,   // a menu action runs
  kCtlPreaction = 271,
  kCtlRecover = 284,      // the TRY reached RECover
  kCtlTry = 354,
};

// Skip states of a text command file.
enum : int32_t {
  kSkipNone = 0,      // statements run
  kSkipToElse = 1,    // to the next ELSe, RECover or end of the current block
  kSkipToEnd = 2,     // to the end of the current block
  kSkipToLabel = 3,   // to a label found earlier (the file was repositioned)
  kSkipFindLabel = 4, // searching forward for a label
};

// End of a menu definition's range in compiled code.
constexpr int32_t kMenuDefinitionEnd = 2147483646;

struct zcontrollevel {
  int32_t kind;
  int16_t line;          // line of the opening statement (text files)
  int32_t start;         // code position of the opening instruction, line * 256 for a menu title
  int32_t end;           // where a compiled TRY's trap part begins
  int16_t recovermark;   // recover-list count when opened
  int16_t labelmark;     // label count when opened
  int16_t trapflag;      // the document's trap flag when opened
  int32_t skipmark;      // skip state when opened (3 is kept as 0)
};

struct zlabelentry {
  int16_t number;
  int16_t line;
};

// The menu try of MTRY / MRECOVER.
struct zmenutry {
  int16_t level;         // control-level count at MTRY, 0 none
  uint8_t selection;     // SELection was given
  uint8_t hassection;    // a section path was saved
  uint8_t haswindow;     // a view window was saved
  char names[4096];      // SNAmes text
  int16_t nameslen;
  char section[4096];    // saved section path
  int16_t sectionlen;
  ztransform_tag window; // the view's display transform, with haswindow
};

struct zcontrolstate {
  int16_t count;                                 // 0..50
  zcontrollevel levels[kControlLevels + 1];      // 1..50
  int32_t skip;                                  // kSkip...
  int16_t gototarget;
  int16_t labelcount;                            // 0..200
  zlabelentry labels[kLabels + 1];               // 1..200; entry 0: line of a jump in progress
  int16_t recovercount;                          // 0..50
  char recover[kRecoverPatterns + 1][6];         // 1..50, '?' matches any character
  char caughtcode[6];
  // Per execution level: control-level and label counts at its entry.
  int16_t controlmark[41];
  int16_t labelmark[41];
  // The document's trap flag: 0 inside a TRY body, 1 everywhere else (a
  // TRY clears it, the end of its body gives back what it found). Kept here
  // until the document record carries it (see getdoctrapflag).
  uint8_t trapflag = 1;
  zmenutry menutry;
};
extern zcontrolstate gcontrol;

// Start-up reset: no levels, labels or patterns, skip state 0, no TRY body
// open (trap flag 1).
void resetcontrollevels();
// A new execution level (the current one) starts with its marks at the
// current counts; startexeclevel calls it.
void markcontrollevel();
// An execution level ends: its control levels and labels are dropped back
// to its entry marks; at the top level the skip state returns to 0.
// endexeclevel calls it for each level it ends, before lowering the level.
void dropcontrollevels(int execlevel);

// Closes the control levels of an execution level that a failure leaves
// (count back to its entry mark), giving the trap flag back as the
// outermost of them found it.
void dropcontrolblocks(int execlevel);

// The document's trap flag: 0 while a TRY body runs.
uint8_t getdoctrapflag(zdoc_tag* doc);
void setdoctrapflag(zdoc_tag* doc, uint8_t flag);

// Verbs that move the control levels of a command file; the execution loop
// hands them to runblockverb (or handles them itself) instead of compiling.
bool isblockverb(int code);

// True while statements of a text file are passed over.
inline bool skipping() { return gcontrol.skip != kSkipNone; }

// Block statements of a text command file (every block verb except LABel,
// GOTo, RETurn); *done when the statement must go on to the dispatcher.
// Declared in handlers.h as well.
void runblockverb(uint8_t* done);
// ELSe and ENDIf as runblockverb runs them (neither goes on to the
// dispatcher), for a caller that knows the verb.
void runelse();
void runendif();
// LABel in a text file: records the label and ends a label search.
void runlabelstatement();
// GOTo in a text file (when no skip is in progress).
void rungotostatement();
// The same two statements with their number already read from a line that
// ran before (a loop's remembered line): the number is what the statement's
// text gives.
void runlabelnumber(int16_t n);
void rungotonumber(int16_t n);
// After a label was recorded: ends a label search that it finishes.
void matchlabel();
inline void matchlabelnow() {
  zcontrolstate& c = gcontrol;
  const zlabelentry& label = c.labels[c.labelcount];
  if (label.number != c.gototarget) return;
  if (c.skip == kSkipFindLabel || (c.skip == kSkipToLabel && label.line == c.labels[0].line)) c.skip = kSkipNone;
}
// runlabelnumber for a caller that knows the statement's line; false, with
// nothing changed, when runlabelnumber must run (and report a full table).
inline bool labelnumberat(int16_t n, int16_t line) {
  zcontrolstate& c = gcontrol;
  if (c.skip != kSkipNone && c.skip != kSkipToLabel && c.skip != kSkipFindLabel) return true;
  if (c.labelcount >= kLabels) return false;
  ++c.labelcount;
  c.labels[c.labelcount] = zlabelentry{n, line};
  matchlabelnow();
  return true;
}

// Opens a control level of the current command code ("ACTLEV" when 50 are open).
void pushcontrol();
// The same for a caller that knows the verb and its line and has checked
// that fewer than 50 are open.
[[gnu::always_inline]] inline void pushcontrolof(int32_t kind, int16_t line) {
  zcontrolstate& c = gcontrol;
  ++c.count;
  // Field by field: a level is read back field by field soon after.
  zcontrollevel& lv = c.levels[c.count];
  lv.kind = kind;
  lv.line = line;
  lv.start = 0;
  lv.end = 0;
  lv.recovermark = c.recovercount;
  lv.labelmark = c.labelcount;
  lv.trapflag = c.trapflag;
  lv.skipmark = c.skip == kSkipToLabel ? kSkipNone : c.skip;
}

// ELSe and RECover move the skip state the same way.
inline void switchbranch(zcontrollevel* lv) {
  switch (gcontrol.skip) {
    case kSkipToElse: gcontrol.skip = kSkipNone; break;
    case kSkipNone: gcontrol.skip = kSkipToEnd; break;
    case kSkipFindLabel:
      gcontrol.skip = kSkipToEnd;
      lv->skipmark = kSkipFindLabel;
      break;
    default: break;
  }
}

// The end of a block: skip state back to the level's mark (a label search
// goes on), the trap flag back when nothing is skipped, the level closed.
inline void endcontrolblock(bool restoretrap) {
  zcontrolstate& c = gcontrol;
  zcontrollevel* lv = &c.levels[c.count];
  if (c.skip != kSkipFindLabel) c.skip = lv->skipmark;
  c.recovercount = lv->recovermark;
  if (restoretrap && c.skip == kSkipNone) c.trapflag = static_cast<uint8_t>(lv->trapflag);
  if (c.count > 0) --c.count;
}

// ELSe or ENDIf without arguments, of execution level level (0..40), for a
// caller that knows the statement: true when the innermost level of the
// execution level is an IF and the statement ran as runelse or runendif
// runs it; false, with nothing changed, when those must run (and report).
[[gnu::always_inline]] inline bool closeifbranch(int level, bool iselse) {
  zcontrolstate& c = gcontrol;
  if (c.count <= c.controlmark[level]) return false;
  zcontrollevel* lv = &c.levels[c.count];
  if (lv->kind != kCtlIf) return false;
  c.labelcount = lv->labelmark;
  if (iselse) {
    c.recovercount = lv->recovermark;
    switchbranch(lv);
  } else {
    endcontrolblock(false);
  }
  return true;
}
// Checks that the innermost control level of the current execution level is
// of the expected kind (PREACTION counts as ACTion); on success the label
// count returns to the level's label mark. Mismatch codes: "AAELSE" ELSe,
// "AENDIF" ENDIf/IF, "AENDTR" ENDTry/TRY, "ARECOV" RECover, "AMTITL" others;
// a block verb with arguments gives "UIDSUR". Returns true on success.
bool popcontrolcheck(int32_t expected);
// Records the statement's integer argument as a label on the current line
// ("ALBLEV" beyond 200).
void definelabel();
void definelabelnumber(int16_t n);
// Starts a jump to gcontrol.gototarget (repositioning the file or searching
// forward).
void gotolabel();
// gotolabel in two steps: true with the label's line when it is known
// (the levels above it dropped and the skip state set), false when a search
// forward starts; and the file repositioned to that line. Between them
// nothing else may run.
bool startjump(int16_t* line);
void jumptoline(int16_t line);
// Reads the message-code patterns after TRY into the recover list.
void readrecoverlist();
// Tries the traps of one execution level for the current message code;
// true when caught (the code is then kept as the caught code and cleared).
bool recoverfailure(int execlevel);
// After a jump in compiled code: closes the control levels whose range no
// longer contains position.
void unwindcontrol(int32_t position);

// Compiled code: instruction 152 opens a TRY level over (start, end);
// instruction 161 adds a pattern to the recover list ("AERLEV" beyond 50).
void opentrylevel(int32_t start, int32_t end);
void addrecoverpattern(const char* pattern);
// True when a six-character code matches a pattern ('?' any character).
bool codematchespattern(const char* code, const char* pattern);

// GOTo in compiled code: pops the label number, finds it in the code's label
// table and sets the level's code position to it.
void gotocmd();
// Finds label in the label table of a compiled file's code (table of
// contents entry 2); false when absent or the code has no table.
bool findicodelabel(uint8_t filecode, int32_t tocpos, int label, int32_t* target);

// MTRY and MRECOVER. A menu try keeps whether SELection was given, the
// SNAmes text and, with SN or LN in a loaded design, the working section's
// path; its recovery resets the selection when asked, makes that section
// the working one again ("UILEXT" when it went away and LN kept the view
// over it), closes the try and has the design redrawn.
void menutrycmd();
void menurecovercmd();

// Reposition the text command file of a file code so that the next line read
// is line (used by GOTo to an earlier label).
void repositioncmdfile(uint8_t filecode, int line);
