// Exported evaluation of expressions typed into the front end's fields, the
// fixed lists of design parameter names, and the geometry macro commands
// and flags a design keeps in its variables.
#pragma once

#include <cstdint>

#include "core/func/designparams.h"

struct zdoc_tag;
struct zview_tag;

// 1 with the value, the pair staying current; 0 with the failure's code in
// the interface message buffer, the text as the command text and the
// context cleared.
int ievalreal(zdoc_tag* doc, zview_tag* view, const char* text, float* value);
// Kind 2 rounds up to the step, other kinds but 1 down; an empty step text
// rounds nothing.
int ievalrealwithrounding(zdoc_tag* doc, zview_tag* view, const char* text, int kind, const char* step,
                          float* value);
int ievalbool(zdoc_tag* doc, zview_tag* view, const char* text, uint8_t* value);
// The message text of a failure in error (kEvalMsgSize bytes); 1 when it is
// empty, else 0 with the expression as the command text.
int ievalrealexperr(zdoc_tag* doc, zview_tag* view, const char* text, float* value, char* error);
// result: kEvalTextSize bytes.
int ievaltextexperr(zdoc_tag* doc, zview_tag* view, const char* text, char* result, char* error);
int ievalboolexperr(zdoc_tag* doc, zview_tag* view, const char* text, int* value, char* error);
// The names an expression uses that are not defined (kVarNameSlot bytes
// apart in names, at most kVarsUsedSlots); their count.
int igetundefvars(zdoc_tag* doc, const char* text, char* names);

int igetkmvarlist(int kind, char (*names)[kParamNameSize]);
int igetrotdieboardflag(zdoc_tag* doc);
int igetnumkorvidgeomacroused(zdoc_tag* doc);
// text: 4,097 bytes.
int igetkorvidgeomacrocmd(zdoc_tag* doc, int n, char* text);
void ilogkorvidgeomacrouse(zdoc_tag* doc, const char* text);
// The values of the fields "V1$", "V2$", ... of the record "VAR", as many as
// "VAR.NVAR" counts (each at most kVarValueSize characters), appended into
// text; their number in count. Without the record the code goes to the
// interface message buffer and the document stays current.
constexpr int kVarValueSize = 131;
void igetallvars(zdoc_tag* doc, zview_tag* view, int* count, char* text);

struct zfileiofns_tag;
struct zlongstring;
// A long string's characters into buffer; their number.
int igettextstr(const zlongstring* str, char* buffer, int16_t* length);
void isetfileiofns(const zfileiofns_tag* table);
// A variable of a loaded design of that file name, or of the design file.
int iigetfilerealvar(const char* filename, const char* name, float* value);
// text: kEvalTextSize bytes.
int iigetfiletextvar(const char* filename, const char* name, char* text);

struct zdimitem;
struct zenviron;
// The value text of a dimension (its value in its number formats, unit
// marks and the alternate value; no "{V}" text around it) into text
// (kDimTextMax + 1 bytes, terminated); non-zero when a text was made.
int dimvaluetext(const zdimitem* dim, char* text);
// A selection of one item for igetseldimtext.
struct zseldimtext {
  const zenviron* env;  // the section of the selection
  int first;            // first and last item number of the selection
  int last;
  int window;           // the selection is a window
  char* text;           // out: kDimTextMax + 1 bytes
};
// The value text of the selected dimension: 1 when the selection holds one
// item (no window) and that is a dimension, else 0 with an empty text.
int igetseldimtext(zseldimtext sel);
