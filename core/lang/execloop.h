// The command execution loop: one step takes the next statement (pending
// command text, typed input, a command file, the document's redo list or
// compiled code), compiles and runs it, dispatches its verb, echoes it to the
// journal and reports a failure.
//
// Callers drive the loop by repeating steps: `iexecommands` (iface/run.h)
// runs a whole text at level 0, the run-command services repeat until the
// execution level is back where it began, the command window runs one step
// per typed line.
#pragma once

#include <cstdint>
#include <string>

struct zdevice;

constexpr int kJournalLineBreak = 80;   // a journal line is broken from this length on
constexpr int kMacroNameLen = 10;
constexpr int kMaxLineLength = 4095;    // longest statement a macro may grow to

// A stored text macro (kept by the MACro verb, in order of definition).
struct zlongstring;
struct zmacro {
  char name[kMacroNameLen];  // blank-padded, upper case
  zlongstring* text;
  zmacro* next;
};

// Journal state of the console. The journal channel is opened by the
// JOUrnal verb; the verb set holds the command codes whose statements are
// journalled (bit-set form: word 0 the number of words in use).
constexpr int kJournalVerbSetWords = 12;
struct zjournalstate {
  zdevice* channel;                         // null: no journal open
  uint32_t verbset[1 + kJournalVerbSetWords];
  // The statement still to be written. A statement may hold 4,095
  // characters, so it is kept whole and written in pieces of at most 78.
  std::string pending;
};
extern zjournalstate gjournal;
// Every verb in the journal verb set (the default set after start-up).
void resetjournalverbs();

// One step. result: six characters that the caller has set to blank first
// (blank afterwards = success, else the failing code), or null to have the
// failure printed instead.
void execommand(char* result);
// Fetches, compiles and runs statements until a verb is ready for the
// dispatcher, the execution level changed, or a failure. *replay: the
// statement came from the document's redo list.
void nextcommand(uint8_t* replay);
// Runs one step over text at the top level and restores the execution level
// number it found.
void runcommandtext(const char* text);
// Replaces every MACname word of the command text buffer by the text of the
// stored macro of that name.
void expandmacros();
// Writes the current statement to the journal when its verb is journalled.
void echocommand();
// Captures the statement of the command text buffer as the pending journal
// text (called for statements taken at level 0 while a journal is open).
void capturejournaltext();

// The body of the exported iexecommands (iface/run.h): runs a whole command
// text at execution level 0; 1 when every step succeeded (msgtext empty),
// else 0 with the failing code's message text, NUL-terminated, in msgtext
// (at least kMsgTextSize + 1 bytes).
int iexecommands_impl(const char* text, char* msgtext);

// Stored macros (the MACro verb keeps the list; tests fill it directly).
zmacro* findmacro(const char* name, int length);
void definemacro(const char* name, int length, const char* text, int textlength);
void freemacros();
