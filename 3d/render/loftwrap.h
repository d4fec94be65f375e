// Where a point of a lofted body lands in the image of a label wrapped all
// the way round it, and how fine a label's image is rendered.
#pragma once

#include "3d/render/lofttriangulate.h"

// The image coordinates of a body point (x, y, z; z the height) for a label
// of the width wrapped round the body: u is the arc length from the
// section's seam point, taken into -C/2 .. C/2 and scaled from the
// circumference C to the width, v the position along the profile; both
// interpolated between the sections just below and above the point.
// False when the model has no sections with points.
bool wrapcoordinates(const zloftmodel& model, float width, const float point[3], float* u, float* v);

// The size of one texel of a group's image: the larger side of its extent
// over 800, 1100, 1900 or 2600 for the 3D graphic resolution settings up to
// 1, 2, 3 and above.
float grouptexelsize(float width, float height, int resolution);
