// A face's loose outline items made into closed loops: tiny gaps, short
// items, hooks, zig-zags and nearly collinear pairs cleaned up first, the
// outer loop left in the list, holes touching it merged into it.
#pragma once

struct zdoc_tag;
struct zitem;
struct zholesec;
struct zfoldface;
struct zfolddesign;

// The list becomes the outer loop (starting at its longest item; the list
// as it was cleaned when no outer loop forms); the other loops are
// returned, freed by the caller with CleanUpHoleSecStruct_impl. Gaps over
// 0.01 and up to the width are closed as the loops form.
zholesec* buildfaceloops(float width, zitem** list);
// The closed loops that the loop finder forms of the items (used up) in
// its mode, ends closer than the tolerance joined; the gaps it reports are
// dropped. The items are numbered from 100 by the step (0: automatic).
zholesec* loopsof(zdoc_tag* doc, zitem* items, float tolerance, int mode, int step = 0);
// Neighbours (the last with the first) of one rule type of which one is
// shorter than shortlen, meeting within t and running on along one line,
// become one straight item.
void mergecollinear(zitem** list, float t, float shortlen);
// Runs of five short straight items lying within 0.005 of the line from
// the first start to the last end, in order along it, become that line
// (items of rule type 99 never).
void straightenzigzags(zitem* first, float a);
// Short cut items doubling back along a cut item before them are taken
// into it; the list starts at its longest item first.
void absorbhooks(zitem** list, float w);
// The longest item (the first of equals).
zitem* longestchainitem(zitem* first);
// A copy of the face's outline joined into its outer loop with the
// design's caliper as the gap width (the holes dropped); none without an
// outline.
zitem* faceloopcopy(const zfoldface* face, const zfolddesign* design);
