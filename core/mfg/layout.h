// Sheet layout services: the layout record of a layout document, and the
// questions other code asks of a layout (the extents of the one-up layer and
// the sheet, the one-ups placed and their designs).
#pragma once

#include <functional>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitemtree;
struct zplacement;
struct zitem;
struct zseldata;

// Releases the manufacturing layout of a document (with its estimating
// context) and returns it to its pool.
void freedoclayout(zdoc_tag* doc);
// Returns the document's layout list to its pool.
void freedoclayoutlist(zdoc_tag* doc);
// Resets the layout state of a document (workspace clear).
void resetdoclayoutstate(zdoc_tag* doc);
// Brings the layout of the document's one-ups up to date for the view.
void updateoneuplayout(zdoc_tag* doc, zview_tag* view);
// The clean-up of an item list collected from a section of the document.
struct zenviron;
struct zitem;
void cleancollecteditems(const zenviron* env, zitem** list);

// A manufacturing layout (document kind 3 or 6).
bool islayoutdoc(const zdoc_tag* doc);

// The extent of the rule geometry (rule types 1 to 16; item types 100 to 111
// in documents of kind 6) of a section node; empty when it has none.
void ruleextent(zdoc_tag* doc, zitemtree* node, zsize_tag* extent);
// The extent of the one-up layer ":L1" of a layout: 1 when the layer has rule
// geometry, else 0 (also when it is missing; no code is left).
int igetl1size_impl(zdoc_tag* doc, zsize_tag* extent);
// Width and height of the extent of the layout's ":SHEET" section; 0 and 0
// when it is missing.
void layoutsheetsize(zdoc_tag* doc, float* width, float* height);
// The number of one-ups placed on ":L1" (entries carrying a placement); 0
// without layers.
int countl1oneups(zdoc_tag* doc);
// The number of one-ups of ":L1" that place the file (names compared without
// regard to case) and, when printitem is not 0, that print item.
int countl1includes(zdoc_tag* doc, const char* filename, int printitem);
// The distinct designs (or, with byitem, design and print item pairs) placed
// on ":L1" in order of first appearance, with the number of one-ups of each;
// returns how many. The callers' arrays hold room entries; rows beyond them
// are counted but not stored.
int listl1designs(zdoc_tag* doc, bool byitem, zdoc_tag** designs, int* printitems, int* counts,
                  int room);
// The extent of the rule items of a section of the current document whose
// rule type lies in a type-set text such as "1.." or "0.." (any class;
// sub-sections, placed designs and other kinds left out); false when the
// section is missing or none of its items qualifies.
bool sectionitemsextent(const char* path, const char* range, zsize_tag* extent);
// The outer outline of a design as the sheet layout takes it: the outline
// of its top section's items without the bleed and varnish rules, a new list;
// none with "UINPTH" when no outline can be formed.
zitem* designoutlineitems(zdoc_tag* doc);
// Hides the bleed and varnish rules in the filter, so that searches for the
// design's own loops pass over what artwork commands added.
void hideartworkrules(zseldata* filter);
// Copies of the line and Bezier items of the node that pass the filter,
// mapped by the transform (rangesmode as the near search takes it).
zitem* filtereditems(zdoc_tag* doc, zitemtree* node, const zseldata* filter, const ztransform_tag* t,
                     int rangesmode = 0);
// The extent of the knife of that item number on ":L1" of the current
// document; false (and an empty box) when there is no such knife.
bool knifeextent(int knife, zsize_tag* box);
// The distance between two one-up placements along x (alongx) or y.
float oneupoffset(zdoc_tag* doc, const zplacement* a, const zplacement* b, bool alongx);
// Calls fn for every direct entry of a section node in item order (items,
// and sub-sections and includes as whole entries); stops when fn returns
// false.
void forsectionentries(zitemtree* section, const std::function<bool(zitemtree*)>& fn);
// Calls fn for every entry of ":L1" that carries a placement, in item order,
// with the entry's node; stops when fn returns false.
void forl1oneups(zdoc_tag* doc, const std::function<bool(zitemtree*)>& fn);

// The cut outline of a design (limited to the print item when its number is
// above 0), as a list of item copies the caller frees; none when it has none
// ("UINPTH" when its cuts enclose no outline).
zitem* printitemoutline(zdoc_tag* design, int printitem);
// The windows of that outline: copies of the hole loops (formed from the
// same cuts with the tolerance 0.254) that lie wholly inside it, loop after
// loop; none when it has none. Never a code left.
zitem* printitemholes(zdoc_tag* design, int printitem, const zitem* outline);
// The outline of a one-up's design for placement measures (a list of item
// copies the caller frees) with its figures: the outline's minimum x,
// maximum x, minimum y and maximum y (all 0 without an outline).
void oneupoutline(zdoc_tag* design, zitem** outline, float figures[4]);
// Layouts of the document's one-ups that follow its changes.
int oneuplayoutcount(const zdoc_tag* doc);

// Frees the document's special-rule map data (the table that maps special
// rule types of designs copied into a layout) and clears it; the cleared
// pointer (none: the special rules are looked up afresh on every copy).
void* idelmapspruledata_impl(zdoc_tag* doc);
