// Exported access to a document's variables, the bridging formula, the
// print items and the standard-file information of design files (see
// core/func/docvars.h). Each export makes the document current for the
// call and restores the default pair afterwards.
#pragma once

#include <cstdint>

#include "core/func/docvars.h"

struct zdoc_tag;
struct zview_tag;

int igetirealvar(zdoc_tag* doc, const char* name, float* value);
// text: room for 4,096 characters and a terminator.
int igetitextvar(zdoc_tag* doc, const char* name, char* text);
int isetirealvar(zdoc_tag* doc, const char* name, float value);
int isetitextvar(zdoc_tag* doc, const char* name, const char* text);
int icheckvarexists(zdoc_tag* doc, const char* name);
void ideleteivar(zdoc_tag* doc, const char* name);
void isavebridgingformula(zdoc_tag* doc, zview_tag* view, const zbridgeformula* rec);
int irestorebridgingformula(zdoc_tag* doc, zview_tag* view, zbridgeformula* rec);
int isetprintitems(zdoc_tag* doc, const zprintitem* first);
int igetnprintitems(zdoc_tag* doc);
int igetwsstdfileinfo(const char* file, int selector, zstdfileinfo* out);

// ---- variables of a document and of its embedded designs
// Defines the variable of the path under the core lock; false (the message
// cleared) when the path does not parse or cannot be defined.
bool idefinevariable(zdoc_tag* doc, const char* path);
// A real variable of the embedded design of that name; the embedded
// document, or null when it is missing.
zdoc_tag* igetembedrealvar(zdoc_tag* doc, const char* embedname, const char* name, float* value);
// The same for a text variable; 0 when the document or variable is missing.
int igetembedtextvar(zdoc_tag* doc, const char* embedname, const char* name, char* text);
int igetiwstextvar(const char* path, const char* name, char* out);
// Sets or deletes "FOLD.NBASES"; true when no message remains.
bool isetfoldnbases(zdoc_tag* doc, zview_tag* view, float value);
bool idelfoldnbases(zdoc_tag* doc, zview_tag* view);
// The letters of the length, width and depth variables.
void igetAltLWDVars(zdoc_tag* doc, int16_t* length, int16_t* width, int16_t* depth);
// An expression evaluated in the embedded design chosen by (count by
// identity, index from 1, all designs or only those "L1" uses); false when
// there is no such design or the evaluation failed.
bool ievalrealexpitem(zdoc_tag* doc, int byidentity, int index, int all, const char* text, float* value);
bool ievaltextexpitem(zdoc_tag* doc, int byidentity, int index, int all, const char* text, char* out);
// A counter-plate expression evaluated in the document: status 1 with its
// value, a length in millimetres (kind 0: the plain number); status 0, the
// value 0 and the failure's message text in out (kEvalMsgSize + 1 bytes of
// room) when it does not evaluate.
float ievalcounterexpr(zdoc_tag* doc, int* status, int kind, const char* text, char* out);
// The chosen embedded design made current, the document remembered as the
// manufacturing document; 1 when found.
int isetembeddesign(zdoc_tag* doc, int byidentity, int index, int all);
void* isetupembeddeddoc(zdoc_tag* doc, zdoc_tag* embedded, const char* path);
// Closes the editing of an embedded design: with a view its state goes into
// the design's "STATE." variables first, so that it opens the same way
// again; then the content goes back to the embedded design. 1 when editdoc
// stood for one.
int icloseembeddesign(int unused, zdoc_tag* editdoc, zview_tag* view);
