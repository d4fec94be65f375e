// Chains of items placed end to end, and the rectangle chain of a window.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemgroup;

// Joins the items (consumed) into chains, one group each in the order of
// their first items. Mode 0: every item alone; 1: an end continues through
// the one other item that touches it (within 0.01) with the same rule type,
// subtype and pointage; 2: the same without the attribute test. A chain
// stops at an end within 0.005 of a stop line (stop may be none).
zitemgroup* makeitemchains(const zitem* stop, int mode, zitem* list);
// The four lines of a window, bottom, right, top, left.
zitem* makerectchain(float x1, float y1, float x2, float y2);
// A closed chain of lines and arcs made to start at the point of it nearest
// the given point: at an item's end the next item starts it, inside an item
// the item is cut at the given point (its halves end and start the chain).
// Unchanged when the point is at the chain's start or end.
void movechainstart(zcoord_tag point, zitem** chain);
// An arc longer than its radius plus the limit (swept the long way after an
// end moved) becomes straight between its ends.
void straightenflippedarc(zitem* item, float limit);
