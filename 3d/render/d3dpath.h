// The Direct3D 9 path: chosen when OpenGL is switched off. Its device,
// formats, samples and primitives follow Direct3D's rules (a device per
// window and size, back-buffer and depth formats tried in order, sample
// types from the best down, rows read back top first) and are carried
// out through the renderer's OpenGL context and framebuffer objects, so
// both settings draw the same pictures.
#pragma once

#include <cstdint>
#include <functional>

struct z3dstate;
struct zcolouredvertex;

// Format codes as Direct3D numbers them.
enum : int {
  kD3DFmtR8G8B8 = 20,
  kD3DFmtA8R8G8B8 = 21,
  kD3DFmtX8R8G8B8 = 22,
  kD3DFmtD16 = 80,
  kD3DFmtD24S8 = 75,
  kD3DFmtD24X8 = 77,
  kD3DFmtD32 = 71,
};
enum zd3dprimitive : int { kD3DLineList = 2, kD3DTriangleList = 4, kD3DTriangleFan = 6 };

// What the device accepts; tests may put their own in.
struct zd3dsupport {
  std::function<bool(int format)> backbuffer;
  std::function<bool(int format, int depth)> depth;
  std::function<bool(int format, int samples)> samples;
};
zd3dsupport& d3dsupport();
// Back to what the context can do.
void resetd3dsupport();

// True when a device for the window exists afterwards: reused for the same
// window and size unless forced, else made again. Mode 2 (images) has no
// multisampling.
bool prepared3ddevice(z3dstate* state, void* window, bool force, int mode, int width, int height);
int bestmultisample(int format);
void releasedevice();
void releasedirect3d();
// The capabilities the path reports.
void probed3dcaps();

// Primitives drawn for a vertex count.
int d3dprimitivecount(int type, int count);
// Coloured line lists: through the shared buffer (a frame stops at 900,000
// vertices), or a buffer of its own; the lines drawn.
int d3ddrawlines(const zcolouredvertex* vertices, int count);
int d3ddrawlinesonce(const zcolouredvertex* vertices, int count);
// Triangles of positions and normals (six floats a vertex) as a list or a
// fan; the triangles drawn.
int d3ddrawprimitive(const float* vertices, int count, int type);
// Triangles drawn through the path's temporary buffers since the start.
int64_t d3dprimitivesdrawn();
// The scene extras' small triangle sets: records of position then normal
// (six floats, in the rendering frame) as a list or a fan; with OpenGL off
// they go through the path's temporary buffers. A list longer than a batch
// (8,191 vertices) is drawn in batches of whole triangles. The triangles
// drawn.
int drawtrianglebatch(const float* vertices, int count, bool fan);
// Starts a frame's line count.
void d3dbeginframe();

// A tile read back in Direct3D's order: rows top first.
uint8_t* d3dbackbufferbits(int width, int height);
