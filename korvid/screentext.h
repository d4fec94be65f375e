// Screen text output: design texts on the output target.
//
// The plot layer chooses the font with settextfont, then draws each text with
// drawtext at its device position and size. Back ends without a font engine
// (the raster) draw and measure texts with the stroke font.
#pragma once

#include <cstdint>

#include "platform/base/dc.h"

struct zview_tag;
struct ztextitem;

struct ztextfont {
  qb::dcfont font;        // the design font description
  float widthratio;
  float angle;            // radians
  float spacing;
  int32_t baselinex;
  int32_t baseliney;
  int16_t callercolour;
  // 1 from settextfont to the next drawtext: the font mode of views
  // without a screen state.
  int16_t chosen;
};

extern ztextfont gtextfont;

// The process code page the character set follows (936 by default).
extern int gtextcodepage;

void settextfont(const ztextitem* item, const char* face, int style, int callercolour);
void settextcolorfixed(int flag);
// The view's font mode: its screen state's, or for a view without one 1
// while a font chosen by settextfont waits for its text.
int textfontmode(const zview_tag* view);
void drawtext(zview_tag* view, int32_t x, int32_t y, int32_t size, const char* text, int count,
              int mode);
qb::dcfont newscreenfont(int kind, int32_t height, bool italic);
void measuretext(const char* text, int count, int32_t height, int32_t* width, int32_t* outheight,
                 int32_t* descent);
void gettextcellsize(int32_t* width, int32_t* height);
// Draws a text with the stroke font at (x, y) on its baseline (device pixels,
// y down), cell width and height in pixels, along angle (radians).
void drawstroketext(qb::DeviceContext* dc, int32_t x, int32_t y, const char* text, int count,
                    float cellwidth, float height, float angle);
