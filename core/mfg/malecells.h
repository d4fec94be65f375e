// Cells of the male stripping tool: waste regions that hold male stripping
// rules are divided by the strip marks drawn in them (rule type 94 of
// "STRIP"), and along the sheet edge a cell is cut off that keeps a slot of
// MSTRP.SLOTW clear.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zpathlist;

// Strip marks shorter than this are ignored.
constexpr float kShortStripMark = 0.1f;

// Cuts the male regions (kind 4, mark 0) of the list in place; nothing
// without a sheet or ":MSTRIP".
void makemalecells(zdoc_tag* doc, zpathlist* regions);
// Copies of the strip marks (94; with the flag also 93) over 0.1 long whose
// middle lies inside the region's loops.
zitem* getstripmarks(zdoc_tag* doc, zitemtree* region, bool with93);
// The closed chain about the point bounded by the region and its strip
// marks; none when it does not close.
zitem* getstripcell(zdoc_tag* doc, zitemtree* region, zcoord_tag point, bool with93);
// One sample point per cell, at most max; the count.
int getstripcellpoints(zdoc_tag* doc, zitemtree* region, int max, zcoord_tag* points, bool with93);
// Halfway from P to the first crossing of PQ with the tree's items beyond
// 0.005 from P, or to Q.
zcoord_tag halfwaytocrossing(zcoord_tag p, zcoord_tag q, zitemtree* tree);
// The first item of the chain with both ends on the sheet border, when the
// extent reaches the border; else none.
const zitem* findsheetedgeitem(const zitem* chain, const zsize_tag& extent, const zsize_tag& sheet);
// The last hole of ":FSTRIP:STRIPIN" holding the point within 0.5.
zitemtree* findstripinsection(zdoc_tag* doc, zcoord_tag point);
void sortitemsbystartx(zitem** list);
