// The scale that fits a rectangle into a window area.
#pragma once

#include "core/geom/geomtypes.h"

// The smaller of (width - 2 margin) / extent width and (height - 2 margin) /
// extent height; a side of the extent of 0.005 or less gives 1e11.
float calcfitscale(float width, float height, const zsize_tag* extent, float margin);
