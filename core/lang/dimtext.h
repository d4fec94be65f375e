// Dimension texts and label helpers: the display text of a dimension (its
// formatted value put in place of "{V}", dual-unit values and the marks of
// its kind), the packing of number formats, the keypad justification of a
// label from its item's direction, character width classes, and dimension
// values and texts recomputed after a change of their geometry.
//
// Dimension fields read here: value, format (main number format), vals[0]
// (number format of the alternate value), vals[1] (dual mode / units code
// 0..8), vals[2] (text position type), vals[3] (rounding denominator),
// vals[4] (radius and diameter mark style), pts.kind, text and textlen.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zdimitem;
struct ztextitem;
struct zitemtree;
struct zlongstring;
struct zenviron;

constexpr int kDimTextMax = 132;

// The dimension text with "{V}" replaced by the formatted value (buffer of
// at least kDimTextMax characters, not terminated). "UITBUF" when the value
// and the text together exceed 132 characters.
void dimensiontext(zdimitem* dim, char* buffer, int16_t* length);
// Appends the formatted value, its unit marks and the alternate value.
void formatdimvalue(const zdimitem* dim, char* buffer, int16_t* length);
void dualvalues(const zdimitem* dim, float* mainvalue, float* alternate);
void dimsuffix(const zdimitem* dim, char* buffer, int16_t* length);
// Add a terminated text at the end or at the front of the buffer; "UITBUF"
// beyond kDimTextMax characters.
void appendtext(const char* text, char* buffer, int16_t* length);
void prependtext(const char* text, char* buffer, int16_t* length);
// "U" takes the document's dimension format; a letter still "U" becomes "D"
// for metric documents, else "Q"; 99 digits become 2 ("D" metric, angles)
// or 3. The result is packed into the dimension's format code.
void resolvedimformat(const zdoc_tag* doc, char letter, int digits, zdimitem* dim);
int16_t encodeformatletter(int digits, char letter);
// Character width of a font of the width class at the size.
float widthfactor(float size, int widthclass);

// What the keypad justification of a label is computed from.
struct zlabeljust {
  int16_t mode;          // 0 centred, 1 beside, 2 beside on the side of its offset
  int16_t placement;     // placement code of the label
  zcoord_tag direction;  // unit direction of the label's item
  float angle;           // the label's text angle, radians
  zcoord_tag offset;     // the label's offset from its anchor
};
// 0..8, row by row from the top (0 top left, 4 centre, 8 bottom right).
int textjustbyangle(const zlabeljust* label);
// The same for a dimension's text: mode = its text position type, the item
// direction from its first to its second point, the offset of the text from
// their middle.
int textjustbyangle(const zdimitem* dim);

// The style of a label read back from its frame (C), contents (D) and text
// (T) sections.
struct zlabelstyle {
  uint8_t flags[8];
  uint8_t flag9;
  float scale;
  int16_t shape;          // 4, less 1 for a square frame, less 2 for a curved one
  int16_t citemcode;
  uint8_t ditemflag;
  uint8_t textpresent;
  int16_t counter;
  float textsize;         // document units
  zlongstring* text;
  // Read from the label's sections.
  zitemtree* frame;       // the C section, none when the label was not read
  zcoord_tag centre;      // of the contents' extent
  zcoord_tag position;    // of the text
  float angle;
  int16_t font;
  char textchars[kDimTextMax + 1];
  char stylename[64];
};
void initlabelstyle(zlabelstyle* style);
// Reads a label made of the sections C (frame), D (contents) and T (text)
// below the label's section; 0 (and the frame none, the code cleared) when
// C or D is missing.
int readlabelparts(zdoc_tag* doc, const zenviron* label, zlabelstyle* out);

// Value, text and graphics of a point-to-point (5), radius (7) or diameter
// (8) dimension measured anew.
void refreshdimension(zdoc_tag* doc, zitem* dimension);
// Rebuilds a dimension's graphics from its value and text by the document's
// dimension settings.
void rebuilddimension(zdoc_tag* doc, zdimitem* dim);
