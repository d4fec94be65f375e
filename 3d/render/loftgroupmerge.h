// Printed groups of a lofted body that overlap are made one: their artwork
// collected under one section, so that one image carries both.
#pragma once

#include <vector>

#include "3d/render/loftgroups.h"

// Whether two closed outlines (x, y pairs) share some area: an edge of one
// properly crosses an edge of the other, or a point of one lies inside the
// other.
bool outlinesoverlap(const std::vector<float>& a, const std::vector<float>& b);

// Repeatedly, of two groups whose extents and outlines overlap, the one of
// the larger outline area keeps its place: its section (a zitemtree) goes
// under a new section "H" as "MERG%d" (its number), unless it is such a
// section already; the smaller group's section joins it there as
// "MERG%d" with its own number, and the smaller group is taken out of the
// list; the group left takes the box round both as its outline.
// Item numbers of the sections under "H" are spread over 100 to 29,900 by
// the number of groups.
void mergeprintgroups(std::vector<zprintgroup>* groups);
