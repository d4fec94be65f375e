// Small steps the extra item groups of a flat design are built from:
// chains broken at sharp corners, groups and items ordered along a line,
// positions along a chain, pieces that continue one another merged into
// arcs, the pieces of line over bridges, and long perforation chains retyped.
//
// An item's class (the fold-line class it was listed in, or a working value)
// is held in a line's pointage, its mark in the line's bridge-set byte. A
// group's position while groups are ordered is its first user real.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;

// Corner limits of the chains (radians): 65.1 and 10 degrees.
constexpr float kCutChainCorner = 1.1362092f;
constexpr float kExtraChainCorner = 0.17453291f;

int extraclass(const zitem* item);
void setextraclass(zitem* item, int value);
void setextramark(zitem* item, int value);
float& sortpos(zitemgroup* group);
// Group extent of its items, widened by 0.005.
void setgroupextent(zitemgroup* group);
// Items of the list given code, class 0 and mark 0.
void resetextraitems(zitem* list, int code);

// The items chained end to end (same rule type and class) and the chains
// broken where the directions at a joint have a dot product below
// cos(angle); the list is consumed. Chain pieces carry their extents.
zitemgroup* cornerchains(zdoc_tag* doc, zitem* items, float angle);
// Stable sort by the groups' positions, ascending.
void sortgroups(zitemgroup** groups);
// The item of the chain nearest the point (ends beyond an item's ends),
// its nearest point and the (unclamped) position along the chain; returns
// the distance, 1e10 for an empty chain.
float nearestonchain(const zitem* items, zcoord_tag point, zcoord_tag* nearest, float* position);
// The position of a point along a line or arc, as `sortalongline` reads it.
float positionalong(const zgeomline& g, zcoord_tag p);
// Items ordered by the position of their starts along the line or arc.
void sortalongline(const zgeomline& g, zitem** items);
// Items pointing against the line turned round, then ordered along it.
void orderalong(const zgeomline& g, zitem** items);
// Consecutive items that continue one another merged into single arcs.
void mergeintoarcs(zitem* items);
// The items of class 6 taken out of the list, in order.
zitem* takeclass6items(zitem** items);
// Pieces of rule 206 over the bridges of the groups' lines and arcs.
zitem* bridgepieces(const zitemgroup* groups);
// The items cut where the bridge pieces cover them (the pieces are left
// whole); nothing when either list is empty.
void trimatbridges(zitem* pieces, zitem** items);
// Chains of a perforation rule type long enough for 75 repeats or more take
// the rule type's generic type.
void retypelongperfs(zdoc_tag* doc, zitemgroup* groups);
// The point at distance d along a chain of line items (past its end: the
// last end); the chain's length in *total when asked.
zcoord_tag pointalonglist(const zitem* items, float d);
float chainlengthof(const zitem* items);
