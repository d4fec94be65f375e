// The 3D frame of a face at a point of its flat outline, and a design's
// placement expressed at a mate label's point on a face.
#pragma once

#include "core/fold/matrix3d.h"
#include "core/geom/geomtypes.h"

struct zfolddesign;
struct zfoldface;
struct zfoldmate;

// A flat face: its placement. A bent face: the frame that carries the point
// to where the face lies there, x along the face's x direction there and z
// against its normal.
void facexformat(zfolddesign* design, zfoldface* face, zcoord_tag point, zmatrix3d* out);
// The label's placement: design b's placement relative to the frame of the
// label's face at the label's point (a holds the face).
void placeatface(zfolddesign* a, const zfolddesign* b, zfoldmate* label);
// The same against a given target frame.
void placeatface(zfolddesign* a, const zmatrix3d& target, zfoldmate* label);
// A design moved in 3D by the transform (points go through the design's
// own placement first): a design drawn from vertex buffers by its
// placement, any other by every face's transform and every fold's frame,
// each re-orthonormalised.
void transformdesign3d(const zmatrix3d& transform, zfolddesign* design);
// While set, linked designs are not placed against each other.
extern bool suppressplacement;
