// Nearest points on chains and the grouping of items into connected chains
// (the chain services of the geometry kernel's first share; they answer
// "NOTIMP" until that work lands).
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zdoc_tag;
struct zitemgroup;

// The nearest point on a chain and its position along it.
void nearestlinepos(const zitem* list, zcoord_tag point, zcoord_tag* nearest, float* position);
// The items of the list grouped into connected chains within the tolerance:
// one group per chain, chained through the groups' next links. The list is
// consumed.
zitemgroup* additemstosection(zdoc_tag* doc, zitem* list, int mode, float tolerance);
