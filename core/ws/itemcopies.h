// Copies of a document's switched-on overlays and simple contour shapes
// around boxes.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/search.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

// Item-number ranges of the top level from the text variable
// "STATE.OVSON$" (overlay n is the top-level item n x 100): each word of
// at most 9 characters read as a whole number; longer words are skipped and
// the ranges stop at 800. False (no ranges) when the variable is missing.
struct zoverlayranges {
  int16_t count;
  uint16_t from[kSearchRefRanges];
  uint16_t to[kSearchRefRanges];
};
bool overlayranges(zdoc_tag* doc, zoverlayranges* ranges);
// The target's content replaced by transformed copies of the switched-on
// overlays (everything when the design names none).
void copyoverlays(zdoc_tag* doc, const ztransform_tag* transform, zitemtree* target);
// Appends a straight line of rule type 20; a length of 0 or less is
// measured from the points.
void addedgeline(float x1, float y1, float x2, float y2, float length, zitem** list);
// The contour of a shape around the box (x1, y1)-(x2, y2): 1 a circle of
// radius (w + h) / 4 about the centre, 2 the inscribed ellipse (Beziers), 4
// the box's rectangle, others the square of that half side (lines).
zitem* icontouritemlist_impl(float x1, float y1, float x2, float y2, int shape, int rulecode);
