// Conversions between the 3D scene, the camera's view space and the 2D
// window units of a 3D view (0.29 a pixel, y counted up from the bottom,
// as the 2D overlays of the window are plotted), and the frames a drag in
// 3D moves designs along.
#pragma once

#include "core/fold/camera3d.h"
#include "core/geom/geomtypes.h"

struct zview_tag;
struct zwnddata_tag;

// The view-space point of (x, y) on the horizontal plane at the height,
// moved first by the camera's target in x and y when withoffset is set.
void planepointtoview(const z3dcamera* camera, float x, float y, float height, bool withoffset, float out[3]);
// The pixel of a point in window units of a window h pixels high.
void windowpixelofworld(float x, float y, int h, float* px, float* py);
// The window point (2D units of the window) of a scene point: its pixel
// through the camera in window units, taken back through the window's
// plot transform (the view's when no window is given). False when the
// transform cannot be inverted or the camera gives no finite pixel.
bool windowpointof3d(z3dcamera* camera, const float p[3], const zwnddata_tag* wnd, const zview_tag* view,
                     float out[2]);
// The mean depth of a fold line's two ends along the view.
float foldlinedepth(z3dcamera* camera, const float a[3], const float b[3]);
// The window's 2D transform for a roll angle: a rotation by the view's
// roll minus the angle about the centre of a w x h window (window units).
ztransform_tag rollwindowtransform(float viewroll, float angle, int w, int h);
// A frame at the point whose axis along the unit direction is the one the
// direction leans to most (x, y or z), the two others perpendicular to it
// and to each other, right-handed. False for a direction without length.
bool directionframe(const float point[3], const float direction[3], zmatrix3d* frame);
