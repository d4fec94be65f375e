// Path following: a walk along the drawn items of a section like a pen,
// taking at every junction the branch the side asks for (0 furthest left, 1
// furthest right, 2 nearest the direction of the end point), until the end
// point is reached, the path closes, dead-ends or repeats. The result is a
// new list of trimmed copies in walking order.
//
// Modes: 0 plain walk to the end point; 1 the closed path about an inside
// point (the start); 2 along the pieces of one expanded Bezier; 3 ends at a
// dead end or a repeat and never walks a candidate backwards; 4 closed walk
// back to the start.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"
#include "core/model/selfilter.h"

struct zitem;
struct zitemtree;

// Rule type codes of the items a walk makes while it runs.
constexpr int16_t kFollowGapLine = 32764;
constexpr int16_t kFollowWholeConstruction = 32765;
constexpr int16_t kFollowSearchCircle = 32767;
// A rule of this type always has the walk circle round its start at its
// first junction, wherever that junction lies and whatever the side.
constexpr int16_t kFollowCircleAtStart = 32766;

// Steps a walk may take before it gives up like a dead end.
constexpr int kFollowStepLimit = 200000;

// The start (and, in modes 1 and 4, the end point) is written back.
zitem* followpath(zenviron env, const zseldata* filter, zcoord_tag* start, float angle, zcoord_tag* end, int side,
                  int mode, float tolerance);
// Removes retracing pairs; with the CHECK keyword of the current command,
// long retrace runs leave point markers.
void markretraces(zitem** list);
// The item's end and end direction on the current view's cursor marker.
void showitemend(const zitem* item);

// --- Variants.
// followpath over the node alone (no document, identity) for all kinds.
zitem* followpathdefault(zitemtree* node, zcoord_tag start, float angle, zcoord_tag end, int side, float tolerance);
// From A towards B (side 0), tolerance 0.001, then 0.01.
zitem* followpathdir(zitemtree* node, zcoord_tag a, float angle, zcoord_tag b);
// The closed path through the item, starting and ending at its midpoint; a
// lone full circle comes back as a one-item list.
zitem* followitemloop(zitemtree* node, const zitem* item, int side);
// The outer outline of the section's items that pass the filter.
zitem* followoutline(const zenviron* env, const zseldata* filter, float tolerance);
// The closed path about the point through the listed items, which are
// consumed (the list is emptied whatever the result).
zitem* followclosedpath(zitem** list, zcoord_tag point);
zitem* followclosedpathfine(zitem** list, zcoord_tag point);

// The near items a walk takes into account over the box, as a new list in
// the walk's order (the lines a Bezier is cut into numbered by Bezier in
// the box); fromtable: answered from the walk's table of cells over the
// section where the section allows one (tabled tells), else by the tree
// search.
zitem* followgathernear(const zenviron* env, const zseldata* filter, zsize_tag box, bool fromtable,
                        bool* tabled = nullptr);
