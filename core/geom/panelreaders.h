// Read-only views of the small section trees of printed graphics: panels
// (sections of kind 908) and dynamic art objects (909). Their pieces are found by
// item number or by name; their texts, fonts, colours and markers come out
// as plain values.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitemtree;

constexpr int kPanelTextSize = 4096;
constexpr int kPanelFontNameSize = 64;

struct zpaneltext {
  char text[kPanelTextSize];
  int16_t font;
  float height;    // document units
  float angle;     // degrees
  zcoord_tag position;
};

struct zpanelinfo {
  int16_t outlineflag;   // 0 with a sub-section "L", else 1
  int32_t number;        // the number in the name of part 200
  zpaneltext text1, text2;
  uint8_t twotexts;
  float angle;
  zcoord_tag position;
  float cmyk[4];
  char fontname1[kPanelFontNameSize], fontstyle1[kPanelFontNameSize];
  char fontname2[kPanelFontNameSize], fontstyle2[kPanelFontNameSize];
  uint8_t apart;         // sub-section "A" begins with a marker item
  int32_t avalue;
  float asize1, asize2;
};

struct zdynamicartinfo {
  int32_t number400, number500, number600, number200;
  zpaneltext text1, text2, text3;
  uint8_t secondtext;
  float angle;
  int16_t quadrant;
  float cmyk1[4], cmyk2[4];
  char fontname1[kPanelFontNameSize], fontstyle1[kPanelFontNameSize];
  char fontname2[kPanelFontNameSize], fontstyle2[kPanelFontNameSize];
};

void readpanel(zdoc_tag* doc, zitemtree* panel, zpanelinfo* out);
void readdynamicart(zdoc_tag* doc, zitemtree* art, zdynamicartinfo* out);
// The quadrant of an angle in degrees: angle / 90 + 0.5, plus 4 when that
// is negative, truncated.
int16_t anglequadrant(float degrees);
// The CMYK values of a colour of the document's colour table (the record
// "C<n>." with the members CYAN, MAGNTA, YELLOW and BLACK); all -1 when
// there is no document or colour.
void colourcmyk(zdoc_tag* doc, int colour, float* c, float* m, float* y, float* k);
