// Point constructions that pointer drags evaluate on every move: feet of
// perpendiculars, intersections of lines given by a point and an angle,
// points of circles at an offset, tangent points and tangent arcs.
//
// They share the tolerance, the two result flags and the auxiliary point of
// the command drag record (korvid/dragstate.h): the tolerance is 1.0 until a
// drag starts and then 0.005 world units in the drag's pixels. A step without
// an exact solution sets the fallback flag and returns a substitute; a
// radius under the tolerance sets the failure flag. These routines set the
// flags and never clear them: the caller clears them before it starts.
//
// An angle is near another when they differ by less than 1e-5 modulo 2 pi.
#pragma once

#include "core/geom/geomtypes.h"

// +1 when p lies left of the line through e with direction (a, b), or
// within 0.5 of it (for a unit direction); -1 when it lies to its right.
int idethand_impl(float a, float b, zcoord_tag p, zcoord_tag e);
// Direction from a to b in [0, 2 pi), exactly on an axis when nearly so.
float vecangle(zcoord_tag a, zcoord_tag b);
// Foot of r on the line through p at the angle (exact for right angles).
zcoord_tag iPtPtAng_impl(zcoord_tag r, zcoord_tag p, float angle);
// The point of the line through p at the angle as far from p as from q.
zcoord_tag midangpoint(zcoord_tag p, float angle, zcoord_tag q);
// Of p +- length (cos, sin)(angle) the one nearer r (the plus point only
// when strictly nearer).
zcoord_tag iPtAngLen_impl(zcoord_tag p, float angle, float length, zcoord_tag r);
// Foot of r on the line p-q with its position along the line and its offset
// (left positive); the direction is none when p and q are closer than the
// tolerance.
zcoord_tag footonline(zcoord_tag p, zcoord_tag q, zcoord_tag r, float* position, float* offset);
float dragdist(zcoord_tag a, zcoord_tag b);
// Where a ray from p at angle a meets tangentially a circle of signed radius
// b through q; the circle's centre into *centre.
zcoord_tag tangentcircleonray(zcoord_tag p, zcoord_tag q, float b, float a, zcoord_tag* centre);
// Where a tangent from p touches the circle of radius |x| about q, on the
// side of the sign of x.
zcoord_tag tangentfrompoint(zcoord_tag p, zcoord_tag q, float x);
// Points of the line through p at the angle at an x (y) offset from p.
zcoord_tag pointathoffset(zcoord_tag p, float angle, float d);
zcoord_tag pointatvoffset(zcoord_tag p, float angle, float d);
// Points of the circle about c at an x (y) offset from c; e < 0 takes the
// lower (left) one.
zcoord_tag circlepointathoffset(zcoord_tag c, float r, float d, float e);
zcoord_tag circlepointatvoffset(zcoord_tag c, float r, float d, float e);
// Intersection of two lines given by a point and an angle.
zcoord_tag linesmeet(zcoord_tag p1, float a1, zcoord_tag p2, float a2);
// End of an arc of signed radius b about p towards the cursor q.
zcoord_tag dragarcend(zcoord_tag p, float b, zcoord_tag q);
void dragarcendangle(zcoord_tag p, float* radius, zcoord_tag q, float* angle);
// Signed radius of the arc leaving p at the angle through the cursor q.
void dragtangentradius(zcoord_tag p, zcoord_tag q, float* angle, zcoord_tag r, float* radius);
