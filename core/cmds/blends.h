// Corner blends of item chains.
#pragma once

struct zitem;

// Blends the corners of the chain with arcs of the radius (a closed chain,
// whose ends meet within 0.005, at its joint too); a radius under 0.005
// leaves the list as it is.
void blendcorners(float radius, zitem** list);

struct zdoc_tag;
struct zview_tag;

// The reference "(path,number)" of the item a blend between the two
// referenced items would replace or take, the corner at the first item's
// start when keep1 is 2 (else its end); 0 and nothing written when a
// reference cannot be read or the number would pass 30,000.
int igetreblendiref_impl(zdoc_tag* doc, zview_tag* view, const char* ref1, const char* ref2, int keep1, char* out);
