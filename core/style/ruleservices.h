// Rule, nick and dimension services that item trees and references call.
#pragma once

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zsearch;
struct ztransform_tag;
struct znickmarking;   // nick marking table of the plot settings

// A line or Bezier of a special rule (rule types 41 to 79) gets the base
// rule type of that special rule.
void setspecialrulebasetype(zdoc_tag* doc, zitem* item);
// The marks of a line item's nicks, placed along the line from the table;
// none when the line has no nick or the table yields nothing.
zitem* nickmarks(zdoc_tag* doc, zsearch* state, const zitem* line, const znickmarking* table,
                 const ztransform_tag* transform);
// 1 and the nearest enclosing section of class 905 of the section a
// reference or path text names; 0 and none when there is none.
int detailsectionof(const char* text, zitemtree** out);
