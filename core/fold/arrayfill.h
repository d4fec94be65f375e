// The array copy tool filling a container: how many copies fit each area,
// growing or shrinking the areas on the container's edges to the counts
// asked for, and where the first copy stands.
#pragma once

struct zarraycopy;
struct zdoc_tag;
struct zholesec;

// The counts along each axis over the areas and the total of copies.
void arraycounts(zarraycopy* array);
// The counts that fit the fill lengths (or each area's lengths).
void arrayfitcounts(zdoc_tag* doc);
// Copies added to or taken from the edge areas, those with the most spare
// length first, until the counts asked for are reached.
void arrayfill(zdoc_tag* doc);
// The first copy's position from the base line; the selected designs move
// there.
void arraystart(zdoc_tag* doc);
// Each area's offset from the grid, so that areas of other counts centre
// like the first.
void arrayareaoffsets(zarraycopy* array);
// The fill region the array works in: the container region holding the
// selection's centre in the array plane, else the nearest. Without fill-all
// the other regions are dropped; with it the largest region goes first and
// the chosen one's place in the list is kept in fillregion. One region is
// returned as it is; none without regions.
zholesec* choosefillregion(zdoc_tag* doc);
