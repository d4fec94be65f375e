// Compiled I-code: the code area, instruction encoding and the interpreter.
//
// Code lives in 1,024-byte pages of the block store: memory code in pages
// 52..64 (code block 1 is page 52), compiled files in the blocks of their
// file code. A code position is block * 1024 + offset. Instructions never
// straddle a page; byte 0 is a no-operation that fills the rest of a page.
// Operands are big-endian. Opcode bytes 221..225 prefix a second byte: the
// full opcode is (first - 220) * 256 + second.
#pragma once

#include <cstdint>

// Statement kinds of a compilation run (the expected result of the code).
constexpr int kKindText = 323;
constexpr int kKindLogical = 326;
constexpr int kKindNumber = 328;
constexpr int kKindStatement = 294;

// Opcodes the engine emits or tests by number.
enum : int {
  kOpNop = 0,
  kOpEnd = 1,
  kOpEndMenu = 2,
  kOpEvalText = 3,
  kOpEvalLogical = 4,
  kOpRunText = 5,
  kOpMenuTitle = 6,
  kOpPush0 = 9,
  kOpPush1 = 10,
  kOpPush2 = 11,
  kOpPushHuge = 12,
  kOpDupNumber = 13,
  kOpPushEmptyText = 14,
  kOpKeywordFirst = 60,   // .. 94
  kOpVerbFirst = 100,     // .. 128
  kOpPushByte = 132,
  kOpPushHundredths = 143,
  kOpPushShort = 144,
  kOpJump = 150,
  kOpJumpIfZero = 151,
  kOpTry = 152,
  kOpJumpClose = 153,
  kOpPushFloat = 160,
  kOpRecover = 161,
  kOpAppendText = 168,
  kOpPushText = 169,
  kOpPushMenuText = 170,
  kOpListVarVerb = 833,   // KMVAREXE
};

// Starts a compilation into the memory code pages: file code 0, block 1,
// page 52, offset 0, position 1024.
void startmemorycode();

// The compile position (target file code, block, page, offset, position and
// the previous instruction's place): saved around a compilation made for a
// moment so that the code being written goes on where it was.
struct zcompilepos {
  uint8_t filecode;
  int32_t block;
  int16_t page;
  int16_t offset;
  int32_t pos;
  int16_t prevoffset;
  int32_t prevpos;
};
zcompilepos savecompilepos();
void restorecompilepos(const zcompilepos& p);
// Reserves n bytes (1..1024) at the compile position for one instruction;
// the instruction is then written at icodeslot(). "EXPLNG" when memory code
// outgrows page 64.
void allocicode(int n);
// Where the bytes of the last allocicode begin (null after a failure).
uint8_t* icodeslot();
// allocicode + copy; does nothing when a message code is pending.
void emiticode(const uint8_t* bytes, int n);
// One instruction by its full opcode (a prefix pair above 255), with no operand.
void emitopcode(int opcode);

// Runs instructions from *codepos until an end or verb instruction or a
// message code. File code 0 with mempage > 0 runs memory code starting at that
// page; otherwise the code is read through the block cache of the file code.
// A code position of 0 is replaced by the code start (table of contents entry
// 1 at tocpos). On return *codepos is the position after the last instruction
// run and gwork->curopcode holds its opcode.
void runicode(uint8_t filecode, int32_t tocpos, int32_t* codepos, int16_t mempage);
// Finds entry (1..32) of the table of contents at tocpos; checks the container
// header when tocpos lies in block 1 ("NICODE", "AICODE", "UICODE"); "ATABLE"
// when the entry is absent.
void readicode(uint8_t filecode, int32_t tocpos, int entry, int32_t* a, int32_t* b);
// After a failed run of compiled code: sets the command code to the verb of
// the command in which the failure at codepos occurred (376 when none). The
// message code is kept.
void locateicodefailure(uint8_t filecode, int32_t codepos);
// Source line of a code position, from the line table (entry 3); 0 when
// unknown.
int icodelinenumber(uint8_t filecode, int32_t tocpos, int32_t codepos);
