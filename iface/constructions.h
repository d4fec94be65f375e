// Exported constructions of the drawing tools: carrier intersections,
// tangent points and tangent circles, the fillet radius through a point,
// trim sides, handle points, the drag point constructions and the
// construction circles tangent to two elements.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/geom/tangents.h"

struct zitem;

// Carriers (infinite line, full circle) of two lines: count -1 coincident,
// 0, 1 or 2 and the points.
void iintersectlines(const zgeomline* line1, const zgeomline* line2, zcoord_tag* point1, zcoord_tag* point2,
                     int16_t* count);
int itangent_point(zgeomline arc, zcoord_tag pick, zcoord_tag point, zcoord_tag* out);
int ipoint_arc_type(zgeomline arc, zcoord_tag point, zcoord_tag pick);
zcoord_tag ipoint_on_arc(zgeomline arc, zcoord_tag point, zcoord_tag pick);
zcoord_tag ipoint_at_angle(const zgeomline* arc, float angle, zcoord_tag pick);
float iradius_to_geomline(const zgeomline* line, zcoord_tag p, zcoord_tag q, zcoord_tag* centre);
// The fillet radius through q; the init form starts a new drag (the branch
// is chosen again), the other keeps the branch of the drag.
float iinit_rad_geomlines(const zgeomline* line1, zcoord_tag pick1, const zgeomline* line2, zcoord_tag pick2,
                          zcoord_tag q, zcoord_tag* centre);
float iradius_to_geomlines(const zgeomline* line1, zcoord_tag pick1, const zgeomline* line2, zcoord_tag pick2,
                           zcoord_tag q, zcoord_tag* centre);
int iarc_to_geomline(const zgeomline* arc, zcoord_tag p, float radius, zcoord_tag* centre);
int iarc_to_geomlines(const zgeomline* line1, const zgeomline* line2, float pickradius, float radius,
                      zcoord_tag* point);
int iline_to_arcs_type(const zgeomline* arc1, zcoord_tag pick1, const zgeomline* arc2, zcoord_tag pick2);
int igettrimtype(const zgeomline* line1, const zgeomline* line2, int flag, zcoord_tag pick1, zcoord_tag pick2,
                 uint8_t* side, uint8_t* beyond);

// The handle point of the item's own extent.
zcoord_tag ihandlepoint2(const zitem* item, int code);

int idethand(float a, float b, zcoord_tag p, zcoord_tag e);
// The line's point first, the point to project second.
zcoord_tag iPtPtAng(zcoord_tag p, zcoord_tag r, float angle);
zcoord_tag iMidAngP(zcoord_tag p, float angle, zcoord_tag q);
zcoord_tag imidangpoint(zcoord_tag p, float angle, zcoord_tag q);
zcoord_tag iPtAngLen(zcoord_tag p, float angle, float length, zcoord_tag r);
zcoord_tag idetendarc(zcoord_tag p, float radius, zcoord_tag q);

int imakeconradius(const ztanelem* e1, const ztanelem* e2, float radius, int type, zgeomline* out);
// The message code left by the candidate solvers is cleared.
int imakeconthrough(const ztanelem* e1, const ztanelem* e2, zcoord_tag pick1, zcoord_tag pick2, zcoord_tag q,
                    zgeomline* out, int* type, int* flag);
