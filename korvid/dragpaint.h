// What the plotting core draws for pointer drags: the figures of drag
// elements (lines, arcs, circles, guides, rectangles), the live value label,
// the direction glyphs of the text window, the painter that chooses the
// figure of an element, view markers and single items on the current view.
//
// Coordinates are drag units (pixels of the window being dragged in, y
// down) unless a world point is named. Everything is drawn by exclusive-or,
// so drawing a figure twice takes it away.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;
struct zview_tag;
struct zwnddata_tag;

// A line from a to b in a dash pattern.
void dragline(zcoord_tag a, zcoord_tag b, int dash);
// The arc about centre from start to end; the radius sign gives the sense.
void dragarc(zcoord_tag centre, zcoord_tag start, zcoord_tag end, float radius);
// The sweep of that arc: in [0, 2 pi) from the start direction to the end
// direction, a turn less for a positive radius, 0 when the ends are one.
double dragsweep(zcoord_tag centre, zcoord_tag start, zcoord_tag end, float radius);
// An arc of a radius (its magnitude) and sweep from start about centre; a
// radius too large to draw gives the chord from start to end.
void dragarcorline(zcoord_tag start, zcoord_tag end, zcoord_tag centre, float radius, double sweep);
void dragcircle(zcoord_tag centre, float radius, int dash);
// A guide through a point in a direction, out to the window's border.
void dragguide(zcoord_tag point, float angle);
// The drag element from its working values (line or arc), in a style.
void dragelement(int style);
void dragrect(zcoord_tag a, zcoord_tag b, int dash);
// The value of the dragged quantity as a label near the anchor, clear of
// the second point.
void draglabel(zcoord_tag anchor, zcoord_tag second, int snapped);
// The centre of the label of the image drawn last (999999.9 for both when
// it had none): an erase makes it the previous label position, which the
// next label keeps to when it could stand on either side.
zcoord_tag lastdraglabel();
// The glyph of a direction code at a text-window cell.
void dragmarker(int code, int column, int row);
// Completes the drag element for the pointer and draws it (element kinds).
void dragpaint(int32_t x, int32_t y);
// A marker of a kind at a world point through the transform (kind 1 a
// direction arrow with the angle as value; 3, 4, 5 point markers).
void drawviewmarker(zview_tag* view, zwnddata_tag* window, int kind, float x, float y, float value,
                    const ztransform_tag* transform);
// One item drawn on the current view.
void drawitemincurview(int flag, const zitem* item);
