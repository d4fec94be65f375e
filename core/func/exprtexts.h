// Expression texts for the front end: the branch of a choice that applies
// now, the numeric values of a command line with their keywords and
// decorations, the replacement of one of them, and the named tokens of
// report expressions.
//
// None of these leaves a message code behind; texts beyond their limits
// (255 characters inside brackets, 255 for a record's texts, 4,095 for a
// command) are refused with the input unchanged and a failure result.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;

constexpr int kNumExprText = 256;
constexpr int kMaxNumExprs = 10;

// One numeric value of a command line.
struct znumexpr {
  int32_t keyword;           // keyword index after the renaming (BYX, BYY, FCN ...)
  int16_t valuekind;         // length exponent the keyword expects; negative: not a plain number
  char expression[kNumExprText];
  int16_t start;             // 0-based position of the value in the command text
  int16_t end;               // position after its end
  int32_t baseangle;         // a multiple of 90 split off, 0 when none
  int32_t negated;           // 1 when a leading minus was split off
  int16_t reference;         // 1: the value is a reference to a line or construction item
  int16_t pointcount;        // point sub-values (0 to 2)
  int16_t partstart;
  int16_t partend;
  char parttext[kNumExprText];
  zitem* item;               // copy of the referenced item; the caller frees it
  zcoord_tag points[2];      // the point sub-values in millimetres
};

// A named token of a report expression (40 bytes as the front end keeps it).
struct zexprtoken {
  int32_t number;            // 1 "costcenter" ... 13 "option"
  char name[24];
  int32_t start;             // 0-based
  int32_t end;               // after the name
  int32_t value;
};
static_assert(sizeof(zexprtoken) == 40, "token record of the front end");
constexpr int kExprTokenCount = 13;

// out: kNumExprText... the caller's buffer of 4,096 bytes.
int igetsimpleexpr_impl(const char* expression, int parsekind, char* out);
// records: kMaxNumExprs entries.
int ifindnumexprs_impl(const char* command, char letter, znumexpr* records);
// command: in and out (4,096 bytes).
int ireplacenumexpr_impl(const znumexpr* record, int mode, const char* newtext, char* command);
// tokens: kExprTokenCount entries at least.
int ifindtokensinexpr(const char* text, zexprtoken* tokens);
// tokens: as many entries as the pattern holds tokens (kExprTokenCount * 4 is ample).
int imatchtokensinexpr(const char* pattern, const char* text, zexprtoken* tokens, int* count);
// out: 4,096 bytes.
void ireplacetokensinexpr(const char* text, int count, const zexprtoken* tokens, char* out);
