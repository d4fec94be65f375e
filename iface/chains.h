// Exported distances, projections, rays and joints of items, and the small
// tests on rule types, variable names and selections.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zselection;

// The nearest point of a line, arc or Bezier item, its position along it,
// its distance, and the item's length.
void iprojpoint2(const zcoord_tag* p, const zitem* item, zcoord_tag* nearest, float* position,
                 float* distance, float* length);
// Least distance from the point to the items of the list; 1e11 for none.
float idistfromlines(const zcoord_tag* p, const zitem* list);
float iperplinedist(zcoord_tag p, const zitem* item);
// The fraction of PQ at which R projects; 0 when P and Q coincide.
float iscale3pts(zcoord_tag p, zcoord_tag q, zcoord_tag r);
// 1 when the ray from P through Q meets the item within d of R (the meeting
// point in *out); any other value: not found.
int iisitemintersect(zdoc_tag* doc, zview_tag* view, const zcoord_tag* p, const zcoord_tag* q,
                     const zitem* item, const zcoord_tag* r, float d, zcoord_tag* out);
// 1 with the circle touching the three lines (flag bits 2, 1, 0 for the
// first, second and third line's sense), else 0.
int itouch3lines(const zgeomline* a, const zgeomline* b, const zgeomline* c, int flags,
                 float* centrex, float* centrey, float* radius);
// 1 with the radius and centre of an arrow item's shaft, else 0.
int igetarrowradcen(const zitem* arrow, zcoord_tag* centre, float* radius);
// 1 when the two items could be joined at their intersection.
int itrymergeintersect(const zitem* first, const zitem* second);
// 1 when a selected item lies in a section held by one of class 11 or 13.
int icheckselclassdocplot(zdoc_tag* doc, zview_tag* view, const zselection* selection);
// 1 when the rule type of the line or Bezier item (or, for another item,
// the code) folds.
int ifoldtypefn(const zitem* item, int rulecode);
// 1 or 2 for the kinds of variable a packed name ends in, else 0.
int inamevartype(int code);
