// Hole outlines formed from the closed lines of chosen rule types that a
// view shows, and the test of a line lying inside one of them (drawing tools
// keep their new lines out of holes with it).
#pragma once

struct zdoc_tag;
struct zholesec;
struct zitem;
struct zseldata;
struct zview_tag;

// Replaces the filter's first rule-type block (by code or by generic type)
// by a generic-type block from the range text ("1..6,8").
void setseltypelist(zseldata* filter, const char* text);
// The loops of the document's working-section lines and Beziers of the
// listed rule types that pass the view's filter (caller frees the list with
// CleanUpHoleSecStruct_impl); -1 without document or view, else 1.
int formholesfromlines(zdoc_tag* doc, zview_tag* view, const char* types, zholesec** holes);
// Both points 0.025 in from the item's ends lie inside one hole; items not
// longer than 0.05 never do. A hole's tree is built on first use and kept.
bool lineinsideholes(zholesec* holes, const zitem* item);
