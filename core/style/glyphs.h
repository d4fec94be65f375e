// The geometry of characters: glyph records of stroke-font files and the
// outlines of TrueType faces turned into line and cubic Bezier items
// (outline coordinates at the 999-unit cell times 0.29), cached per font
// record, and the slant metrics of a font worked out from a few of its
// glyphs.
#pragma once

#include <cstdint>

struct zitem;
struct zfont;

// Line type of outline items.
constexpr int16_t kOutlineLineType = 14;

// The geometry of a character (one byte, or lead byte x 256 + trail byte):
// the font's cached list (not to be freed by the caller) or, for a
// double-byte TrueType character, a new list the caller frees (*owned).
// Missing glyphs give an empty list and no message.
zitem* getglyph(int character, zfont* font, bool* owned);
zitem* getglyphbyte(int character, zfont* font, bool* owned);
// A stroke glyph read from the font file: the top-level section ":C<n>".
void readstrokeglyph(int character, const zfont* font, zitem** out);
// The outline items of a TrueType glyph (numbered 100, 200, ... in the
// order made); none when the face or its outline is missing.
void ttfglyphoutline(const char* face, int style, int character, zitem** out);
// Outline items regrouped into outline sections "P1" (with sub-sections
// "P1", "P2", ... for several contour groups).
void buildoutlinesections(zitem** list);
// A section "name" (class 1000, the stroke) holding copies of the items,
// then an end marker, appended to the list.
void wrapglyphsection(const char* name, const zitem* items, int16_t stroke, zitem** list);

// Natural slant and stroke density; all slant metrics (italic angle, slash
// offsets, digit narrowness). Each is worked out once per record.
void fontslantmetrics(zfont* font);
void computefontmetrics(zfont* font);
// Slant of the steepest heavy stroke of a glyph, 0 when none.
float glyphslantangle(const zitem* items);
// Where a horizontal line at the fraction of the glyph's height crosses its
// lines and Beziers: the x range (1e10, -1e10 when none).
void glyphcrossing(const zitem* items, float fraction, float* xmin, float* xmax);
