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

struct zfolddesign;
struct zfoldface;
struct zitemlistnode;
// Joins consecutive fold items of one rule type that run on in a straight
// line (within 0.01), unless a fold of the face has a vertex at the joint.
void mergefoldbreaks(const zfolddesign* design, const zfoldface* face, zitem* outline);
// Outline items that run along a rule-1 cut of an inner loop (through its
// middle, shorter than three times it) become cuts.
void markloopcuts(const zholesec* innerloops, zitem* outline);
// Rule-102 hole edges get a vertex wherever a mesh point of an earlier face
// of the design lies on them (at most 20 an edge).
void matchholevertices(const zfolddesign* design, const zfoldface* face, zholesec* holes);
// Joins outline items of one rule that run on in a straight line where no
// group item ends, bringing an item of the same rule from behind a rule-99
// excursion.
void mergeoutlinejoints(const zitemlistnode* chain, zitem* outline);
// Slot holes (first item rule 80) within 2b + 0.02 of a hole (b = 0.03 x
// caliper kept within 0.08 and 0.36) are spliced into it; the others become
// cut holes at the end of the list. Returns the link where they went.
zholesec** joinnearholes(const zfolddesign* design, zholesec** holes);
// The slot chain joined into the hole through its item nearest the hole.
void splicehole(zitem* slot, zholesec* hole);

// Drops the inner items lying on a hole outline (both ends and the middle
// within 0.005, inside the hole's extent); true when any went.
bool dropholeitems(const zholesec* holes, zitem** inner);
// The face's inner items become the list (which the face then owns).
void setfaceinneritems(zfoldface* face, zitem* items);
// One loop per group, holding a copy of its items joined within 0.01.
zholesec* holesfromgroups(const zitemlistnode* chain);
// Splits the outline items on which a chain ends, more than 0.1 from their
// ends.
void splitatchainends(const zitemlistnode* chains, zitem* outline);
// In every plain region (kind 0) each excursion of marker items (rule 99)
// out from a point and back to it splits the region item that a ray
// running left from its leftmost point meets, as holes do the outline.
void splitexcursionrays(zitemlistnode* chain);

struct zitemtree;
struct zcoord_tag;
// Closes the gaps up to the tolerance between consecutive items of a ring,
// the last followed by the first (the shorter item moves); true when a
// larger gap remains, as between rings that are not one path.
bool closegaps(zitem* ring, float tolerance);
// The item starts of the loop against the outline region (within 0.03): -1
// when none lies inside, 0 when some lie inside and some outside, else the
// number of points on the outline kept in points (at most 10).
int looppointsides(const zitem* items, zitemtree* outlinetree, zcoord_tag* points);
// Whether the inner loop is left out of the outline: it lies outside, or it
// only touches the outline and is thin. A loop touching it otherwise is
// opened by 0.03 across the outline where it touches nearest, so that it
// cuts a notch; the answer is then no.
bool notchloop(const zfolddesign* design, zitemtree* outlinetree, zholesec* loop);
// The inner loops cut out of the outline (notched where they touch it),
// their region groups merged back in unless that loses area, then the holes
// joined in as loops of the outline's region; holes with no point inside the
// outline are left out. Bridged nesting, then hole-by-hole subtraction, stand
// in where the loops do not close; the bridging turns the holes clockwise
// where they stand.
void cutholes(zholesec* innerloops, const zitemlistnode* loopgroups, zitem** outline, const zfolddesign* design,
              zholesec* holes);
