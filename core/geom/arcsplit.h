// Offsets of whole item lists and of arc radii; arcs split so that none is
// larger than half a turn or passes an x or y extreme inside it, split into
// equal parts, halved while long; nearly straight arcs made straight.
//
// Every split inserts a copy of the item directly after it, so rule type
// code, pointage, flags and bridge records travel with both parts.
#pragma once

#include "core/geom/geomtypes.h"
#include "core/geom/offsets.h"

struct zdoc_tag;
struct zitem;

// The bridge state byte of an arc that collapsed into a straight line while
// being offset.
constexpr int kCollapsedArcMark = 251;

// The offsets of the items of a copy of the list whose Beziers were
// expanded; collapsed arcs are dropped. None (with the code) when the
// expansion fails.
zitem* offsetitemlist(zdoc_tag* doc, const zitem* list, float distance, float smallest);
// An arc of radius above 0.005 gets its radius changed by the distance about
// its centre, keeping its sweep; nothing happens when the new radius would
// not be positive.
void offsetarcradius(zitem* item, float distance);

// Arcs over half a turn halved, then arcs cut where they cross the
// horizontal and then the vertical line through their centre.
void splitlargearcs(zitem* list);
// splitlargearcs, then every arc split into whole quarter turns.
void splitarcsquarter(zitem* list);
// Every arc whose |sweep| exceeds the angle split into equal parts.
// "UIDVAL" (nothing split) for an angle that is not positive or an arc that
// would need more than 30,000 parts.
void splitarcsbyangle(float angle, zitem* list);
// Arcs (other than rule type code 102) halved at their midpoints, pass after
// pass, until none exceeds both the angle and the length. "UIDVAL" (nothing
// cut) for limits that are not positive or an arc that would need more than
// 30,000 parts; a service that fails leaves the list as it was.
void halvelongarcs(zitem* list, float angle, float length);
// flattenarc (core/geom/transform.h) for every line item.
void flattenarcs(zitem* list);
// For drawing: an arc smaller than about the size s, or flatter than the
// factor f allows, becomes straight. True when it was made straight.
bool flattensmallarc(float s, float f, zgeomline* g);
