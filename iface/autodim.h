// Automatic dimensioning of a design (korvid/autodimcmds.h).
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;

// Dimensions the working section of the view (inside the window of the two
// corners when both are given) and returns how many dimension commands
// succeeded. oneup names the section that receives them, mode 0 adds, 1
// replaces the section's dimensions, 2 adds them without logging; point
// (two floats) or null.
int iAutoDimension(zdoc_tag* doc, zview_tag* view, int oneup, int mode, const zcoord_tag* corner1,
                   const zcoord_tag* corner2, const float* point);
