// The printed-graphics blocks of a selection's properties: print area
// panels, dynamic art and channels. Each begins with a flag per value, set
// when every selected item of the kind agrees.
#pragma once

#include <cstdint>

// What the selected panels share (flags: 0 line 1 font, 1 line 2 font,
// 2 and 3 their styles, 4 and 5 their sizes, 6 rotation, 7 line 1 text,
// 8 line 2, 9 colour, 11 arrow, 13 head type, 14 head size, 15 stroke
// width, 16 offset, 17 second offset, 18 main panel, 19 side).
struct zselprintareaprops {
  uint8_t same[20] = {};
  char font1[51] = {}, style1[20] = {}, font2[51] = {}, style2[20] = {};
  float size1 = 0, size2 = 0, rotation = 0;
  char text1[256] = {}, text2[256] = {};
  int32_t cmyk[4] = {};
  int32_t line2 = 0, side = 0, mainpanel = 0;
  float offset = 0, offset2 = 0;
  int32_t arrow = 0, usedefault = 1, headtype = 0;
  float headsize = 0, strokewidth = 0;
};

// What the selected dynamic art shares (a flag per value: 0 label font,
// 1 text font, 2 label style, 3 text style, 4 label size, 5 text size,
// 7 orientation, 8 label text, 9 text, 10 label colour, 11 text colour,
// 14 instances).
struct zseldynartprops {
  uint8_t same[16] = {};
  char labelfont[51] = {}, labelstyle[20] = {}, textfont[51] = {}, textstyle[20] = {};
  float labelsize = 0, textsize = 0;
  int32_t orient = 0;
  char labeltext[256] = {}, text[256] = {};
  int32_t labelcmyk[4] = {}, textcmyk[4] = {};
  int32_t labeldefault = 1, textdefault = 1;
  int32_t instances = 0;
};

// The channel part of the selection's properties: width and depth in core
// units (the page shows neither flag nor mixture).
struct zselchannelprops {
  int32_t unused = 0;
  float width = 0.0f, depth = 0.0f;
};
