// The render record of a master design: the triangles of all its faces'
// two board surfaces, their edge strips and the edge profile swept along
// the cut runs, with the flute texture coordinates of the edge, and the
// per-carton edge strip and profile vertices of a prepared carton.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zfacemesh;
struct zfacenode;
struct zitem;
struct zitemgroup;
struct zcarton;
struct zmatrix3d;

// One buffer set of the renderer: its index buffer and texture (the
// renderer's handles) and two plain arrays.
struct zrenderbuffers {
  void* indexbuffer = nullptr;
  void* texture = nullptr;
  float* first = nullptr;
  float* second = nullptr;
};

// A further buffer set: the triangles of the profile strips.
struct zprofilebuffers {
  int32_t* triangles = nullptr;  // three vertex indices a triangle
  int32_t ntriangles = 0;
  int32_t nvertices = 0;
  int32_t material = 0;
  void* indexbuffer = nullptr;
};

struct zrenderrecord {
  zfolddesign* owner = nullptr;
  int32_t* surface0 = nullptr;     // three indices a triangle
  int32_t* surface1 = nullptr;
  int32_t nsurface0 = 0, nsurface1 = 0;
  int32_t* edge = nullptr;         // two triangles a segment
  int32_t nedge = 0;
  int32_t npoints = 0;             // 2D points of all faces
  int32_t nedgevertices = 0;
  zitem* images[2] = {nullptr, nullptr};   // print images, outside and inside
  // Texture pairs of a side whose print image is packed, one per 2D point
  // of the faces in order (none for a side drawn from its whole image).
  float* atlascoords[2] = {nullptr, nullptr};
  int32_t natlascoords[2] = {0, 0};
  zitem* edgeimage = nullptr;              // the board-edge picture
  // A side's board picture laid over the faces' flat extent, tile by tile,
  // and whether it is to be made again (3) or was made (2).
  zitem* flatpictures[2] = {nullptr, nullptr};
  int16_t flatstate[2] = {0, 0};
  zrenderbuffers sets[3];
  zprofilebuffers* further = nullptr;
  int16_t nfurther = 0;
};

// The edge strip's triangles of one mesh, indices from first on; the count
// written (two a segment).
int edgetriangles(const zfacemesh* mesh, int32_t first, int32_t* triangles);
int edgetrianglesat0(const zfacemesh* mesh, int32_t* triangles);

void buildrenderrecord(zdoc_tag* doc, zfolddesign* design);
// Releases the renderer's handles; all frees the arrays and images too.
void freerenderrecord(zrenderrecord* record, bool all);
// One of a record's pictures freed with its pixels, the slot cleared.
void freerecordimage(zitem** image);
// The design's own record freed, the copies' pointers to it cleared.
void droprenderrecord(zdoc_tag* doc, zfolddesign* design);
int32_t liverenderrecords();

// True when the item a ends in a corner before b (or there is no a).
bool sharpjoin(const zitem* a, const zitem* b, float limit);
bool flutecorner(const zitem* a, const zitem* b);
// The runs of rule-261 outline items of a face, as item groups of copies
// (inner loops first, turned clockwise, then the outline); none without a
// rule-261 item. Freed with freeruleruns.
zitemgroup* ruleruns(const zfoldface* face, float limit);
void freeruleruns(zitemgroup** runs);
void profilestrips(zfolddesign* design, zrenderrecord* record);

// Flute texture coordinates (u, v per edge vertex, both surfaces) of one
// face's edge from the edge vertex first on.
void designedgeflutes(zfolddesign* design, const zfacenode* node, int32_t first, float* coordinates);
void designedgeflutesout(zdoc_tag* doc, zfolddesign* design, const zfacenode* node, float* coordinates);
// The edge strip of one face into the carton's edge arrays from the edge
// vertex first on; the face's vertices start at vertex at in the carton.
void faceedgestrip(const zfoldface* face, const zfacenode* node, const zmatrix3d* transform, const zcarton* carton,
                   int32_t at, int32_t first, float* positions, float* normals);
void faceedgestripout(zdoc_tag* doc, zfolddesign* design, zfoldface* face, const zfacenode* node,
                      float* positions, float* normals);
// The carton's profile vertices along the rule-261 runs of every face.
void cartonprofiles(zfolddesign* design, zcarton* carton);
