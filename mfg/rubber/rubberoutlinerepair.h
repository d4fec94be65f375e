// Repairs of a rubber outline that the outline check rejected: the loops
// where the outline touches itself, loops kept by where their inside lies,
// loops hanging on the main loop dropped, open chains closed into one
// loop, and the tests the choice between two repaired candidates makes.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemgroup;

// The loops of the chain where it touches itself off its outer path: each
// a group (items and extent) with positive area and a length above 12.
zitemgroup* outerloopsof(const zitem* chain);
// Zero-length lines at the points where an item starts where a later item
// of the chain starts too, unless the point is an end of an item of list.
zitem* loosejoinpoints(const zitem* list, const zitem* chain);
// Copies of the loops whose inside point lies inside one of the chain's
// runs (wanted set) or inside none (wanted clear).
zitem* keeploopsbyinside(const zitemgroup* loops, bool wanted, const zitem* chain);
// The chain split into loops where it closes: the largest kept, those
// touching it dropped. True when one was dropped.
bool dropattachedloops(zitem** chain);
// Loops of the list (items end to end) whose area is below the limit go.
void dropsmallloops(float area, zitem** loops);
// Removing items that lie on others shortens it by more than 0.05.
bool overlapsitself(const zitem* chain);
// The straight segment crosses the chain more than 0.015 inside itself.
bool segmentcrosses(zcoord_tag a, zcoord_tag b, const zitem* chain);
// The runs of the chain joined end to start across gaps of up to 1.6, 1.3
// and 0.5 times the distance, the longest closed and cleaned of its
// self-crossing loops; the chain is replaced by it.
void closeopenchains(float w, zitem** chain);
