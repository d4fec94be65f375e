// Leading values of verbs: the values written straight after the verb word,
// before the first keyword.
#pragma once

#include <cstdint>

// Compiles the leading text start..end (start > end: empty) of the current
// verb in the verb's form. Success is a blank message code.
void compileleadingvalues(int start, int end);

// ---------------------------------------------------------------- the grammar
//
// Unless a row is marked required, an empty span compiles nothing; the forms
// that read the statement's words themselves (setting words, assignments)
// run whatever the span.

enum zleadform : int16_t {
  kLeadInterpreter = 1,    // handled by the interpreter itself: "UITUSE"
  kLeadNoValues,           // a non-empty span is an unknown keyword
  kLeadIgnore,             // the leading text is ignored
  kLeadWhole,              // the whole span as one value of `type`
  kLeadFirst,              // the first field only
  kLeadFirstRest,          // the first field and the rest, both `type`
  kLeadFirstOptRest,       // the first field and, when given, the rest
  kLeadFirstThenTwo,       // first field `type`; a rest as first+rest 332
  kLeadBlend3,             // first field 332, then first+rest 332 of the rest
  kLeadTwo,                // compiletwovalues of `type`
  kLeadList,               // compilevaluelist of `type`
  kLeadRanges,             // compileitemlist of `type`
  kLeadRangesElsePoints,   // ranges 332, else two points
  kLeadPoints,             // least..most points (0: any number)
  kLeadIntNumbers,         // compileintnumbers
  kLeadIntRefs,            // compileintrefs
  kLeadFile,               // file name as typed
  kLeadFileUpper,          // file name upper-cased
  kLeadCondivide,          // two coordinates, or one reference
  kLeadConstructRef,       // compileconstructref
  kLeadCreate,             // a file name and an optional number
  kLeadDeclarations,       // compilevardeclarations over the span
  kLeadDeclarationsToEnd,  // compilevardeclarations from the rest position
  kLeadDictionary,         // compiledictionary
  kLeadNameList,           // compilenamelist of `type`
  kLeadRawText,            // the text as a raw literal
  kLeadRefsOrPoints,       // compilerefsorpoints
  kLeadSectionRange,       // compilesectionrange
  kLeadAssignment,         // compileassignment
  kLeadCoordAssignment,    // compilecoordassignment
  kLeadAnswerList,         // compileanswerlist
  kLeadCodeOrText,         // compilecodeortext
  kLeadFormat,             // compileformat
  kLeadPromptVars,         // compilepromptvars
  kLeadInputDevice,        // compileinputdevice
  kLeadItem,               // LASt or an item number, then an item number
  kLeadJournal,            // compilejournal
  kLeadIntAndTextList,     // compileintandtextlist
  kLeadMacro,              // compilemacro
  kLeadMapDevice,          // compilemapdevice
  kLeadAnswerElseInt,      // a prompt answer word, else `type`
  kLeadPathSegments,       // compilepathsegments
  kLeadAnswerWord,         // a prompt answer word, then the rest as `type`
  kLeadOption,             // compileoption
  kLeadSearchList,         // compilesearchlist
  kLeadVerbList,           // compileverblist
  kLeadTransform,          // ranges 332 and 0, else a coordinate and 1
  kLeadTune,               // compiletune
  kLeadUnits,              // compileunits
};

enum : uint16_t {
  kLeadRequired = 1,    // an empty span fails in the form's own way
  kLeadAlsoEmpty = 2,   // the form runs on an empty span too
  kLeadIntSwitch = 4,   // analysis mode: the integer switch is on while compiling
};

struct zleadform_row {
  int16_t form;
  int16_t type;    // expected type or name-list kind
  int16_t least;   // kLeadPoints: fewest and most points (0 0: any number)
  int16_t most;
  uint16_t flags;
};

struct zleadrow {
  const int16_t* verbs;   // verb indexes, ended by -1
  zleadform_row form;
};

extern const zleadrow leadingrows[];
extern const int leadingrowcount;

// The form of a verb's leading values: its row's, or ranges 332 for a verb of
// no row.
zleadform_row findleadform(int verb);
