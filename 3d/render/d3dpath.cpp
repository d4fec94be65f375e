/*
 * Gives the renderer a Direct3D-style device on top of the shared OpenGL context: the device is a
 * mark in the render state, and the drawing itself goes out as GL calls. prepared3ddevice chooses
 * formats and samples by asking the d3dsupport table, then sets the mark for one window and size.
 * The d3ddraw functions test that mark through drawable before touching GL. Line drawing keeps
 * running counts in the same state, so d3dbeginframe must come before a frame's lines.
 * releasedevice frees what lives in the context before it clears the mark.
 */
#include "3d/render/d3dpath.h"

// Must stand before the GL headers, or glext.h does not declare glBindBuffer.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "3d/render/backgrounddraw.h"
#include "3d/render/glcontext.h"
#include "3d/render/offscreen.h"
#include "3d/render/renderstate.h"
#include "3d/render/scenegeometry.h"
#include "core/fold/foldscene.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace {

constexpr int64_t kLineVertexLimit = 900000;
// A triangle batch of the scene extras holds at most this many vertices.
constexpr int kBatchVertices = 8191;
int64_t gprimitivesdrawn = 0;

// Plain position-and-normal arrays out of client memory: no buffer object
// may stand behind the pointers, and no texture pairs or colours are read.
void plaintrianglearrays(const float* v) {
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  enableGLtextCoordArray(false);
  glDisableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  // A vertex is six floats, position then normal: 24 bytes of stride, with the normals three
  // floats in. Both arrays stay enabled, so the caller switches them off after drawing.
  glVertexPointer(3, GL_FLOAT, 24, v);
  glNormalPointer(GL_FLOAT, 24, v + 3);
}

// The context's own answers: 8-bit colour without alpha in the frame (the
// framebuffer's colour texture is RGB), a 24-bit depth buffer, and the
// sample counts up to what the context reported.
zd3dsupport contextsupport() {
  zd3dsupport s;
  s.backbuffer = [](int f) { return f == kD3DFmtX8R8G8B8 || f == kD3DFmtA8R8G8B8; };
  s.depth = [](int, int d) { return d == kD3DFmtD24X8 || d == kD3DFmtD24S8 || d == kD3DFmtD16; };
  s.samples = [](int, int n) { return n <= renderstate().caps.maxsamples; };
  return s;
}

// The mark is tested first, so no context is made current without a device.
bool drawable() { return renderstate().d3d.device != 0 && makeglcurrent(); }

void linestate(bool on) {
  if (on) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
  } else {
    glEnable(GL_LIGHTING);
  }
}

void drawlinelist(const zcolouredvertex* v, int count) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(zcolouredvertex), v->pos);
  // Direct3D's colours are bytes blue, green, red, alpha in memory.
  glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(zcolouredvertex), &v->colour);
  // An odd last vertex is dropped: 7 vertices draw 6, three lines.
  glDrawArrays(GL_LINES, 0, count / 2 * 2);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

// Handed out by reference, so a caller can replace single answers; resetd3dsupport puts the
// context's own back.
zd3dsupport& d3dsupport() {
  static zd3dsupport s = contextsupport();
  return s;
}

void resetd3dsupport() { d3dsupport() = contextsupport(); }

// Tries the counts from the highest down and gives the first one accepted, or 0 for none. With a
// context maximum of 5 the default table leads to 4.
int bestmultisample(int format) {
  for (int n : {16, 12, 8, 6, 4, 2})
    if (d3dsupport().samples(format, n)) return n;
  return 0;
}

void probed3dcaps() {
  zglcaps& c = renderstate().caps;
  // Hardware transform and lighting is read on the first probe only; the
  // back-buffer format is the one the device was made with, never the
  // probe's to choose.
  if (c.d3dprobed == 0) c.hwtnl = 1;
  c.d3dprobed = 1;
  if (c.d3dformat == 0) c.d3dformat = kD3DFmtX8R8G8B8;
  c.texalpha = 1;
}

void releasedevice() {
  zd3dstate& d = renderstate().d3d;
  if (d.device == 0) return;
  // What was made on the device goes first: the document's graphics, the
  // background picture's texture and the off-screen targets live in the
  // shared context.
  releasedesigngraphics(renderstate().lastdoc, true);
  // The cache is told whether the context is current; with no context at all, makeglcurrent is not
  // even tried.
  freebackgroundcache(renderstate().context != nullptr && makeglcurrent());
  DeleteGLFramebuffer();
  d.linebuffer = 0;
  d.linebuffercount = 0;
  d.device = 0;
  d.lastdevicewnd = d.devicewnd;
  d.devicewnd = nullptr;
  d.devwidth = 0;
}

void releasedirect3d() {
  zglrenderstate& s = renderstate();
  // Needed here as well, because releasedevice returns at once when there is no device and would
  // leave the graphics standing.
  if (s.lastdoc != nullptr) releasedesigngraphics(s.lastdoc, true);
  releasedevice();
  s.d3d.direct3d = 0;
}

bool prepared3ddevice(z3dstate* state, void* window, bool force, int mode, int width, int height) {
  zglrenderstate& s = renderstate();
  zd3dstate& d = s.d3d;
  if (window == nullptr) return false;
  if (d.direct3d == 0) {
    if (!createglcontext()) return false;
    d.direct3d = 1;
    d.devwidth = 0;
  }
  if (d.device != 0) {
    // Only window and size are compared. A changed mode or edge smoothing takes effect on an
    // existing device only with force.
    if (d.devicewnd == window && !force && width == d.devwidth && height == d.devheight) return true;
    releasedevice();
  }
  int format = 0;
  for (int f : {kD3DFmtX8R8G8B8, kD3DFmtA8R8G8B8, kD3DFmtR8G8B8})
    if (d3dsupport().backbuffer(f)) {
      format = f;
      break;
    }
  if (format == 0) return false;
  s.caps.d3dformat = format;
  int depth = 0;
  // In order of preference. The default table refuses D32, so D24X8 is what it normally yields.
  for (int f : {kD3DFmtD32, kD3DFmtD24X8, kD3DFmtD24S8, kD3DFmtD16})
    if (d3dsupport().depth(format, f)) {
      depth = f;
      break;
    }
  if (depth == 0) return false;
  int samples = 0;
  if (mode != 2) {
    // Written back over the maximum that the default samples answer reads, so a maximum of 5
    // becomes 4 and stays 4 on the next call. Mode 2 leaves it alone and takes no samples.
    s.caps.maxsamples = bestmultisample(format);
    const int smooth = state != nullptr ? state->smoothedges : 0;
    samples = std::max(0, std::min(s.caps.maxsamples, smooth));
  }
  if (!makeglcurrent()) return false;
  probed3dcaps();
  d.backformat = format;
  d.depthformat = depth;
  d.samples = samples;
  d.device = 1;
  d.devicewnd = window;
  d.devwidth = width;
  d.devheight = height;
  ++d.devicesmade;
  return true;
}

// Whole primitives only, for a positive count: 7 vertices make 5 fan triangles, 3 lines or 2 list
// triangles.
int d3dprimitivecount(int type, int count) {
  if (count <= 0) return 0;
  switch (type) {
    case kD3DTriangleFan:
      return std::max(0, count - 2);
    case kD3DLineList:
      return count / 2;
    default:
      return count / 3;
  }
}

void d3dbeginframe() {
  zd3dstate& d = renderstate().d3d;
  d.linecount = 0;
  d.lastlinecount = 0;
}

int d3ddrawlines(const zcolouredvertex* v, int count) {
  zd3dstate& d = renderstate().d3d;
  if (v == nullptr || count < 2 || d.linecount >= kLineVertexLimit) return 0;
  // The count trails by one call, since a batch is added when the next one arrives. With batches
  // of 500000 the third still passes the limit test at 500000 and raises the count to 1000000; the
  // fourth is refused, as are later ones until d3dbeginframe.
  d.linecount += d.lastlinecount;
  d.lastlinecount = count;
  if (count != d.linebuffercount || d.linebuffer == 0) {
    d.linebuffer = 1;
    d.linebuffercount = count;
  }
  const int lines = d3dprimitivecount(kD3DLineList, count);
  // The count is returned even when nothing can be drawn, so the result does not tell whether
  // lines reached the screen.
  if (!drawable()) return lines;
  linestate(true);
  drawlinelist(v, count);
  return lines;
}

// Stays outside the frame's line counts and limit, and turns lighting on again afterwards, which
// d3ddrawlines does not.
int d3ddrawlinesonce(const zcolouredvertex* v, int count) {
  if (v == nullptr || count < 2) return 0;
  const int lines = d3dprimitivecount(kD3DLineList, count);
  if (!drawable()) return lines;
  linestate(true);
  drawlinelist(v, count);
  linestate(false);
  return lines;
}

int d3ddrawprimitive(const float* v, int count, int type) {
  if (v == nullptr || count < 3) return 0;
  const int n = d3dprimitivecount(type, count);
  if (!drawable()) return n;
  // Counted only once the device is known to be drawable; the total is never reset here.
  gprimitivesdrawn += n;
  glDisable(GL_TEXTURE_2D);
  plaintrianglearrays(v);
  if (type == kD3DTriangleFan) {
    glDrawArrays(GL_TRIANGLE_FAN, 0, count);
  } else {
    glDrawArrays(GL_TRIANGLES, 0, n * 3);
  }
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  return n;
}

int64_t d3dprimitivesdrawn() { return gprimitivesdrawn; }

int drawtrianglebatch(const float* v, int count, bool fan) {
  if (v == nullptr || count < 3) return 0;
  const bool d3d = guseopengl == 0 && renderstate().d3d.device != 0;
  // A fan goes out whole whatever its length, because all its triangles share the first vertex and
  // a later batch would lack it.
  if (fan) {
    if (d3d) return d3ddrawprimitive(v, count, kD3DTriangleFan);
    plaintrianglearrays(v);
    glDrawArrays(GL_TRIANGLE_FAN, 0, count);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    return count - 2;
  }
  // A long list goes in batches of whole triangles.
  constexpr int kChunk = kBatchVertices / 3 * 3;
  int drawn = 0;
  for (int first = 0; first + 3 <= count; first += kChunk) {
    // Batches hold 8190 vertices, a multiple of three, so no triangle is split. A count of 10000
    // gives 8190 and then 1809, 3333 triangles in all, and the odd vertex is left out.
    const int n = std::min(kChunk, (count - first) / 3 * 3);
    const float* at = v + static_cast<size_t>(first) * 6;
    if (d3d) {
      drawn += d3ddrawprimitive(at, n, kD3DTriangleList);
      continue;
    }
    plaintrianglearrays(at);
    glDrawArrays(GL_TRIANGLES, 0, n);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    drawn += n / 3;
  }
  return drawn;
}

uint8_t* d3dbackbufferbits(int width, int height) {
  uint8_t* rows = GetBackBufferBits(width, height);
  if (rows == nullptr) return nullptr;
  // OpenGL reads the bottom row first.
  const size_t stride = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> swap(stride);
  // Rows trade places in the returned buffer itself, so an odd middle row stays put: with height
  // 5, rows 0 and 4 and rows 1 and 3 are swapped.
  for (int r = 0; r < height / 2; ++r) {
    uint8_t* a = rows + stride * r;
    uint8_t* b = rows + stride * (height - 1 - r);
    std::memcpy(swap.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, swap.data(), stride);
  }
  return rows;
}
