// Pixels of the current view in plot units (0.29 plot units a pixel, y up
// from the bottom of the drawing area) and horizontal pixel runs in world
// units, for the pointer-driven drags.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zview_tag;

constexpr float kPlotPerPixel = 0.29f;

// The pixel (x from the left, y down from the top) in plot units; the
// height is that of the view (the current view when none is given).
void pixeltoplot(const zview_tag* view, int16_t x, int16_t y, zcoord_tag* out);
// The world length of a run of pixels along the drawing area's bottom edge
// under the display transform (world to plot), by the quick point distance.
float pixelrunlength(const ztransform_tag* display, int pixels);
