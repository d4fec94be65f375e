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
// Paints of the screen driver take the printer's pen colours while on (a
// print preview); off gives the screen's own back.
void iuseprintcolours(int on);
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
// Fits the union of the box and the view's plot extent into the window;
// the plot extent's answer (0: the view shows nothing, the box alone is
// fitted).
int iscaletofitrect5(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, const float* box);
// The plot dialog's fourteen option bytes of the view, in the order
// isetplotopts takes them. The counter option (the fourth) is on only when
// set, the document has no counter type and is no layout; with the third
// option on, the eighth is cleared in the view first. True.
bool igetplotopts(zdoc_tag* doc, zview_tag* view, uint8_t* options);
// Stores them under the same counter rule; the eighth and ninth are 0 with
// the third on. True.
bool isetplotopts(zdoc_tag* doc, zview_tag* view, const uint8_t* options);
// Prepares the view's output for a 3D document (working section ":FOLDED",
// or the document's) or a design (its state restored, working section the
// root); true when no message remains, a warning included.
bool isetupcurrplot3d(zdoc_tag* doc, zview_tag* view);
bool isetupcurrplotsd(zdoc_tag* doc, zview_tag* view, int mode);
// The view set up to draw a layout: output prepared, drawing mode off, the
// layout's plot values set and the document's working section its own.
bool isetupcurrplotmfg(zdoc_tag* doc, zview_tag* view);
// The rule types the view plots: one flag for each rule type code 0..272.
void igetplotlinetypes(zdoc_tag* doc, zview_tag* view, int16_t* flags);
// Lets the view plot exactly the rule types whose flag is set.
void isetplotlinetypes(zdoc_tag* doc, zview_tag* view, const int16_t* flags);
