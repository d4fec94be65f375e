// The detail block of a selection's properties: what the selected detail
// windows share, for the tools that move them and the page that edits them.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

constexpr int kSelDetailRefSize = 256;

// A same-value flag per value (set when every selected detail agrees):
// 0 scale, 1 shape, 2 border type, 3 use text, 4 show border. The geometry
// is the first detail's, in core units.
struct zseldetailprops {
  uint8_t same[5] = {};
  float scale = 1.0f;          // detail size over clip window size
  int32_t shape = 0;           // 1 circle, 2 ellipse, 3 square, 4 rectangle
  int32_t bordertype = 0;      // 0 printed image outline, 1 annotation outline
  int32_t usetext = 0;         // the detail carries a label
  int32_t showborder = 0;      // its outlines are drawn
  zcoord_tag clip1{}, clip2{}; // the clip window's corners (least, greatest)
  zcoord_tag position{};       // the detail window's centre
  char reference[kSelDetailRefSize] = {};  // names the first detail alone
  int32_t word = 0;            // 0 no detail, 1 one, 2 several
};
