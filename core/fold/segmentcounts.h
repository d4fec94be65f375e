// How many straight segments a curved item is cut into: for folding and
// the 3D display (within a chord tolerance), for the plain view rule and
// for the renderer's fine rule. Every count is at least 1.
#pragma once

struct zitem;

// Within the chord tolerance t; for an arc a t of 0 or below gives the
// smaller of the length rule and the view rule, for a Bezier 1.
int calcnsegments(float t, const zitem* item);
// The view rule at quality q; the flag asks for more segments on small
// arcs (radius below 200).
int arcsegcount(bool flag, const zitem* item, float q);
// The renderer's fine rule within the tolerance t.
int arcsegcountfine(float t, const zitem* item);
// Body of the exported icalcnsegments.
int icalcnsegments_impl(float t, const zitem* item);

// The smallest segment length over the chain, starting from the limit.
float segmentstep(const zitem* chain, float limit);
// Every straight line item cut into int(length / step + 0.7) equal pieces
// when that is more than one; the copies follow the item in order.
void splitlonglines(zitem* chain, float step);
