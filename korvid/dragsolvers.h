// Solvers of compound drag elements: a straight part joined tangentially to
// an arc, straight first (SC) or curved first (CS).
//
// With some quantities held (an angle, a radius) the others follow the
// cursor: the junction where the straight part meets the arc, the arc's
// centre, its signed radius and the free angle. The solvers keep no state;
// they clear the command drag's two flags on entry, use its tolerance and
// length snapping, and report degenerate input through a failure byte or a
// junction that falls back to an input point. Outputs a failed step does not
// reach keep what the caller passed in. Angles are radians.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

// ---- the construction steps the solvers and the drag updates share
// +1 or -1: the side of x as the line through f with direction theta sees it.
int handside(float theta, zcoord_tag f, zcoord_tag x);
// -1, 0 or +1: the signed distance of x from the line p-q against +-1.
int dragside(zcoord_tag p, zcoord_tag q, zcoord_tag x);
// theta, or theta + pi when it points away from q as seen from p.
float orientangle(zcoord_tag p, zcoord_tag q, float theta);
// The direction of travel at x of the arc about o turning the way the
// sign of its radius r says.
float dragnormalangle(zcoord_tag o, float r, zcoord_tag x);
// Where a line from p1 touches the circle of signed radius r about the
// centre taken from p2 across theta on x's side; the centre into *centre.
zcoord_tag tangentfrom(zcoord_tag p1, zcoord_tag p2, float theta, zcoord_tag x, float r, zcoord_tag* centre);

void iSCCalcDragAngs_impl(const zcoord_tag* a, const zcoord_tag* b, float anga, float angb, float* radius,
                          zcoord_tag* centre, zcoord_tag* junction, uint8_t* failure);
void iCSCalcDragAngs_impl(const zcoord_tag* a, const zcoord_tag* b, float anga, float angb, float* radius,
                          zcoord_tag* centre, zcoord_tag* junction, uint8_t* failure);
void iSCCalcDragSangConRad_impl(const zcoord_tag* a, const zcoord_tag* b, const zcoord_tag* p, float ang,
                                float r, float* angle, zcoord_tag* centre, zcoord_tag* junction,
                                uint8_t* failure, float* sign);
void iCSCalcDragEangConRad_impl(const zcoord_tag* a, const zcoord_tag* b, const zcoord_tag* p, float ang,
                                float r, float* angle, zcoord_tag* centre, zcoord_tag* junction,
                                uint8_t* failure, float* sign);
void iSCCalcDragEangConRad_impl(const zcoord_tag* a, const zcoord_tag* b, const zcoord_tag* p, float ang,
                                float r, float* angle, zcoord_tag* centre, zcoord_tag* junction,
                                uint8_t* failure, float* sign);
// The angle goes into the first float of a point record; on fallback p is
// overwritten with a.
void iCSCalcDragSangConRad_impl(const zcoord_tag* a, const zcoord_tag* b, zcoord_tag* p, float ang, float r,
                                zcoord_tag* angle, zcoord_tag* centre, zcoord_tag* junction, uint8_t* failure,
                                float* sign);
void iSCCalcDragRadConSang_impl(const zcoord_tag* p0, const zcoord_tag* p1, const zcoord_tag* p2, float ang,
                                float* angle, float* radius, zcoord_tag* centre, zcoord_tag* junction,
                                zcoord_tag* q, uint8_t* failure);
void iCSCalcDragRadConEang_impl(const zcoord_tag* p0, const zcoord_tag* p1, const zcoord_tag* p2, float ang,
                                float* angle, float* radius, zcoord_tag* centre, zcoord_tag* junction,
                                zcoord_tag* q, uint8_t* failure);
void iSCCalcDragRadConEang_impl(const zcoord_tag* p0, const zcoord_tag* p1, const zcoord_tag* p2, float ang,
                                float* angle, float* radius, zcoord_tag* centre, zcoord_tag* junction,
                                zcoord_tag* foot, zcoord_tag* q, uint8_t* failure);
void iCSCalcDragRadConSang_impl(const zcoord_tag* p0, const zcoord_tag* p1, const zcoord_tag* p2, float ang,
                                float* angle, float* radius, zcoord_tag* centre, zcoord_tag* junction,
                                zcoord_tag* foot, zcoord_tag* q, uint8_t* failure);
void iSCCalcDragRad_impl(const zcoord_tag* a, const zcoord_tag* b, const zcoord_tag* p, float* angle,
                         float* startangle, float* radius, zcoord_tag* centre);
