// Rays from a point against a line or arc, the free distance from a point
// in a direction, and the placement of a label inside a loop.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemtree;

// The point where the ray from the point at the angle (radians) meets the
// line or arc; with the choice flag set the line counts beyond its ends.
// "UILCON" when the ray misses.
void rayitemintersect(zcoord_tag point, float angle, const zgeomline* line, int choice, zcoord_tag* out);
// The first hit of the ray (from origin at the angle) on the line: in front
// of the origin first, behind it when nothing lies in front. With degenerate
// set, a line shorter than 0.005 is hit where its start projects onto the
// ray. "UILCON" when there is no hit.
void rayhititem(zcoord_tag origin, const zgeomline* line, float angle, bool unbounded,
                bool degenerate, zcoord_tag* hit);
// The hit chosen on the pair staged in intstage (the ray first, unbounded):
// hits behind the origin (below -0.005 along the ray) only when acceptbehind
// is set. The point looked at is written even when "UILCON" is left.
void rayhitstaged(bool acceptbehind, bool secondunbounded, zcoord_tag* hit);
// 0 when the ray from P through Q misses the line or construction item, 1
// when it meets it within d of R, 2 when farther; the hit is written when
// there is one. The message code is left blank.
int iisitemintersect_impl(zcoord_tag p, zcoord_tag q, const zitem* item, zcoord_tag r, float d,
                          zcoord_tag* hit);
// How far from the point the first line or Bezier of the list lies along the
// unit direction, at most limit; hits closer than 0.005 do not count. With
// no item excluded the other way counts as well.
float freedistance(const zitem* list, const zitem* excluded, float limit, zcoord_tag p,
                   zcoord_tag dir);
// The best place for a label of size a inside the loop of the node's items:
// its centre in *out and the angle of its baseline; 0 with a point inside
// the loop when no place has room.
float placelabelinloop(zitemtree* node, zcoord_tag* out, float a);
