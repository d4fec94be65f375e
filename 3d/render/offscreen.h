// Off-screen targets: a framebuffer object with a colour texture and a
// depth renderbuffer (multisampled renderbuffers blitted into it when
// antialiasing is asked for), the tile size of a frame, the test render that
// proves the target delivers pixels, and the read-back of a tile.
#pragma once

#include <cstdint>

#include "3d/render/renderstate.h"

// The smallest power of two not below n, at least 4.
int texturesidefor(int n);
// The tile side for an image side: 1024 with the shortage flag and a side
// above 1024; else the side when below the texture limit; else the limit,
// one less on an NVIDIA driver.
int tileside(const zglcaps& caps, int outofmemory, int side);
// A test pixel read back must be exactly the colour drawn.
inline bool testpixelok(const uint8_t got[3], uint8_t r, uint8_t g, uint8_t b) {
  return got[0] == r && got[1] == g && got[2] == b;
}

// Tile width and height for an off-screen frame (0, 0 when nothing can be
// drawn); retry skips the framebuffer object.
void InitOffScreenRendering(int outofmemory, int width, int height, int retry, int* tilewidth, int* tileheight);
bool CreateGLFramebuffer(int width, int height, int samples);
void DeleteGLFramebuffer();
bool BindGLFramebuffer(int width, int height);
void DetatchGLFrameBuffer();
bool TestBitmapRender();
void RenderTestQuad(int width, int height, int red, int green, int blue);
// The pixels of the last tile as rows of red, green, blue and an unused
// byte, bottom row first, in a buffer kept for the next read-back (valid
// until then, or until the framebuffer goes). None on failure.
const uint8_t* ReadBackBufferRows(int width, int height);
// Lets the read-back's buffer go.
void ReleaseReadBackRows();
// The pixels of the last tile as packed RGB rows (blue, green, red with
// bgr), bottom row first as OpenGL keeps them (top row first with
// topfirst); the caller frees it with delete[]. None on failure.
uint8_t* GetBackBufferBits(int width, int height, bool bgr = false, bool topfirst = false);
// Test hook: the colour the test render reads back is changed by this much
// in its blue channel (0 leaves it true).
extern int gtestrenderskew;
