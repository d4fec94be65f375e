// Clipping of a plot's items by the regions of clip groups.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;

// What the plot clipping works on: the plot's items, which it replaces by
// their pieces inside the regions, and the plot window the regions are
// first cut to (when set).
struct zplotclip {
  zitem* items = nullptr;  // owned
  zsize_tag window{0, 0, 0, 0};
  uint8_t haswindow = 0;
};

// Clips the plot's items (a zplotclip; none: nothing is clipped, *count 0) by the
// regions of the groups (each bracketed by a section item and an end
// record, its lines, arcs and Beziers closed loops) and frees the group
// list, emptying the holder; *count is the number of regions used: those
// left with an inside once cut to the plot window. Lines, arcs and
// Beziers keep their pieces inside any region, each piece once; other
// items pass whole. With no region used the items are left as they were.
void clipplotgroups(void* plotcontext, int* count, zitem** groups);
