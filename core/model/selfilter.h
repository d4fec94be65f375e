// The item filter of commands, searches and views.
//
// Only the parts that start-up and the documents and views set are here; the
// value blocks and their tests come with the selection records.
#pragma once

#include <cstdint>

struct zselblock;  // pooled value block heading a chain of ranges

constexpr int kSelKinds = 13;

struct zseldata {
  // 0 straight lines, 1 arcs, 2 Beziers, 3 construction lines, 4 texts,
  // 5 dimensions, 6 arrows, 7 graphics fills, 8 graphics strokes, 9 images,
  // 10 masks, 11 graphics as a whole, 12 file windows.
  uint8_t kindflags[kSelKinds];
  zselblock* blocks;
  zselblock* windows;     // window boxes, read by the searches only
  int16_t level;          // search depth, 0 = all levels
  int16_t graphicsmode;   // 0 not mentioned, 1 wanted, 2 none
};

// The filter of the command being executed.
extern zseldata commandfilter;
