// The edges of a face being stretched by window: each edge's unstretched
// segment, its ends with the side each moves to and where it went, and the
// cut positions that tell which part of it moves. The set-up of a stretch
// fills them; the stretch law maps positions along them.
#pragma once

#include <cstdint>
#include <vector>

struct zstretchend {
  int16_t side = 0;               // 0 stays, 1 moves by +amount, 2 by -amount
  float stretched[2] = {0, 0};    // where the end went, in the face's flat frame
};

struct zstretchedge {
  float start[2] = {0, 0}, end[2] = {0, 0};  // unstretched, flat
  zstretchend ends[2];
  float length = 0.0f;            // unstretched
  float cuts[2] = {-1.0f, -1.0f}; // positions along it; below 0 none
  int16_t repeat = 0;
  float divisor = 1.0f;
  int16_t panelkind = 0;          // of the panel the edge belongs to
  uint8_t reversed = 0;
};
