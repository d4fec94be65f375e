// The renderer's side of a master design's render record: the textures of
// its print images (outside, inside, board edge), the index buffers of its
// triangle groups, the texture pairs the drawing takes from the images, and
// the release of a side's print graphics so that the next frame makes them
// again.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zfolddesign;
struct zrenderrecord;
struct zimageitem;
struct ztexture;

// An index buffer of a record: a GL element-buffer name and its 32-bit
// index count.
struct zindexhandle {
  uint32_t name = 0;
  int32_t count = 0;
};

// The record the design's drawing takes its print images from (its
// master's), built when missing; none when it cannot be built.
zrenderrecord* drawingrecord(zdoc_tag* doc, zfolddesign* design);
// The texture of a record's set (0 outside, 1 inside, 2 board edge), made
// from the set's picture when missing and the renderer may make textures;
// none without a picture or texture.
const ztexture* recordtexture(zdoc_tag* doc, zrenderrecord* record, int set);
// Short of graphics memory a set whose texture could not be kept is still
// shown: a texture of its picture made for one draw, which the caller
// deletes after it (deletetexture). None otherwise.
ztexture* onedrawtexture(zdoc_tag* doc, zrenderrecord* record, int set);
// The texture pair of a flat point on a side (0 outside, 1 inside): the
// atlas pair of the point's number among the faces' 2D points when the
// side is packed, else from the print image's placement (the outside seen
// mirrored). False when the side has no print image.
bool recordtexcoord(const zrenderrecord* record, int side, int32_t index, float x, float y, float* s, float* t);
// The texture pair of a flat point in a picture from its placement (the
// outside seen mirrored); false for a picture placed on nothing.
bool imagetexcoord(const zimageitem* image, int side, float x, float y, float* s, float* t);
// Releases a side's print graphics (1 outside, 2 inside, 3 board edge) of
// the design's master record, and the carton buffers of every design that
// shows them.
void releasedesignside(zdoc_tag* doc, zfolddesign* design, int side);
// Releases both sides' print pictures of the master's record, their
// textures and atlas pairs: the next frame makes them again.
void releaserecordsides(zfolddesign* master);
// Forgets the GL names of every record texture and index buffer (deleting
// them while the context is live): a context that goes takes them along,
// and the next frame makes them again from the pictures.
void releaserecordnames(bool live);
// Record textures and index buffers made since the start (reuse checks).
int64_t recordtexturesmade();
