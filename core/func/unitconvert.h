// Unit conversion of expressions between inch and metric documents.
//
// Every numeric constant of an expression that stands for a length, an area
// or another power of a length is found by carrying length exponents through
// the expression tree (variables of known unit type, unit-bearing functions,
// operators), and is then converted (type 0), converted and rounded to a
// friendly value (type 1), or kept with the unit variables "#I" / "#M"
// appended so that it means the same in either unit (type 2).
#pragma once

constexpr int kUnitTextSize = 4096;  // text buffers: 4,095 characters and a NUL

// Results of the conversions.
enum : int {
  kUnitsNothing = 0,    // nothing to convert
  kUnitsConverted = 1,
  kUnitsConflict = 2,   // units contradict each other (or, type 2, a power other than 1)
  kUnitsUnknown = 3,    // the units cannot be determined
  kUnitsVarType = 4,    // a variable whose unit type cannot be converted
  kUnitsBadText = 5,    // the text does not parse (or is beyond the limits)
};

// direction 1: the expression is written in inches, 0 in millimetres.
// out, texta, textb: kUnitTextSize bytes each (null allowed for the last
// two). The converted text is always written (the input where nothing
// changed). No message code is left behind.
int iconvertunits_impl(const char* text, double exponent, int direction, int type, char* out, char* texta,
                       char* textb);
// Every expression of the command line made unit-independent (type 2); the
// command text is replaced when the result is below 2, else left alone; alt
// receives the command in its other form for a result of 2.
int ifixunitscmd_impl(int direction, char* command, char* alt, char* text);
// The variable check of an expression, of every expression of the command
// line in the pending command text, or of the given command: 0 when every
// variable's unit type fits its use, else the check flag with the offending
// variable's name in name (kUnitTextSize bytes).
int icheckvartypesinexp_impl(const char* text, double exponent, char* name);
int icheckvartypes_impl(char* name);
int icheckvartypesincmd_impl(const char* command, char* name);
// An expression of a design command converted with type 0; an empty text or
// one that mentions UNITS or BUNITS is left alone (result 0).
int convertexprunits(const char* text, double exponent, int direction, char* out);
