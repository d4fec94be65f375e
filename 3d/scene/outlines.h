// Outline helpers of the 3D outputs over the core's item lists: polygon
// outlines kept for later passes, closed paths found among loose items, the
// arcs of face artwork rewritten as Bezier curves, and the placement of an
// image item on a rectangle.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zimageitem;
struct zfolddesign;

// A kept polygon outline: a closed chain of line items.
struct zpolygonoutline {
  zitem* chain = nullptr;
};

// The outline of the polygon through points (x, y each) in the order of
// the count indices, one line item of rule type 1 from each point to the
// next and from the last back to the first; kept in the outline list.
zpolygonoutline* recordpolygonoutline(const float* points, const int* indices, int count);
// The kept outlines, and their release.
int polygonoutlinecount();
zpolygonoutline* polygonoutlineat(int i);
void clearpolygonoutlines();

// A closed path through the items enclosing at least minarea, followed with
// gap tolerances 0.01, 0.1 and 0.25 in turn (the first that closes such an
// area); none otherwise. The items are left as they are; the path is a new
// chain the caller frees.
zitem* findclosedpath(float minarea, const zitem* items);

// Every artwork section of the design's faces (both sides) that holds an
// arc has its items replaced by the same outlines with Bezier curves for
// the arcs; an image group's drawing (its item 100) is taken for it.
void facearcstobeziers(zfolddesign* design);

// The image's four placement corners become those of the box, lower left,
// lower right, upper left, upper right.
void setrectcorners(zimageitem* image, const zsize_tag& box);
