// Tangent constructions on geometric lines for the drawing tools: tangent
// points on arcs, circles touching a line at a point and through another,
// circles through a point tangent to two lines or arcs (the radius through a
// point of the fillet tools), circles of a radius tangent to two lines near
// a point, and which part of two crossing lines a trim keeps.
//
// A tool calls the same construction on every pointer move; so that the
// solution does not jump between branches, the constructions through a point
// remember the branch of their first call until iinit_rad_geomlines resets
// it. No message codes: a failure is a zero radius or type, or false, with
// the outputs left as they were.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

// The remembered branch of the fillet constructions (one process-wide
// record, zero at start).
struct ztangentstate {
  // 0 none yet; two lines +-1; a line and an arc +-1 (outside contact, first
  // or second root) or +-2 (inside); two arcs a contact code +-1..+-4.
  int16_t filletbranch;
  int16_t lastarcarctype;   // contact code last chosen for two arcs
  zcoord_tag frozen[2];     // two arcs: picks used in place of the ones passed
  zcoord_tag lastdir;       // two arcs: through point to the last centre; 0 none
};
extern ztangentstate gtangentstate;

// Tangent point on the arc's circle of the tangent from the point, on the
// side the pick selects; false when there is none.
bool itangent_point_impl(zgeomline arc, zcoord_tag pick, zcoord_tag point, zcoord_tag* out);
// The tangent-line type (into *type) and the tangent point from P (P inside
// the circle: from the circle's point in P's direction).
zcoord_tag arcpointtangent(zgeomline arc, zcoord_tag p, zcoord_tag pick, int* type);
// The point of the arc's circle whose tangent runs at the angle, on the
// side of the pick.
zcoord_tag ipoint_at_angle_impl(const zgeomline* arc, float angle, zcoord_tag pick);
// Circle touching the line at P and passing through Q: its radius and
// centre; 0 (centre untouched) for a degenerate line or Q on the tangent.
float iradius_to_geomline_impl(const zgeomline* line, zcoord_tag p, zcoord_tag q, zcoord_tag* centre);
// Circle through Q tangent to both lines (branch kept between calls unless
// reset): radius, 0 when there is none.
float radiusthroughpoint(const zgeomline* line1, zcoord_tag pick1, const zgeomline* line2,
                         zcoord_tag pick2, zcoord_tag q, zcoord_tag* centre, bool reset);
// Circle of radius r through P tangent to the arc: the tangent-arc type,
// 0 when there is none.
int iarc_to_geomline_impl(const zgeomline* arc, zcoord_tag p, float radius, zcoord_tag* centre);
// Circle of radius r tangent to both lines near P (in: the near point,
// out: the centre): the tangent-arc type, 0 when there is none.
int iarc_to_geomlines_impl(const zgeomline* line1, const zgeomline* line2, float pickradius,
                           float radius, zcoord_tag* point);
// Tangent-line type of two arcs from the picks; 0 when there is none.
int iline_to_arcs_type_impl(const zgeomline* arc1, zcoord_tag pick1, const zgeomline* arc2,
                            zcoord_tag pick2);
// Where two lines cross for a trim and which side is kept: the number of
// carrier intersections (0 for none or coincident).
int igettrimtype_impl(const zgeomline* line1, const zgeomline* line2, int flag, zcoord_tag pick1,
                      zcoord_tag pick2, uint8_t* side, uint8_t* beyond);
// Contact code of a circle at X of radius rho touching two arcs at T1, T2.
int arccontactcode(const zgeomline* arc1, const zgeomline* arc2, zcoord_tag t1, zcoord_tag t2,
                   zcoord_tag x, float rho);
