// The parsed command held in the work record (gwork->parsedcmd).
//
// The interpreter pushes every value a statement computes into this record
// and closes each keyword over the values and texts pushed since the previous
// keyword; the verb's handler then reads them through the getters of
// keygetters.h. The value array and text store double as the interpreter's
// value stack: numbers are pushed at the next value index, texts as new text
// slots, and popped by lowering the counts.
//
// Value indexes and text slots are 1-based, as the keyword slots store them.
#pragma once

#include <cstdint>

#include "core/model/varname.h"

constexpr int kNoCommand = 376;
constexpr int kDrawCommand = 375;

constexpr int kMaxCmdValues = 1620;     // numbers of one command
constexpr int kMaxCmdTexts = 1619;      // text slots of one command
constexpr int kCmdTextStoreSize = 4096; // characters of all texts together
constexpr int kKeywordSlots = 291;      // keyword indexes 0..290
constexpr int kFreeValuesKey = 290;     // values and texts written without a keyword
constexpr int kKeySetWords = 10;        // words of the keyword set after its count
constexpr int kMaxCmdVarNames = 200;
constexpr int kCmdFileNameSize = 260;

// What one keyword was given: its values and texts. A keyword that was not
// given has all four zero.
struct zkeyslot {
  int16_t firstvalue;  // index of its first value
  int16_t valuecount;
  int16_t firsttext;   // its first text slot
  int16_t textcount;
};

struct zparsedcmd {
  int32_t cmdcode;                       // verb index, 375 implied drawing command, 376 none
  int16_t valuecount;
  float values[kMaxCmdValues + 1];       // values[1..valuecount]
  int16_t textcount;
  int16_t textstart[kMaxCmdTexts + 2];   // slot s starts at textstore[textstart[s]]
  int16_t textlen;                       // characters used in textstore
  char textstore[kCmdTextStoreSize];     // slot s ends where slot s + 1 starts (or at textlen)
  int16_t valuemark;                     // last value already claimed by a keyword
  int16_t textmark;                      // last text already claimed by a keyword
  zkeyslot keyslots[kKeywordSlots];
  uint32_t keyset[1 + kKeySetWords];     // word count, then the words (runsets.h)
  int16_t varnamecount;
  uint8_t varlistflag;                   // the name list is kept for the handler
  zvarname varnames[kMaxCmdVarNames];
  char filevarname[kCmdFileNameSize + 1];  // workspace file of variable copies, empty = none
};

// Empties the parsed command (value and text counts, text store, marks,
// keyword set and slots, name list, file-variable name); the command code,
// the message code and the command text are left alone.
void clearcmdstate();

// --- Filling the record (interpreter, command layer). A full record refuses
// the value with "UIDSUR" (values, text slots) or "UITBUF" (text characters)
// and is left unchanged.
void pushcmdvalue(float value);
// The value divided by the current document's unit scale (unchanged without a
// current document).
void pushcmdlength(float value);
// x and y, each divided by the current document's unit scale (25.4 without).
void pushcmdpoint(float x, float y);
// A new text slot holding length characters.
void pushcmdtext(const char* text, int length);
// Appends characters to the last text slot (a new slot when there is none).
void appendcmdtext(const char* text, int length);
// Drops the last number / the last text slot (nothing when empty).
void popcmdvalue();
void popcmdtext();
// Claims the values and texts pushed since the previous keyword for keyword
// k (0..290) and adds k to the keyword set. "UIDVAL" for k outside 0..290.
void closekeyword(int k);
// True when values or texts were pushed since the last keyword closed.
bool cmdvaluesopen();

// --- Reading the record in place.
// Keyword k was given (k outside 0..290: false).
bool haskey(int k);
// The slot of keyword k (all zero when k is out of range or not given).
const zkeyslot& keyslot(int k);
// Value v (1-based); 0 for an index outside 1..valuecount.
float cmdvalue(int v);
// Characters and length of text slot s (nullptr and 0 outside 1..textcount).
const char* cmdtextslot(int s, int* length);
