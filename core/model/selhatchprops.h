// The hatch block of a selection's properties.
#pragma once

#include <cstdint>

// The values of selected hatches as the selection sheet shows them, one
// same-value flag per property (set when every selected hatch agrees; the
// pattern flag also covers the file and the scale). Lengths millimetres;
// the rule type a code (a named rule reads 0).
struct zselhatchprops {
  // Whether all selected hatches agree, per property.
  uint8_t sameWidth = 0, sameAngleLine = 0, sameAngleCross = 0, sameCrossHatch = 0, sameShowOutline = 0,
          sameHatchType = 0, sameLineType = 0, samePointage = 0, sameSubType = 0, sameStrokeColor = 0,
          sameStrokeJoin = 0, sameStrokeCap = 0, sameStrokeWidth = 0, sameNoHatch = 0, sameFillColor = 0,
          sameBkOption = 0, sameName = 0, samePatternOption = 0, sameCustom = 0;
  float Width = 0, AngleLine = 0, AngleCross = 0, Scale = 1;
  uint8_t CrossHatch = 0, ShowOutline = 1;
  int16_t HatchType = 0, LineType = 0, Pointage = 0, SubType = 0;
  int32_t StrokeColor[4] = {};
  int32_t StrokeJoin = 0, StrokeCap = 0;
  float StrokeWidth = 0;
  char Name[132] = {};
  uint8_t NoHatch = 0;
  int32_t PatternOption = 0;
  char PatternFile[260] = {};
  int32_t BkOption = 0;
  int32_t FillColor[4] = {};
  uint8_t Custom = 1;
};
