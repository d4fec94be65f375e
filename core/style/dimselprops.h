// The selection sheet's view of selected dimensions: each dimension's
// values in the block of the selection's properties, merged so that a flag
// stays set only where every dimension agrees.
#pragma once

#include "core/model/seldimprops.h"

struct zdoc_tag;
struct zdimitem;
struct zitemtree;

// The values of one dimension, every flag set; section is the section that
// holds it (a colour group gives the dimension its own colour).
void dimselvalues(zdoc_tag* doc, const zdimitem* dim, const zitemtree* section, zseldimprops* out);
// One more selected dimension of the given kind (item type 5 to 8): flags
// cleared where it differs (lengths by more than 0.005), the states of the
// radius and diameter modes and of the extension lines moved on, and the
// largest text size kept. The first is taken whole.
void mergedimsel(const zseldimprops* one, int kind, zseldimprops* all, bool first);
