// Colours the rubber is drawn and output in.
#pragma once

#include <cstdint>

struct zdoc_tag;

// The palette colour of an element: fifteen colours, element n taking
// number (n - 1) mod 15, so element 16 shares element 1's.
uint32_t rubberpalettecolour(int element);
// The colour of a rubber type ("RUBT.R<t>.COLOR" of the 1-based type, 192
// when missing).
uint32_t rubbertypecolour(zdoc_tag* doc, int type);
// The plastic cover's colour: its type's colour, light grey when no type is
// the cover.
uint32_t rubbercovercolour(zdoc_tag* doc);
// Highlighted rubber element colour (magenta).
constexpr uint32_t kRubberHighlightColour = 16711935u;
