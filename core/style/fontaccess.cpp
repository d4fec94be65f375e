// Advances, run widths and text measurement with either kind of font.
#include <cstring>
#include <vector>

#include "core/func/textutil.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/textitems.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include "platform/base/codepage.h"

namespace {

constexpr int kMaxRunBytes = 4095;

// A width of zero or less counts as missing and falls back to the blank's, at index 0 for code 32.
// Code 65 reads index 33.
float tablewidth(const zfont* font, int c) {
  if (c >= 32 && c <= 255 && font->widths[c - 32] > 0.0f) return font->widths[c - 32];
  return font->widths[0];
}

// Stroke-font advance of byte c before byte next (both already mapped).
float strokeadvance(const zfont* font, int c, float size, int next) {
  const float w = tablewidth(font, c);
  for (int i = 0; i < kKernPairs; ++i) {
    const int a = font->kernpairs[i][0], b = font->kernpairs[i][1];
    // The kern value is scaled to table units before the size applies. With value -10, em 40,
    // width 20, size 1 and unit 36 the advance is (-2 + 20) / 36 = 0.5.
    if (a == c && b == next) return (font->kernvalues[i] * font->em / 200.0f + w) * size / font->kernunit;
    if (b == 0 || b > 127) break;
  }
  return w * size / font->kernunit;
}

// The bytes of a run with every byte of a double-byte character counted as
// "*".
std::vector<int> strokebytes(const char* text, int from, int to) {
  std::vector<int> out;
  out.reserve(static_cast<size_t>(to - from));
  const char* end = text + to;
  for (const char* p = text + from; p < end;) {
    const size_t n = qb::charlen(p, end);
    if (n == 2) {
      out.push_back('*');
      out.push_back('*');
    } else {
      out.push_back(static_cast<unsigned char>(*p));
    }
    // A length of 0 still moves on one byte, so the loop ends on any input.
    p += n > 0 ? n : 1;
  }
  return out;
}

}  // namespace

float charadvance(const zfont* font, int character, float size, int next) {
  if (font == nullptr) return size;
  if (font->truetype) {
    char a[3] = {}, b[3] = {};
    if (character > 255) {
      a[0] = static_cast<char>(character >> 8);
      a[1] = static_cast<char>(character & 0xff);
    } else {
      a[0] = static_cast<char>(character);
    }
    if (next > 255) {
      b[0] = static_cast<char>(next >> 8);
      b[1] = static_cast<char>(next & 0xff);
    } else {
      b[0] = static_cast<char>(next);
    }
    return ttfpairadvance(font->face, font->ttstyle, size, a, b);
  }
  // The stroke tables cover single bytes only, so a double-byte code is measured as "*" both as
  // the character and as its neighbour.
  if (character > 255) character = '*';
  if (next > 255) next = '*';
  return strokeadvance(font, character, size, next);
}

float substringwidth(const zfont* font, const char* text, int from, int to, float expand, float size) {
  if (font == nullptr || text == nullptr || to - from < 1) return 0.0f;
  if (font->truetype) {
    int length = to - from;
    // The cut falls between whole characters, so a double-byte character at the limit is left out
    // rather than split.
    if (length > kMaxRunBytes)
      length = static_cast<int>(qb::wholechars(text + from, static_cast<size_t>(length), kMaxRunBytes));
    return ttftextwidth(font->face, font->ttstyle, expand, size, text + from, length);
  }
  const std::vector<int> bytes = strokebytes(text, from, to);
  const size_t n = bytes.size();
  if (n == 0) return 0.0f;
  // The last character takes its table width as it stands; only a code
  // outside the table falls back to the blank.
  const int last = bytes[n - 1];
  const float lastwidth = last >= 32 && last <= 255 ? font->widths[last - 32] : font->widths[0];
  float width = lastwidth * size / font->kernunit;
  // Each character but the last is kerned against its follower; the last has none and was added
  // above without kerning.
  for (size_t i = 0; i + 1 < n; ++i) width += strokeadvance(font, bytes[i], size, bytes[i + 1]);
  // The extra spacing goes between characters, not after the last: 5 bytes with expand 0.1 at size
  // 2 add 0.1 * 4 * 2 = 0.8.
  if (expand != 0.0f && n >= 2) width += expand * static_cast<float>(n - 1) * size;
  return width;
}

void measuretextitem(zfont* font, ztextitem* text) {
  if (text == nullptr) return;
  // Without a font the stored box stands: measuring again would scale an
  // already scaled width.
  if (font == nullptr) return;
  const int length = longstrlen(text->text);
  // The extra byte keeps the text terminated and gives an empty text a valid buffer to measure.
  std::vector<char> chars(static_cast<size_t>(length) + 1, '\0');
  int16_t got = 0;
  if (length > 0) igettextstr_impl(text->text, chars.data(), &got);
  float width = 0.0f, height = 0.0f;
  measuretextlines(font, chars.data(), text->expand, got, text->cell.size, 0, &width, &height);
  // A message raised while fetching or measuring leaves the stored width and height as they were.
  // Both are written together after this test, so the box is never half updated.
  if (!msgok()) return;
  text->cell.width = scaledtextwidth(width, text->cell.size, text->widthscale);
  text->cell.height = height;
}

void measuretextitemextent(zdoc_tag* doc, ztextitem* text) {
  if (doc == nullptr || text == nullptr || gwork->wsfileopen != 0) return;
  zfont* font = getfont(doc, text->typecode);
  measuretextitem(font, text);
}
