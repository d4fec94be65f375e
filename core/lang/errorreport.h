// The error report of a failed step, the traceback of the execution levels,
// and the trace output of command files (TRACe).
//
// A failure is either caught by a trap of the running command files (TRY,
// an action body), or handed back to a caller that gave a result area, or
// printed: the statement with a caret under the failing column, the message
// text and one line per execution level ("Called from", "Error in",
// "Stopped in"). Warnings (W...) are shown and forgotten; A codes are never
// caught; Z codes stop or exit.
#pragma once

#include <cstdint>

#include "core/model/varname.h"

struct zdevice;
struct zdoc_tag;

// Trace state (set by the TRACe verb).
constexpr int kTraceVerbSetWords = 12;
constexpr int kTracePatternSize = 4095;
struct ztracestate {
  uint8_t variables;     // assignments are traced
  uint8_t step;          // a " TRACE> " prompt after each traced statement
  uint8_t commands;      // statements whose verb is in verbset are traced
  uint8_t all;
  uint8_t errors;        // failures are traced
  uint8_t tofile;        // the trace goes to channel
  char pattern[kTracePatternSize];  // variable names traced ("=" wildcard)
  int16_t patternlen;    // 0: every variable
  uint32_t verbset[1 + kTraceVerbSetWords];  // bit-set form: word 0 the count
  zdevice* channel;      // the trace file, null when none
  // Where console output went before the trace switched it.
  void* savedoutput;
  uint8_t savedoutputopen;
  uint8_t switched;      // output is on the trace now
  uint8_t consoleshown;  // the console was shown for the trace once
};
extern ztracestate gtrace;

// Where the last reported failure happened (kept for the front end and the
// traceback), and the name of the file whose read failed.
struct zerrorlocation {
  uint8_t filecode;
  char levelname[261];
  int32_t tocpos;        // compiled file: table of contents and code position
  int32_t codepos;
  int32_t line;          // text file: the line number
};
extern zerrorlocation gerrorlocation;
// Name of the file whose read failed; printed once after the message.
void seterrorfilename(const char* name);
const char* geterrorfilename();
// A text command file that ended with a block still open (or a label still
// sought) is left before its failure is reported: the report names that
// file and the line where the open block began as the innermost level.
void noteendedlevel(long line, const char* filename);
// Execution levels above this one end when a Z code other than "ZZSTOP"
// arrives.
extern int16_t gstoplevel;

// Failures that the report found uncaught (warnings and trapped codes are
// not counted); the console program's exit status reads it.
extern int32_t greportedfailures;

// Receives the report's printed lines instead of the console line when set
// (the console program sends them to standard error); null: the console.
using zreportsink = void (*)(const char* line);
void setreportsink(zreportsink sink);

// The report: see the file comment. column: the error column (1-based);
// result: six characters, or null to have the failure printed; replay: the
// statement came from the redo list. The message code is blank afterwards;
// result (when given) holds the code that failed (blank when caught).
void reportcmderror(int16_t column, char* result, uint8_t replay);
// The statement from its first to its last non-blank character (a window of
// the console width - 2 around a long one) and a line with "^" under column.
void showcaret(int column);
// The message text of code (the bell first when the console rings).
void showmessage(const char* code);
// One line per execution level, current first.
void showtraceback(const char* code);
// Whether a failure of a dimension verb is skipped (and so cleared).
bool skipdimensionerror(const char* code);

// ---- tracing
// Prints the level's name and " TRACE> " above the top level and waits for
// a reply line (not interpreted).
void traceprompt();
// "!" and an answer line (a GET data line, a PROmpt answer, a menu pick)
// on the trace output.
void traceanswerline(const char* text, int length);
// "--- " and a help text shown on a menu's prompt row, on the trace output.
void tracehelpline(const char* text, int length);
// An empty line on the console, and on the trace file when tracing to one.
void traceblankline();
// Clears the six flags and closes the trace file.
void tracereset();
// Closes the trace file alone: the trace settings stay, and what they trace
// goes to the console from then on.
void closetracefile();
// Whether an assignment to the variable is traced.
bool isvartraced(const zvarpath* path);
// Whether any assignment may be traced (shortcuts that store without the
// trace must then stand aside).
inline bool assignmentsmaybetraced() { return gtrace.variables != 0 || gtrace.commands != 0; }
// "FILE ", the file-variable name and a blank, when one is set.
void tracefilevar();
// Prints an assignment in the form of the statement that would make it.
// kind: 0 SET, 1 DSET, 2 ISET, k > 2 ISET(name k of the list-variable table).
void traceassign(zdoc_tag* doc, const zvarname* name, int kind);
// The same for the variable held in document slot slot of compiled code,
// written as SET. Its name is the level's own name of that slot, else (and
// with byname at once) the name the file's variable tables give the code
// variable of that slot; a slot that has neither is not traced.
void traceslotassign(zdoc_tag* doc, uint16_t slot, int byname);
// "SET " or "DSET " (flag), target, "=", the file variable and the source.
void tracerecordassign(const char* target, const char* source, int dset);
// The line number (above the top level) and the statement text.
void tracestatement();
// A command that ran from compiled code, rebuilt from the parsed command.
void tracecompiledcommand();
// Rebuilds the text of the current parsed command into buffer (at least
// 4,096 bytes); *length its length.
void commandtext(char* buffer, int* length);
