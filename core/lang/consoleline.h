// The console output line: every listing, report, trace, prompt and error
// text of the core goes through one line buffer.
//
// Callers append characters, texts, numbers and control bytes; the line is
// flushed at its end (byte 3), when it grows past 80 bytes, or on request:
// to the console output file while OUTPUT redirection is active
// (gwork->outputfile, a channel record), else to the console sink (the
// command window of the screen driver in the window front end; standard
// output in the terminal program and a capture in tests).
#pragma once

#include <cstdint>

struct zvarpath;

constexpr int kConsoleLineSize = 256;   // bytes of the line buffer
constexpr int kConsoleLineFlushAt = 80; // a line holding more bytes is flushed

// Control bytes that travel through the line to the screen driver.
enum : uint8_t {
  kConEndLine = 3,
  kConBell = 7,
  kConBackspace = 8,
  kConNormal = 128,
  kConTraceColour = 145,  // CEL
  kConClearAll = 146,     // CLA: console line counter becomes 1
  kConFlush = 147,        // CLG: the line is flushed at once
  kConCursor = 148,       // DCA: followed by column + 8 and row + 8
};

// The console line and its settings (the work record's console members).
struct zconsoleline {
  int16_t length;
  uint8_t text[kConsoleLineSize];
  uint8_t bell;          // 0: bell bytes are dropped
  // Kind of the output channel while redirection is on (gwork->outputopen
  // set, gwork->outputfile the channel record): 3 and up a file or device,
  // 2 the standard output, 0 and 1 the screen.
  int32_t outputkind;
  int32_t savedoutputkind;
  int16_t linecounter;   // lines written to the screen since the last positioning
};
extern zconsoleline gconsole;

// Receives each flushed line: the raw bytes with their control bytes (the
// screen driver's command window interprets them). The default sink prints
// the line on standard output the way redirection to standard output does.
using consolesink = void (*)(const uint8_t* bytes, int length);
// Replaces the sink (null restores the default); returns the previous one.
consolesink setconsolesink(consolesink sink);
// The default sink: printable bytes only, a new line for each byte 3.
void stdoutconsolesink(const uint8_t* bytes, int length);

// Appends one byte by the append rule (bell, cursor address, attribute
// bytes, flush past 80 bytes).
void outchar(uint8_t byte);
// Appends the bytes of a NUL-terminated text.
void outtext(const char* text);
// The same for a text of at most 260 bytes (the first NUL within 260 ends it).
void outtextn(const char* text);
// Appends length bytes.
void outbytes(const char* bytes, int length);
// outtext, the end-of-line byte, then flushes the line and the screen's
// pending text run.
void outline(const char* text);
// outline of the empty text.
void newline();
// Hands the line to the output channel or the sink; the length becomes 0.
void flushoutline();
// flushoutline, then the screen driver's pending text run.
void flushconsole();
// A number formatted with letter D, the given width and decimals.
void outnumber(double value, int width, int decimals);
// A number by the options record's number formats: the first when the unit
// scale is above 10, the second otherwise; mode goes to formatnumber.
void outreal(float value, int mode, float unitscale);
// " BIG" for values of 1e10 and more, else outreal with mode 1.
void outrealorbig(float value, float unitscale);
// Cursor address: byte 148, column + 8, row + 8 (flushing first when the
// line holds more than 77 bytes); the console line counter is reset.
void outposition(int column, int row);
// A version code: code div 1000, ".", hundreds, tens, ".", units (1605 gives
// 1.60.5).
void outversion(int code);
// A 10-character name: blanks skipped, ":" for a name beginning with a blank.
void outname10(const char* name);
// A 10-character name with its blanks skipped.
void outname10nb(const char* name);
// All 10 characters of a name.
void outname10all(const char* name);
// A variable name from its packed key, and from a name record.
void outvarname(int32_t key);
void outvarrecord(const zvarpath* name);
// A text in its command-language notation (quoted, special characters by
// name), as a statement would write it.
void outquotedtext(const char* text, int length);
// The current command file's line number (width 4) and ": "; 0 when the
// current execution level has no file.
void outlineprefix();
// Console line counter = 0.
void resetlinecount();

// Keys typed at the console. The key source answers one key (Enter as 3);
// the default reads standard input (a new line or its end give 3). Keys
// already read wait in the type-ahead buffer.
using consolekeysource = int (*)();
consolekeysource setconsolekeysource(consolekeysource source);
void settypeahead(const char* keys, int count);
// Console line counter = 0, flushconsole, then the next type-ahead key or
// one key from the key source.
void readkey(char* key);
// Reads an answer up to Enter: DEL (127) removes the last character (echoed
// as backspace, blank, backspace; the bell when nothing is left); printable
// keys are stored and echoed while fewer than 2 are stored, other keys ring
// the bell. The answer ends with newline. answer: at least 3 bytes.
void readanswer(char* answer, int* length);

// Output redirection of the OUTPUT verb: subsequent lines go to chan (a
// channel record open for writing) as kind (3 and up a file or device,
// 2 the standard output); pushoutput remembers the current target so that
// popoutput can return to it.
void pushoutput(void* chan, int32_t kind);
void popoutput();

// Start-up and test reset: empty line, no redirection, bell off, default sink.
void resetconsoleline();
