// Item-list operations on face outlines before they are offset by the
// board: tear points split in two (with short cut ends on request), items
// split where the ends of another list project onto them, and a copy of a
// section tree limited to an area.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemgroup;
struct zitemtree;

// Every tear point (rule 105) of the list is split at its midpoint, or
// where the nearest reference item's midpoint projects onto it (more than
// 0.1 from its ends); with the flag a 0.02 cut is split off each outer end.
void splittearpoints(int withcuts, const zitem* reference, zitem* list);
// Each item of b nearest the end point of an item of a (within the window,
// more than the margin from its ends) is split there, with a second item
// about as near; tear points are never split.
void splitatendprojections(zitem* a, zitem* b, float window, float margin);
// One edge of a face outline being offset: the outline's own items along
// it and the offset side items that border it.
struct zedgechains {
  zitem* edge = nullptr;
  zitem* side = nullptr;
};
// The edges (taken in cyclic order) that start with a cut or a tear point
// are split where their own side chain and the previous edge's side chain
// end, so that the offset pieces meet the outline at item ends.
void splitatneighbourends(zedgechains* records, int n);
// Loops of kind 5 (in uservals[0]) whose first two items are cuts are cut
// where the chain's ends lie on the second item: each piece between two
// cuts becomes a new loop of kind 5 appended to the list, and the item of
// the further list nearest each cut point on the first item is split there.
void notchloops(const zitem* chain, zitemgroup* loops, zitem* further);
// A copy of the section tree with its subsections that reach the extent;
// "F%d" sections are numbered F1, F2 ... as 100, 101 ...
zitemtree* copysectionwithin(const zitemtree* node, const zsize_tag* extent);
