// Offsetting items sideways by a signed distance.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;

// A new copy of the item moved sideways by d (positive to the right of the
// direction of travel), or none in *out when no offset exists (an arc that
// collapses is kept only with keepcollapsed). The copy's end points are
// returned in any case. smallest: the size below which an arc collapses.
void offsetitem(const zitem* item, float d, int keepcollapsed, float smallest, zitem** out,
                zcoord_tag* start, zcoord_tag* end);
