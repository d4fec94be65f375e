// The text block of a selection's properties.
#pragma once

#include <cstdint>

constexpr int kSelTextSize = 4096;
constexpr int kSelTextDescSize = 132;

// The values of selected texts as the selection sheet shows them, one
// valid flag per value (set when every selected text agrees). The size is
// in document units, the rotation in degrees; texts are the core's bytes,
// "{nl}" marking line breaks.
struct zseltextprops {
  uint8_t fontValid = 0, styleValid = 0, sizeValid = 0, rotationValid = 0, spacingValid = 0, widthScaleValid = 0,
          justifyValid = 0, textValid = 0, colourValid = 0, expressionValid = 0, descriptionValid = 0, linkValid = 0;
  char fontName[51] = {};
  char style[20] = {};         // "TTF R", "TTF B", "TTF I", "TTF BI", or a table font's workspace
  float size = 0;
  float rotation = 0;
  float spacing = 0;
  float widthScale = 1;
  int32_t justify = 0;         // 0 to 8
  char text[kSelTextSize] = {};
  char expression[kSelTextSize] = {};
  char description[kSelTextDescSize] = {};
  int32_t link = 0;            // 1-100 a file, 101-200 a print item plus 100, 0 none
  int32_t cmyk[4] = {0, 0, 0, 0};
  int32_t defaultColour = 1;   // the text takes the document's text colour
};
