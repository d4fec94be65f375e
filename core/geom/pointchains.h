// Chains of line, arc and Bezier items from a point: the continuity test
// run before an item list is treated as a path, the ordering of all rule
// items of a section into one chain from a start point, and the sections
// that touch the two ends of such a chain.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemtree;

// True when some item does not start where the item before it ends (0.005
// on either axis); false for an empty list or a single item. The last item
// is not compared with the first.
bool ischainbroken(const zitem* list);
// The line and Bezier items of the section ordered into one chain from the
// point, each item met at its end reversed; the first item in search order
// that meets the chain's end is taken. None when the items do not form one
// chain (a branch left over) or there are none.
zitem* chainfrompoint(zcoord_tag start, zitemtree* section);
// chainfrompoint, and the paths (relative to the current document's working
// section, NUL-terminated, cut to size bytes) of the sections that hold the
// items touching its start and its end.
zitem* chainendsections(zcoord_tag start, zitemtree* section, char* starttext, char* endtext, int size);
