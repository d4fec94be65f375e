// Clipping of a plot's items by the regions of clip groups.
#pragma once

struct zitem;

// Clips the plot's items by the regions of the groups (each bracketed by a
// section item and an end record) and frees the group list, emptying the
// holder; *count is the number of regions used.
void clipplotgroups(void* plotcontext, int* count, zitem** groups);
