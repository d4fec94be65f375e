// Offset lines: a copy of one connected chain of selected lines and arcs at
// a signed distance (OFFLINES), and the front end's questions while it
// drags such an offset.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zselitemref;

// The selection as one chain: 1 with the chain (the caller's) and whether
// it closes, 0 for no items, -1 for more than one chain.
int selectionchain(const zselitemref* selection, zitem** chain, bool* closed);
// The offset copy of a chain: a plain copy within 0.005, otherwise two half
// steps; none when the offset fails.
zitem* offsetcopy(const zitem* chain, float distance, bool extend, bool closed);

// 1 done, 0 no selection or items, -1 more than one chain, -2 items on
// different overlays, -3 no item near the point. point may be null; text
// (4,096 bytes) may be null.
int igetDragOffset_impl(const zselitemref* selection, const zcoord_tag* point, float* offset, char* text);
// The offset copy to draw (the caller's), none unless the selection is one
// chain.
zitem* idragOffLines_impl(const zselitemref* selection, float distance, int extend);
