// Drawing the 3D designs: the points and extent of the scene, the render
// states and projection of a tile, the depth order of what is drawn, the
// vertex buffers of a carton and the display lists of its faces.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct zview_tag;
struct zfolddesign;
struct zfoldface;
struct z3dcamera;
struct zfoldmaterial;
struct zfacenode;

// Every vertex of the design's faces in world coordinates.
void designpoints3d(zdoc_tag* doc, zfolddesign* design, const std::function<void(const float[3])>& fn);
// The 3D extent of the shown designs (all when all are hidden); false when
// there is none.
bool designsextent3d(zdoc_tag* doc, float box[6]);
// 1.4 x the diagonal of that extent, 0 without one.
float scenediagonaldistance(zdoc_tag* doc);

// ---- vertex buffers
// The rendering frame is y-up: a model point (x, y, z) is given as (x, z, -y).
inline void toglframe(const float p[3], float out[3]) {
  const float x = p[0], y = p[1], z = p[2];
  out[0] = x;
  out[1] = z;
  out[2] = -y;
}
// Layout of a vertex buffer of n vertices: positions, then normals, then
// texture coordinates when textured (12, 12 and 8 bytes a vertex).
struct zbufferlayout {
  int64_t bytes = 0;
  int64_t normals = 0;
  int64_t texcoords = -1;
};
zbufferlayout bufferlayout(int64_t nvertices, bool textured);
// Index width in bytes: 16-bit indices reach 65,535 vertices, past that 32.
inline int indexbytes(int64_t nvertices) { return nvertices > 65535 ? 4 : 2; }
// The other side of a triangle: its corners in reverse order.
inline void reversetriangle(const uint32_t in[3], uint32_t out[3]) {
  out[0] = in[2];
  out[1] = in[1];
  out[2] = in[0];
}

// A carton's arrays, all faces in world coordinates in the rendering
// frame; groups of triangle indices for the outside, the inside and the
// board edges.
struct zcartonarrays {
  std::vector<float> positions, normals, texcoords;
  std::vector<uint32_t> groups[3];
  // For each vertex the first one of its face and group with the same
  // position, normal and texture pair, bit for bit (itself when none): the
  // triangles list each corner afresh, and a buffer need hold such a
  // vertex only once.
  std::vector<uint32_t> twin;
  int64_t vertexcount() const { return static_cast<int64_t>(positions.size() / 3); }
};
// Builds the arrays from the faces' display nodes; vertices that are not
// finite or beyond 1e20 leave their face out. textured adds texture
// coordinates: s runs 0 at the outside's right edge to 1 inside.
// With a render record, a surface that has a print picture takes its
// points' pairs in it instead.
struct zrenderrecord;
void buildcartonarrays(zdoc_tag* doc, zfolddesign* design, bool textured, zcartonarrays* out,
                       const zrenderrecord* record = nullptr);

// ---- one frame
struct zdrawentry {
  zfolddesign* design = nullptr;
  zfoldface* face = nullptr;   // null: the whole design
  float depth = 0.0f;
  int16_t copy = 0;            // 1 .. the copies a copy drag shows
  float alpha = 1.0f;
  bool ghosts = false;         // a glued body: its hidden designs' faces drawn as ghosts
  // Drawn through a drag's transform: the moving designs of a move or turn,
  // and the copies of a copy drag.
  bool dragged = false;
  zmatrix3d drag = kIdentity3d;
};
// Whether a design's print can be shown through one texture of the whole
// design: always with one face or none, without raster print and at
// texture level 1 or below; otherwise when its finest picture is coarser
// (design units per pixel) than 0.8 x its larger side over the texture cap
// (2,048 below level 3, else 4,096, never above the device's).
bool fitsonetexture(int faces, int level, float unitsperpixel, float largerside, int devicemax);
bool fitsonetexture(zdoc_tag* doc, zfolddesign* design);
// A design laid over by its outside board picture fits one texture while
// the picture's sides stay under five thirds of the device's largest
// texture.
bool boardpicturefits(int width, int height, int devicemax);
// Whether the design may be drawn whole from its buffers rather than face
// by face: not in a see-through view or edge pass, nor hidden or
// see-through itself, with a highlighted face or a selected bend, nor when
// printed graphics shown above texture level 1 need a texture per face.
bool choosesvertexbuffers(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* design, int kind);
// Before the entries of a frame are filled: every design's choice is made
// and kept until the next frame, and the buffers of those that take them
// are built (not for views drawn face by face); a design whose buffers
// come out empty is drawn face by face. A face display without the point
// numbers its primitives index raises the range fault "ptnumbers".
void choosevertexbuffers(zdoc_tag* doc, const z3dcamera* camera, int kind);
// The choice of the last frame.
bool usevertexbuffers(const zfolddesign* design);
// Opaque entries first in list order, then the transparent ones far to
// near; the section design, when there is one, goes with the transparent.
void sortdrawentries(std::vector<zdrawentry>* entries, const zfolddesign* sectiondesign = nullptr);
// Whether a master's repeat copies show some of them (a hidden master is
// then not shown as a ghost among them).
struct z3dstate;
bool shownbycopies(const z3dstate* s, const zfolddesign* master);
// Fills the entries for the designs of the document and the nearest depth;
// view mode 1 and 4 and transparency draw face by face, so does a design
// the frame's choice keeps from its buffers. While the selection
// is dragged its designs are placed where the drag takes them, and a copy
// drag adds an entry per copy.
void filldrawentries(zdoc_tag* doc, const z3dcamera* camera, int kind, int hiddenshown,
                     std::vector<zdrawentry>* entries, float* nearest);

// Clears the tile with the background, sets the projection of the tile's
// part (fractions left, right, bottom, top of the whole) and the lights.
void Set3DRenderStates(zdoc_tag* doc, const z3dcamera* camera, int fullwidth, int fullheight, int tilewidth,
                       int tileheight, const float fractions[4], float nearplane, float farplane);
// View mode 1 with a view draws faces with outlines as their outline and
// fold lines. tile counts the tiles of the frame from 0.
void draw3ddesigns(zdoc_tag* doc, const z3dcamera* camera, const std::vector<zdrawentry>& entries, int kind,
                   zview_tag* view = nullptr, int tile = 0);
// Material from a colour record with alpha.
void setColor(const zfoldmaterial& colour, float alpha);
void resetlights(zdoc_tag* doc, const z3dcamera* camera);
// Lights overlays by two grey lights beside the eye over a white ambient,
// whatever the scene's own lights are; the document keeps its lights.
void twolightpass(zdoc_tag* doc, const z3dcamera* camera);
// A 3x4 placement as the model-view matrix in the rendering frame, after
// the camera's.
void loadmodelmatrix(const z3dcamera* camera, const float* placement);
// The face's node for the current pose, or none when the fold model cannot
// make one or its positions are unusable.
zfacenode* facenode(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
// Where a face's own coordinates lie in the model.
zmatrix3d faceplacement(const zfolddesign* design, const zfoldface* face);
// The face's first 2D point among its design's faces, as the print
// pictures number them.
int32_t facefirstpoint(const zfolddesign* design, const zfoldface* face);
// The magenta of highlights and the grey of hidden designs shown.
constexpr uint32_t kHighlightColour = 0xFF00FFu;
constexpr uint32_t kHiddenColour = 0xBFBFBFu;
// The colour a design is drawn in: grey when hidden and shown anyway.
uint32_t designdrawcolour(const zfolddesign* design, int side);

// The texture t of a board-edge quad's two corner pairs: kind 2 bands run
// 1 to 0; kinds 3 and 4 (the board's cut ends) from the share of the
// caliper the quad leaves, at least 0.3 or a tenth of the caliper.
void edgebandt(int kind, float height, float caliper, float t[2]);
// The ambient colour of an untextured part at view modes above 2: each
// diffuse channel halfway to white.
uint32_t lightenambient(uint32_t diffuse);
// The caliper a cross-section design is compiled with: wide enough to show
// 2.1 pixels at the view's scale.
float compilecaliper(float caliper, float viewscale);
// For one frame the cross-section design being built takes that caliper,
// so that its board shows however thin it is; its faces are made again
// when they were made for another. The record puts the caliper back.
struct zcaliperwidening {
  zfolddesign* design = nullptr;
  float caliper = 0.0f;
  ~zcaliperwidening();
};
void widensectioncaliper(zdoc_tag* doc, z3dcamera* camera, zcaliperwidening* widening);

// Releases every carton buffer and face display list (deleting their GL
// names only when the context is live).
void releasecartonbuffers(bool live);
// Release of what was built for drawing, so that the next frame builds it
// again: a design's face display lists (its textures stay), its face
// graphics and vertex buffers (a placed model's design: its model's
// material groups, the parts keeping their group numbers until the next
// build; doc none: the current document), every design's of a document
// (placed models there only lose their groups' textures).
void releasefacelists(const zfolddesign* design);
void releasefacenodes(const zfolddesign* design, zdoc_tag* doc = nullptr);
void freedesigngraphics(zdoc_tag* doc, const zfolddesign* design);
void freedocumentgraphics(zdoc_tag* doc);
// Whether printed graphics are drawn as textures: printed graphics on,
// visibility not left to the hidden flags, no edge pass, view mode not 4.
struct z3dstate;
bool textureddrawing(const z3dstate* state, int viewmode);
// Whether the design is drawn whole from buffers built for it.
bool hascartonbuffer(const zfolddesign* design);
// Whether the design's carton is held in the Direct3D layer's records (made
// with OpenGL off).
bool cartonfromrecords(const zfolddesign* design);
// How many of the design's faces drawn one by one are held in the Direct3D
// layer's records rather than display lists.
int facesfromrecords(const zfolddesign* design);
// Buffers and display lists built so far (for the reuse checks).
int64_t cartonbuffersbuilt();
int64_t facelistsbuilt();
// Textures made of faces' own print pictures since the start, and those
// held now (including the ones let go outside a frame, deleted by the
// next one).
int64_t facetexturesmade();
int facetexturesheld();
// The texture made of a face's own print picture goes with the picture:
// at once inside a frame, else with the next frame.
struct zimageitem;
void releaseimagetexture(const zimageitem* image);
// Buffers made for faces with selected bends.
int64_t markedfacebuffersbuilt();
// Magenta textures made for highlighted surfaces (one a context).
int64_t placeholdertexturesmade();
// Plain colour pictures made for face sides in view mode 3.
int64_t colourpicturesmade();
