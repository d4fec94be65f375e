// Tangent solvers: common tangent lines of points and circles, circles of a
// given radius tangent to two elements, circles through a point tangent to
// two lines or to a line and a circle, and the rules that turn two pick
// points into the one solution the user meant.
//
// They work on plain records, keep no state and report a missing solution
// through their results (false, a count of 0, or the codes of tanarccentre);
// none sets a message code. Degenerate input (coincident centres, chords or
// offset radii under 0.005) is settled by the point tolerance, never by a
// division by zero.
//
// Tangent types. A tangent line between two elements has a type in
// {1, -1, 2, -2}; a tangent arc of a given radius a type in {+-1 .. +-4}. The
// magnitude picks which common tangent (or which offset of each element) is
// meant, the sign which side; the type finders and the solvers share the
// numbering.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/geom/primitives.h"

// Element kinds.
enum : int32_t {
  TANELEM_POINT = 0,
  TANELEM_LINE = 1,
  TANELEM_CIRCLE = 2,
};

// A tangent element: for lines and circles their geometric line; a point
// keeps its x and y in the first two floats (length, radius).
struct ztanelem {
  int32_t kind;
  zgeomline geom;
};

ztanelem tanpointelem(zcoord_tag p);
ztanelem tanlineelem(const zgeomline& g);
ztanelem tancircleelem(const zgeomline& g);
// The point of a point element, the centre of a circle (a line's start).
zcoord_tag tanelemcentre(const ztanelem& e);

// Unit chord direction; (0, 0) when the chord is under 0.005.
zcoord_tag geomlinedir(const zgeomline* line);
// (x, y) over its length; (0, 0) when the length is 0.005 or less.
zcoord_tag unitvector(float x, float y);
// Intersection of the carriers (infinite straight line, full circle) of two
// geometric lines, without any test against their ends: count -1
// coincident, 0 none, 1 or 2.
void intersectcarriers(const zgeomline* line1, const zgeomline* line2, zcoord_tag* point1,
                       zcoord_tag* point2, int16_t* count);
// +1 left of a straight line (start to end) or inside/on a circle, -1
// otherwise; negated for a clockwise arc.
int conelemside(const zgeomline* geom, zcoord_tag point);

bool tanlinetype(zcoord_tag pick1, const ztanelem* e1, zcoord_tag pick2, const ztanelem* e2,
                 int* type);
int tanarctype(zcoord_tag pick1, const ztanelem* e1, zcoord_tag pick2, const ztanelem* e2,
               float radius);
bool tangentnormal(float r1, zcoord_tag c1, float r2, zcoord_tag c2, int type, zcoord_tag* normal);
// The common tangent line (a construction line through the tangent point on
// element 1); false for a straight element or when none exists.
bool tanlinebetween(int type, const ztanelem* e1, const ztanelem* e2, zconline* result);
// Centre of the circle of the radius tangent to both elements, as a
// construction circle: 0 found, 1 no solution, 2 the offset loci coincide.
int tanarccentre(const ztanelem* e1, int type, const ztanelem* e2, float radius, zconline* result);
// Circles through the point tangent to two straight lines, as half-circle
// arcs from the contact with line 1 to the contact with line 2: the count
// (0 or 2).
int circlesthroughpointtolines(const zgeomline* line1, const zgeomline* line2, zcoord_tag point,
                               zgeomline results[2]);
// Circles through the point tangent to a straight line and to the circle
// (radius 0: a point), as arcs from the contact with the line to the contact
// with the circle: the count (0 to 4).
int circlesthroughpointtolinecircle(const zgeomline* line, zcoord_tag centre, float radius,
                                    zcoord_tag point, zgeomline results[4]);
// True when the two lines run against each other at the point.
bool tangentsreverse(zcoord_tag point, const zgeomline* line1, const zgeomline* line2);
