// Stretching by lasso: items wholly inside move with the drag, items that
// cross the lasso get only their inside end moved. Mode 0 moves the inside
// ends by the offset; modes 1 and 2 keep the direction of stretched lines
// (mode 2 also the circle of stretched arcs) and carry the change along
// connected inside items.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zselitemref;

// Moved copies of the listed items for display; the design is unchanged
// and no message code is left. The caller frees the list.
zitem* igetlassodragitems_impl(int mode, const zselitemref* inside, const zselitemref* start,
                               const zselitemref* end, float dx, float dy);

// The propagation passes of the constrained stretch (at most this many).
constexpr int kLassoPasses = 8;
