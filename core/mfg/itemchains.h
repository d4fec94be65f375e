// Chains of items placed end to end, and the rectangle chain of a window.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemgroup;

// Joins the items (consumed) into chains, one group each in the order of
// their first items. Mode 0: every item alone; 1: an end continues through
// the one other item that touches it (within 0.01) with the same rule type,
// pointage and flag byte (lines and Beziers alike); 2: the same without the
// attribute test. A chain stops at an end within 0.005 of a stop line (stop
// may be none; its rule type 0 items stop nothing) and where three or more
// ends meet. The items are numbered 100 on in list order (in steps of 100,
// 10 or 1 by the list's size); an item already at pointage 32767 counts as
// taken and is freed. A user break stops the chains with "ZZSTOP".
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

struct zitemtree;

// Copies of the items of the list (left unchanged) ordered into connected
// runs: runs whose ends lie closer than the tolerance are joined, turned
// round where needed; the runs follow each other in one new list. Meant for
// short lists (every pair of runs is compared after each item).
zitem* joinitemsbyends(const zitem* list, float tolerance);
// The items of the list cut where they cross each other (within 0.0125),
// the pieces in place of the items.
void splitlistatcrossings(zitem** list);
// The same on a section tree (within 0.005): the tree is replaced by a new
// one over the pieces, numbered again.
void splittreeatcrossings(zitemtree** tree);
// A new list: the closed chain (unchanged) from its point nearest the from
// point to its point nearest the to point, in the chain's direction.
zitem* closedchainpart(const zitem* chain, zcoord_tag from, zcoord_tag to);
// The point of the chain nearest the given point and its position along the
// chain, and an alternative about as near (within 0.005) on another part of
// the chain, farthest from the first; the nearest point itself when there is
// none. The chain holds at least one item.
void nearestchainpoints(zcoord_tag p, const zitem* chain, zcoord_tag* nearest, zcoord_tag* alternative,
                        float* position, float* altposition);
