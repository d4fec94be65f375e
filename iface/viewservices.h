// Exported view and contour services (core/ws/viewfit.h, itemcopies.h).
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;

// A new section tree of copies of the items in the window of the view.
void icopywindtree(zdoc_tag* doc, zview_tag* view, const zsize_tag* window, zitemtree** tree);
// A list of items of rule type 14 forming the shape around the box; the
// caller owns it.
zitem* icontouritemlist(zdoc_tag* doc, zview_tag* view, float x1, float y1, float x2, float y2, int shape);
