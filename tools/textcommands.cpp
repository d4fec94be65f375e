/*
 * Builds the string fragments of text commands, converts design text between "{nl}" marks and the
 * line ends of an edit, and checks lengths and numeric ranges. The functions work from their
 * arguments alone and share no state, so they can be called in any order. A non-empty result of
 * the Part functions begins with a blank, which lets a caller append one after another.
 */
#include "tools/textcommands.h"

#include <cstdio>

#include "platform/base/cnum.h"

std::string TextWithNl(const std::string& edittext) {
  std::string out;
  size_t start = 0;
  while (start <= edittext.size()) {
    const size_t lf = edittext.find('\n', start);
    std::string line = edittext.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    // Only a CR at the end of a line goes: "a\rb\r\n" gives "a\rb{nl}".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += line;
    if (lf == std::string::npos) break;
    // A line end at the very end opens an empty last line: the text goes
    // back as it came.
    out += "{nl}";
    start = lf + 1;
  }
  return out;
}

std::string TextFromNl(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    // Near the end of the text, compare looks at the few characters left, finds them unequal and
    // reads nothing beyond.
    if (text.compare(i, 4, "{nl}") == 0) {
      out += "\r\n";
      i += 4;
    } else {
      out += text[i++];
    }
  }
  return out;
}

int CountedTextLength(const std::string& edittext) {
  int lines = 1;
  size_t chars = 0;
  // Characters, not bytes: the limit counts what the user typed.
  for (unsigned char c : edittext) {
    // UTF-8 continuation bytes (10xxxxxx) are skipped, so a two-byte letter counts once.
    if ((c & 0xC0) != 0x80) ++chars;
    if (c == '\n') ++lines;
  }
  const int length = static_cast<int>(chars);
  // The line-end characters are already in chars and the two per further line come on top:
  // "ab\ncd" gives 5 + 2 = 7.
  return lines < 2 ? length : length + 2 * (lines - 1);
}

bool TextLengthFits(const std::string& edittext, int limit) {
  if (edittext.empty()) return false;
  return CountedTextLength(edittext) <= limit;
}

bool CheckTextFieldValue(TextField field, float value, TextRefusal* refusal) {
  float low = 0.0f, high = 0.0f;
  TextRefusal r;
  switch (field) {
    case TextField::kSize: low = 0.0f, high = 800.0f, r = {21711, 21712}; break;
    case TextField::kRotation: low = -360.0f, high = 360.0f, r = {21710, 21709}; break;
    case TextField::kSpacing: low = -1.0f, high = 1.0f, r = {21869, 21870}; break;
    case TextField::kWidthScale: low = 0.0f, high = 1e15f, r = {21871, 21872}; break;
  }
  // Rotation -360 is refused and 360 accepted; a NaN fails the comparisons and is refused too.
  if (value > low && value <= high) return true;
  if (refusal != nullptr) *refusal = r;
  return false;
}

std::string TextSizePart(float hundredths, float unitscale) {
  // Document units in an inch: with unitscale 1, 100 hundredths give 25.4; with 25.4 they give 1.
  const double perinch = 25.4 / static_cast<double>(unitscale);
  return " size " + qb::formatfloat(static_cast<double>(hundredths) * perinch / 100.0, 3);
}

std::string TextFieldPart(TextField field, const std::string& typed) {
  switch (field) {
    case TextField::kRotation: return " orient " + typed;
    case TextField::kSpacing: return " expand " + typed;
    case TextField::kWidthScale: return " wscale " + typed;
    case TextField::kSize: return " size " + typed;
  }
  return std::string();
}

std::string TrueTypeStyle(bool bold, bool italic) {
  if (bold && italic) return "TTF BI";
  if (bold) return "TTF B";
  if (italic) return "TTF I";
  return "TTF R";
}

std::string TrueTypeFontPart(const std::string& name, bool bold, bool italic) {
  return " font `" + TrueTypeStyle(bold, italic) + "` `" + name + "`";
}

std::string TableFontPart(const std::string& name, const std::string& workspace) {
  // A single blank counts as no workspace, just as an empty string does.
  if (workspace.empty() || workspace == " ") return " font `" + name + "`";
  return " font `" + workspace + "` `" + name + "`";
}

std::string JustificationPart(int code) {
  // Ordered row by row, so a code is 3 * row + column: 4 is the centre.
  static const char* const kParts[] = {" TOP LEFT", " TOP",         " TOP RIGHT", " LEFT",        " CENTER",
                                       " RIGHT",    " BOTTOM LEFT", " BOTTOM",    " BOTTOM RIGHT"};
  return code >= 0 && code <= 8 ? kParts[code] : std::string();
}

std::string ColourPart(bool usedefault, int c, int m, int y, int k) {
  if (usedefault) return " cmyk 0 0 0 0 \"-\"";
  char text[64];
  std::snprintf(text, sizeof text, " cmyk %d %d %d %d", c, m, y, k);
  return text;
}


ColourRow ClassifyColourRow(int row, bool withdefault, int* index) {
  // With a default row, rows 1 to 40 give index 0 to 39 and row 41 is custom; without one,
  // everything moves up by one.
  const int first = withdefault ? 1 : 0;
  if (withdefault && row == 0) return ColourRow::kDefault;
  if (row >= first && row < first + kColourTableSize) {
    if (index != nullptr) *index = row - first;
    return ColourRow::kTable;
  }
  if (row == first + kColourTableSize) return ColourRow::kCustom;
  return ColourRow::kNone;
}
