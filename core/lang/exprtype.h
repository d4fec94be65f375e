// Expression type checking and function signatures.
//
// checkexpr walks a parsed tree (exprparse.h) from the root with the type the
// caller expects, checks the number and types of every built-in function's
// arguments against the signature table, classifies every leaf, inserts
// conversions where the rules allow them and turns the option words of some
// functions into small integer literals. A tree that passes is ready for
// emittree (codegen.h).
//
// Expected types are the kind codes of exprparse.h: EXPR_NUM, EXPR_BYTE,
// EXPR_INT, EXPR_CENT, EXPR_COORD, EXPR_LOGIC, EXPR_TEXT, EXPR_REF, EXPR_NAME
// (a bare word), EXPR_FILE, EXPR_SEC, EXPR_PATH, EXPR_CONL.
//
// While gwork->analysismode is on or gwork->capturestate is 2, checking notes
// references (gwork->exprrefs) and coordinate extents (gwork->exprcoord...);
// the callers clear those members before the compilation they observe.
#pragma once

#include <cstdint>

#include "core/lang/exprparse.h"
#include "core/lang/vocab.h"
#include "core/model/varname.h"

constexpr int kSignatureKinds = 324;   // node kinds 0..323 have a class
constexpr int kSignatureClasses = 77;  // classes 0..76

// Signature class of every node kind 0..323 (signatures.cpp).
extern const uint8_t signatureclass[kSignatureKinds];
// Result type of every function and operator 0..317: EXPR_NUM, EXPR_COORD,
// EXPR_TEXT, EXPR_LOGIC, EXPR_CONL, or EXPR_UNKNOWNFN for none.
extern const int16_t resulttypes[kFunctionNameCount];

// Checks the subtree in place against the expected type; message code blank
// on success. On failure the error column is the one stored by the failing
// step or, when none was stored, the end of the node where checking stopped.
void checkexpr(zexprnode* node, int expected);
// Result type of a kind 0..317 (EXPR_UNKNOWNFN when none or out of range).
int functype(int kind);
// The message of a wrong type: logic "UIDLOG", coord "UIDCOO", num "UIDNUM",
// ref "UIDREF", any other "UIDINV".
void typeerror(int type);
// Classifies a name leaf for the expected type (kinds 320..325, literal kinds
// 329..331, reference pairs).
void classifyleaf(zexprnode* node, int expected);
// Reads the dotted variable path at start..end of the command text into
// *name; a name with bracketed parts is accepted as computed (*computed 1,
// the type from its last character), "#W." as the whole-document record.
void scanvarleaf(int start, int end, uint8_t* computed, zvarname* name);
// Code of a numeric "#" name at start..end ("#" at start): 1..195 a process
// variable (procvarnames of vocab.h), 200 + place a local name.
int lookupprocvar(int start, int end);
// Code of a text "#" name ending in "$" at end: 1..56 a text process
// variable, 0 a console control name (bytes[0]) or the cursor-address form
// "#DCA" column "." row "$" (bytes 148, column + 8, row + 8), 200 + place a
// local name. bytes may be null.
int lookuptextprocvar(int start, int end, uint8_t bytes[3]);
// Checks start..end as a section name, or a section path when pathallowed
// (":" and "^" separators): "UISNAM", "USNLNG", "UISCOM".
void checksectionpath(int start, int end, uint8_t pathallowed);
// Notes the reference written before the last "," of start..end-1 for the
// keywords ENDPT and ITEMREF (gwork->refbeforecomma).
void recordrefbeforecomma(int start, int keyword, int end);
// Empties the local "#" name table (a command line is about to be compiled).
void clearlocalnames();

// Text process variables (1..56) and console control names, for the code
// writers that read a text "#" name again.
constexpr int kTextProcVarCount = 56;
constexpr int kConsoleControlCount = 19;
extern const char textprocvarnames[kTextProcVarCount][kVocabWordLen + 1];
struct zconsolecontrol {
  char word[kVocabWordLen + 1];
  uint8_t byte;
};
extern const zconsolecontrol consolecontrols[kConsoleControlCount];
