// The three coordinate-plane handles shown at the centre of a selection:
// small squares a drag may start on instead of a face.
#pragma once

struct z3dcamera;

// The side of a handle square in window pixels.
constexpr float kAxisPlanePixels = 54.0f;

// Whether a coordinate-plane square at the centre lies under the window
// point (x, y): inside it, or within tolerance pixels of its edge, the
// nearest square winning. On a hit axis1 and axis2 receive the square's two
// sides as unit world axes, each turned towards the eye; returns 1,
// else 0 with the axes untouched.
int pickaxisplane(z3dcamera* camera, const float centre[3], float x, float y, float tolerance, float axis1[3],
                  float axis2[3]);
