// Rule, nick and dimension services that item trees and references call.
#pragma once

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zsearch;
struct ztransform_tag;
struct znickmarking;   // nick marking table of the plot settings

// setspecialrulebasetype is declared with the rule type queries.
#include "core/style/rulequeries.h"
// The marks of a line item's bridges, placed along the line from the mark
// style table (core/style/bridgemarks.h); none when the line has no bridge
// or there is no table.
zitem* nickmarks(zdoc_tag* doc, zsearch* state, const zitem* line, const znickmarking* table,
                 const ztransform_tag* transform);
// 1 and the nearest enclosing section of class 905 of the section a
// reference or path text names; 0 and none when there is none.
int detailsectionof(const char* text, zitemtree** out);
