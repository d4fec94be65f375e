/*
 * Picks texture sides for images, resamples their pixels, uploads them to GL and frees the
 * results. makeTexture drives the main path: texturesides chooses the sides, resampleimage builds
 * a packed RGB buffer, and makeGLtexture1 takes that buffer over and uploads it, with smaller
 * sides tried after a failure. The document's outofmemory flag and the renderer's maxtexsize carry
 * what one failure taught over to later textures. Filtering is set at creation and again at each
 * bind through drawSetTexture.
 */
#include "3d/render/textures.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/fold/foldscene.h"
#include "core/graphics/images.h"
#include "core/model/doc.h"
#include "core/model/item.h"

// Checked in makeGLtexture1, which then reports GL_INVALID_VALUE without uploading, so the halving
// in makeTexture can be exercised on a device with no such limit.
int gtextureuploadlimit = 0;

namespace {

// Doubles from least, so the result is a power of two only when least is one. The stop at 1 << 30
// keeps the shift from overflowing an int; a larger n gets 1 << 30.
int pow2atleast(int n, int least) {
  int p = least;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

double sidelength(const zcoord_tag& a, const zcoord_tag& b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

int pow2atleast512(int n) { return pow2atleast(n, 512); }
int pow2atleast128(int n) { return pow2atleast(n, 128); }

// For example 1024 stays 1024, 700 rounds up to 1024 and gives 512, and 300 rounds up to 512 and
// gives 256. No result is below 256, even for a tiny n.
int pow2below(int n) {
  const int p = pow2atleast512(n);
  return p == n ? n : p / 2;
}

// At level 3 a wanted 3000 rounds up to 4096 and is capped at 2048, or at 4096 with doublecap. A
// level below 1 is capped like level 1.
int texturesize(int wanted, int level, bool doublecap, int devicemax) {
  const int p = pow2atleast(wanted, 4);
  int cap = level <= 2 ? 1024 : level == 3 ? 2048 : 4096;
  if (doublecap && level >= 2 && cap < 4096) cap *= 2;
  if (devicemax > 0 && devicemax < cap) cap = devicemax;
  return std::min(p, cap);
}

void texturesides(const zimageitem* image, float hint, int level, bool doublecap, int devicemax, int* width,
                  int* height) {
  // An exact comparison works because -2 is a marker value that a float holds exactly. Neither the
  // level nor the device's limit is applied on this path.
  if (hint == -2.0f) {
    *width = pow2below(image->width);
    *height = pow2below(image->height);
    return;
  }
  // Sides are measured between corners, so a rotated image gets the same texture size as an
  // upright one.
  const double w = sidelength(image->corners[0], image->corners[1]);
  const double h = sidelength(image->corners[0], image->corners[2]);
  // The hint is chosen so that the longer side wants the divisor's number of texels. At level 2 an
  // image of 2200 x 550 gets hint 2, wants 1100 x 275, and with doublecap becomes 2048 x 512.
  if (hint == 0.0f) {
    const double divisor = level <= 1 ? 800 : level == 2 ? 1100 : level == 3 ? 1900 : 2600;
    hint = static_cast<float>(std::max(w, h) / divisor);
  }
  // Written as a negation so that NaN is caught as well. An image without extent arrives here with
  // hint 0, which would otherwise divide by zero below.
  if (!(hint > 0.0f)) {
    *width = *height = 4;
    return;
  }
  *width = texturesize(static_cast<int>(w / hint + 0.5), level, doublecap, devicemax);
  *height = texturesize(static_cast<int>(h / hint + 0.5), level, doublecap, devicemax);
}

int texturefilter(int imagefilter, bool anisotropic, float maxanisotropy) {
  if (imagefilter == 2 && anisotropic && maxanisotropy > 1.0f) return 2;
  return imagefilter == 1 ? 1 : 0;
}

// Filter settings belong to the GL texture object, not to the binding, so they are written again
// at each bind.
void drawSetTexture(const zdoc_tag* doc, const ztexture* texture) {
  if (texture == nullptr) {
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    return;
  }
  const zglcaps& caps = renderstate().caps;
  const int chosen = doc != nullptr && doc->foldmodel != nullptr ? doc->foldmodel->imagefilter : 0;
  const int filter = texturefilter(chosen, caps.anisotropic != 0, caps.maxanisotropy);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture->name);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // The 1 is written explicitly because the object would otherwise keep the anisotropy of an
  // earlier setting.
  if (caps.anisotropic) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, filter == 2 ? caps.maxanisotropy : 1.0f);
  const GLint f = filter != 0 ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
}

// Strength 100 returns the value and 0 gives white; 100 at strength 50 is 50 + 127.5, cut to 177.
// Strengths outside 0 to 100 can leave the byte range that fadedtexture casts to.
int fadedchannel(int value, float strength) {
  const double s = strength / 100.0;
  return static_cast<int>(value * s + (1.0 - s) * 255.0);
}

// Each target index is scaled and rounded down, so it stays inside the source: six columns into
// four read 0, 1, 3 and 4. The products are 64-bit so that large sides don't overflow.
uint8_t* resampleimage(const zimageitem* image, int height, int width) {
  if (image == nullptr || image->pixels == nullptr || width <= 0 || height <= 0) return nullptr;
  uint8_t* out = new (std::nothrow) uint8_t[static_cast<size_t>(width) * height * 3];
  if (out == nullptr) return nullptr;
  for (int r = 0; r < height; ++r) {
    const int sr = static_cast<int>(static_cast<int64_t>(r) * image->height / height);
    for (int c = 0; c < width; ++c) {
      const int sc = static_cast<int>(static_cast<int64_t>(c) * image->width / width);
      uint8_t* p = out + (static_cast<size_t>(r) * width + c) * 3;
      if (image->bits == 24) {
        // Colour pixels are taken straight from their rows.
        const uint8_t* q = image->pixels + static_cast<size_t>(sr) * image->rowbytes + static_cast<size_t>(sc) * 3;
        p[0] = q[0];
        p[1] = q[1];
        p[2] = q[2];
        continue;
      }
      // White remains wherever getimagepixel writes nothing into the texel.
      p[0] = p[1] = p[2] = 255;
      getimagepixel(image, sr, sc, p);
    }
  }
  return out;
}

namespace {
// Counts successful uploads only, and deleting a texture does not lower it.
int64_t gtexturesmade = 0;
}  // namespace

int64_t texturesmade() { return gtexturesmade; }

// Owns pixels from the call on, whatever the outcome: the buffer must come from new[] and the
// caller must not touch it afterwards. On return no texture is bound.
ztexture* makeGLtexture1(zdoc_tag* doc, uint8_t* pixels, int height, int width, bool force, bool alpha) {
  z3dstate* st = renderdocstate(doc);
  if ((docoutofmemory(doc) && !force) || pixels == nullptr || renderstate().context == nullptr) {
    delete[] pixels;
    return nullptr;
  }
  const zglcaps& caps = renderstate().caps;
  GLuint name = 0;
  glGenTextures(1, &name);
  checkglerror("makeGLtexture1 Below glGenTextures");
  glBindTexture(GL_TEXTURE_2D, name);
  checkglerror("makeGLtexture1 Below glBindTexture");
  glEnable(GL_TEXTURE_2D);
  checkglerror("makeGLtexture1 Below glEnable(GL_TEXTURE_2D)");
  // Rows are packed, while GL by default expects each to start on a multiple of four bytes. A row
  // of two RGB texels is 6 bytes and would be read as 8, skewing the picture.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  checkglerror("makeGLtexture1 Below glPixelStore1");
  const int chosen = doc != nullptr && doc->foldmodel != nullptr ? doc->foldmodel->imagefilter : 0;
  const GLint filter = texturefilter(chosen, caps.anisotropic != 0, caps.maxanisotropy) != 0 ? GL_LINEAR : GL_NEAREST;
  // Only level 0 is uploaded, and GL's default minifying filter needs mipmaps, so a texture left
  // at the default would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  if (caps.anisotropic) {
    const bool aniso = texturefilter(chosen, true, caps.maxanisotropy) == 2;
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso ? caps.maxanisotropy : 1.0f);
  }
  checkglerror("makeGLtexture1 Below glTexParameteri");
  GLenum error = GL_NO_ERROR;
  if (gtextureuploadlimit > 0 && (width > gtextureuploadlimit || height > gtextureuploadlimit)) {
    error = GL_INVALID_VALUE;
  } else if (alpha) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, pixels);
    error = glGetError();
  } else {
    // Compressed where the device has it, keeping graphics memory for
    // more pictures; a format it turns down goes up plain.
    if (caps.glversion >= 13 && caps.s3tc != 0) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
      error = glGetError();
    }
    // Only a refused format is retried plain. Another error, such as running out of memory, is
    // kept for the checks below.
    if (!(caps.glversion >= 13 && caps.s3tc != 0) || error == GL_INVALID_ENUM) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
      error = glGetError();
    }
  }
  // makeTexture reads this flag after a failed upload to tell a lack of memory from a refused
  // size. A forced upload leaves it alone.
  if (error == GL_OUT_OF_MEMORY && !force && st != nullptr) st->outofmemory = 1;
  glBindTexture(GL_TEXTURE_2D, 0);
  delete[] pixels;
  if (error != GL_NO_ERROR) {
    glDeleteTextures(1, &name);
    return nullptr;
  }
  ztexture* t = new (std::nothrow) ztexture;
  if (t == nullptr) {
    glDeleteTextures(1, &name);
    return nullptr;
  }
  t->width = width;
  t->height = height;
  t->name = name;
  ++gtexturesmade;
  return t;
}

// A negative hint other than -2 keeps the image's own sides, with no rounding or cap.
ztexture* makeTexture(zdoc_tag* doc, const zimageitem* image, float hint, bool force) {
  const z3dstate* st = renderdocstate(doc);
  if ((docoutofmemory(doc) && !force) || image == nullptr || image->pixels == nullptr) return nullptr;
  zglcaps& caps = renderstate().caps;
  int w = image->width, h = image->height;
  if (!(hint < 0.0f && hint != -2.0f)) texturesides(image, hint, st != nullptr ? st->texturelevel : 0, true, caps.maxtexsize, &w, &h);
  bool failed = false;
  for (;;) {
    uint8_t* pixels = resampleimage(image, h, w);
    if (pixels == nullptr) {
      // No room for a copy of the image's own pixels: stop making textures
      // rather than fail at every one. A resampling that fails only ends
      // this texture.
      const bool own = !failed && w == image->width && h == image->height;
      if (z3dstate* s = renderdocstate(doc); s != nullptr && own && w > 0 && h > 0) s->outofmemory = 1;
      return nullptr;
    }
    ztexture* t = makeGLtexture1(doc, pixels, h, w, force);
    if (t != nullptr) {
      // A size that worked after a failure is as much as the device takes;
      // the limit only ever comes down (a picture taken at its own size may
      // be larger than the limit to begin with).
      if (failed && (caps.maxtexsize <= 0 || std::max(w, h) < caps.maxtexsize)) caps.maxtexsize = std::max(w, h);
      return t;
    }
    // Out of memory stops textures for the document; a side the device
    // refuses is halved.
    if (docoutofmemory(doc)) return nullptr;
    failed = true;
    // The larger side is halved, the width first when both are equal: 4096 x 2048 is followed by
    // 2048 x 2048, 1024 x 2048 and 1024 x 1024, and a failure there ends the loop.
    if (w <= 1024 && h <= 1024) return nullptr;
    if (w < h) {
      h /= 2;
    } else {
      w /= 2;
    }
  }
}

// Clears the caller's pointer, so a second call does nothing. Without a context that can be made
// current, only the record is freed.
void deletetexture(ztexture** texture) {
  if (*texture == nullptr) return;
  if (renderstate().context != nullptr && makeglcurrent()) glDeleteTextures(1, &(*texture)->name);
  delete *texture;
  *texture = nullptr;
}

void forgettexture(ztexture** texture, bool live) {
  if (live) {
    deletetexture(texture);
    return;
  }
  delete *texture;
  *texture = nullptr;
}

// Uses the image's own sides, so the resampling is a plain copy that can be faded in place.
// makeGLtexture1 then takes the copy over.
ztexture* fadedtexture(zdoc_tag* doc, const zimageitem* image, float strength) {
  if (docoutofmemory(doc) || image == nullptr) return nullptr;
  uint8_t* px = resampleimage(image, image->height, image->width);
  if (px == nullptr) return nullptr;
  const size_t n = static_cast<size_t>(image->width) * image->height * 3;
  for (size_t i = 0; i < n; ++i) px[i] = static_cast<uint8_t>(fadedchannel(px[i], strength));
  return makeGLtexture1(doc, px, image->height, image->width, false);
}

int devicetexturemax() { return renderstate().caps.maxtexsize; }
