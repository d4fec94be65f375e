// Expression code generation: the writers of I-code instructions.
//
// A checked expression tree (exprparse.h, exprtype.h) is written as postfix
// I-code: every node's operands before the node itself. The keyword value
// compilers use the same writers for operation codes, literals, names,
// variable references and number formats. Every writer reserves its bytes
// with allocicode (icode.h) and writes nothing once a message code is set; a
// writer that fails leaves what it wrote so far, and the caller discards the
// attempt with truncateicode or by resetting the output position.
//
// Positions are 1-based positions of the command text buffer gwork->cmdtext.
#pragma once

#include <cstdint>

#include "core/model/varname.h"

struct zexprnode;

// Variable reference opcodes and their path and slot forms.
enum : int {
  kOpFetchNamed = 56,      // fetch the variable named by the text below it
  kOpAssignTarget = 59,    // computed assignment target
  kOpVarNumber = 155,
  kOpVarText = 156,
  kOpStoreNumber = 157,
  kOpStoreText = 158,
  kOpVarToList = 159,
  kOpPathPush = 175,
  kOpPathStore = 176,
  kOpPathDset = 177,
  kOpPathToList = 178,
  kOpPathDefault = 179,
  kOpProcNumber = 130,
  kOpProcText = 131,
  kOpConcat = 16,          // TCONcat
  kOpConcatInt = 35,       // CONCATINT
  kOpPack = 46,            // PACk
  kOpAdd = 29,             // ADD
  kOpMult = 31,            // MULt
};

// Longest piece of text one counted-text instruction carries.
constexpr int kMaxTextPiece = 255;

// --- Compile-time variable binding (slot tables). While the switch is on (a
// command file is being compiled) simple variables are referenced by slot:
// the local and global tables are data files of the block store holding
// 6-byte records from byte 1024 on (16-bit slot, local table only, then the
// 32-bit name word).
struct zvarslottable {
  uint8_t filecode;   // 0: no table
  int32_t count;      // records in use
};
struct zvarbinding {
  uint8_t on;
  zvarslottable local;
  zvarslottable global;
};
extern zvarbinding gvarbinding;

// --- Variable usage recording: mode 0 off, 1 search for the target name
// (positions of its references are collected), other values collect the
// distinct names referenced.
constexpr int kMaxUsagePositions = 1000;
constexpr int kMaxUsageNames = 1000;
struct zvarusage {
  int32_t mode;
  zvarname target;
  int32_t positioncount;
  int16_t positions[kMaxUsagePositions];
  int32_t namecount;
  zvarname names[kMaxUsageNames];
};
extern zvarusage gvarusage;

// Run-time translation of translatable text literals (opcode 170 instead of
// 169); off at start.
extern uint8_t gtranslatetexts;

// --- Writers.
// One operation code: one byte up to 220, else 220 + op / 256, op % 256.
void emitop(int op);
// v from 0 to 32,767: 9/10/11 for 0/1/2, 132 v up to 255, 144 hi lo above.
// "UIDVAL" outside that range.
void emitint(int v);
// 160 and the float (big-endian bits); a magnitude below 1e-10 is written as 0.
void emitreal(float x);
// 169, length and the characters start..end of the command text; a span of
// more than 255 characters is continued with 168 pieces.
void emitrawtext(int start, int end);
// A text of any length: 14 when empty, else pieces of at most 255, the first
// with 169 and the later ones with 168.
void emitlongtext(const char* bytes, int length);
// A text value from the command text: a quoted span has its quotes removed
// and doubled quotes written once; an unquoted span holding "[" is a computed
// name. upper: the span is upper-cased in the buffer first.
void emittextspan(int start, int end, int upper);
// A name as text (no quote handling); end 0 writes the empty text.
void emitnamespan(int end, int start, int upper);
// A name of at most 10 characters beginning with a letter, upper-cased, as
// text: "UITBUF" at start + 10 when longer, "UIDINV" when it does not begin
// with a letter.
void emitshortname(int start, int end);
// The one-character text "*".
void emitstar();
// A file name (or a text expression giving one); maxlen 260 for file names.
void emitfilename(int end, int start, int upper, int maxlen);
// A name with bracketed parts built at run time from its pieces.
void emitcomputedname(int start, int end);
// A text literal; translatable texts are written with 170 while run-time
// translation is on.
void emittextliteral(const char* bytes, int length, int translatable);
// A variable reference of one of the reference opcodes (56..59, 155..159,
// 177, 179); position is the text position recorded in usage recording.
void emitvarref(int opcode, const zvarname* name, int position);
// Slot of a name word in the local (local != 0) or global table. mode 0: the
// name must exist ("UIVUND", slot 0); 1: a missing name is appended; 2: the
// name must be new ("UIVDEF" when found).
void lookupvarslot(int32_t nameword, int local, int mode, int* slot);
// An assignment target: computed: the name's pieces then 59; otherwise a
// reference with 159.
void emitassigntarget(int start, int end, int computed, const zvarname* name);
// A number format (TEXTVAL value ":" format, or TEXTWID text ":" width when
// textwidth is set) over start..end: "UIDMIS" when empty, "UIDVAL" for a
// literal width above 132 or decimals above 7.
void compileformat(int start, int end, int textwidth);

// One part (width or decimals) of a number format: an unsigned literal, or
// an expression computed at run time, written with or without "[" "]".
struct zformatpart {
  bool present = false;
  bool literal = false;
  int32_t value = 0;
  int start = 0;  // span of a computed part
  int end = -1;
};
// Reads one part. With fraction given, a literal followed by "." is taken
// and *fraction is set.
zformatpart readformatpart(int start, int end, bool* fraction);
// Reads the number format over start..end as compileformat writes it: its
// letter ("D", "F", "Q", ".", the backquote, "f", "q"), width and decimals.
// False with "UIDMIS" when it is empty.
bool readformat(int start, int end, int textwidth, char* letter, zformatpart* width, zformatpart* decimals);
// The packed number-format code: letter base + 16 x width + decimals, the
// literal parts folded into one integer, computed parts added at run time.
void emitformat(char letter, const zformatpart& width, const zformatpart& decimals);
// One node (its operands already written).
void emitnode(zexprnode* node);
// A whole subtree, operands first.
void emittree(zexprnode* node);
// Sets the I-code end back to an absolute code position, zeroing the bytes
// given up. Used to discard a failed attempt.
void truncateicode(int32_t pos);
// "UIDSUR" at the position after the first "," found scanning from `from`
// back to `to`.
void nocommabefore(int from, int to);
