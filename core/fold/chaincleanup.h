// Small repairs of item chains that the conversion to 3D runs before it
// traces faces and folds: chains split where others end on them, crease
// ends snapped together, tiny gaps and kinks removed, outlines cut back
// along folds they cross, and long runs of tear points broken.
#pragma once

#include <functional>

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemgroup;
struct zitemtree;

// Every chain on which another chain's end lies (not at its own ends) is
// split there, the part after going to a new group after it. True when the
// list is not empty.
bool splitchainsattouches(zitemgroup* list);
// Ends of the list's items within 0.015 of one another are set to the point
// most of them (and of the section's items there) share.
void snapchainends(zitemtree* section, zitem* list);
// The same with the lines near a point handed out by the caller (each line
// whose ends lie within 0.015 of the point counts twice), or none.
using znearlines = std::function<void(zcoord_tag, const std::function<void(const zitem*)>&)>;
void snapchainendsnear(zitem* list, const znearlines& nearlines);
// The count of the table's point within 0.005 of p (the nearest) grows by
// the increment; otherwise p is appended with count 1 while the table has
// room.
void addpointcount(zcoord_tag p, zcoord_tag* points, int* counts, int increment, int* size, int capacity);
// Tiny items, gaps and kinks of a chain removed.
void tidychain(zitem** chain);
// The loops a copy of the items forms when cut where they cross themselves
// (within 0.005), with the tree that holds them; the caller frees both.
struct zholesec;
zholesec* loopsatowncrossings(const zitem* items, zitemtree** tree);
// A self-crossing outline split into its two loops: the holder takes the
// first, the second is returned; none (the holder unchanged) unless there
// are exactly two loops, each of area at least 0.015 times its length.
zitem* splitintotwoloops(zitem** holder);
// In a closed outline, cut lines that run across a fold and back are cut
// back to it. True when something changed.
bool cutbackalongfolds(zitem** outline);
// In a list of 30 or more tear points, a spike pair of connector lines goes
// before every eighth one. True when something was inserted.
bool breaktearpointruns(zitem** list);

// Shared with the other clean-up steps: the nearest point of an item (within
// its ends) and its position along the item.
float nearestonitem(const zitem* item, zcoord_tag p, zcoord_tag* q, float* position);
// The item split at p, the part after it linked in after it; that part.
zitem* splitinplace(zitem* item, zcoord_tag p);
