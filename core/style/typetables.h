// The refresh of a document's derived style tables (the RECOLOR command)
// and the merge of rule types, colours and fonts that arriving items of
// another document use.
#pragma once

struct zdoc_tag;
struct zitem;
struct zenviron;

// The RECOLOR refresh: rebuilds the rule type and font tables, makes rule
// type names unique and redraws the document's views.
void refreshtypetables(zdoc_tag* doc);
// Every lower-numbered entry whose "NAME$" equals that of a higher entry
// gets "Copy%d of %s" with the first count not in use.
void uniqueruletypenames(zdoc_tag* doc);
bool ruletypenameused(zdoc_tag* doc, const char* name);
// Negates the width of one-sided rule types (generic type 13, "SIDBEV",
// "HNOTCH"), saving the old values for undo; refreshes when one changed.
void flipruletypesides(zdoc_tag* doc);
// Finds or adds in the destination the colours, fonts and special rule
// types that the items of the destination environment's section use from
// the source, and renumbers those items. New rule type codes stop at 99:
// a merge that would need more leaves "UITFUL" before changing a type or an
// item.
void mergeruletypes(zdoc_tag* source, int flip, const zenviron* dest);
// The same for a flat item list arriving in dest (nothing when the
// documents are the same or the list is empty).
void mergepastedtypes(zdoc_tag* source, zdoc_tag* dest, int flip, zitem** list);
// The same with the variables of a design file as the source (flip 0).
void mergetypesfromfile(const char* file, const zenviron* dest);
// Renumbers the document's fonts 41, 42, ... in table order, with its text
// and dimension items.
void renumberfonts(zdoc_tag* doc);
