// The plane a drag slides designs over, picked as a face of a folded design
// together with the faces lying in its plane, and the direction an outline
// mostly runs in.
#pragma once

#include "core/fold/matrix3d.h"

struct z3dcamera;
struct zdoc_tag;
struct zdragplane;
struct zfolddesign;
struct zfoldface;
struct zitem;
struct z3dmodel;
struct zdesignrange;
struct z3dstate;
struct ztransform_tag;

// Fills the plane (cleared first) from the face and its coplanar
// neighbours, its normal turned towards the camera's eye.
void faceplane(zdoc_tag* doc, z3dcamera* camera, zfolddesign* design, zfoldface* face, zdragplane* plane);
// The start tangent of the item that, with the items square or parallel to
// it, is longest; (1, 0) for no item.
void dominantdirection(zitem* items, float direction[2]);
// The 2D transform that lays the first segment onto the second (middle
// onto middle), mirrored in x with reverse.
void segmenttransform(const float a1[2], const float a2[2], const float b1[2], const float b2[2], bool reverse,
                      ztransform_tag* out);

// Orders two in-plane axes: with neither along x (both x components under
// 0.1) the one reaching higher in z is y, else the one more along x is x;
// a swap negates the new y. True when they were swapped.
bool orderplaneaxes(float x[3], float y[3]);
// The face of the box (in its transform's frame, minimum x, y, z then
// maximum) nearest the cursor on the screen, 0 inside it, turned towards
// the eye: its centre, in-plane axes, normal and half extents (minus and
// plus along x, then y). Returns the cursor's distance.
float boxfaceplane(z3dcamera* camera, float sx, float sy, const zmatrix3d& transform, const float box[6],
                   float centre[3], float xaxis[3], float yaxis[3], float normal[3], float extent[4]);
// The width of the items measured along the 2D direction.
float rotatedwidth(const zitem* items, const float direction[2]);
// The outline's dominant direction and its perpendicular carried by the
// plane transform into the x and y axes, ordered as orderplaneaxes does;
// direction receives the 2D direction that became x.
void orientarrayaxes(const zmatrix3d& plane, zitem* items, float xaxis[3], float yaxis[3], float direction[2]);

// The polygons of any part of the solid lying in the plane through the point
// with the normal (their first corner within 0.03 in mode 1, 0.015 else;
// their normal within 0.999 of it); returns their count. Mode 1 refines the
// normal from the corners reaching farthest along the axes, mode 2 turns
// the axes to the polygons' edges' dominant direction, mode 3 gives their
// extent about the point (minimum and maximum along x, then y).
int coplanartriangles(const z3dmodel* solid, const float point[3], int mode, float normal[3], float xaxis[3],
                      float yaxis[3], float extent[4]);
// The plane of a solid design's polygon (part, polygon) under the cursor:
// its normal refined over the coplanar polygons, its axes along their
// edges and ordered as orderplaneaxes does, in the scene; the picked point
// is where the cursor meets the plane, and the transform has it as origin
// with the axes x, y and the normal. 1, or 0 for no such polygon.
int solidplane(zdoc_tag* doc, z3dcamera* camera, float sx, float sy, zfolddesign* design, int part, int polygon,
               zmatrix3d* transform, float picked[3], float normal[3], float xaxis[3], float yaxis[3],
               float extent[4]);
// The shown solid design nearest the eye with a polygon under the pixel,
// with its part and polygon and the depth where the pixel meets it; none
// when no solid is under it.
zfolddesign* picksolidpolygon(zdoc_tag* doc, z3dcamera* camera, float sx, float sy, int* part, int* polygon,
                              float* depth);

// The 3D extent of the design (minimum x, y, z, maximum x, y, z): with the
// scene's turned boxes on and a transform given, in the design's own
// orientation frame (mode 1: in the frame given), which the transform
// receives, and true; otherwise in the scene, the transform the identity.
bool designbox(zdoc_tag* doc, zfolddesign* design, int mode, zmatrix3d* transform, float box[6]);
// The first and last designs a design group numbers (none when its first
// number is past the list).
void groupends(const z3dstate* s, const zdesignrange* group, zfolddesign** first, zfolddesign** last);
// The scene extent of a design group's run of designs, hidden ones too (the
// box as designextent3d gives it); false, the box untouched, when the group
// numbers no first design.
bool groupextent3d(zdoc_tag* doc, const zdesignrange* group, float box[6]);
// The same for the designs of a design group, in the frame of its largest
// design; false for a group of no design.
bool groupbox(zdoc_tag* doc, const zdesignrange* group, zmatrix3d* transform, float box[6]);
// The cursor's distance on the screen from the nearest face of the
// design's (the group's) box, 0 inside it, 1e10 without a box; the box and
// its frame when asked.
float pickdesignbox(zdoc_tag* doc, z3dcamera* camera, float sx, float sy, zfolddesign* design, zmatrix3d* transform,
                    float box[6]);
float pickgroupbox(zdoc_tag* doc, z3dcamera* camera, float sx, float sy, const zdesignrange* group,
                   zmatrix3d* transform, float box[6]);

// The collision loops of the plane drag record (its second loop list) from
// the plane's outline chain (only read): the outline drawn in by the
// record's gutter and a further 0.2, and the middle line of every slot too
// narrow to survive that (sides under 0.405 apart) as an open loop of its
// own, so that such slots are still known once the outline has closed over
// them. Nothing without a plane drag record.
void dragplaneloops(zdoc_tag* doc, const zitem* chain);
