// The edge pass: the scene drawn white with every chain of face outline
// lines in its own colour (its group number), read back and analysed into
// the visible pieces of the lines, returned as the edge tree "L".
#pragma once

#include <cstdint>
#include <vector>

#include "3d/render/edgeimage.h"

struct zdoc_tag;
struct zview_tag;
struct zitemtree;
struct z3dcamera;
struct zfolddesign;
struct zfoldface;

// The face-identity pass (the 3D state's edge pass 2, the alternative
// edges) draws every face in codes of its own, read back as a number (red
// the low byte), laid out as the visible-edges walk reads them: the face's
// outside in its base code; a face whose two surfaces lie apart its inside
// in base + 1 and outline item k in base + 2 + 2k on the outside (its board
// wall too) and base + 3 + 2k on the inside; a thin face, whose inside lies
// on its outside, only its outside, seen from either side, and item k in
// base + 1 + k.
struct zfacenode;
struct zedgeface;
struct zfaceidentity {
  const zfacenode* node = nullptr;
  zfolddesign* design = nullptr;
  zfoldface* face = nullptr;
  int32_t first = 0;   // the base code
  int32_t parts = 0;   // the codes the face takes
  bool twosurfaces = false;
};
// The offset of outline item k's code from the face's base code.
inline int32_t identityedgeoffset(int item, bool twosurfaces) { return twosurfaces ? 2 + 2 * item : 1 + item; }
// The codes a face of that many outline items takes.
inline int32_t identitycodes(int items, bool twosurfaces) { return twosurfaces ? 2 + 2 * items : 1 + items; }
std::vector<zfaceidentity>& faceidentitytable();
// The identity the next face starts at.
int32_t& faceidentitycounter();
// Identities never reach white: past this the counting starts again at 0.
constexpr int32_t kLastIdentity = 0xFEFF00;
// The counter after a face of that many parts.
inline int32_t nextidentity(int32_t counter, int32_t parts) {
  const int64_t n = static_cast<int64_t>(counter) + parts;
  return n > kLastIdentity ? 0 : static_cast<int32_t>(n);
}
// The drawn faces as the visible-edges walk takes them.
std::vector<zedgeface> identityedgetable(const std::vector<zfaceidentity>& drawn);

// The groups the pass has drawn, in drawing order; numbers from 1.
std::vector<zedgegroup>& edgepassgroups();
// A chain the first tile found: its group number and its lines' ends in
// the rendering frame (six floats a line), so that the later tiles of the
// same picture draw it again without finding the chains anew.
struct zedgepath {
  int32_t number = 0;
  std::vector<float> ends;
};
std::vector<zedgepath>& edgepaths();
// A tile starts. The first forgets the groups and paths of any earlier
// picture; every tile numbers the face identities again from 0. The camera
// is the whole picture's, kept for walking the picture afterwards.
void edgepassbegintile(int tile, const z3dcamera* camera);
const z3dcamera* edgepasscamera();
// The view mode the edge pass began in: from the wire frame every edge of a
// placed model counts, else only those an outline would show.
int32_t& edgepasswire();
// Draws the face's outline chains in their group colours (the face itself
// is drawn white by the caller) and records new groups and paths.
void drawedgepassface(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* design, zfoldface* face);
// The edges of a placed model as chains in group colours (the model is
// drawn white by the caller). Edge mode 1 takes every polygon's edges;
// otherwise only the edges of polygons facing the eye that are silhouettes
// or lie between faces meeting at 30 degrees or more.
void drawedgepasssolid(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* design, int edgemode);
// The edges of one part of a placed model that pass drawn, as vertex index
// pairs in drawing order, a pair of -1 where a chain breaks; world holds
// three floats and pixels two a vertex, placed whether it projects.
struct z3dmesh;
void solidpartedges(const z3dmesh& part, const float* world, const float* pixels, const uint8_t* placed, int edgemode,
                    std::vector<int32_t>* out);
// The stored paths in their group colours: the later tiles' edge lines.
void drawpathedges(const z3dcamera* camera);
// The edge tree of the analysed pieces: layers "L1" ... of subsections
// "D1" ... holding the line items, in the image's pixel coordinates.
zitemtree* edgetree(zdoc_tag* doc, const std::vector<zedgepieces>& pieces);
// Every line of the rule type from gets the rule type to.
void swaplinerule(zitemtree* tree, int from, int to);
// The edge tree of the view's scene and the size of its image (0 x 0 when
// none could be drawn); none without visible edges. The display settings
// and selections are given back as they were. The image is sized by the
// window when one is given, else by the view's drawing size.
struct zwnddata_tag;
zitemtree* calcedgetree(zdoc_tag* doc, zview_tag* view, int* width, int* height, const zwnddata_tag* wnd = nullptr);
