// The PostScript name the exchange writers give a font of the font table.
#pragma once

#include <string>

struct zfont;

// "Korvid" without a font; the known Japanese faces by their PostScript
// names; otherwise the face without blanks with the style suffix of the
// font's type ("-Bold", "-Italic", "-BoldItalic"), "PS" after Times New
// Roman and Courier New and "MT" at the end for those and Arial.
std::string psfontname(const zfont* font);
// Whether the font is one of the TrueType faces (its type text "TTF ...").
bool istruetypefont(const zfont* font);
