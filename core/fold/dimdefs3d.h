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
};
