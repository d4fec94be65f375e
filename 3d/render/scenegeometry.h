// Small pieces of geometry the render pass and the scene drawers share:
// thick lines queued in pixels or plain, overlay line items carrying their
// depths, vertex records of the overlay lines, the light-bulb mesh, the
// dashed drag line of a cross section, a placement as the rendering matrix
// and the depth range of a pass.
#pragma once

#include <cstdint>
#include <vector>

struct z3dcamera;
struct z3dstate;
struct z3ddim;
struct zitem;
struct zmatrix3d;
struct zdrawentry;

// Thick lines of the queue (thicklines.h) given in pixels or plain.
// Nothing is queued for ends closer than 0.005; 0 then.
int queuepixelline(const z3dcamera* camera, const float from[3], const float to[3], float pixels, uint32_t colour,
                   int kind);
int queueplainline(const float from[3], const float to[3], const zmatrix3d* transform, uint32_t colour);
void queuemarkeratxyz(const z3dcamera* camera, float x, float y, float z, const zmatrix3d* transform,
                      uint32_t colour);
// The unit side of a segment: across it, in the ground plane unless it
// runs nearly upright.
void thicklineside(const float from[3], const float to[3], float side[3]);

// A window point of the overlay builders: x, y and depth.
struct zwndpoint {
  float x, y, depth;
};
// A line item from point i to point j; its centre fields keep the two
// depths (a straight line never reads them). Appended to *list.
zitem* overlayline(const zwndpoint* points, int i, int j, zitem** list);
// The same with point i drawn nearer and point j farther by offset, both
// moved 0.4 x offset along the direction.
zitem* overlaylineshifted(const zwndpoint* points, int i, int j, const float direction[2], float offset,
                          zitem** list);
// Appends through the tail when known, else by walking from the head.
void appendtolisttail(zitem* node, zitem** head, zitem** tail);

// Vertex records: positions in the rendering frame (x, z, -y).
struct zcolouredvertex {
  float pos[3];
  uint32_t colour;  // 0xAARRGGBB, alpha 255
};
static_assert(sizeof(zcolouredvertex) == 16);
int addpointnormal(float* positions, float* normals, const float point[3], const float normal[3], int count);
int addcolouredline(zcolouredvertex* vertices, const float from[3], const float to[3], uint32_t colour, int count);
int addlinepair(float* vertices, const float from[3], const float to[3], int count);
int addcolouredpoint(zcolouredvertex* vertices, const float point[3], uint32_t colour, int count);
// A 0x00BBGGRR colour as the vertex colour.
uint32_t vertexcolour(uint32_t colour);

// The light bulb: 20 rows (radius, height) of its outline and of a halo 2
// units outside, top to bottom, and the unit normal of each row.
constexpr int kBulbRows = 20;
constexpr int kBulbAround = 24;
constexpr int kBulbVertices = (kBulbRows - 2) * kBulbAround + 2;
void bulbprofile(float bulb[kBulbRows][2], float halo[kBulbRows][2], float normals[kBulbRows][2]);
// kBulbVertices positions and normals (3 floats each): the rings of rows
// 1 to 18, 24 around, then the top and the bottom pole. The globe's radius
// is size.
void bulbmesh(const float centre[3], float size, bool halo, float* positions, float* normals);

// The dashed drag line of a cross section as line items (caller frees);
// pixel is the size of one pixel in design units.
zitem* dashedcsecline(const z3dstate* state, const z3dcamera* camera, float pixel);

// A placement as the column-order matrix of the rendering frame; the
// second form multiplies the current model matrix by it.
void transformtoframe(const zmatrix3d& t, float out[16]);
void multtransform(const zmatrix3d& t);

// Half the 2D cross product of (q - p) and (r - p).
float trianglearea2d(const float p[2], const float q[2], const float r[2]);

// Widens the far plane to the deepest entry and dimension, then keeps the
// near plane a sensible part of it.
void checkMaxVdist(const z3dcamera* camera, const std::vector<zdrawentry>& entries,
                   const std::vector<z3ddim*>& dims, float* nearplane, float* farplane);

struct zdoc_tag;
struct zview_tag;
// Applies the six-axis device's pending motion to the view's camera: a fit
// when one was asked for, else a pan, a zoom and a turn, each from a fresh
// start at the window centre; the motion is then done. False when none was
// pending.
bool apply3dmousemotion(zdoc_tag* doc, zview_tag* view);

struct zwnddata_tag;
// Brings the camera of a zoomed window up to date with its view's camera:
// set up afresh (on the reset switch or before it has a distance) zoomed
// about the window's zoom point, else zoomed on about its centre when the
// magnification or the window's size changed.
void updatezoomcamera(const z3dcamera* viewcamera, zwnddata_tag* wnd);
