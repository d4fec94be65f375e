// Offsets of item chains by a signed distance (a positive distance moves a
// line to the right of its direction of travel).
#pragma once

struct zitem;
struct ztransform_tag;

// Replaces the chain by its offset; the list becomes empty when the offset
// fails.
void offsetchain(float distance, int corner, int split, zitem** list);
// A new offset copy; a plain copy within 0.005; none when the offset fails.
zitem* offsetchaincopy(float distance, int corner, int split, const zitem* list);
// Offsets an open or closed chain in place by the signed distance (mode: how
// ends are extended): 0 done, 1 a closed chain that came out empty, other
// values other failures; the list may come back empty.
int offsetanychain(float distance, int mode, zitem** list);
// Transforms every item by the transform of unequal x and y scales; each arc
// becomes an approximation of its scaled curve within the tolerance.
void scaleitemsxy(const ztransform_tag* transform, float tolerance, zitem** list);
