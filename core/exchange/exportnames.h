// Names, font classes and colour texts the vector exchange writers give the
// layers, fonts and rules of a drawing.
#pragma once

#include <string>

struct zdoc_tag;
struct zfont;
struct zitem;
struct zitemtree;
struct zplotstyle;
struct ztextitem;

// The layer of the top-level section above node: in a layout (byname) the
// layer table's name, "UNDEFINED" (also as title) outside the known layers,
// "USERDEFINED" with the one-up overlay's name variable as title; in a
// design "MAIN" for the base, else "USERDEFINED" with the overlay's name
// variable as title. title is empty when the layer has none; number is
// the rule type code of item, the section's own item.
void overlaylayername(zdoc_tag* doc, zitemtree* node, const zitem* item, bool byname, std::string* name,
                      int* number, std::string* title);

// The SVG family class ("serif", "sans-serif" or "monospace"), weight and
// style of a font. The class is worked out from the shapes of its glyphs
// once per font record.
void svgfontstyle(zfont* font, std::string* family, std::string* weight, std::string* style);

// The colour an item's plot style gives it: its rule code as a number, or
// "#rrggbb" of the pen colour (white, which would vanish on paper, as
// black).
std::string plotcolourtext(const zitem* item, zdoc_tag* doc, zplotstyle* style, bool asnumber);
// "#rrggbb" of print colour (colour mod 1000) of the document, from its
// CMYK values; pure blue for a colour the document does not have.
std::string printcolourtext(zdoc_tag* doc, int colour);
// Print colours for colour numbers above 1000; any other number takes the
// colour the plot style gives the text rule (code 20), as plotcolourtext.
std::string itemcolourtext(zdoc_tag* doc, zplotstyle* style, int colour, bool asnumber);

// A design text as the DDES records write it: "{nl}" as a backslash ending
// the line, codes the reader would misread escaped, at most 255 visible
// characters (a cut text ends in "***"), trailing line breaks dropped. lines
// counts the text's lines, keptlines those left; with diameter a closing
// " DIA" becomes the diameter code "{D}".
std::string ddestextconvert(const std::string& in, int* lines = nullptr, int* keptlines = nullptr,
                            bool diameter = false);

// The DDES justification code of a text and its anchor moved to the
// corner that code names; a line index below the line count moves it
// further to that line of the text's block.
int textanchor(const ztextitem* text, int count, int index, double* x, double* y);

// The main design's name in an exchange file: the file name without its
// folder, blanks as "_", without the exchange extensions (".vds", ".cf2",
// ".ds2", ".MFG", ".QRD", ".eps", in any letter case).
std::string exportdesignname(const char* path);

// Every blank of the text turned into "_", two-byte characters stepped over
// whole.
void replaceblanks(std::string* text);

// Two lower-case hexadecimal digits of the byte, appended.
void appendhexbyte(unsigned char byte, std::string* text);
// A backslash and the byte in three octal digits, appended.
void appendoctalcode(std::string* text, unsigned char byte);
// The body of a PostScript string for a core text: both bytes of a
// two-byte character and every byte outside blank to "~" as octal codes,
// "(", ")" and backslash escaped, line breaks dropped.
std::string psstringbody(const std::string& text);

// Where a plot text line starts for the writers of Illustrator and SVG
// files: a little inside its base point, 0.3 of its height along the text
// and 0.35 across it.
void textlineorigin(const ztextitem* line, double* x, double* y);
