// Compile entry points: one expression span, a whole statement, an
// expression text into a small stand-alone code buffer, and the composite
// keyword values whose fields are expressions (value and coordinate lists,
// drawing path segments, assignment lists, X/Y values, item lists with
// ranges, section ranges), with the bracket scans of computed names.
//
// Fields of a composite value are split at the separator marks that the
// keyword compiler sets over the command text buffer. Positions are 1-based
// positions of gwork->cmdtext. Success is a blank message code; a failing
// compilation leaves the instructions written so far for the caller to
// discard.
#pragma once

#include <cstdint>

// Size of the stand-alone code buffer of compileexprtext: at most 79 bytes of
// code, then the end instruction 1, then zeros.
constexpr int kExprCodeSize = 80;

// --- Recording of item lists while the command-analysis mode is on.
constexpr int kMaxRecordedItems = 800;
constexpr int kMaxRecordedListRefs = 200;
struct zitemrecord {
  // First and last item number of each recorded item or range.
  int16_t firstitem[kMaxRecordedItems];
  int16_t lastitem[kMaxRecordedItems];
  int16_t itemcount;   // common index of the two arrays
  // Item-list references ("O<n>" or "S:" section parts).
  int16_t refcount;
  int16_t refhandle[kMaxRecordedListRefs];
  int16_t refstart[kMaxRecordedListRefs];
  int16_t refend[kMaxRecordedListRefs];
  int16_t refbefore[kMaxRecordedListRefs];  // item index before the entry
  int16_t refafter[kMaxRecordedListRefs];   // item index after the entry
};
extern zitemrecord gitemrecord;
// Empties the recorded item numbers and item-list references.
void clearitemrecord();

// parseexpr, checkexpr for the type, emittree, then releasescan.
void compileexpr(int start, int end, int type);
// The same without releasescan: for compilations made while an enclosing
// tree is still being written.
void compilenested(int start, int end, int type);
// Compiles the whole command text as a statement of the type (294 a command).
// nameflag: a line holding "[" is a computed name run at run time.
// *computed: the line was written as a computed name; *plain: cleared when
// the line was compiled as an expression.
void compilestatement(int type, int nameflag, int* computed, int* plain);
// Compiles an expression text of the type into code (kExprCodeSize bytes: the
// code, the end instruction and zero fill) without touching the code pages.
// "UITUSE" for a text holding "[", "UITBUF" for a text longer than the
// command buffer, "EXPLNG" for code that does not fit the buffer. The
// command text is put back afterwards.
void compileexprtext(const char* text, int length, uint8_t* code, int* codelen, int type);

// 1 when a character other than a blank lies in from..to.
int hasnonblank(int from, int to);
// The first "[" from `from` on, quoted texts passed over; *pos > to when none.
void findbracket(int from, int to, int* pos);
// The "]" closing the "[" at open; "UITCLO" at the position reached when end
// comes first.
void matchbracket(int open, int end, int* pos);
// Whether the bracketed parts from the first bracket on read as computed
// names (valid) rather than something else written with brackets.
void checkcomputednames(int first, int* valid);

// Composite values.
void compileintandtextlist(int start, int end);
void compilecoordlist(int start, int end, int expected, int* count);
void compilevaluelist(int start, int end, int type, int* count);
void compilepathsegments(int start, int end);
void compileassignlist(int start, int end);
void compilexyvalue(int start, int end, int basecode, int* code);
void compileitemlist(int start, int end, int type);
void compilesectionrange(int start, int end);
