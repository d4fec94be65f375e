// Exported services on expression texts: the variables an expression uses
// and their renaming, unit conversion of expressions and command lines with
// the variable unit checks, the numbers and tokens of command lines and
// report expressions, the units and formats of calculated texts, and the
// separation layer's stock size.
#pragma once

#include "core/func/calctextunits.h"
#include "core/func/exprtexts.h"
#include "core/func/unitconvert.h"
#include "core/func/varfns.h"

struct zdoc_tag;
struct zview_tag;

// buffer holds kVarsUsedSlots names of kVarNameSlot characters.
int igetvarsused(zdoc_tag* doc, const char* text, char* buffer);
int ireplacevqvar(zdoc_tag* doc, int flag, const char* oldname, const char* newname, char* text);

int iconvertunits(zdoc_tag* doc, const char* text, double exponent, int direction, int type, char* out,
                  char* texta, char* textb);
int ifixunitscmd(zdoc_tag* doc, zview_tag* view, int direction, char* command, char* alt, char* text);
int icheckvartypesinexp(zdoc_tag* doc, zview_tag* view, const char* text, double exponent, char* name);
int icheckvartypes(zdoc_tag* doc, zview_tag* view, char* name);
int icheckvartypesincmd(zdoc_tag* doc, zview_tag* view, const char* command, char* name);

int igetsimpleexpr(zdoc_tag* doc, const char* expression, int parsekind, char* out);
int ifindnumexprs(zdoc_tag* doc, const char* command, char letter, znumexpr* records);
int ireplacenumexpr(zdoc_tag* doc, const znumexpr* record, int mode, const char* newtext, char* command);

int igetunitsandformat(const char* expression, char* inner, int* kind, int* unit, int* style, int* places,
                       int* flag);
int isetunitsandformat(const char* expression, int kind, int unit, int style, int places, int flag, char* out);
int iisfixedtext(const char* text);

// The width of the separation layer (":GUILL") of the document; returns 1.
int igetguillsize(zdoc_tag* doc, float* size);
