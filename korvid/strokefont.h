// The built-in single-stroke font of pen and knife plotters.
//
// Each printable character is a short list of pen moves, straight strokes and
// circular arcs on a 16 x 16 grid of the character cell, placed by an advance
// vector and an up vector (which also give size, rotation and slant).
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;

// One stroke entry: first word y grid value (bits 0-4), pen code (bits 5-6),
// last-entry mark (bit 7); second word x grid value (bits 4-15) and the
// tangent code of an arc (bits 0-3).
struct zstrokeentry {
  uint16_t w1;
  uint16_t w2;
};

constexpr int kStrokeGlyphs = 95;       // character codes 32..126
extern const uint16_t kStrokeGlyphIndex[kStrokeGlyphs];
extern const zstrokeentry kStrokeTable[];
extern const int kStrokeTableSize;      // entries including the unused entry 0

void strokecharaxes(float height, float angle, float slant, zcoord_tag* advance, zcoord_tag* up);
// The lines and arcs of one character appended to *list (emptied first).
void drawstrokechar(int character, int position, zcoord_tag origin, zcoord_tag advance,
                    zcoord_tag up, zitem** list);
// The same for a glyph given by its entries (from the first to the marked
// last); for glyph tables other than the built-in one.
void strokeglyph(const zstrokeentry* entries, zcoord_tag cellorigin, zcoord_tag advance,
                 zcoord_tag up, zitem** list);
