// The OpenGL context of the renderer: made on Mesa through EGL without a
// window system (a surfaceless display), compatibility profile so that
// display lists and fixed-function lighting are there; the probe of what it
// can do, the GL error check and the release of everything a context held.
#pragma once

#include <functional>

#include "3d/render/renderstate.h"

// OpenGL version as major x 10 + minor from the first and third characters
// of the version string; 0 when the string is too short or not digits.
int glversionfromstring(const char* version);
// 0 without a string, else the first of "VMware" 5, "Parallels" 4,
// "NVIDIA" 1, "ATI" or "AMD" 2, "Intel" 3 it holds; else 0.
int detectglvendor(const char* vendor);
// Fills the capability record from the strings and the texture limit the
// context reports; false when the version or extension string is missing.
bool capsfromstrings(zglcaps* caps, const char* version, const char* vendor, const char* extensions,
                     int maxtexsize, float maxanisotropy);
// The antialiasing search: two passes asking for up to 16 samples, each
// lowering the count while a successful call finds no format; a format with
// more samples than smoothedges counts as none. find(samples) answers the
// samples of the format it found (0 none, -1 the call failed). Returns the
// highest sample count found, which also becomes caps->maxsamples.
int searchsamples(zglcaps* caps, int smoothedges, const std::function<int(int)>& find);

// Makes the renderer's context current, creating it (and the EGL display)
// when there is none; false when EGL or OpenGL cannot start.
bool createglcontext();
bool makeglcurrent();
// Leaves no context of the renderer's current, so that a toolkit's own
// OpenGL context (of another window-system interface) can be made current
// on the thread; the renderer makes its own current again when it draws.
void releasecurrentcontext();
// Switches the texture-coordinate array of the context only when it is not
// already as asked; a new context starts with it off.
void enableGLtextCoordArray(bool on);
// Probes the current context into renderstate().caps.
bool InitialiseOpenGL();
// Probes once with a context of its own when the capabilities are unknown.
void ensurecapabilities();
// glGetError; trace names the step (the text is only for a debugger).
unsigned checkglerror(const char* trace);
// The display lists, buffers and textures of a document's designs, then
// the context itself.
void releasedesigngraphics(zdoc_tag* doc, bool full);
void releaseglcontext(zdoc_tag* doc);
// Test hook: when set, EGL is treated as unable to start.
extern bool gfailegl;
