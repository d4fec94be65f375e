// Artwork placeholders: a section of class 909 marking where printed artwork
// goes. Its sub-sections by item number: 100 "I" the image or a block of
// sample text, 200 "L<n>" the outline (rule type 264), 300 "W" the white
// boxes behind the texts ("W1" at 100, "W2" at 200), 400 "T0" the
// description text, 500 "B<n>" the content text, 600 "X<n>" the invisible
// text carrying a calculation expression.
#pragma once

#include <string>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zdocfont;
struct zitem;
struct zitemtree;
struct ztextitem;

constexpr int kPlaceholderClass = 909;
constexpr int kPlaceholderRule = 264;
constexpr int kPlaceStyleMax = 19;  // characters of a font style
constexpr int kPlaceFaceMax = 50;   // characters of a font face name
extern const char* const kSampleText;

// What makeplaceholder builds a placeholder from.
struct zplacedef {
  int exprnum = 0;
  float angle = 0.0f;           // radians
  std::string desc, expr, content;
  zdocfont* font1 = nullptr;    // none: font 20
  zdocfont* font2 = nullptr;
  float size1 = 0.0f, size2 = 0.0f;  // internal units
  bool contentflag = false;
  int descclass = 0, contentclass = 0;
  int outlinenum = 0, contentnum = 0;
  std::string image;            // "L": sample text; empty: neither
};

// Empties the node and fills it as a placeholder; the outline items (a
// list) are taken over.
void makeplaceholder(zdoc_tag* doc, zitemtree* node, zitem* outline, const zplacedef& def);

// Moves a text whose anchor lies outside the outline to the outline's
// centre, then to the middle of the outline's chord through the anchor
// along the text; a chord shorter than the text's width by more than 0.005
// scales the text down (not below 0.4 unless nofloor). With turn, a text
// with too little room along itself is turned a quarter when the chord
// across it is more than 1.2 times as long.
void fittextinloop(bool turn, bool nofloor, zitemtree* outline, ztextitem* text);
// The sample text fitted into the outline items: lines broken at words to
// the outline's width, ending before the first line that would not fit in
// height; one word too wide shrinks the size.
zitem* sampletext(zdoc_tag* doc, zdocfont* font, const zitem* outline, float size, float angle);
// Four rule-14 lines behind the text, 0.18 x its size inside its box.
zitem* whiteboxitems(zdoc_tag* doc, const ztextitem* text, float angle);
// An image read from the name, the search path or the symbol folder.
zitem* findsymbolimage(zdoc_tag* doc, const char* name);
