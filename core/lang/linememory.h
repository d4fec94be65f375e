// Lines of text command files remembered as read (see readfilestatement),
// shared by the lexer, which fills and takes them, and the fast statements
// (fastline.cpp), which run a remembered line without reading it again.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <cstring>

#include "core/lang/icode.h"
#include "core/lang/shortcopy.h"
#include "core/lang/stmtcache.h"
#include "core/lang/varstore.h"
#include "core/model/work.h"
#include "korvid/channels.h"

struct zioslot;

// How readcommand left the first statement of a remembered line: split,
// its first word found and its verb looked up. All of it follows from the
// line's bytes, so the same line read again takes these instead. A line
// that holds no statement (blanks, a comment) is passed over by the reader:
// blank keeps how the split and the word search left it (no word, the
// verb not looked up).
struct zsplitstate {
  bool known = false;
  bool blank = false;
  int16_t cmdtextlen, stmtlen, stmtstart, scanpos;
  int16_t wordstart, wordend, wordlen, restpos, nextpos;
  int32_t cmdcode;
};

// A statement of the language reduced to its effect: constants and texts,
// real and text variables read and stored by key, arithmetic and
// comparisons, the built-in functions that work on the value stacks alone
// and the real process variables read in place, run on the value stacks as
// the I-code would run.
enum zfastopkind : uint8_t { kFastPush, kFastLoad, kFastStore, kFastAdd, kFastSub, kFastMult, kFastDiv,
                             kFastEq, kFastNe, kFastLt, kFastLe, kFastGt, kFastGe, kFastPushText,
                             kFastAppendText, kFastLoadText, kFastStoreText, kFastJoin, kFastCall,
                             kFastProcVar };
struct zfastop {
  zfastopkind kind;
  float value;     // kFastPush
  int32_t key;     // loads and stores; kFastCall: the function; texts: where in the line's texts;
                   // kFastProcVar: the process variable's number
  int16_t length;  // kFastPushText, kFastAppendText
  zslotref ref;    // the key's variable as last resolved
};

// What a line that ran once leaves behind, for running it again without
// reading, splitting or compiling it (fastline.cpp). kind 0: not known yet;
// a line that does not qualify gets kFastNever. Block verbs other than IF
// need nothing but the line's split and are run by their verb.
enum : uint8_t { kFastUnknown = 0, kFastNever, kFastSet, kFastIf, kFastCode };
struct zfastline {
  uint8_t kind = kFastUnknown;
  int16_t line = 0;          // line number it was read as
  const void* doc = nullptr;
  const void* channel = nullptr;
  int16_t execlevel = 0;
  // LABel and GOTo: 1 when a literal number follows the verb, 2 when not,
  // 0 not looked at yet.
  uint8_t haslabel = 0;
  int16_t label = 0;
  // GOTo of a number: in run jumprun, with the channel writes at
  // jumpwrites, the jump to line jumpline moved the channel inside its
  // buffer to the start of entry jumpindex (the label's line).
  uint32_t jumprun = 0;
  uint32_t jumpwrites = 0;
  int16_t jumpline = 0;
  int32_t jumpindex = -1;
  // kFastSet, kFastIf: the code as operations (else the kept code runs).
  uint8_t decoded = 0;
  int maxdepth = 0;          // values the code pushes at most (chain, else 0)
  std::string texts;         // the text constants of the operations
  // The code is one left-to-right chain: a value, then pairs of a value and
  // an operator, then (a SET) one store; chainlength counts the operations
  // before the store. 0: any other shape.
  int16_t chainlength = 0;
  uint8_t procvars = 0;      // a process variable is among the operations
  // A SET of one joined text: a text, then texts each appended or pushed
  // and joined, then the one store (the joined text is built in place).
  uint8_t textchain = 0;
  std::vector<zfastop> ops;
  // Every variable of ops resolved at this variable store generation for
  // this document and level: the operations' slots hold without a look.
  uint32_t refgen = 0;
  const void* refdoc = nullptr;
  int16_t reflevel = -2;
  uint32_t refrun = 0;       // the run of fast lines that last found them so
  // A chain of one operator on two values without process variables: the
  // operator, and where its operands are read and (a SET) its result
  // stored, a constant's own value or a variable's slot. Taken when the
  // refs are found good in a run, so they hold for that run: the slots
  // stay while the refs do, and the operations' buffer moves with the
  // entry (see the check below zlineentry).
  uint8_t binary = 0;
  zfastopkind binop = kFastAdd;
  const float* operand[2] = {nullptr, nullptr};
  float* result = nullptr;
  // The compiled statement (an IF's condition) and what compiling it left.
  zkeptstatement kept;
  // The run of fast lines in which the document, level, modes and compile
  // position were last found to be those of the statement.
  uint32_t checkedrun = 0;
  // The run in which the statement ran as operations with every look
  // (checkedrun's, the refs) done and nothing left that makes the next
  // statement look again: run again as operations at once while no skip is
  // in progress, no file variable is named and its line number comes next.
  uint32_t readyrun = 0;
};

// Lines of a text command file as read, keyed by the channel state before
// each: a line read again from the same state over the same buffer bytes
// (a loop run again after GOTo) is taken from here instead of being read and
// cleaned once more. Entries of a buffer that was refilled can never match
// again and are dropped.
struct zlineentry {
  zchanmark start;
  zchanmark end;
  int16_t lines;  // lines taken (continuations add one each)
  std::string text;
  zsplitstate first;
  zfastline fast;
  // What a run of fast lines does with the line, once its split is known
  // (fastline.cpp; 0: not looked at).
  uint8_t use = 0;
  // The line that starts where this one ends, once looked up (0: not yet),
  // as its distance in bytes from this entry: the image's list of entries
  // moves as a whole when it grows. Lines are only added while the buffer's
  // fill generation stays, and all are dropped with it, so a link found
  // holds as long as the entry does.
  int32_t next = 0;
};
// Entries move, never copy, when the image's list grows: the buffers their
// operands point into stay where they are.
static_assert(std::is_nothrow_move_constructible_v<zlineentry>);
// The lines of one buffer's worth of a file. When the file code's channel
// holds a new buffer with the same bytes at the same place in its file (the
// same command file opened again, say by each EXEcute of it), the lines are
// the same lines: they are taken over for the new buffer instead of being
// read and compiled again.
struct zlineimage {
  uint32_t fillgen = 0;
  std::string bytes;  // the buffer's bytes
  int32_t base = 0;   // the file position of its first byte
  std::vector<zlineentry> lines;
  // Entry (plus one) of the line starting at each read index of the buffer.
  std::vector<int32_t> byindex;
};
extern zlineimage glineimages[256];
extern uint8_t glinecacheoff;

// The remembered line the channel of the slot would deliver next (its read
// state equals the line's start), or null. A file just opened has its first
// buffer filled first, as reading its first line would.
zlineentry* nextrememberedline(uint8_t filecode, const zioslot* slot);
// Takes the whole remembered line as readfilestatement and readcommand would
// (channel moved past it, slot text, line counters, the first statement
// split with its verb): false, with nothing changed, when the channel cannot
// be moved.
bool takerememberedline(zioslot* slot, const zlineentry& e);
// The remembered line whose first statement the last readfilestatement
// took whole (-1: none), with its file code.
struct zlastread {
  uint8_t filecode = 0;
  int32_t index = -1;
  uint32_t fillgen = 0;
};
extern zlastread glastread;

// The remembered line of filecode that starts at mark m (-1: none).
int32_t rememberedlineat(uint8_t filecode, const zchanmark& m);

// The command text and lexer state readcommand leaves for the first
// statement of a remembered line whose split is known.
inline void takesplit(const zsplitstate& k, const char* text) {
  zwork_tag* w = gwork;
  if (k.stmtlen > 0) copyshort(w->cmdtext, text, static_cast<size_t>(k.stmtlen));
  w->stmtstart = k.stmtstart;
  w->stmtlen = k.stmtlen;
  w->cmdtextlen = k.cmdtextlen;
  w->scanpos = k.scanpos;
  w->wordstart = k.wordstart;
  w->wordend = k.wordend;
  w->wordlen = k.wordlen;
  w->restpos = k.restpos;
  w->nextpos = k.nextpos;
  w->parsedcmd.cmdcode = k.cmdcode;
}
