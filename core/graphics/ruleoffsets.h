// Offsets of a closed chain by the rules of its items: cuts, creases and the
// outside varnish rule each at their own distance from the die lines.
#pragma once

struct zitem;

// Arcs of positive radius under the limit plus 0.005, positive sweep and
// under a fifth of the chain's length become straight lines.
void straightenbleedarcs(zitem** chain, float limit);
// The offset of a flagged item (second code 1) relative to the base d1: d2
// for cuts, d4 for rule 85, d3 for the others; unflagged items 0.
float perruleoffset(const zitem* item, float d1, float d2, float d3, float d4);
// Replaces the closed chain by its per-rule offset; unchanged when every
// item's offset is 0.
void perrulebleedoutline(zitem** chain, float d1, float d2, float d3, float d4);
// True when the items of a whose midpoints lie within the tolerance of b
// make up more than 0.8 of a's length.
bool chainmatches(const zitem* a, const zitem* b, float tolerance);
