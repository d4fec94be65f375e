// The camera of a 3D view: its defaults, the view transform of points, the
// projected extent of the scene, the fit of the camera to the scene with a
// margin, and the pixel position of a 3D point.
#pragma once

#include "core/fold/camera3d.h"
#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;

constexpr float kDefaultViewAngle = 0.5235988f;  // 30 degrees

// Every field 0, then the angles and both fields of view 30 degrees,
// perspective on and a white background.
void resetcamera3d(z3dcamera* camera);
// The angles from the camera's view matrix.
void anglesfrommatrix3d(z3dcamera* camera);
// World point to view coordinates (x across, y the depth, z up).
void worldtoview3d(const z3dcamera* camera, const float p[3], float out[3]);
void viewtoworld3d(const z3dcamera* camera, const float v[3], float out[3]);
// The window pixel of a view point; a camera of 0 x 0 pixels is made
// 100 x 100 first.
void viewtopixel3d(z3dcamera* camera, const float v[3], float* px, float* py);
// The world point of a window pixel at a depth in front of the eye.
void pixeltoworld3d(const z3dcamera* camera, float px, float py, float depth, float out[3]);
// The projected extent of the scene of the given kind, and its nearest
// depth; false when the extent stays empty.
bool viewextent3d(zdoc_tag* doc, const z3dcamera* camera, int kind, zsize_tag* extent, float* nearest);
void fitcamera3d(zdoc_tag* doc, z3dcamera* camera, int width, int height, int kind, float margin);
// The fit state a margin gives: 1 for an automatic margin (0.301 or less).
int fitstateformargin(float margin);
// fov and the fixed fov narrowed when the picture is relatively taller
// than the camera's window.
void narrowfovtoaspect(z3dcamera* camera, int width, int height);
