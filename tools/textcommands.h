// The parts of the text page's change commands, the design text's line
// breaks and the colour list's rows: what a text page sends, apart from
// its controls.
#pragma once

#include <cstdint>
#include <string>

// ---- line breaks: design text carries "{nl}", edits CR LF
// Each line end (LF, with a CR before it) becomes "{nl}"; none after the
// last line.
std::string TextWithNl(const std::string& edittext);
// Each "{nl}" becomes CR LF.
std::string TextFromNl(const std::string& text);
// The length an edit counts: two more for each line after the first.
int CountedTextLength(const std::string& edittext);
// False for an empty text and for one whose counted length passes the
// limit (3,000 for texts, 131 for short ones).
bool TextLengthFits(const std::string& edittext, int limit);

// ---- the value fields: accepted when low < value <= high; else the
// message and caption strings of the refusal.
enum class TextField { kSize, kRotation, kSpacing, kWidthScale };
struct TextRefusal {
  uint32_t message = 0, caption = 0;
};
bool CheckTextFieldValue(TextField field, float value, TextRefusal* refusal);
// " size " and the size (hundredths of an inch) in document units, three
// decimals; unitscale is the document's (1 millimetres, 25.4 inches).
std::string TextSizePart(float hundredths, float unitscale);
// " orient ", " expand " and " wscale " carry the text as typed.
std::string TextFieldPart(TextField field, const std::string& typed);

// ---- fonts, justification, colour
// "TTF R", "TTF B", "TTF I" or "TTF BI".
std::string TrueTypeStyle(bool bold, bool italic);
// " font `style` `name`" for a TrueType font; a table font by its
// workspace (" font `ws` `name`", or " font `name`" without one).
std::string TrueTypeFontPart(const std::string& name, bool bold, bool italic);
std::string TableFontPart(const std::string& name, const std::string& workspace);
// " TOP LEFT" ... " BOTTOM RIGHT" for 0 to 8; "" for others.
std::string JustificationPart(int code);
// " cmyk 0 0 0 0 "-"" for the default colour, else the four values.
std::string ColourPart(bool usedefault, int c, int m, int y, int k);

// The colour list: 40 colours, a first row for the default colour when the
// list has one, a last row for the colour dialog.
constexpr int kColourTableSize = 40;
enum class ColourRow { kDefault, kTable, kCustom, kNone };
// What a row of the list stands for; table rows give their index.
ColourRow ClassifyColourRow(int row, bool withdefault, int* index);
