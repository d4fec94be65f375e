// A chain made single-valued along x: the profile of one side of an outline
// as another shape sliding onto it from that side (from +y) meets it.
#pragma once

struct zitem;

// The chain becomes the upper profile of its lines and arcs between the
// bounds, running from x = from towards x = to: over each x the highest
// item is kept, so parts that run back along x or lie under others go; where
// the highest item changes without the two meeting, a straight line joins
// them, so the result is one continuous chain on which every x is met once.
// Items other than lines and arcs are dropped; the items of the chain are
// consumed. A chain that does not reach into the range comes back empty.
void monotonechain(zitem** chain, float from, float to);
