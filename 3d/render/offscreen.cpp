#include "3d/render/offscreen.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <new>
#include <vector>

#include "3d/render/glcontext.h"
#include "core/fold/foldscene.h"
#include "core/model/doc.h"

int gtestrenderskew = 0;

int texturesidefor(int n) {
  int s = 4;
  while (s < n && s < (1 << 30)) s <<= 1;
  return s;
}

int tileside(const zglcaps& caps, int outofmemory, int side) {
  if (outofmemory && side > 1024) return 1024;
  if (side < caps.maxtexsize) return side;
  return caps.vendor == 1 ? caps.maxtexsize - 1 : caps.maxtexsize;
}

void DeleteGLFramebuffer() {
  zglrenderstate& s = renderstate();
  zglframebuffer* f = s.framebuffer;
  if (f == nullptr) return;
  DetatchGLFrameBuffer();
  if (s.context != nullptr) {
    if (f->rbname != 0) glDeleteRenderbuffers(1, &f->rbname);
    if (f->fboname != 0) glDeleteFramebuffers(1, &f->fboname);
    if (f->texture != 0) glDeleteTextures(1, &f->texture);
    if (f->mscolour != 0) glDeleteRenderbuffers(1, &f->mscolour);
    if (f->msdepth != 0) glDeleteRenderbuffers(1, &f->msdepth);
    if (f->msfbo != 0) glDeleteFramebuffers(1, &f->msfbo);
  }
  delete f;
  s.framebuffer = nullptr;
  ReleaseReadBackRows();
}

bool CreateGLFramebuffer(int width, int height, int samples) {
  zglrenderstate& s = renderstate();
  if (width <= 0 || height <= 0 || !glbackend() || s.context == nullptr) return false;
  DeleteGLFramebuffer();
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!s.caps.fbo) return false;
  zglframebuffer* f = new (std::nothrow) zglframebuffer;
  if (f == nullptr) return false;
  s.framebuffer = f;
  f->width = width;
  f->height = height;
  // Where the driver takes textures of any size (OpenGL 2.0 on) the
  // target is the tile's own size: every frame clears it whole, and
  // resolves it whole when antialiased, so a power-of-two target nearly
  // twice as wide as the tile costs that much more each frame for pixels
  // nothing reads.
  const bool anyside = s.caps.glversion >= 20;
  f->texwidth = anyside ? width : texturesidefor(width);
  f->texheight = anyside ? height : texturesidefor(height);
  if (f->texwidth > s.caps.maxtexsize || f->texheight > s.caps.maxtexsize) {
    DeleteGLFramebuffer();
    return false;
  }
  glGenTextures(1, &f->texture);
  glBindTexture(GL_TEXTURE_2D, f->texture);
  // Four channels, although nothing reads the alpha: the read-back then
  // copies the texture's rows as they stand, where a three-channel texture
  // has its fourth byte filled in pixel by pixel.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, f->texwidth, f->texheight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  if (glGetError() != GL_NO_ERROR) {
    glBindTexture(GL_TEXTURE_2D, 0);
    DeleteGLFramebuffer();
    return false;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glGenFramebuffers(1, &f->fboname);
  glBindFramebuffer(GL_FRAMEBUFFER, f->fboname);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, f->texture, 0);
  glGenRenderbuffers(1, &f->rbname);
  glBindRenderbuffer(GL_RENDERBUFFER, f->rbname);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, f->texwidth, f->texheight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, f->rbname);
  f->status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  bool ok = f->status == GL_FRAMEBUFFER_COMPLETE;
  // Antialiasing: the frame is drawn into multisampled renderbuffers of the
  // same size and resolved into the texture before it is read.
  if (ok && samples > 1) {
    glGenFramebuffers(1, &f->msfbo);
    glBindFramebuffer(GL_FRAMEBUFFER, f->msfbo);
    glGenRenderbuffers(1, &f->mscolour);
    glBindRenderbuffer(GL_RENDERBUFFER, f->mscolour);
    // The texture it resolves into has four channels: a resolving blit
    // between formats that differ is refused by stricter drivers.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, f->texwidth, f->texheight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, f->mscolour);
    glGenRenderbuffers(1, &f->msdepth);
    glBindRenderbuffer(GL_RENDERBUFFER, f->msdepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, f->texwidth, f->texheight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, f->msdepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
      f->samples = samples;
    } else {
      glDeleteRenderbuffers(1, &f->mscolour);
      glDeleteRenderbuffers(1, &f->msdepth);
      glDeleteFramebuffers(1, &f->msfbo);
      f->msfbo = f->mscolour = f->msdepth = 0;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, s.windowframebuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  ok = ok && glGetError() == GL_NO_ERROR;
  if (!ok) DeleteGLFramebuffer();
  return ok;
}

bool BindGLFramebuffer(int width, int height) {
  zglrenderstate& s = renderstate();
  zglframebuffer* f = s.framebuffer;
  if (f == nullptr || f->texwidth < width || f->texheight < height) {
    const int samples = f != nullptr ? f->samples : 0;
    if (!CreateGLFramebuffer(width, height, samples)) return false;
    f = s.framebuffer;
  }
  if (f->bound) return true;
  glBindFramebuffer(GL_FRAMEBUFFER, f->msfbo != 0 ? f->msfbo : f->fboname);
  glPushAttrib(GL_VIEWPORT_BIT);
  f->bound = 1;
  return true;
}

void DetatchGLFrameBuffer() {
  zglrenderstate& s = renderstate();
  zglframebuffer* f = s.framebuffer;
  if (f == nullptr || !f->bound) return;
  if (f->msfbo != 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, f->msfbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, f->fboname);
    glBlitFramebuffer(0, 0, f->texwidth, f->texheight, 0, 0, f->texwidth, f->texheight, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, s.windowframebuffer);
  glPopAttrib();
  f->bound = 0;
}

void RenderTestQuad(int width, int height, int red, int green, int blue) {
  glViewport(0, 0, width, height);
  glScissor(0, 0, width, height);
  glClear(GL_DEPTH_BUFFER_BIT);
  glColor3ub(static_cast<GLubyte>(red), static_cast<GLubyte>(green), static_cast<GLubyte>(blue));
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBegin(GL_QUADS);
  glVertex2i(0, 0);
  glVertex2i(0, height);
  glVertex2i(width, height);
  glVertex2i(width, 0);
  glEnd();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glDepthMask(GL_TRUE);
  checkglerror("RenderTestQuad::Below glEnd");
  glFinish();
}

bool TestBitmapRender() {
  zglrenderstate& s = renderstate();
  if (!glbackend() || s.framebuffer == nullptr) return false;
  const int w = s.framebuffer->width, h = s.framebuffer->height;
  if (!BindGLFramebuffer(w, h)) return false;
  auto probe = [&](uint8_t r, uint8_t g, uint8_t b) {
    RenderTestQuad(w, h, r, g, b);
    if (s.framebuffer->msfbo != 0) {
      // The reading comes from the resolved texture, as a tile's does.
      DetatchGLFrameBuffer();
      glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer->fboname);
    }
    uint8_t got[3] = {0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, got);
    got[2] = static_cast<uint8_t>(got[2] - gtestrenderskew);
    if (s.framebuffer->msfbo != 0) {
      glBindFramebuffer(GL_FRAMEBUFFER, s.windowframebuffer);
      BindGLFramebuffer(w, h);
    }
    return testpixelok(got, r, g, b);
  };
  const bool white = probe(255, 255, 255);
  const bool magenta = probe(255, 0, 255);
  DetatchGLFrameBuffer();
  return white && magenta;
}

void InitOffScreenRendering(int outofmemory, int width, int height, int retry, int* tilewidth, int* tileheight) {
  *tilewidth = *tileheight = 0;
  if (width <= 0 || height <= 0) return;
  zglrenderstate& s = renderstate();
  // The framebuffer is the only target there is: a retry makes it afresh
  // rather than going without it (the window buffer and pbuffers it would
  // fall back on do not exist on a surfaceless display).
  if (retry != 0) DeleteGLFramebuffer();
  if (s.caps.fbo) {
    int tw = tileside(s.caps, outofmemory, width), th = tileside(s.caps, outofmemory, height);
    // Antialiasing is for what a window shows; images are drawn without it.
    const int smooth = s.windowframe != 0 && s.lastdoc != nullptr && s.lastdoc->foldmodel != nullptr
                           ? s.lastdoc->foldmodel->smoothedges
                           : 0;
    const int samples = smooth > 1 ? (smooth < s.caps.maxsamples ? smooth : s.caps.maxsamples) : 0;
    // A framebuffer of the same tile size that passed its test in an
    // earlier frame of this context is used again.
    zglframebuffer* f = s.framebuffer;
    if (f != nullptr && f->width == tw && f->height == th && (samples > 1 ? f->samples == samples : f->msfbo == 0)) {
      *tilewidth = tw;
      *tileheight = th;
      return;
    }
    if (!(CreateGLFramebuffer(tw, th, samples) && TestBitmapRender())) {
      tw /= 2;
      th /= 2;
      if (!(CreateGLFramebuffer(tw, th, samples) && TestBitmapRender())) {
        DeleteGLFramebuffer();
        tw = th = 0;
      }
    }
    *tilewidth = tw;
    *tileheight = th;
  }
  // There are no pbuffers and the surfaceless context has no window
  // buffer to fall back on: without a framebuffer nothing can be drawn.
  if (*tilewidth <= 0 || *tileheight <= 0) *tilewidth = *tileheight = 0;
}

namespace {

// The rows of the last read-back, kept with the framebuffer so that a
// frame after frame of the same size neither allocates nor touches fresh
// pages for them.
std::vector<uint8_t>& readbackrows() {
  static std::vector<uint8_t> rows;
  return rows;
}

}  // namespace

const uint8_t* ReadBackBufferRows(int width, int height) {
  zglrenderstate& s = renderstate();
  if (width <= 0 || height <= 0) return nullptr;
  std::vector<uint8_t>& rows = readbackrows();
  const size_t bytes = static_cast<size_t>(width) * height * 4;
  if (rows.size() != bytes) {
    try {
      // The old size goes first: two frames' rows are not held at once.
      std::vector<uint8_t>().swap(rows);
      rows.resize(bytes);
    } catch (const std::bad_alloc&) {
      std::vector<uint8_t>().swap(rows);
      return nullptr;
    }
  }
  // Read as four bytes a pixel, the framebuffer's own layout, which Mesa
  // copies as it stands: asked for three it converts pixel by pixel.
  if (s.framebuffer != nullptr) glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer->fboname);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  if (s.framebuffer != nullptr) glBindFramebuffer(GL_FRAMEBUFFER, s.windowframebuffer);
  if (glGetError() != GL_NO_ERROR) return nullptr;
  return rows.data();
}

void ReleaseReadBackRows() { std::vector<uint8_t>().swap(readbackrows()); }

uint8_t* GetBackBufferBits(int width, int height, bool bgr, bool topfirst) {
  if (width <= 0 || height <= 0) return nullptr;
  uint8_t* out = new (std::nothrow) uint8_t[static_cast<size_t>(width) * height * 3];
  if (out == nullptr) return nullptr;
  const uint8_t* four = ReadBackBufferRows(width, height);
  if (four == nullptr) {
    delete[] out;
    return nullptr;
  }
  const int first = bgr ? 2 : 0, last = bgr ? 0 : 2;
  const size_t w = static_cast<size_t>(width);
  for (int r = 0; r < height; ++r) {
    const uint8_t* from = four + static_cast<size_t>(r) * w * 4;
    uint8_t* to = out + static_cast<size_t>(topfirst ? height - 1 - r : r) * w * 3;
    for (size_t i = 0; i < w; ++i, from += 4, to += 3) {
      to[0] = from[first];
      to[1] = from[1];
      to[2] = from[last];
    }
  }
  return out;
}
