// Exported services of the follow tool: a path built piece by piece along
// existing lines, its offset copy shown as it grows, and what to redraw.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zplothints;

// 0 done, 1 no path found, 2 the offset failed (the current list is the
// plain path).
int idofollowpath(zcoord_tag start, zcoord_tag end, float startangle, int mode, float offset, int offsetmode,
                  zitem** current, zitem** path, float* endangle);
int idofollowdirect(zcoord_tag start, zcoord_tag end, float length, float offset, int offsetmode, zitem** current,
                    zitem** path, float* endangle);
int idofollowarc(zcoord_tag start, zcoord_tag end, zcoord_tag middle, float offset, int offsetmode,
                 zitem** current, zitem** path, float* endangle);
// 1 when the offset succeeded, 0 when the plain base list is shown.
int ireplothints(zplothints* hints, float offset, int offsetmode, zitem** current, const zitem* base);
