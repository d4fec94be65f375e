// Clean outlines from the cuts of the 3D view's cross sections: runs of
// connected items sorted into loop sections by the sign of their area, and
// loops that share an edge joined into one.
//
// Loop sections are top-level sections of a work tree: "Z%d" for a run of
// negligible area, "C%d" for a clockwise one, "A%d" for a counter-clockwise
// one.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemtree;

// Each run of the list (a new run wherever an item does not start at the
// previous item's end) goes to addclassedloop; the list is consumed.
void addclassedloops(zitem* list, zitemtree* tree);
// The chain goes into the tree, joined with up to four loops of its class
// that share an edge with it, or alone; the chain is consumed.
void addclassedloop(zitem* chain, zitemtree* tree);
// The two chains joined where items a and b lie: both lists rotated to
// start after their item, the items dropped, the second appended to the
// first; retraced parts removed unless told not to. False (both chains
// freed) when an item is not in its chain.
bool splicechains(zitem** first, zitem* a, zitem** second, zitem* b, bool keepretraces = false);
// The top-level sections of the source moved into the target, renamed by
// their first letter and numbered on from the target's highest number; the
// source becomes the target when the target is empty.
void renumbersections(zitemtree** source, zitemtree** target);

// The slot of half-width w around the segment from a to b: two lines and
// two half circles, counter-clockwise.
zitem* slotaround(zcoord_tag a, zcoord_tag b, float w);
// A thin outline replaced by a closed outline at the distance around it.
void offsetthinoutline(zitem** chain, float distance);
// Where the chain passes a point twice, the closed part of largest area is
// kept (the chain stays when that area is negligible).
void keeplargestpart(zitem** chain);
// With four or more items, a last item of rule type 99 retracing the first
// goes with it.
void dropclosingstub(zitem** chain);
// Every face section ("F%d") cleaned and closed and offset outward by the
// distance; a thin face gets the outline around it.
void tidyfaceoutlines(float distance, zitemtree* tree);
