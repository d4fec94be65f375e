// Exported item filter texts and the text list of a design.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zseldata;
struct zitem;

// Out texts hold kFilterTextSize bytes; a longer text is cut there.
constexpr int kFilterTextSize = 4096;

// Appends the kind words of the view's item filter to the terminated text.
void iappenditemsels(zview_tag* view, int linesonly, char* text);
// The view's whole item filter as command text in the document's units;
// returns 1.
int iappendseldata(zdoc_tag* doc, zview_tag* view, int linesonly, char* text);
// The rule type and pointage part of a filter.
void igettypepoisel(zseldata* filter, float unitscale, char* text);
// A new chain of text items, one for each text of the document (and, with
// the flag, each dimension) holding a copy of its text; the caller frees it.
zitem* igettextlist(zdoc_tag* doc, int flag);
