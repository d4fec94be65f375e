// Outlines of the 3D editing tools with their narrow notches filled: the
// pockets a tool outline leaves between two edges are closed over so that
// the outline follows the part's silhouette.
#pragma once

struct zitem;

// The notch widths an outline whose extent measures width plus height
// tries, in order: 6, 10, 16 and 25, then 40 and 65 while they are not above
// 6 percent of that measure. The count written to widths (at most six).
int notchwidths(float extentsum, float widths[6]);
// Merges and closes the outline (0.015), starts it at its longest item and
// fills, width by width, the notches no wider than the width: the items
// between a straight item and a later straight item on the same line, or
// between a straight item and a later one that crosses it, give way to the
// joining item when every point of the part cut out lies inside the joined
// outline (a pocket, never a tab). The number of notches filled.
int fillnotches(zitem** list);
