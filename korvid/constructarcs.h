// Arcs constructed from picked points and typed values, and the snapping of
// dragged lengths, radii, angles, rises and runs to round values.
//
// The exported constructions take plain values and no document; they read
// the command drag's tolerance, length increment, angle increments and
// capture distance (korvid/dragstate.h) and report degenerate input through
// its flags and their own flag bytes, never through a message code.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

// The arc through three points: its centre; the radius (negative when the
// points turn counter-clockwise) unless the points are degenerate, which
// sets the failed byte to 1, the flag byte to 0 and gives (0, 0).
zcoord_tag iarc3pts_impl(float x1, float y1, float x2, float y2, float x3, float y3, float* radius,
                         int* failed, int* flag);
// The finish of an arc from p with start and end tangents a and b that ends
// at a horizontal (vertical) distance c; radius 0 and p when none exists.
zcoord_tag iarcatfinx_impl(zcoord_tag p, float a, float b, float c, float* radius);
zcoord_tag iarcatfiny_impl(zcoord_tag p, float a, float b, float c, float* radius);
// The centre of an arc through p1 and p2 on the vertical x = p1.x + x (the
// horizontal y = p1.y + y).
zcoord_tag iarcendcenx_impl(zcoord_tag p1, zcoord_tag p2, float x);
zcoord_tag iarcendceny_impl(zcoord_tag p1, zcoord_tag p2, float y);
// The finish of an arc of signed radius r from p that ends with the tangent
// angle theta at an x (y) offset; the centre into centre; the found byte is
// cleared when there is no solution.
zcoord_tag iarcradfinx_impl(zcoord_tag p, float r, float theta, float dx, float centre[2], int* found);
zcoord_tag iarcradfiny_impl(zcoord_tag p, float r, float theta, float dy, float centre[2], int* found);
// The centre of an arc of signed radius r through p1 and p2 (r > 0 puts it to
// the right of p1 to p2); the chord's midpoint, with the fallback flag set,
// when the radius is shorter than half the chord.
zcoord_tag iarcradpts_impl(zcoord_tag p1, zcoord_tag p2, float r);
zcoord_tag iSnapLen_impl(zcoord_tag p1, zcoord_tag p2, float* length);
zcoord_tag iSnapRad_impl(zcoord_tag p1, zcoord_tag p2, zcoord_tag x, float* radius);

// ---- snapping (drag units)
float snaplength(float x);
// The point at the snapped distance from p towards q.
zcoord_tag snappedpoint(zcoord_tag p, zcoord_tag q);
// The cursor's direction from s snapped to the angle increment of the window
// being dragged in; the foot of the cursor on that ray into *point. Without
// the hold code 12 only when the foot lies within the capture distance
// (*snapped then 1), else the plain direction and the cursor.
float snapangle(zcoord_tag s, zcoord_tag cursor, int hold, zcoord_tag* point, uint8_t* snapped);
zcoord_tag snaprise(zcoord_tag s, zcoord_tag cursor);
zcoord_tag snaprun(zcoord_tag s, zcoord_tag cursor);

// ---- the command drag's own copies (flags only; centres into the drag's
// free point)
zcoord_tag dragarc3pts(zcoord_tag p1, zcoord_tag p2, zcoord_tag p3, float* radius);
zcoord_tag dragarcradfinx(zcoord_tag p, float r, float theta, float dx);
zcoord_tag dragarcradfiny(zcoord_tag p, float r, float theta, float dy);
// The centre of the arc of signed radius r through p and q (as
// iarcradpts_impl).
zcoord_tag chordcentre(zcoord_tag p, zcoord_tag q, float r);
