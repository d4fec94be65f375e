// Point constructions that the drag solvers evaluate on every pointer move
// while the user drags a line, an arc or a radius under constraints (a held
// angle or radius, tangency at a start point).
//
// Points are passed by value and angles are radians. The constructions
// share the drag tolerance, two result flags and an auxiliary point with the
// drag solvers (korvid/dragshared.h): a step without an exact solution sets
// dragnosolution and still returns a point, a radius under the tolerance
// sets dragzeroradius. The flags are set here and never cleared.
//
// An angle is near another when it lies within 1e-5 of it or of it plus or
// minus the single-precision 2 pi.
#pragma once

#include "core/geom/geomtypes.h"

// +1 when p lies left of the line through e with direction (a, b), or
// within 0.5 of it (for a unit direction); else -1.
int idethand_impl(float a, float b, zcoord_tag p, zcoord_tag e);
// Direction from a to b in [0, 2 pi), exactly on an axis when nearly so.
float vecangle(zcoord_tag from, zcoord_tag to);
// Foot of r on the line through p at the angle (exact for axis angles).
zcoord_tag iPtPtAng_impl(zcoord_tag r, zcoord_tag p, float angle);
// The point of the line through p at the angle as far from p as from q.
zcoord_tag midangpoint(zcoord_tag p, float angle, zcoord_tag q);
// Of p +- length (cos, sin)(angle) the one nearer r (the plus point only
// when strictly nearer).
zcoord_tag iPtAngLen_impl(zcoord_tag p, float angle, float length, zcoord_tag r);
// Foot of r on the line p-q, its position along the line and its offset
// (left positive); no direction when p and q lie within the tolerance.
zcoord_tag footonline(zcoord_tag p, zcoord_tag q, zcoord_tag r, float* position, float* offset);
float dragdist(zcoord_tag a, zcoord_tag b);
// The tangent point where a ray from p at angle a meets a circle of signed
// radius b through q; the circle's centre into *centre.
zcoord_tag tangentcircleonray(zcoord_tag p, zcoord_tag q, float b, float a, zcoord_tag* centre);
// Where a tangent from p touches the circle of radius |x| about q, on the
// side of the sign of x.
zcoord_tag tangentfrompoint(zcoord_tag p, zcoord_tag q, float x);
// Points of the line through p at the angle at an x (y) offset d from p.
zcoord_tag pointathoffset(zcoord_tag p, float angle, float d);
zcoord_tag pointatvoffset(zcoord_tag p, float angle, float d);
// Points of the circle about c at an x (y) offset d from c; e < 0 takes the
// lower (left) one.
zcoord_tag circlepointathoffset(zcoord_tag c, float r, float d, float e);
zcoord_tag circlepointatvoffset(zcoord_tag c, float r, float d, float e);
// Meeting point of the lines through p1 at a1 and through p2 at a2; p1 (and
// dragnosolution) for parallel lines.
zcoord_tag linesmeet(zcoord_tag p1, float a1, zcoord_tag p2, float a2);
// End of an arc of signed radius b about p towards the cursor q.
zcoord_tag dragarcend(zcoord_tag p, float b, zcoord_tag q);
// The same for the negated radius (negated in place) and its angle from p.
void dragarcendangle(zcoord_tag p, float* radius, zcoord_tag q, float* angle);
// Signed radius of the arc that leaves p at the angle and passes the
// cursor q, on the side of the reference point r.
void dragtangentradius(zcoord_tag p, zcoord_tag q, float* angle, zcoord_tag r, float* radius);
