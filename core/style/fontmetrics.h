// Metrics of a loaded font that text measurement reads.
#pragma once

#include <cstdint>

// A loaded font: the metrics that measuring text items needs. Widths are in
// the font's own units; cellwidth is the unit of one character cell.
struct zfont {
  float cellwidth;
  float widths[256];     // advance width by character code
  // Two fraction metrics; their difference widens stacked fractions.
  float fractionwide;
  float fractionnarrow;
  // Device output: whether the font is a device font, the device data and
  // value handed to the screen driver, the least size printed as text
  // (compared with width factor times size squared) and the font number that
  // stands in for it (negative: none).
  uint8_t devicefont;
  const void* devicedata;
  int32_t devicevalue;
  float minsize;
  int16_t substitute;
};

// Width of text[first..last] (0-based, inclusive) in the font, in character
// units at the given scale. "NOTIMP" until the font tables are in place.
float textrunwidth(const char* text, zfont* font, int first, int last, float scale);

struct zdoc_tag;
// A design's font by name and style, with the font type that names it
// (*fonttype is left alone when none is found), and the font of a font type.
// The design font tables are not read yet: neither finds one.
zfont* findfont(zdoc_tag* doc, const char* name, const char* style, int16_t* fonttype);
zfont* fontforcode(zdoc_tag* doc, int fonttype);
// The font type the current command's "FONt" keyword names ("NOTIMP" until
// the font tables exist).
void getcmdfont(zdoc_tag* doc, int16_t* fonttype);
// The style name of a font type ("NOTIMP" until the font tables exist).
void getfontstylename(zdoc_tag* doc, int fonttype, char* out, int size);
