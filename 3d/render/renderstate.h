// The renderer's one module-wide state: the graphics context (EGL, no
// window system), what that context can do, the off-screen framebuffer and
// what the last frame drew, so that the next frame knows what it may reuse.
#pragma once

#include <cstdint>

#include "core/fold/camera3d.h"

struct zdoc_tag;
struct zview_tag;
struct z3dstate;

// What the current OpenGL context can do.
struct zglcaps {
  int glprobed = 0;
  int glversion = 0;     // major x 10 + minor
  int s3tc = 0;
  int fbo = 0;
  int pbufferext = 0;    // pbuffers are never used: off screen is always a framebuffer object
  int vbo = 0;
  int pixelformat = 0;
  int anisotropic = 0;
  int maxtexsize = 0;    // at most 4096
  int maxsamples = 0;
  int vendor = 0;        // 0 other, 1 NVIDIA, 2 ATI or AMD, 3 Intel, 4 Parallels, 5 VMware
  int d3dprobed = 0;
  int hwtnl = 0;
  int d3dformat = 0;
  int texalpha = 0;
  float maxanisotropy = 1.0f;
};

// The colour texture, framebuffer object and depth renderbuffer an
// off-screen frame draws into; with samples, a multisampled pair that is
// blitted into the texture's framebuffer before the read-back.
struct zglframebuffer {
  int texwidth = 0, texheight = 0;  // powers of two, at least 4, unless the driver takes any size
  uint32_t texture = 0;
  uint32_t fboname = 0;
  uint32_t rbname = 0;
  uint32_t msfbo = 0, mscolour = 0, msdepth = 0;
  int samples = 0;
  uint32_t status = 0;
  int width = 0, height = 0;        // the usable tile size
  int bound = 0;
};

// The tiles of the last off-screen frame.
struct ztilegrid {
  int columns = 0, rows = 0;
  int tilewidth = 0, tileheight = 0;
  int lastwidth = 0, lastheight = 0;
};

// The Direct3D layer's objects. It carries its calls out through the same
// OpenGL context and framebuffer objects, so what it holds is bookkeeping:
// the window and size the device was made for, its formats and samples,
// and the shared line buffer's size.
struct zd3dstate {
  int direct3d = 0;               // the Direct3D object was made
  int device = 0;                 // a device exists
  void* devicewnd = nullptr;      // the window it was made for
  void* lastdevicewnd = nullptr;
  int devwidth = 0, devheight = 0;
  int backformat = 0, depthformat = 0;
  int samples = 0;                // the multisample type the device has
  int devicesmade = 0;            // creations since the start
  int linebuffer = 0;
  int linebuffercount = 0;
  int64_t linecount = 0;          // line vertices of the frame
  int lastlinecount = 0;
};

struct zglrenderstate {
  zdoc_tag* lastdoc = nullptr;
  int pendinglevel = 0;
  void* context = nullptr;        // EGLContext
  void* display = nullptr;        // EGLDisplay
  int lastwidth = 0, lastheight = 0;
  int lasttransparency = 0, lastgraphics = 0, lastwire = 0, lastsmoothedges = 0;
  zglcaps caps;
  zglframebuffer* framebuffer = nullptr;
  // The framebuffer an on-screen frame ends in: 0, or the name a toolkit
  // gives its window's framebuffer.
  uint32_t windowframebuffer = 0;
  int stampnext = 0;
  int suspended = 0;
  int animationbusy = 0;
  int drawing = 0;
  int windowframe = 0;            // the frame goes into a window
  int framedropped = 0;           // the window frame let its held drag picture go
  ztilegrid lasttiles;
  int framesdrawn = 0;            // frames that reached the designs
  int listsbuilt = 0;             // display lists and buffers built, for reuse checks
  int resets = 0;                 // contexts released by a reset
  // The window picture kept while the user drags over a 3D window: the
  // timer (0 idle, 1 armed, 2 redraw requested, 3 expired), when it became
  // 2, the window and its picture (a qb::DeviceContext).
  int dragtimer = 0;
  uint32_t dragtime = 0;
  void* dragwnd = nullptr;        // zwnddata_tag
  void* dragbitmap = nullptr;
  // The animation context: set while a play owns the context, and a release
  // asked for while a frame was being drawn, done as the frame ends.
  int animationcontext = 0;
  int contextreleasepending = 0;
  // The texture-coordinate array's state as last set in the context, and
  // how often it was switched.
  int texcoordarray = 0;
  int64_t texcoordswitches = 0;
  zd3dstate d3d;
};

zglrenderstate& renderstate();

// Settings that choose the back-end; both 1 at start.
extern int guseopengl;
extern int guseopenglbitmaps;
// Whether the OpenGL machinery may be used: OpenGL is on, or the Direct3D
// layer has a device (it draws through the same context).
bool glbackend();

// The 3D state of a document, or none when it has no fold model: the
// renderer's per-document flags (shortage of graphics memory, texture
// level, edge pass) live there.
z3dstate* renderdocstate(const zdoc_tag* doc);
// Whether graphics memory ran out for the document.
int docoutofmemory(const zdoc_tag* doc);
