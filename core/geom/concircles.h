// Construction circles tangent to two picked elements (points, straight
// lines, circles or arcs): of a given radius, or through a given point.
//
// The elements are tangent elements of core/geom/tangents.h; a straight
// element shorter than 0.005 counts as the point at its start. A result of 0
// means there is no such circle; no message code of their own.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/geom/primitives.h"

struct ztanelem;

// The full circle of the signed radius r tangent to both elements as the
// tangent-arc type selects; its sweep runs clockwise when r < 0.
int imakeconradius_impl(const ztanelem* e1, const ztanelem* e2, float radius, int type, zgeomline* out);
// The circle through q tangent to both elements nearest the picks, as the
// arc from its contact with element 1 to its contact with element 2; type
// the tangent-arc type that rebuilds it, flag 1 when it runs against
// element 1 where it touches it.
int imakeconthrough_impl(const ztanelem* e1, const ztanelem* e2, zcoord_tag pick1, zcoord_tag pick2,
                         zcoord_tag q, zgeomline* out, int* type, int* flag);
// The circle through q that the tangent-arc type gives, preferring the
// candidates that run clockwise exactly when sense is set.
int conthroughbytype(const ztanelem* e1, const ztanelem* e2, int type, zcoord_tag q, int sense,
                     zconline* out);
