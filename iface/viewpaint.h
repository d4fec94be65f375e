// Exported painting of a design into a desktop window and fitting the
// window's transform to what the view shows.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zwnddata_tag;
struct zitem;
struct zseldata;

// Paints the view's working section into the window's device context. area
// is left, right, top, bottom in device pixels (null: the whole window);
// filter replaces the view's filter when given. The window's transform maps
// the design into window units of 0.29 per pixel. Answers 1 when the paint
// ran, 0 when nothing was painted (no device context, no section, a failure
// whose code is left in the interface message buffer).
int ipaintarea(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, int mode, const float* area, zitem* items,
               zseldata* filter, int keepmode, int flat3d);
// Draws the view's highlighted extents (with their grips) into the window
// over the area (as ipaintarea takes it; null: the whole window).
void iplotextitem(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, const float* area);
// Leaves the output drawing context with no brush, the black pen and the
// system font, so that nothing of a paint's objects outlives it.
void resetpaintdc();
// The window's visible extent and the view's output extent in window units
// (0.29 a pixel) from a pixel rectangle (left, top, right, bottom, y down)
// grown by two pixels, or the whole window without one.
void setviewwindowbox(zview_tag* view, zwnddata_tag* window, const float* rect);
// The extent of what the view shows, temporary dimensions included when the
// view shows them; 0 for an empty plot (even when temporary dimensions
// give it an extent).
int igetplotsize(zdoc_tag* doc, zview_tag* view, zsize_tag* out);
// Fits the view's plot extent, grown by margin percent of its width and
// height on each side, into the window; 0 when there is nothing to fit.
int iscaletofit(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, float margin);
