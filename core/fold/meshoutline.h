// The working outline of a face made ready for its mesh.
#pragma once

struct zitem;

// Closes the tiny rule-1 cut pieces (under 0.07) left at the corners of
// fold items: the fold item and the item after the cut meet where their
// lines cross, and the cut goes. Both directions of the outline are tried;
// the outline keeps its own direction.
void trimfoldcorners(zitem** outline);

struct zholesec;
// Splits the outline where a ray running left from each hole's leftmost
// point meets it first; of holes side by side only the leftmost one gets a
// split point.
void splitholerays(const zholesec* holes, zitem* outline);
