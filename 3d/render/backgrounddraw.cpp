#include "3d/render/backgrounddraw.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "3d/render/background.h"
#include "3d/render/backgroundimage.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "3d/render/textures.h"
#include "core/fold/foldscene.h"
#include "core/graphics/images.h"
#include "core/model/doc.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

// The picture a texture was built from: its record, size and the edit
// stamp of its section (a picture replaced at the same address comes with
// a section stamped afresh).
struct zbgcache {
  const zimageitem* image = nullptr;
  uint32_t stamp = 0;
  ztexture* texture = nullptr;
  int failed = 0;
  int imagewidth = 0, imageheight = 0;
};

zbgcache& cache() {
  static zbgcache c;
  return c;
}

int gbgtextures = 0;

// The fallback's picture of one tile: the background colour with the
// picture fitted over it, rows bottom first as glDrawPixels takes them;
// kept while picture, stamp, size and tile stay.
struct zbgpixels {
  const zimageitem* image = nullptr;
  uint32_t stamp = 0;
  int width = 0, height = 0, tilewidth = 0, tileheight = 0, rowlength = 0;
  float fractions[4] = {0, 0, 0, 0};
  uint32_t colour = 0;
  std::vector<uint8_t> rgb;
};

zbgpixels& pixelcache() {
  static zbgpixels c;
  return c;
}

void freebackgroundpixels() { pixelcache() = zbgpixels{}; }

// The picture's texture: padded to powers of two with its last column and
// row repeated, so that filtering at the edge sees no foreign texels.
ztexture* buildtexture(zdoc_tag* doc, zimageitem* image) {
  const int iw = image->width, ih = image->height;
  const int limit = renderstate().caps.maxtexsize;
  if (iw <= 0 || ih <= 0 || (limit > 0 && (iw > limit || ih > limit))) return nullptr;
  decodeimagedata(image);
  std::vector<uint8_t> rgb;
  try {
    rgb.resize(static_cast<size_t>(iw) * ih * 3);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  for (int r = 0; r < ih; ++r)
    for (int c = 0; c < iw; ++c)
      if (!getimagepixel(image, r, c, &rgb[(static_cast<size_t>(r) * iw + c) * 3])) return nullptr;
  int tw = 0, th = 0;
  std::vector<uint8_t> padded;
  try {
    padded = padbackground(rgb.data(), iw, ih, &tw, &th);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (padded.empty()) return nullptr;
  uint8_t* texels = new (std::nothrow) uint8_t[padded.size()];
  if (texels == nullptr) return nullptr;
  std::memcpy(texels, padded.data(), padded.size());
  // Short of graphics memory the texture is still made, for one frame.
  ztexture* t = makeGLtexture1(doc, texels, th, tw, true);
  if (t != nullptr) ++gbgtextures;
  return t;
}

}  // namespace

void freebackgroundcache(bool live) {
  zbgcache& c = cache();
  forgettexture(&c.texture, live);
  c = zbgcache{};
  freebackgroundpixels();
}

int backgroundtexturesmade() { return gbgtextures; }

bool drawbackgroundpixels(zdoc_tag* doc, int width, int height, int tilewidth, int tileheight, uint32_t colour,
                          const float fr[4]) {
  if (width <= 0 || height <= 0 || tilewidth <= 0 || tileheight <= 0 || doc == nullptr) return false;
  zimageitem* image = peekbackgroundimage(doc);
  if (image == nullptr || image->width <= 0 || image->height <= 0) return false;
  const zitemtree* section = findsubsection(doc->rootsection, "BACKGRD");
  clearmsg();
  const uint32_t stamp = treeeditstamp(section);
  zbgpixels& c = pixelcache();
  const bool same = c.image == image && c.stamp == stamp && c.width == width && c.height == height &&
                    c.tilewidth == tilewidth && c.tileheight == tileheight && c.colour == colour &&
                    std::memcmp(c.fractions, fr, sizeof c.fractions) == 0;
  if (!same) {
    freebackgroundpixels();
    decodeimagedata(image);
    const int rowlength = (tilewidth * 3 + 3) / 4 * 4;
    // Fitted to the height and centred, rows from the bottom as they are
    // drawn; what the picture does not cover is the background colour.
    try {
      c.rgb = fittedimagerows(image, width, tilewidth, height, tileheight, colour, true, fr[2], fr[3], fr[0],
                              rowlength);
    } catch (const std::bad_alloc&) {
      c.rgb.clear();
    }
    if (c.rgb.empty()) {
      freebackgroundpixels();
      return false;
    }
    c.image = image;
    c.stamp = stamp;
    markedits();
    c.width = width, c.height = height, c.tilewidth = tilewidth, c.tileheight = tileheight;
    c.rowlength = rowlength;
    c.colour = colour;
    std::memcpy(c.fractions, fr, sizeof c.fractions);
  }
  glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_PIXEL_MODE_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glWindowPos2i(0, 0);
  glDrawPixels(tilewidth, tileheight, GL_RGB, GL_UNSIGNED_BYTE, c.rgb.data());
  glPopAttrib();
  glDepthMask(GL_TRUE);
  checkglerror("drawbackgroundpixels");
  return true;
}

bool drawbackgroundimage(zdoc_tag* doc, int width, int height, bool reset, const float fr[4], int fit) {
  if (width <= 0 || height <= 0 || doc == nullptr || doc->foldmodel == nullptr) return false;
  zimageitem* image = peekbackgroundimage(doc);
  if (image == nullptr) return false;
  const zitemtree* section = findsubsection(doc->rootsection, "BACKGRD");
  clearmsg();
  const uint32_t stamp = treeeditstamp(section);
  zbgcache& c = cache();
  if (c.image != image || c.stamp != stamp || c.imagewidth != image->width || c.imageheight != image->height ||
      reset) {
    freebackgroundcache(true);
    c.image = image;
    c.stamp = stamp;
    // Edits after this one stamp the section anew.
    markedits();
    c.imagewidth = image->width;
    c.imageheight = image->height;
    c.texture = buildtexture(doc, image);
    c.failed = c.texture == nullptr ? 1 : 0;
  }
  if (c.failed || c.texture == nullptr) return false;
  const zbgquad q = backgroundquad(c.imagewidth, c.imageheight, width, height, fit, fr);
  const float s = static_cast<float>(c.imagewidth) / c.texture->width;
  const float t = static_cast<float>(c.imageheight) / c.texture->height;
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, vp[2], 0, vp[3], -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(0.375f, 0.375f, 0.375f);
  glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT | GL_ENABLE_BIT | GL_TEXTURE_BIT);
  glDepthMask(GL_FALSE);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, c.texture->name);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Without anisotropic filtering the finest setting falls back to nearest,
  // not linear.
  const zglcaps& caps = renderstate().caps;
  const int filter = doc->foldmodel->imagefilter;
  const bool linear = filter == 1 || (filter == 2 && caps.anisotropic && caps.maxanisotropy > 1.0f);
  if (caps.anisotropic)
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, filter == 2 && linear ? caps.maxanisotropy : 1.0f);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_TRIANGLE_STRIP);
  glTexCoord2f(0, t);
  glVertex2i(q.left, q.bottom);
  glTexCoord2f(0, 0);
  glVertex2i(q.left, q.top);
  glTexCoord2f(s, t);
  glVertex2i(q.right, q.bottom);
  glTexCoord2f(s, 0);
  glVertex2i(q.right, q.top);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  glPopAttrib();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  // Short of graphics memory the texture lasts one frame.
  if (doc->foldmodel->outofmemory) {
    deletetexture(&c.texture);
    c.image = nullptr;
  }
  checkglerror("drawbackgroundimage");
  return true;
}
