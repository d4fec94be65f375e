// Metrics of a loaded font that text measurement reads.
#pragma once

// A loaded font: the metrics that measuring text items needs. Widths are in
// the font's own units; cellwidth is the unit of one character cell.
struct zfont {
  float cellwidth;
  float widths[256];     // advance width by character code
  // Two fraction metrics; their difference widens stacked fractions.
  float fractionwide;
  float fractionnarrow;
};

// Width of text[first..last] (0-based, inclusive) in the font, in character
// units at the given scale. "NOTIMP" until the font tables are in place.
float textrunwidth(const char* text, zfont* font, int first, int last, float scale);
