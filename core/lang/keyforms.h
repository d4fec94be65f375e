// The value form of every keyword: how the text after a keyword is compiled
// for the current verb, and the keyword's store instruction after it.
//
// The keyword compiler hands each keyword group here; the leading values of
// the verb (keyword kNoKeyword) go on to compileleadingvalues. The grammar
// itself is data: one row per keyword group with its usual form and the
// verbs that take another (keyformtable.cpp).
#pragma once

#include <cstdint>

// Slots of gwork->analysisflags, set while the command-analysis mode is on.
enum : int {
  kAnalysisMove = 0,
  kAnalysisCp = 1,
  kAnalysisTo = 2,
  kAnalysisBy = 3,
  kAnalysisCen = 4,
  kAnalysisArc = 5,
  kAnalysisRefsOrPoints = 6,   // the flag after the six keyword flags
  kAnalysisFlagCount = 7,
};

// Compiles the value start..end (1-based positions of gwork->cmdtext; start >
// end is an empty value) of keyword `keyword` for the current command code,
// then writes the keyword's store instruction. Success is a blank message
// code; on failure the error column is the form's own or the value start.
// With value capture on, a compiled value is noted (capturevalue).
void compilekeywordvalue(int keyword, int start, int end);

// ---------------------------------------------------------------- the grammar

// What a form does with the value.
enum zformkind : int16_t {
  kFormNone = 0,        // takes no value ("UIKNAM" when one is given)
  kFormSkip,            // nothing is compiled whatever the value; instruction written
  kFormPushZero,        // takes no value; the constant 0 is written as its value
  kFormExpr,            // one expression of type `type`
  kFormList,            // compilevaluelist of `type`; `count` = least number of values
  kFormRanges,          // compileitemlist of `type`
  kFormPoints,          // compilecoordlist; count > 0 exact, < 0 at most -count, 0 any
  kFormPointsRange,     // compilecoordlist, 2 or 3 points
  kFormAxis,            // compilexyvalue; `type` = keyword of the X axis
  kFormWord,            // emitnamespan as typed
  kFormFile,            // emitfilename as typed
  kFormFileUpper,       // emitfilename upper-cased
  kFormFormat,          // compileformat
  kFormAssignList,      // compileassignlist
  kFormTwo,             // compiletwovalues of `type`
  kFormThree,           // compilethreevalues of `type`
  kFormAxisPoints,      // compileaxispoints
  kFormEndWord,         // compileendword
  kFormCmyk,            // compilecmyk
  kFormVarNames,        // compilevarnames(`count`, `type`: 0 real, 1 text, 2 record)
  kFormTextVarRef,      // compiletextvarref
  kFormPromptVars,      // compilepromptvars
  kFormLookVars,        // compilelookvars
  kFormPromptFormat,    // compilepromptformat
  kFormWordUpper,       // emitnamespan upper-cased
  kFormPointNumber,     // compilepointnumber
  kFormNameList,        // compilenamelist of `type`
  kFormPen,             // compilepen
  kFormConstructThrough,  // compileconstructthrough
  kFormExtgeomThrough,  // four words: compileintrefs, else compileconstructthrough
  kFormWithList,        // compilewithlist
  kFormAxisLetters,     // compileaxisletters
  kFormLevel,           // 329, the word ALL the constant 0
  kFormEnvelopeParams,  // list 328, at least 5 and a multiple of 5
};

// Flags of a form.
enum : uint16_t {
  kFormOrEmpty = 1,       // an empty value compiles nothing (no value marker)
  kFormValueOnly = 2,     // the form holds only when a value is given; else the usual one
  kFormRecordRef = 4,     // analysis mode: note the reference before the last comma
  kFormItemSwitch = 8,    // analysis mode: item-number switch on while compiling
  kFormAnalysisFlag = 16, // analysis mode: set the row's analysis flag
};

struct zkeyform {
  int16_t kind;
  int16_t type;           // expected type, axis keyword, variable type, name-list kind
  int16_t count;          // value or point count (see the kinds)
  uint16_t flags;
  // Tried, with the failed attempt's code discarded, when the form fails.
  int16_t fallkind;       // kFormNone: no second attempt
  int16_t falltype;
};

// A form that some verbs take instead of the row's usual one.
struct zkeyformverbs {
  const int16_t* verbs;   // verb indexes, ended by -1
  int16_t keyword;        // only for this keyword of the row; -1 every one
  zkeyform form;
};

struct zkeyformrow {
  const int16_t* keywords;     // keyword indexes, ended by -1
  zkeyform form;               // the usual form
  const zkeyformverbs* others; // ended by an entry with null verbs
  int16_t analysisflag;        // slot of gwork->analysisflags, -1 none
};

extern const zkeyformrow keyformrows[];
extern const int keyformrowcount;

// The form of a keyword under a verb: the row's verb exception or its usual
// form; a keyword of no row takes no value. *flag receives the row's
// analysis flag slot (-1 none) when flag is not null.
const zkeyform* findkeyform(int keyword, int verb, int* flag);
