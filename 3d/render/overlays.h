// What is drawn over the held picture of a 3D window while a tool drags
// (plain device-context lines, markers and text in the overlay green), and
// the small geometric helpers the scene extras and the edge pictures share.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zwnddata_tag;
struct z3dcamera;
struct zfolddesign;
struct zfold;
struct zitem;
struct zmatrix3d;
struct ztransform_tag;
struct zvertex;
namespace qb {
class DeviceContext;
}

// The overlay colour, 0x00BBGGRR.
constexpr uint32_t kOverlayColour = 0x7F00u;

// A line between two window pixels in a geometric pen of the given width;
// the device's previous pen is selected again after.
void overlayline(qb::DeviceContext* dc, float x0, float y0, float x1, float y1, int width);
// Both world ends projected through the camera first.
void overlayline3d(qb::DeviceContext* dc, const z3dcamera* camera, const float from[3], const float to[3],
                   int width);
// A closed outline of the rectangle (left, top, right, bottom in pixels).
void overlayrect(qb::DeviceContext* dc, const float rect[4], int width);
// A square 3 pixels each side of the projected point, pen width 2.
void overlaymarker(qb::DeviceContext* dc, const z3dcamera* camera, const float point[3]);
// Text 4 pixels right of the projected point, standing on it; nothing
// (false) for an empty text.
bool overlaytext(qb::DeviceContext* dc, const z3dcamera* camera, const float point[3], const char* text);
// The overlays of the running operation over a copied picture, in their
// order, then the output flushed.
void drawdragoverlays(qb::DeviceContext* dc, zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd);

// A window point (through the 2D transform) as the world point at the
// camera's distance.
void windowpointtoworld(const z3dcamera* camera, const ztransform_tag* transform, const float point[2],
                        float out[3]);
// The point moved toward the eye by 1.2 calipers and the fraction of its
// distance from it (along the view in a parallel view).
void foldlinepull(const z3dcamera* camera, float fraction, const zfolddesign* design, float point[3]);
bool foldselected(const zdoc_tag* doc, const zfolddesign* design, const zfold* fold);
// The arrowhead length of a 3D dimension per arrow unit, by its style.
float dimsizefactor(int style);
// Two plain lines through the point along the two directions, half long
// each way, placed by the matrix when given.
void crossmarker(const float point[3], const float d1[3], const float d2[3], const zmatrix3d* matrix, float half,
                 uint32_t colour);
// Each segment as a plain line with markers at its ends and middle.
struct zcontactseg;
void segmentmarks(const z3dcamera* camera, const zcontactseg* segments, uint32_t colour);
// The twelve edges of the box (minimum x, y, z, maximum x, y, z) as plain
// lines with a marker at the middle of each; with facecross also a cross
// of 12 pixels each way at the middle of each face.
void boxoutline(const z3dcamera* camera, const float box[6], const zmatrix3d* matrix, bool facecross,
                uint32_t colour);
// Line items in window pixels queued as thick lines over the scene at the
// given depth in front of the eye.
int windowlinestothick(const z3dcamera* camera, const zitem* lines, float pixels, float depth, uint32_t colour);
struct zimageitem;
// A new RGB picture of width x height from rows of 3 x width bytes that
// keeps the template's placement, item number, rule, resolutions and
// look; none without rows or for a size the store refuses.
zimageitem* imagefromrgb(const zimageitem* templ, int width, int height, const uint8_t* rgb);
// The back side of a mesh: normals reversed, each triangle wound the other
// way round.
void backsidemesh(const zvertex* vertices, int nvertices, const uint32_t* triangles, int ntriangles,
                  zvertex* outvertices, uint32_t* outtriangles);
