// Where one face outline leaves the other along a fold (a notch, a slot, a
// rounded corner), the leaving run is bridged by one arc and kept as a side
// piece so that the fold still knows the real edge; and the small chain
// helpers the folding solver applies to fold lines and face outlines.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zfolddesign;
struct zholesec;
struct zitem;

// The mark word of a line or Bezier item (its loop "class"); 0 for others.
int sidepiececlass(const zitem* item);
void setsidepiececlass(zitem* item, int value);

// Runs of the chain that leave the reference (their midpoints more than
// 0.03 away, or cut rule types) are cut out, each becoming a side piece of
// the result, and bridged by one arc (a line when the arc would sweep more
// than a quarter turn, nothing when the gap closes). The flag is set when a
// bridge was made. Nothing beyond the rule-type tidying for chains of fewer
// than two items.
zholesec* arcifyruns(zitem** chain, zitem* reference, bool* bridged);
// Every open piece of a that no piece of b spans along the reference is
// completed into one chain from its start to its end with the pieces of b
// between and the stretches of the reference joining them, and appended to
// b. The pieces of b it took in are used up.
void spliceruns(zholesec* a, zitem* reference, zholesec** b);
// A straight item that runs back along the line of the straight item before
// it is joined with it (the first then ends where the second ended); items
// shorter than 0.005 are dropped.
void mergecollinearitems(zitem** chain);

// The item appended with its start moved onto the chain's end.
void appendjoined(zitem** chain, zitem* item);
// Items shorter than 0.007 dropped; each end moved onto the next item's start
// (the last onto the first) when the gap is positive and below the limit,
// full circles excepted; Beziers expanded.
void closefoldchaingaps(zitem** chain, float limit);
// The first and then the last item dropped when shorter than the minimum;
// a chain of one item is left alone.
void dropshortchainends(zitem** chain, float minimum);
// The stretches of each fold line that its side pieces cover get the class
// 255 (the line split at their ends).
void marksidestretches(zfolddesign* design);
// Faces whose outlines hold arcs get them as straight segments, renumbered
// into their section and handed to the design's copies.
void segmentfacearcs(zdoc_tag* doc, zfolddesign* design);
