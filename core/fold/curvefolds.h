// Curved fold lines prepared for the solver: the counts of their points
// and the merging of short items.
#pragma once

struct zitem;

// The point count a curved fold's section wants: 8 for a classified fold
// (b not 0), else the chain length over the step; at least the number of
// items; then kept within 4..60.
int curvewantedcount(int b, float length, float step, int items);
// Items shorter than a absorbed into their neighbour of the same rule type
// (never rule type 99; the absorbing item not of rule type 14 or 3) when
// the absorbing item, stretched over both, passes within b of their joint.
void mergeshortitems(zitem** items, float a, float b);
