// The line-type labels of a selection as their property page shows them.
#pragma once

#include <cstdint>

// What the selected labels share: each flag says every label has the same
// value of that property (0 font name, 1 workspace, 2 size, 3 rotation,
// 4 kern, 5 scale, 6 text, 7 text colour, 8 arrow type, 9 arrow size,
// 10 arrow width, 11 extension, 12 extension length, 13 border, 14 fill,
// 15 fill colour). Sizes in document units, the arrow's width and the
// extension in the core's; the arrow size is its head-size class (1..7,
// 0 for none of them).
struct zselltlabelprops {
  uint8_t same[16] = {};
  char fontname[51] = {};
  char workspace[21] = {};
  float size = 0, rotation = 0, kern = 0, scale = 1;
  char text[4096] = {};
  int32_t cmyk[4] = {};
  int32_t usedefaultcolour = 1;
  int32_t arrowtype = 0, arrowsize = 1;
  float arrowwidth = 0;
  int32_t withextension = 0;
  float extensionlength = 0;
  int32_t border = 0, fill = 0;
  int32_t fillcmyk[4] = {};
};
