// Where a point of the 3D scene lands in the window of a 3D view, how many
// pixels a model unit covers there, and the raster size of the view's
// picture for the flat outputs of the folded model.
#pragma once

#include "core/fold/camera3d.h"

struct zdoc_tag;

// The pixel of a scene point seen through the camera and the given
// world-to-view transform; returns the point's depth along the view. A
// camera of 0 x 0 pixels becomes 100 x 100 first (in the camera itself).
float project3dpoint(z3dcamera* camera, const zmatrix3d& view, const float p[3], float* px, float* py);
// The pixel of a scene point through the camera's own transform and the
// pixels that size scene units cover at its depth, with a fifth to spare:
// the circle a sphere of that radius cannot leave. Returns the depth.
float pickpixel3d(z3dcamera* camera, const float p[3], float size, float* px, float* py, float* radius);
// Whether the sphere's circle on the screen, widened by the tolerance,
// holds the pixel (x, y); also true for a sphere reaching the eye's plane
// and for one that gives no finite pixel or has no size that is a number,
// which are never ruled out.
bool spherenearpixel(z3dcamera* camera, const float centre[3], float size, float x, float y, float tolerance);
// The same for the sphere round a face's display data, in the scene through
// the placement and widened by widen scene units; true when the face has
// none ready to go by.
struct zfacenode;
bool facespherenearpixel(z3dcamera* camera, const zmatrix3d& placement, const zfacenode* node, float x, float y,
                         float tolerance, float widen = 0.0f);
// The same for points of a face's flat outline placed by its transform:
// true for a bent face, whose sphere is that of its bent surface.
struct zfoldface;
bool outlinespherenearpixel(z3dcamera* camera, const zfoldface* face, float x, float y, float tolerance,
                            float widen = 0.0f);
// The same through the camera's own transform, y negated when flip is set.
float project3dpointflip(z3dcamera* camera, const float p[3], int flip, float out[2]);
// Whether some face of some design has no display built yet.
bool anyfaceunbuilt(const zdoc_tag* doc);
// Pixels per model unit along the edges of the scene's extent box: the
// cached extent of the designs while it holds, the scene box while faces
// are still unbuilt, else the designs' extent (then cached). 1 when no
// edge of the box projects longer than one pixel (a box seen end on or no
// designs), so that callers never divide by nothing.
float view3dpixelscale(zdoc_tag* doc, z3dcamera* camera);
// The pixel scale for an explicit box (minimum x, y, z, maximum x, y, z).
float boxpixelscale(z3dcamera* camera, const float box[6]);
// The integer picture size for a real width and height: about 2n pixels
// across both sides together, neither side above cap.
void fitimagesize(float width, float height, int n, int cap, int* w, int* h);
// Arrow head length and line width factor of a 3D dimension of text size H
// by its head size and line width classes.
float dim3dheadlength(float textsize, int headclass);
float dim3dlinefactor(int lineclass);
// The format letter a 3D dimension's value is written with.
char dim3dformatletter(char letter);
