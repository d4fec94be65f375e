// Fixed lists of design parameter names the front end offers, and the
// geometry macro commands a design records in its "INTGM." variables.
#pragma once

struct zdoc_tag;

constexpr int kParamNameSize = 16;

// Names of list kind (16 characters a name, NUL-padded) into names (room
// for 23 names); the count.
int igetkmvarlist_impl(int kind, char (*names)[kParamNameSize]);
// A real variable of the document rounded to a whole number; 0 when it does
// not exist (no message is left).
int roundedvar(zdoc_tag* doc, const char* name);
// Records a geometry macro command once in "INTGM.CMD<n>", counting them in
// "INTGM.NCMDS".
void logmacrocommand(zdoc_tag* doc, const char* text);
// The text of "INTGM.CMD<n>" into text (4,097 bytes): 1, or 0 and empty.
int macrocommand(zdoc_tag* doc, int n, char* text);
