// Corner blends of item chains.
#pragma once

struct zitem;

// Blends the corners of the chain with arcs of the radius (a closed chain,
// whose ends meet within 0.005, at its joint too); a radius under 0.005
// leaves the list as it is.
void blendcorners(float radius, zitem** list);
