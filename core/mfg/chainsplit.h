// Chains cut at a point into copies before and after it, the single closed
// chain test, and the division factor of a point on an item.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zholesec;

// The chain cut at the point nearest to the given one: the chain becomes
// the part before it (the old chain is freed) and the part after it is
// returned. A point at a joint cuts no item: the joint ends the first part.
zitem* cutchainatpoint(zcoord_tag point, zitem** chain);
// The list is one closed chain: its items follow each other end to start
// (within 0.005), the last coming back to the first.
bool issingleclosedchain(const zitem* list);
// The records whose items make one closed chain, in order; the others are
// freed with their trees or items.
zholesec* keepclosedloops(zholesec* list);
