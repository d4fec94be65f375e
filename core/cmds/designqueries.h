// Queries of the design for the front end that change nothing: the glyph
// outlines of a text grouped into contours, and the straight lines lying
// parallel within a strip beside a line.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zclipstate;

constexpr int kAlignedLinesMax = 50;
constexpr int kAlignedRefSize = 256;

// The lines parallel to the base (a line or construction line; none: the
// direction of the angle through the point) within offset beyond the far
// point's side, nearest first: copies into out, their references into
// consecutive 256-byte slots of refs (room for 50). Returns their count; 0
// for a base of another kind, an arc or a line under 0.005.
int igetaligneddimlines_impl(zdoc_tag* doc, zview_tag* view, float offset, const zitem* base, const char* section,
                             zcoord_tag point, float angle, zcoord_tag far, zitem** out, char* refs);
// The text's glyph outlines in the named font: outline gets the outline
// records with a contour break (end and new start of a group) where a
// contour starts apart from the one before; curves gets copies of the
// lines and Beziers in order.
void igettextoutline_impl(zdoc_tag* doc, zview_tag* view, zclipstate* clip, const char* fontname, const char* style,
                          int mode, const zitem* text, int option, zitem** outline, zitem** curves);
