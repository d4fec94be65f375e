// Outlines, holes and area: the closed outer boundary of a tree of items
// traced by the sharpest turn (for faces of the 3D view), with or without
// the holes inside it, the doubled lines removed first; and the AREa verb
// (cmdarea in handlers.h), which reports the area enclosed by a design's
// cut lines with and without holes, or stores it in variables.
//
// The trees here are free-standing trees of items (not sections of a
// document); they are searched as the current document's.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zitemtree;

// Hole modes of outlineoftree and findholes.
constexpr int kHolesNone = 0;
constexpr int kHolesReport = 1;   // only tell whether there is a hole
constexpr int kHolesAppend = 2;   // append the holes to the outline

// The outline (counter-clockwise, holes appended by the hole mode) or none;
// status 0, 1 a hole exists (mode 1), 2 holes appended. The tree loses its
// doubled lines.
zitem* outlineoftree(zitemtree** tree, bool sharpest, int holemode, int* status);
// The outer boundary by the sharpest right turn from the rightmost point;
// none when the walk does not come back or traced an inner loop.
zitem* tightestturnoutline(zitemtree* tree);
// Pairs of line items that retrace each other are taken out of the tree
// (rebuilt and numbered again without them): a copy of one item per pair,
// or none. Items that pair with nothing stay whatever their rule type.
zitem* removereverseddoubles(zitemtree** tree);
// The tree's items equal to the outline's items are taken out of it.
void removeoutlineitems(const zitem* outline, zitemtree** tree);
// Closed loops running clockwise are holes: mode 1 stops at the first,
// otherwise each becomes a group appended to *groups. True when a hole was
// found. The loops walked are taken out of the tree.
bool findholes(int mode, zitemtree** tree, zitemgroup** groups);

// Pieces of the AREa verb.
// The signed area of the command's chain (its section's rule items with
// "DN", else the outline of its selected items traced across gaps up to
// gap).
void chainareacmd(float gap, float* area);
// Areas of filled groups and lengths times widths of stroked groups.
void groupareas(float* area);
// Copies of the section's line and Bezier items; "WILNON" when it has none.
void sectionruleitems(zitemtree* section, zitem** list);
