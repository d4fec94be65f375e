// The text defaults of 3D dimensions that the front end keeps from one run
// to the next and exchanges with the 3D state.
#pragma once

#include <cstdint>

struct zdimdefs3d {
  char fontname[31];
  char wsfont[20];  // the workspace (stroke) font
  float size;
  int8_t format;
  int16_t decimals;
  // The look of new dimensions, taken only when haslook is set (the text
  // defaults alone leave the look the document has).
  int8_t haslook = 0;
  int16_t postyp = 0;  // text position type
  int16_t hsize = 3;   // arrow head size class
  int16_t hwidth = 3;  // arrow head width class
  int16_t width = 3;   // line width class
  int16_t autor = 1;   // automatic text rotation
};
