// Fitting the camera of a 3D view to a background photograph: four picked
// corners of a rectangle of known size give the camera's elevation, turn,
// roll and opening angle, and the model is set on that rectangle.
#pragma once

#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct z3dcamera;

// The point of the ground a picture point shows, for a camera at height c
// looking down by e (radians) with focal length f (pixels); (x, y) from the
// picture centre, y down the picture.
void groundpoint(float e, float f, float c, float x, float y, float* lateral, float* forward);
// The meeting point of the line a1-a2 with the line b1-b2; false when they
// are parallel or either is a point.
bool intersect2dlines(const float a1[2], const float a2[2], const float b1[2], const float b2[2], float out[2]);
// Every design and 3D dimension of the document moved by the transform.
void transformmodel3d(zdoc_tag* doc, const zmatrix3d& t);
// The axis-parallel box of the box's eight corners moved by the transform.
void transformbox3d(const float box[6], const zmatrix3d& t, float out[6]);

// The corners of the rectangle in the photograph (pixels, y down from the
// top edge, in order around it), the real lengths a of side 1-2 and b of
// side 2-3, and where the model goes on it: column (anchor mod 3) 0 its
// minimum x edge, 1 its centre, 2 its maximum x edge; row (anchor div 3) 0
// its maximum y edge, 1 its centre, 2 its minimum y edge. 1 when the camera
// was set; 0 when the corners give no perspective, nothing changed then.
int solvebackgroundcamera(zdoc_tag* doc, int height, int width, float a, float b, const float p1[2], const float p2[2],
                          const float p3[2], const float p4[2], int anchor, z3dcamera* camera);
