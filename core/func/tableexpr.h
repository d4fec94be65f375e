// Table-driven values and conditions as expression text: one-way and
// two-way tables (TABLE, TABLE2, STEP, STEPUP), run speeds (RUNSPEED) and
// lists of conditional modifications (MODIFY), and simple conditions of the
// form name-comparison-number. The builders write the canonical text of a
// record; the parsers scan any expression text and fill the records when it
// has one of these forms, else keep it as plain expression text.
//
// The records are shared with the front end: their layout is fixed.
#pragma once

#include <cstdint>

constexpr int kTableRows = 18;
constexpr int kTableColumns = 14;
constexpr int kModifyEntries = 100;
constexpr int kTableTextSize = 4096;     // key, condition and work texts (with the NUL)
constexpr int kTableExprSize = 4099;     // the expression text of a record

// Kinds of a table record.
enum : int32_t { kTableNone = 0, kTableOneWay = 1, kTableTwoWay = 2 };

struct ztableexpr {
  uint8_t istable;                  // 1 a table form, 0 plain expression text
  char text[kTableExprSize];        // the expression as written (NUL-terminated)
  int32_t kind;
  uint32_t mode;                    // lookup mode (STEP 1, STEPUP 2)
  char rowkey[kTableTextSize];
  char columnkey[kTableTextSize];
  int32_t rows;
  int32_t columns;
  float rowkeys[kTableRows];
  float columnkeys[kTableColumns];
  float values[kTableRows][kTableColumns];
};

struct zmodifyentry {
  char condition[kTableTextSize];   // applies when its value is above 0
  int32_t operation;                // 0 +%, 1 -%, 2 +, 3 -, 4 x, 5 /, 6 at least, 7 at most
  float amount;
};

struct zmodifylist {
  zmodifyentry entries[kModifyEntries];
  int32_t count;
};

// Condition kinds.
enum : int {
  kConditionInvalid = -1,
  kConditionAlways = 0,   // the text "1"
  kConditionLess = 1,
  kConditionLessEqual = 2,
  kConditionGreater = 3,
  kConditionGreaterEqual = 4,
  kConditionOther = 5,
};

// Appends a number to an expression text (NUL-terminated, size bytes of
// room): 4 decimals from 100 up, 5 from 10 up, else 6, trailing zeros
// dropped. Returns the new length; "UITBUF" (text unchanged) when it does
// not fit. The comma form appends a comma first.
int appendexprnumber(char* text, int size, float value);
int appendexprnumbercomma(char* text, int size, float value);

// The canonical text of a table record into out (size bytes); "UITBUF" and
// an empty text when it does not fit.
void tableexprtext(const ztableexpr* table, char* out, int size);
// The text wrapped in MODIFY with the list's entries (the text itself for an
// empty list); "UITBUF" and an empty text when it does not fit.
void modifyexprtext(const char* text, const zmodifylist* list, char* out, int size);

// The builders and parsers of the front end. out holds kTableExprSize bytes.
void iCreateTableExpr_impl(const ztableexpr* table, const zmodifylist* list, char* out);
void iCreateRunSpeedTableExpr_impl(const ztableexpr* first, const ztableexpr* second,
                                   const ztableexpr* third, const zmodifylist* list, char* out);
// Nonzero when the text is a valid expression (of any form), 0 when not; a
// text announcing more rows, columns or modifications than the records hold
// is refused the same way.
int iParseTableExpr_impl(const char* text, ztableexpr* table, zmodifylist* list);
int iParseRunSpeedTableExpr_impl(const char* text, ztableexpr* first, ztableexpr* second,
                                 ztableexpr* third, zmodifylist* list);
// The condition kind; left holds kTableTextSize bytes.
int iParseCondition_impl(const char* text, char* left, float* value);
// out holds kTableTextSize bytes.
void iMakeCondition_impl(int kind, const char* left, float value, char* out);
