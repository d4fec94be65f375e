// The render pipeline: a frame of a 3D document's scene drawn off screen in
// tiles and read back into one image, with the reuse of the context and the
// designs' graphics from frame to frame of one document.
#pragma once

#include <cstdint>

#include "3d/render/renderstate.h"

struct zdoc_tag;
struct zview_tag;
struct zwnddata_tag;
struct zimageitem;
struct z3dcamera;

// Render modes.
constexpr int kRenderWindow = 1;    // into the window's framebuffer of the current context
constexpr int kRenderImage = 2;     // off screen, the result an image
constexpr int kRenderCamera = 3;    // mode 1 without a view
constexpr int kRenderShadowed = 6;  // mode 2 asking for the second shadow kind

// Tests: the next frames that many times find graphics memory short while
// their buffers are made.
extern int gtestbuildshortage;

// The columns and rows that tiles of tilewidth x tileheight cut an image
// into, and the size of the last column and row.
ztilegrid tilegrid(int width, int height, int tilewidth, int tileheight);
// Bytes of an image row: rows are padded to 4 bytes.
inline int64_t renderbitmapstride(int width) { return ((static_cast<int64_t>(width) * 24 + 31) / 32) * 4; }
// Copies a tile read back (bottom row first, or top first with lastrowfirst
// as Direct3D reads) into the top-down image buffer;
// a lost read-back frees the buffer (null).
void FinishTiledPass(uint8_t** buffer, const uint8_t* tile, int width, int height, int tilewidth, int tileheight,
                     int thiswidth, int thisheight, int column, int row, bool lastrowfirst = false);
// The image of a top-down RGB buffer of width x height (no padding); null
// when it cannot be made.
zimageitem* makerenderbitmap(const uint8_t* buffer, int width, int height);

// Whether a change of view mode from the last frame's to this one resets
// the context: only to or from mode 3.
inline bool viewmodereset(int last, int now) { return last != now && (last == 3 || now == 3); }

// Whether the camera moved from the one the window's edge tree was traced
// with, and the tree traced again for the camera (its image's size and
// camera kept with it).
bool edgecamerachanged(const zwnddata_tag* wnd, const z3dcamera* camera);
void retraceedges(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, const z3dcamera* camera);

zimageitem* draw3dscene(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int mode, void* dc, int width, int height,
                        int extrasarg);
zimageitem* draw3dscene1(zdoc_tag* doc, zview_tag* view, z3dcamera* camera, zwnddata_tag* wnd, int mode, void* dc,
                         int width, int height, int extrasarg, int shadowkind, int retry);
// The 3D view of a document as an image of the given size (mode 2 or 6),
// the current document and view kept; null on failure.
zimageitem* offscreen3dimage(zdoc_tag* doc, zview_tag* view, int width, int height, void* dc, int mode);
// True when the scene is too heavy for a picture drawn on the fly (the
// scene's own measure, is3dheavy).
bool sceneheavy(zdoc_tag* doc);
void release3dcontext();
// Everything the renderer built for the document it drew last (the
// context with the Direct3D device living in it), and that document
// forgotten, so that the next frame builds afresh; 1.
int releaserendercontext();
void close3dcontextfor(zdoc_tag* doc);
// Gives the document another texture detail level: what was made at the
// old one is made again at the next frame.
void settexturelevel(zdoc_tag* doc, int level);
// Images are limited in pixels per side.
constexpr int kMaxImageSide = 32768;
// The size of the image made for a request of width x height under a pixel
// limit (0 or less: none): both sides shrink by one factor, each at least 1,
// so that the picture keeps its shape.
void limitimagepixels(int32_t limit, int* width, int* height);
