// The hatch parameters that a hatch section (section class 903) carries.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitemtree;
struct zhatchprops;

constexpr int16_t kHatchSectionClass = 903;

struct zhatchrec {
  char pattern[33];        // pattern name
  uint8_t flags2;          // second flag byte
  uint8_t zerospacing;
  int16_t mode;            // pattern mode
  float spacing;
  float angle;             // degrees
  uint8_t cross;
  float angle2;
  char modetext[33];       // mode 1
  float modereal;
  uint8_t source;          // 1: a source box, 0: a type text
  char typetext[33];
  int16_t typevalues[2];
  zsize_tag sourcebox;
  int16_t sourcewords[2];
  float sourcereal;
  int16_t clipmode;
  zsize_tag clipbox;
  uint8_t display1;        // first display flag with its text and values
  char displaytext[33];
  int16_t displayvalues[2];
  uint8_t display2;        // second display flag with its reals
  float displayreals[2];
};

// Fills the record from a hatch section; 0 when the section is no hatch.
// props, when given, receives the full settings the record was read from.
int readhatchsection(zdoc_tag* doc, zitemtree* section, zhatchrec* hatch, zhatchprops* props = nullptr);
