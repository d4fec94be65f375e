// Whether the referenced lines can be filled as one colour area.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemgroup;
struct zselitemref;

// 0 when the references hold no item; 2 when chains cross one another (a
// small circle of rule type 14 at each crossing, at most 20, appended to
// *markers) or when the lines do not close (more than 4% of their length
// outside loops, or under 96% in loops, construction code 99 not counted);
// else 1. The design is not changed.
int icheckfilllines_impl(zdoc_tag* doc, zview_tag* view, zselitemref* refs, zitem** markers);

// Markers at the crossings of straight lines of different chains whose
// extents overlap, away from the chains' ends; their size is 2% of the
// extent's width plus height. True when any was made.
bool crossingmarkers(const zsize_tag* extent, const zitemgroup* chains, zitem** markers);
