// The dimension block of a selection's properties.
#pragma once

#include <cstdint>

// The values of selected dimensions as the selection sheet shows them, one
// uniform flag per value (set when every selected dimension agrees). Sizes
// and widths are document units; the extension lengths and the half text
// size millimetres.
struct zseldimprops {
  uint8_t fontUniform = 0, styleUniform = 0, sizeUniform = 0, orientUniform = 0, formatUniform = 0,
          inchDecUniform = 0, textUniform = 0, colourUniform = 0, widthUniform = 0, headSizeUniform = 0,
          headTypeUniform = 0, mmDecUniform = 0, unitTypeUniform = 0, posTypeUniform = 0, trailZerosUniform = 0,
          roundingUniform = 0;
  // 0 none of the kind selected (no extension lines), 1 all alike, 2 mixed.
  int32_t radiusModeState = 0, diameterModeState = 0, extLengthState = 0, extGapState = 0;
  char fontName[51] = {};
  char fontStyle[21] = {};  // "TTF R", "TTF B", "TTF I", "TTF BI" or a stroke font's file
  float size = 0;
  float orientation = 0;    // degrees
  char formatLetter = 0;
  int32_t inchDecimals = 0;
  int32_t textLength = 0;
  char text[132] = {};      // the text shown instead of the measured value
  int32_t cmyk[4] = {-1, -1, -1, -1};
  float strokeWidth = 0;
  int16_t headType = 0, headSize = 0;
  int32_t mmDecimals = -1;
  int16_t unitType = 0, posType = 0;
  uint8_t trailZeros = 0;
  int32_t rounding = 0;
  int32_t radiusMode = 0, diameterMode = 0;
  float extLength = 0, extGap = 0;
  float halfMaxTextSize = 0;
  int32_t noOwnColour = 0;  // 1 when the dimensions carry no colour of their own
};
