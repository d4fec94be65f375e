// Rubber-band feedback: figures that follow the pointer while the core waits
// for a point.
//
// A rectangle, copies of segments moved with the pointer, an arc through the
// pointer, or lines, arcs and curves stretched to the pointer. Everything is
// drawn on the screen driver's output with an exclusive-or pen, so drawing a
// figure a second time at the same place takes it away again. All
// coordinates are pixels of the output window (y down).
#pragma once

#include <cstdint>

struct zitem;

constexpr int kRubberSegmentsMax = 500;

struct zrubberband {
  int32_t anchorx, anchory;        // the point the feedback is measured from
  int16_t constraint;              // 0 free; 1 only x follows; other values only y follows
  int16_t kind;                    // 0, 1 segments or box; 2 arc; 3 items; 4 and up drag elements
  // One slot beyond the list for the guide of a constrained move.
  int16_t segments[kRubberSegmentsMax + 1][4];
  int16_t count;
  int16_t threshold;               // 100 until the list was compacted once, then 0
  int16_t line[4];                 // start and end of the rubber arc
  zitem* items;                    // lines and curves in pixels (kind 3); owned
  int16_t warpcount;               // a pending pointer move: stored count + 1, 0 none
  int32_t warpx, warpy;
  uint8_t warponfinish;
};

extern zrubberband grubber;
// The command layer's setting that the rubber band copies when it starts.
extern uint8_t gwarponfinish;

void beginrubberband(int32_t x, int32_t y, int constraint, int kind);
void addrubbersegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int* full);
void setrubberline(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void setrubberitems(zitem* items);
void endrubberitems();
// True while a rubber band shows something: stored segments or a kind above 1.
bool rubberactive();

void beginrubber();
void xormode();
void endrubber();
void setxormode(int on);
// The exclusive-or pen colour for a colour number.
uint32_t xorcolor(int colour);

void rubberbox(int32_t x, int32_t y);
void rubbersegments(int32_t x, int32_t y);
void rubberarc(int32_t x, int32_t y);
void rubberitems(int32_t x, int32_t y);
void xorarc(float cx, float cy, float sx, float sy, float radius, float sweep);
void xorbezier(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);

void setwarp(int count, int32_t x, int32_t y);
void warpcursor();
