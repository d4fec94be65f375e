// Handle points: the nine points of an item's box (corners, side midpoints
// and centre) by which items are placed relative to each other.
//
// Codes 0 to 8 run in rows from the top: 0 top left, 1 top middle, 2 top
// right, 3 left middle, 4 centre, 5 right middle, 6 bottom left, 7 bottom
// middle, 8 bottom right; any other code gives the top left corner. A box is
// given by its four corners in the order bottom left, top left, bottom
// right, top right.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct ztextcell;
struct zitemtree;

// A box turned by an angle: centre, unit direction (cos, sin), height and
// width.
struct zrotbox {
  zcoord_tag centre;
  zcoord_tag dir;
  float height;
  float width;
};

zcoord_tag boxhandlepoint(const zcoord_tag corners[4], int code);
void rotboxcorners(const zrotbox* box, zcoord_tag corners[4]);
// The box of a text placement anchored by its justification (0 to 8: column
// = j mod 3 from the left, row = j div 3 from the top).
zrotbox anchoredboxcentre(const ztextcell* place, int justify);
// The four corners of the box of a section reference, text, dimension,
// mask, image or file window; false (corners untouched) for other kinds.
bool itemboxcorners(const zitem* item, zcoord_tag corners[4]);
// centre + |radius| (cos, sin)(index pi/2): the quadrant points of an arc's
// circle.
zcoord_tag arcquadrantpoint(const zgeomline* line, int index);
// The handle point of an item's box; (0, 0) for kinds without a box.
zcoord_tag itemhandlepoint(const zitem* item, int code);
// The handle point of the item's own axis-aligned extent (any kind).
zcoord_tag ihandlepoint2_impl(const zitem* item, int code);
// The handle point of the box of the section's first image section (a
// section reference of class 992), else of the item's own box.
zcoord_tag sectionhandlepoint(const zitem* item, zitemtree* section, int code);
