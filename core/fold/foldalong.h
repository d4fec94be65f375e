// Chains that run along fold lines take the fold's own items there: the
// stretch between the ends of a fold item lying on the chain is cut out
// and replaced by a copy of the item, and the loops the stretch held are
// put back after it. The loop cutting is also used on its own.
#pragma once

struct zfolddesign;
struct zholesec;
struct zitem;

// Each fold item of the design lying on the chain replaces the stretch
// between its ends; with `useextras` items on extra lines of rule type 0
// are left out and items reaching the chain with one end are cut where they
// cross it.
void cutoutlinealongfolds(const zfolddesign* design, bool useextras, zitem** chain);
// The last crossing of the item with the chain strictly inside the item
// splits it, the second part linked right after; true when it did.
bool splitatcrossing(const zitem* chain, zitem* item);
// Loops that come back within 0.035 to an item's end after more than 0.2
// and leave in its direction (dot above 0.92) are cut out; slivers go,
// the others come back as records (`records`) or stay put. Rule 99 loops
// only with `keep99`.
zholesec* cutoffloops(zitem* chain, bool keep99, bool records);
// Each loop linked after the chain item whose end lies nearest (under 0.02)
// its start; with `adjust` the joints are moved in by 0.015 (closed loops)
// or onto the loop's ends. Emptied records go with dropemptyloops
// (foldorder.h).
void reinsertloops(zholesec* loops, bool adjust, zitem* chain);
