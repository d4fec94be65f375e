// What a detail section tells of itself, for the selection's properties.
#pragma once

#include "core/model/seldetailprops.h"

struct zitemtree;

// The values of one detail section (class 905) read back from its parts,
// every same-value flag set and the word 1; false for any other node. The
// reference is left to the caller.
bool detailselvalues(zitemtree* node, zseldetailprops* out);
// Merges one detail into the block: the first copies, later ones clear the
// flags of values that differ and make the word 2.
void mergedetailsel(const zseldetailprops* one, zseldetailprops* all, bool first);
