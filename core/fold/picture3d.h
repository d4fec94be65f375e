// Between the 3D model and the screen: the rendered 3D view as a packed
// bitmap for the front end, scene points projected to window pixels, the
// handle points of a 3D box and the point of a plane under a pixel.
#pragma once

#include <cstdint>

#include "core/fold/camera3d.h"

struct zimageitem;
struct zdibblock;

// The pixel of a scene point through the camera (a camera of 0 x 0 pixels
// is made 100 x 100 first); returns the depth along the view.
float projectpoint3d(z3dcamera* camera, const float p[3], float screen[2]);
// The 20 handle points of the box (26 with the face centres), each through
// the transform when one is given (stored back into points3d), and their
// pixels as pairs in screen; returns the count. Entries past the count are
// left as they were.
int boxhandlepoints(z3dcamera* camera, float x0, float y0, float z0, float x1, float y1, float z1, bool centres,
                    const zmatrix3d* transform, float screen[52], float points3d[78]);
// The point of the plane (point q, normal n) under the pixel; false when it
// lies behind a perspective camera.
bool pickonplane(z3dcamera* camera, const float q[3], const float n[3], float px, float py, float out[3]);
struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zsize_tag;
// The extent widened by every point of the design projected onto the
// view's screen plane (scaled by distance over depth in perspective), the
// smallest depth lowered to the least met: a placed model's vertices, a
// large flat face's outline corners on both board surfaces, any other
// face's 3D points.
void designscreenextent(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* design, zsize_tag* extent,
                        float* smallestdepth);
// The pixel of a face point on one board surface: half the caliper against
// the face's normal with back set, along it without; returns the depth.
float facepointtoscreen(z3dcamera* camera, zfolddesign* design, zfoldface* face, bool back, const float p[2],
                        float screen[2]);
// A 24-bit packed bitmap of the image (bottom row first, blue first, rows
// padded to 4 bytes), or none for an image without RGB rows.
zdibblock* picturetodib(const zimageitem* image);
