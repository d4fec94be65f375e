// The queue of thick lines and markers that the scene extras fill during a
// pass and draw at its end, grouped by colour and kind.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct z3dcamera;

// Kinds: 1 a plain one-pixel line, 2 a thick line over the scene (no depth
// test), 3 a thick line hidden by faces; -1 once drawn. Widths in design
// units; colours 0x00BBGGRR.
struct zthickline {
  float from[3];
  float to[3];
  float side[3];
  float width0;
  float width1;
  uint32_t colour;
  int32_t kind;
};

struct zthickqueue {
  zthickline* lines = nullptr;
  int count = 0;
  int capacity = 0;
};

constexpr int kThickLinesPerCall = 220;
constexpr int kPlainLinesPerCall = 4096;
constexpr float kMarkerSize = 4.2f;

zthickqueue& thicklinequeue();
// Appends a record; the array grows by 60 when full. False when out of
// memory (the record is lost).
bool pushthickline(const zthickline& line);
// Empties the queue; the array is kept for the next pass.
void clearthicklines();
// The world size of one pixel at a point (at the target when none) seen
// through the camera.
float pixelsize3d(const z3dcamera* camera, const float* at);
// Queues a segment of world points; factor times the pixel size at the
// camera's target is its width. Shorter than 0.005: nothing.
void queuethickline(const z3dcamera* camera, const float a[3], const float b[3], float factor, uint32_t colour,
                    int kind);
// Queues a marker: a small box at the point, factor pixels there wide.
void queuemarker(const z3dcamera* camera, const float p[3], float factor, uint32_t colour, int kind);
// Draws every queued record, one colour and kind at a time, in batches of
// at most kThickLinesPerCall boxes or kPlainLinesPerCall plain lines.
void drawthicklinequeue(zdoc_tag* doc, const z3dcamera* camera);

// Calls of the two drawers since the start, for the batching checks.
int64_t thickbatchesdrawn();
int64_t plainbatchesdrawn();
