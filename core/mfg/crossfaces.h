// Clean outlines from the cuts of the 3D view's cross sections: runs of
// connected items sorted into loop sections by the sign of their area, and
// loops that share an edge joined into one.
//
// Loop sections are top-level sections of a work tree: "Z%d" for a run of
// negligible area, "C%d" for a clockwise one, "A%d" for a counter-clockwise
// one.
#pragma once

#include <cstddef>
#include <vector>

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
// The list turned to start just after the item, which leaves it and is
// freed; an item not in the list leaves it as it was.
void unlinklistitem(zitem** list, zitem* at);
// Whether an item of one chain crosses an item of the other away from both
// items' ends.
bool chainscross(const zitem* a, const zitem* b);
// Whether both ends of the item are points of zero-length items of the list.
bool endsarestubs(const zitem* item, const zitem* list);
// A zero-length item put in at each joint where the chain turns straight
// back on itself.
void insertjointstubs(zitem* chain);
// The top-level sections of the source moved into the target, renamed by
// their first letter and numbered on from the target's highest number; the
// source becomes the target when the target is empty.
void renumbersections(zitemtree** source, zitemtree** target);

// The slot of half-width w around the segment from a to b: two lines and
// two half circles, counter-clockwise.
zitem* slotaround(zcoord_tag a, zcoord_tag b, float w);
// One closed outline round the items of a thin chain at the half-width:
// the union of the slots round its items (those longer than a fortieth of
// its length, overlaps taken out); none when that is not one loop. The list
// is only read.
zitem* widenthinchain(const zitem* list, float w);
// A thin outline replaced by a closed outline at the distance around it:
// the slot round its axis when it lies along it, else the band round its
// centre line, else its own offset, else the slot round its ends.
void offsetthinoutline(zitem** chain, float distance);
// Where the chain passes a point twice, the closed part of largest area is
// kept (the chain stays when that area is negligible).
void keeplargestpart(zitem** chain);
// With four or more items, a last item of rule type 99 retracing the first
// goes with it.
void dropclosingstub(zitem** chain);
// Every face section ("F%d") cleaned and closed and offset outward by the
// distance; a thin face gets the outline around it. Faces whose outlines
// cross are then merged, those of nearly the same box first.
void tidyfaceoutlines(float distance, zitemtree* tree);

// A loop that runs out from a point and comes back to it along the rest of
// the chain, within half the chain's length, is cut out when the chain keeps
// its extent (within 0.02) without it; the chain starts at its longest item.
void cutdetours(zitem** chain);

// One piece of a face outline cut where another outline crosses it: which
// outline it comes from (0 or 1), where it lies against the other outline
// (1 inside, 2 outside, 0 on it) and whether an outline took it.
struct zfacepiece {
  zitem* items;
  int cls;
  int side;
  bool used;
};
// Copies of a chain cut at the crossing marks the loop engine left, the
// marks taken off; the chain is only read.
std::vector<zitem*> splitatcrossmarks(const zitem* chain);
// Pieces joined end to end from the first until the outline closes, going
// over to the other outline's pieces where they start; none when it does
// not close. The pieces used are flagged and their items move into it.
zitem* joinoutsidegroups(std::vector<zfacepiece>& pieces, size_t first);
// 1 when the two face sections cross and the first now holds the outline of
// their union (the second emptied, for the caller to drop); 0, both as they
// were, when their outlines do not cross.
int mergefaceoutlines(zitemtree* p, zitemtree* q);
