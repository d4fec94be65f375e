// Assignments and variable declarations: SET and its family, the coordinate
// assignments, and the declarations of command-file variables. They work on
// the statement in the command text buffer (gwork->cmdtext) at the rest
// position of the argument word scanner; positions are 1-based. Success is a
// blank message code; a failure leaves the code and the error column and the
// I-code written so far for the caller to discard.
//
// The run-time side of the assignment instructions the interpreter calls is
// here too: the variable paths of the path instructions and the default
// assignment of ISET.
#pragma once

#include <cstdint>

#include "core/model/varname.h"

struct zdoc_tag;

// SET, DSET, ISET, SETI, SETM: name, "=" and value to the end of the line.
void compileassignment();
// SETCoord, DSETCoord: two variable names and a coordinate value.
void compilecoordassignment();
// DEFine, PARameter, MVARiable, OLDVAR, OVERLAYRD, RECORD over start..end.
void compilevardeclarations(int start, int end);

// --- Run time.
// Reads the operand of a variable-path instruction (175..179): the byte
// 4 x parts (+ 128 for a relative path), then the packed words, big-endian.
// "CICODE" for a count outside 1..6.
void decodevarpath(const uint8_t* operand, zvarname* name);
// The default assignment: a variable that exists keeps its value (a value
// found through a relative name while several records are current is copied
// into the first of them); a missing one is defined and set. True when a
// value was stored (either case), so that only a stored value is traced.
// *tracekind (when given) is the trace word of the store: 2 for a new
// variable, 10 + the position of the current record that held a copied one.
bool setdefaultrealvar(zdoc_tag* doc, const zvarname* name, float value, int* tracekind = nullptr);
bool setdefaulttextvar(zdoc_tag* doc, const zvarname* name, const char* text, int length,
                       int* tracekind = nullptr);
// Pops the top value of the name's kind (a text for a text name, else a
// number) and assigns it with the default assignment ("UIVTYP" for a record,
// "UWSCUR" without a document). True when a value was stored.
bool assigndefaulttop(zdoc_tag* doc, const zvarname* name, int* tracekind = nullptr);
