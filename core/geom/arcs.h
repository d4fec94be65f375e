// Arcs built from points, splitting a straight line item, and cutting a
// geometric line by a rotated rectangle.
#pragma once

#include "core/geom/geomtypes.h"
#include "core/model/item.h"

// Arc from p1 through p2 to p3; a straight line p1-p3 when the points are
// collinear. With p3 = p1 and p2 behind it, the circle on the diameter p1 p2
// (its sweep is left as it was).
void arc3points(const zcoord_tag* p1, const zcoord_tag* p2, const zcoord_tag* p3, zgeomline* out);
// Arc from p1 to p3 whose sweep follows the turn at p2, flattened by the
// factor f (0 none); a straight line when the turn is too small or too sharp.
void bulgearc(const zcoord_tag* p1, const zcoord_tag* p2, const zcoord_tag* p3, float f,
              zgeomline* out);
// The line item becomes the arc from p1 to p2 through q, or the straight line
// p1-p2 when the chord is short, the points collinear or the sweep would
// exceed three quarter turns.
void arc3pointscapped(const zcoord_tag* p1, const zcoord_tag* p2, const zcoord_tag* q,
                      zitem* lineitem);
// The item ends at p; a copy linked after it starts there (straight items).
void splitlineitem(zitem* item, const zcoord_tag* p);
// Pieces of the line outside the box of the given centre, width (along the
// unit direction dir) and height. Returns the count (0 to 5); pieces[0] gets
// piece 1, pieces[1] piece 2 (piece 1 again when there is only one), pieces[2]
// to pieces[4] pieces 3 to 5.
int cutgeomlinebybox(const zgeomline* g, const zcoord_tag* centre, float width, float height,
                     const zcoord_tag* dir, zgeomline pieces[5]);
// The signed radius (millimetres) of the arc through p2 that touches the
// line through p1 in the direction angle (radians) at the foot of p3 on it.
void scatptradius(zcoord_tag p1, zcoord_tag p2, float angle, zcoord_tag p3, float* radius);
