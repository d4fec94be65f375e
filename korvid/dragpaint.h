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

// A line from a to b in a dash pattern; with the arrow it stops 13 pixels
// short of b, where a marker or arrow head stands (a coordinate whose share
// of the direction is under the tolerance stays).
void dragline(zcoord_tag a, zcoord_tag b, int dash, bool arrow = false);
// Square marks, 4 pixels across, at the drag's start and end.
void dragendmarkers();
// The line from a to b with the arrow (dash 3 when the drag moves its
// element) and an arc about a from the direction of the angle (2 start, 3
// end) back to the nearest axis, sweeping the angle the label shows.
void dragangleindicator(zcoord_tag a, zcoord_tag b, int which, int dash);
// The arc about centre from start to end; the radius sign gives the sense.
void dragarc(zcoord_tag centre, zcoord_tag start, zcoord_tag end, float radius);
// The sweep of that arc: in [0, 2 pi) from the start direction to the end
// direction, a turn less for a positive radius, 0 when the ends are one.
double dragsweep(zcoord_tag centre, zcoord_tag start, zcoord_tag end, float radius);
// An arc of a radius (its magnitude) and sweep from start about centre; a
// radius too large to draw gives the chord from start to end.
void dragarcorline(zcoord_tag start, zcoord_tag end, zcoord_tag centre, float radius, double sweep);
void dragcircle(zcoord_tag centre, float radius, int dash);
// Extension lines of the stretch a-b along a direction out to the window's
// border, the stretch itself left out: mode 1 moves b 13 pixels on along
// the direction, mode 2 also a 13 pixels back.
void dragextensionlines(zcoord_tag a, zcoord_tag b, float direction, int mode);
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
// Completes the drag element or rubber band for the pointer and draws it.
void dragpaint(int32_t x, int32_t y);
// The painter dragpaint chooses for the drag as it stands: by the rubber
// kind (the drag's mode), the first and second held values and the dragged
// quantity. The rubber kinds 0 to 3 are the rubber band's figures, 4 and 5
// a curve end, 6 to 11 the element forms of DRAG.
enum class zdragroute {
  none,
  segments,      // the stored segments moved with the pointer
  box,           // the rubber rectangle from the anchor
  arcthrough,    // the rubber line's arc through the pointer
  items,         // the stretched items
  pair,          // a curve end: the curve and its two control handles
  circle,        // a circle about its centre
  arc3,          // a circle through the start, the through point and the pointer
  line,          // a line from the start, nothing held
  linerise,      // a line whose rise is held
  linerun,       // a line whose run is held
  lineangle,     // a line along a held or snapped direction
  linelength,    // a line of held length
  rect,          // a rectangle, nothing held
  rectrise,      // a rectangle of held rise
  rectrun,       // a rectangle of held run
  arcradius,     // an arc of held radius
  arccentre,     // an arc about a held centre
  arcend,        // an arc through a held end
  arccentreoffset,  // an arc whose centre keeps its run or rise
  arcradiuscentre,  // an arc of held start direction, its radius dragged
  arcstart,      // an arc from the start along its start direction
  arcendoffset,  // an arc of held radius or centre, its end's rise or run dragged
  arcenddirection,  // an arc to a held end, its start or end direction dragged
  arcendheld,    // an arc meeting a held end direction at a held end run or rise
  arcradiusdirection,  // an arc of held radius, its start direction dragged
  archeldend,    // an arc whose end keeps a held value, its centre offset or end offset dragged
  compoundradius,
  compoundstart,
  compoundangle,
  compoundheld,  // a compound element with a direction or its radius held
};
zdragroute dragroute();
// A marker of a kind at a world point through the transform (kind 1 a
// direction arrow with the angle as value; 3, 4, 5 point markers).
void drawviewmarker(zview_tag* view, zwnddata_tag* window, int kind, float x, float y, float value,
                    const ztransform_tag* transform);
// One item drawn on the current view.
void drawitemincurview(int flag, const zitem* item);
