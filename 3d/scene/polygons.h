// Small geometric helpers the renderer and the 3D outputs share: the normal
// of a face polygon, the projected outline of a polygon, the pieces an arc
// is cut into for drawing and the texture size of a large face image.
#pragma once

#include <cstdint>

#include "core/fold/camera3d.h"

// The normal of the polygon whose points are indices[start .. end-1] of
// points (x, y, z each): the plane through its first three points, or the
// plane through the first two and the last when that is better defined.
void polynormal(const float* points, const int32_t* indices, int start, int end, float normal[3]);
// The same for a mesh of count points; a mesh of no point faces down
// (0, 0, -1), one of a single point faces up (0, 0, 1).
void meshpolynormal(const float* points, int count, const int32_t* indices, int start, int end, float normal[3]);

struct zitem;
// The closed outline of polygon indices[start .. end-1] projected through
// the camera and the transform, in window pixels with y growing upwards:
// a chain of line items from each point to the next, the last back to the
// first; none for no point or when memory runs out.
zitem* projectpolygonchain(z3dcamera* camera, const float* points, const int32_t* indices, const zmatrix3d& view,
                           int start, int end);

// The pieces an arc of the given sweep (radians) is drawn in: an arc over a
// half turn is halved first, then each part cut into pieces of at least
// 0.3 radians (at least one piece).
int arcpieces(float sweep);

// The pixel size a face image of w x h pixels is stored with as a texture:
// an image of 2,501 pixels or more in either direction is brought to about
// 1,600 x 1,600 pixels, its width never above 8,000; returns whether it is
// resampled.
bool faceimagetexturesize(int w, int h, int* outw, int* outh);
