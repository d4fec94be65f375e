// The dynamic art block of a selection's properties, read from placeholder
// sections and merged over the selection.
#pragma once

#include "core/model/selprintprops.h"

struct zdoc_tag;
struct zitemtree;

// One placeholder's values with the flags of what it carries: its
// description is the label, its content the text; sizes divided by the
// unit factor; the instances are its outline's number. Colours are kept as
// colour classes, not percentages, so their flags stay clear. False for a
// node that is no placeholder.
bool dynartselvalues(zdoc_tag* doc, zitemtree* node, zseldynartprops* out);
// Merges one placeholder into the block: the first copies, later ones
// clear the flags of values that differ.
void mergedynartsel(const zseldynartprops* one, zseldynartprops* all, bool first);
