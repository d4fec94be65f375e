// Where a new bridge or nick of another width may go beside the ones a rule
// already has: the free stretch around a point between its bridges (or
// nicks), and the two places where the rule would be split so that the new
// element sits on a piece of its own, kept clear of the other kind.
#pragma once

#include "core/geom/geomtypes.h"

struct zbridgedata;
struct zgeomline;
struct zitem;

// The bridge (from 1) whose centre lies nearest the point, the first of
// equals, with its centre point; 0, the point untouched, for an item
// without bridges or not a line or arc.
int igetnearestbridge_impl(const zitem* item, zcoord_tag point, zcoord_tag* found);
// The same over the nicks. Without all, a crease's nicks standing on its
// start or end are passed over.
int igetnearestnick_impl(const zitem* item, zcoord_tag point, zcoord_tag* found, int all);

// Whether the point lies farther along the line from the start point than
// the reference point does.
bool liesbeyond(const zgeomline* g, zcoord_tag reference, zcoord_tag start, zcoord_tag point);
// The free stretch between bridges around the point: 0 without bridges, 1
// past the last (start only), 2 before the first (end only), 3 both ends.
int bridgegap(const zitem* item, zcoord_tag point, zcoord_tag* gapstart, zcoord_tag* gapend);
int nickgap(const zitem* item, zcoord_tag point, zcoord_tag* gapstart, zcoord_tag* gapend);

// Moves a proposed split position, within the range, off the elements of
// the other kind (nicks for a new bridge, kind 1; bridges for a new nick);
// the code becomes -1 when there is no room.
void placesplitpos(zcoord_tag* position, int* code, zcoord_tag rangestart, zcoord_tag rangeend, int kind,
                   const zitem* item);
// The split positions for a new element of the width at the point in the
// free stretch of the gap code (1, 2 or 3): the code, or -1 when the
// element does not fit; positions already set stay.
int calcsplitpos(int kind, zcoord_tag* position1, zcoord_tag* position2, zcoord_tag point, zcoord_tag gapstart,
                 zcoord_tag gapend, const zitem* item, int gapcode, float width);

// For a rule whose bridges (nicks) have another width than the new one:
// the split positions around the point, as calcsplitpos; 0 for an item that
// is not a line or arc, has none, or has that width already.
int iGetAddBridgeSplitPos_impl(const zitem* item, zcoord_tag point, float width, zcoord_tag* position1,
                               zcoord_tag* position2);
int iGetAddNickSplitPos_impl(const zitem* item, zcoord_tag point, float width, zcoord_tag* position1,
                             zcoord_tag* position2);
