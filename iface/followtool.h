// Exported services of the follow tool: a path built piece by piece along
// existing lines, its offset copy shown as it grows, and what to redraw (the
// straight piece, idofollowdirect, is exported in iface/geometry.h). The
// document and view are current for the call.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zplothints;

// 0 done, 1 no path found, 2 the offset failed (the current list is the
// plain path).
int idofollowpath(zdoc_tag* doc, zview_tag* view, zcoord_tag start, zcoord_tag end, float startangle, int mode,
                  float offset, int offsetmode, zitem** current, zitem** path, float* endangle);
int idofollowarc(zdoc_tag* doc, zview_tag* view, zcoord_tag start, zcoord_tag end, zcoord_tag middle, float offset,
                 int offsetmode, zitem** current, zitem** path, float* endangle);
// 1 when the offset succeeded, 0 when the plain base list is shown.
int ireplothints(zdoc_tag* doc, zview_tag* view, zplothints* hints, float offset, int offsetmode, zitem** current,
                 const zitem* base);
