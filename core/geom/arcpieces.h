// Arcs under a transform that does not keep circles: the arc is cut into
// pieces of equal sweep, each rebuilt as the arc through its transformed
// start, middle and end points.
#pragma once

struct zitem;
struct ztransform_tag;

// Replaces the arc item in the slot by a chain of n such arcs: the item
// itself becomes the first, copies of it the others, and the chain keeps the
// item's link to what followed it; n below 1 leaves it alone.
void transformarcpieces(const ztransform_tag* t, int n, zitem** arc);
