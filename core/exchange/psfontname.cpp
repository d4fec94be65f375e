/*
 * Builds a font's PostScript name in stages: a table lookup for faces with non-ASCII bytes, then
 * the face without blanks plus family and style marks, with a fixed name when there is no font or
 * nothing results.
 */
#include "core/exchange/psfontname.h"

#include <cstring>

#include "core/style/fonts.h"
#include "platform/base/codepage.h"

std::string psfontname(const zfont* font) {
  if (font == nullptr) return "Korvid";
  // The field may fill its array without a closing zero, so the length is bounded.
  const std::string face(font->face, strnlen(font->face, sizeof font->face));
  // The Japanese faces are known by their own PostScript names.
  static const struct {
    const char* face;
    const char* name;
  } japanese[] = {
      {"ＭＳ Ｐゴシック", "MS-PGothic"}, {"ＭＳ Ｐ明朝", "MS-PMincho"},   {"ＭＳ ゴシック", "MS-Gothic"},
      {"ＭＳ 明朝", "MS-Mincho"},         {"@ＭＳ Ｐゴシック", "@MS-PGothic"}, {"@ＭＳ Ｐ明朝", "@MS-PMincho"},
      {"@ＭＳ ゴシック", "@MS-Gothic"},   {"@ＭＳ 明朝", "@MS-Mincho"},
  };
  bool ascii = true;
  for (const char c : face) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii) {
    // The table is UTF-8, so the face is converted first; one not listed goes on below with its
    // original bytes.
    const std::string utf8 = qb::toutf8(face);
    for (const auto& j : japanese)
      if (utf8 == j.face) return j.name;
  }
  std::string name;
  for (const char c : face)
    if (c != ' ' && name.size() < 50) name.push_back(c);
  // Tested before "PS" is added, which would break the match: "Times New Roman" with "TTF B" gives
  // "TimesNewRomanPS-BoldMT".
  const bool mt = name == "TimesNewRoman" || name == "CourierNew" || name == "Arial";
  if (name == "TimesNewRoman" || name == "CourierNew") name += "PS";
  const std::string type(font->name, strnlen(font->name, sizeof font->name));
  if (type == "TTF BI") name += "-BoldItalic";
  else if (type == "TTF I") name += "-Italic";
  else if (type == "TTF B") name += "-Bold";
  if (mt) name += "MT";
  // A face without a name would leave the font operator without one.
  return name.empty() ? std::string("Korvid") : name;
}

bool istruetypefont(const zfont* font) { return font != nullptr && std::strncmp(font->name, "TTF", 3) == 0; }
