// The plane a drag slides designs over, picked as a face of a folded design
// together with the faces lying in its plane, and the direction an outline
// mostly runs in.
#pragma once

struct z3dcamera;
struct zdoc_tag;
struct zdragplane;
struct zfolddesign;
struct zfoldface;
struct zitem;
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
