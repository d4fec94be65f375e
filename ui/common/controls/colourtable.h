// The colour table's lines and the CMYK arithmetic of the colour controls,
// without a window: a line is a name and four values taken from the right
// (C M Y K), underscores in the name standing for blanks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/dc.h"

// The fixed interpolation between the corners of the CMY cube, scaled by
// black: R, G, B as percentages (0..100 for inputs in 0..100).
void CmykToRgbPercent(float c, float m, float y, float k, float* r, float* g, float* b);
// A table line's four values (clamped to -1..100, non-numbers 0; missing
// fields -1) and its swatch colour.
qb::colorref ParseColorEntry(const std::string& line, int* c, int* m, int* y, int* k);
// An optional '-' and digits, blanks around allowed; a lone '-' gives 0.
bool ParseIntText(const std::string& text, int* value);
// Digits only (no sign, no blanks) with lo <= value <= hi.
bool ParseDigitsInRange(const std::string& text, int lo, int hi, int* value);

// The text before the first blank, underscores as blanks; empty when the
// line has no blank or starts with one.
std::string ColorEntryDisplayName(const std::string& line);
// The table's non-empty lines; with chunk above 0 a longer line gives an
// entry for every chunk characters of it.
std::vector<std::string> SplitColorTableLines(const std::string& content, size_t chunk);
