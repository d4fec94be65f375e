// Exported constructions of the drawing tools: tangent points and tangent
// circles, the fillet radius through a point and the construction circles
// tangent to two elements (the carrier crossings, trims, tangent points from
// a point and handle points are exported with the other geometry in
// iface/geometry.h).
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/geom/tangents.h"

int ipoint_arc_type(zgeomline arc, zcoord_tag point, zcoord_tag pick);
zcoord_tag ipoint_on_arc(zgeomline arc, zcoord_tag point, zcoord_tag pick);
float iradius_to_geomline(const zgeomline* line, zcoord_tag p, zcoord_tag q, zcoord_tag* centre);
// The fillet radius through q; the init form starts a new drag (the branch
// is chosen again), the other keeps the branch of the drag.
float iinit_rad_geomlines(const zgeomline* line1, zcoord_tag pick1, const zgeomline* line2, zcoord_tag pick2,
                          zcoord_tag q, zcoord_tag* centre);
float iradius_to_geomlines(const zgeomline* line1, zcoord_tag pick1, const zgeomline* line2, zcoord_tag pick2,
                           zcoord_tag q, zcoord_tag* centre);
int iarc_to_geomlines(const zgeomline* line1, const zgeomline* line2, float pickradius, float radius,
                      zcoord_tag* point);
int iline_to_arcs_type(const zgeomline* arc1, zcoord_tag pick1, const zgeomline* arc2, zcoord_tag pick2);

// The solution number of the construction line through the two elements
// that the pick points choose, into *type; 0 when no line can touch both.
int16_t iconlinetype2(const ztanelem* e1, const ztanelem* e2, zcoord_tag pick1, zcoord_tag pick2, int16_t* type);
int imakeconradius(const ztanelem* e1, const ztanelem* e2, float radius, int type, zgeomline* out);
// The message code left by the candidate solvers is cleared.
int imakeconthrough(const ztanelem* e1, const ztanelem* e2, zcoord_tag pick1, zcoord_tag pick2, zcoord_tag q,
                    zgeomline* out, int* type, int* flag);
