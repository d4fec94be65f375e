// Extra lines drawn in pieces linked into runs: from a group, the groups
// that continue it smoothly at either end are followed until the run
// reaches the cut line or a link crosses a crease. A run that gathers too
// many pieces is split where the line between two of its groups crosses a
// crease, and long parts keep only a plain crease copy of their main lines.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;

// A cut line (rule 1) passes within 4 of the point.
bool cutlinenear(const std::vector<zitem*>& cuts, zcoord_tag point);
// The item crosses an item of the list: their lines or circles meet within
// both items, or beyond an end of one that touches the other within 0.0025.
// Lines lying on one another do not cross.
bool crossesanyitem(const std::vector<zitem*>& items, const zitem* item);
// An item of the list crosses the segment between the half-length points of
// the two groups.
bool crossesbetween(const zitemgroup* a, const std::vector<zitem*>& items, const zitemgroup* b);
// The groups (in and out) whose main lines continue one another linked into
// runs, in run order after the groups that take no part.
void linkextraruns(zdoc_tag* doc, const std::vector<zitem*>& cuts, const std::vector<zitem*>& creases,
                   zitemgroup** groups);
