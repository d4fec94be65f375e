// Loop formation: the items of a section tree joined into chains, doubled
// chains removed, small gaps closed, closed cycles traced, classified and
// returned as loop records; and the storing of loop records as numbered
// loop sections.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zholesec;
struct zseldata;
struct zview_tag;

// The record buildloops takes by value.
struct zloopbuild {
  int32_t mode;
  float gap;
  zitemtree* tree;
  zitem** gapitems;
  float* gross;
  float* net;
  int32_t* openparts;
};
// Forms the loops of the tree and stores them back into it as loop sections
// (in mode 10 into the current view's section).
void buildloops(zloopbuild args);
// formloops in mode 0 on the tree, groups merged, stored into the tree.
void formloopclasses(float tolerance, zitemtree* tree);
// Holes merged into the outer loop before them, outer loops given the
// stroke and nesting codes, then stored as loop sections.
void putloopstroke(zitemtree* parent, int16_t stroke, int16_t nesting, zholesec** loops, int16_t count);
// Records whose items add up to 0.01 or less are freed.
void dropshortloops(zholesec** list);
// A record whose orientation disagrees with its class is reversed.
void fixlooporientation(zholesec* rec);
// The points of the chain tested against the tree's loops: 1 inside, 2
// outside, 0 on the boundary throughout.
int16_t chaininsidetree(const zitem* chain, zitemtree* tree);
// The gap lines that loop formation would add to close the openings of the
// rule outlines (the document and view are current for the call).
zitem* igetgaplines_impl(zdoc_tag* doc, const zseldata* filter, float gap);
// nestloops over records whose trees are built, with the signed area and
// extent of each record in list order given (taken while the record's items
// were at hand).
void nestloopsknown(int bridge, zholesec** list, int16_t* counter, const float* areas, const zsize_tag* extents);
// loopinsideloop for a record whose extent is known to lie within the
// other's (as loopinsideloop tests them, with the tolerance): the records'
// trees are read, not their extents again.
bool loopinsidewithin(zholesec* a, zholesec* b);
