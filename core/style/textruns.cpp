// Text runs: lines placed by the justification, brace codes drawn at their
// own scale and height.
#include "core/style/textruns.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/func/textutil.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/textitems.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include "core/style/glyphs.h"
#include "core/style/plotshapes.h"

namespace {

constexpr float kLinePitch = 1.5f;

// The font metrics the codes are placed by; the neutral values stand in
// without a font or when its glyphs could not be read.
struct zcodemetrics {
  float w = 1.0f;     // size ratio
  float v = 0.3f;     // spacing metrics
  float u = 0.55f;
  float t = 0.5f;
  float slant = 0.0f;
  float slash = 0.0f;
};

zcodemetrics metricsof(zfont* font) {
  zcodemetrics m;
  if (font == nullptr) return m;
  if (!font->metricsdone) {
    // Whatever message code computefontmetrics leaves is undone by putting the six old bytes back.
    // A failure shows only in metricsdone and density, and the caller then gets the neutral
    // values.
    char saved[6];
    std::memcpy(saved, gwork->messagecode, sizeof saved);
    computefontmetrics(font);
    std::memcpy(gwork->messagecode, saved, sizeof saved);
  }
  // Only glyphs that were read say anything about the font.
  if (font->metricsdone && font->density > 0.0f) {
    // The size ratio w is not taken from the font and keeps its 1, so the w terms in the placement
    // below act as plain constants.
    m.slant = font->naturalslant;
    m.slash = font->italicangle;
    m.v = font->digitnarrowness;
    m.u = font->rightslash;
    m.t = font->leftslash;
  }
  return m;
}

// The placement of one line. x runs along the baseline in character units and y upwards; along and
// up already contain the text size, and only x is stretched by widthfactor. The cell is pointed
// to, not copied, and has to outlive the record.
struct zrunline {
  zdoc_tag* doc;
  zfont* font;
  int16_t fontnum;
  const ztextcell* cell;
  float spacing;
  float widthfactor;
  zcodemetrics m;
  zcoord_tag origin;
  zcoord_tag along;
  zcoord_tag up;
  zplotlist* list;

  // Width of characters in character units.
  float width(const char* text, int n) const {
    if (n <= 0) return 0.0f;
    if (font == nullptr) return static_cast<float>(n);
    return cell->size > 0 ? substringwidth(font, text, 0, n, spacing, cell->size) / cell->size : 0.0f;
  }
  void emit(const char* text, int n, float x, float y, float f, float e) const {
    if (n <= 0) return;
    const zcoord_tag pos{origin.x + x * widthfactor * along.x + y * up.x,
                         origin.y + x * widthfactor * along.y + y * up.y};
    const ztextsas sas{cell->size * f, cell->angle, cell->slant + e};
    zitem* item = nullptr;
    newtextitem(font, spacing, widthfactor, text, n, pos, sas, fontnum, &item);
    list->add(item);
  }
  // With w at 1 and no spacing the advance comes back unchanged. Spacing stretches only its
  // distance from 0.75: an advance of 1.2 at spacing 0.1 becomes 0.45 times 1.1 plus 0.75, or
  // 1.245.
  float scaled(float advance) const { return (advance - 0.75f) * m.w * (spacing + 1.0f) + 0.75f; }
};

bool isfraction(const char* text, int open, int close, float* fwidth, int* sep, int* slash) {
  int valid = 0;
  *fwidth = fractionwidth(text, open, close, &valid);
  if (!valid) return false;
  *slash = -1;
  for (int i = open + 1; i < close; ++i) {
    if (text[i] == '/') {
      *slash = i;
      break;
    }
  }
  // Walks back from the slash over the numerator's digits; the character before them separates the
  // whole part. In {3+1/2} with the brace at 0 the slash is at 4 and sep at 2, while {1/2} has no
  // whole part and gives -1.
  int n = *slash;
  while (n > open + 1 && text[n - 1] >= '0' && text[n - 1] <= '9') --n;
  *sep = n > open + 1 ? n - 1 : -1;
  return *slash > 0;
}

void layouttextline(const zrunline& r, const char* text, int length) {
  const float spacingunits = 0.64f * r.spacing;
  float x = 0.0f;
  int start = 0;
  int i = 0;
  while (i < length) {
    if (text[i] != '{') {
      ++i;
      continue;
    }
    int close = -1;
    for (int k = i + 1; k < length; ++k) {
      if (text[k] == '}') {
        close = k;
        break;
      }
    }
    if (close < 0) break;
    const int codelen = close - i - 1;
    const char* code = text + i + 1;
    float advance = 0.0f, scale = 1.0f, raise = 0.0f;
    bool symbol = false;
    // Scale and raise are in text sizes, advance in character units. The 0xD8 test below goes
    // through unsigned char because a signed char holds that byte as a negative number and would
    // not match.
    if (codelen == 1 && (code[0] == 'O' || code[0] == 'o')) {
      symbol = true, scale = 0.5f, raise = 0.92f, advance = 0.33f;
    } else if (codelen == 1 && code[0] == 'R') {
      symbol = true, scale = 0.6f, raise = 0.82f, advance = 0.5f;
    } else if (codelen == 1 && code[0] == 'r') {
      symbol = true, scale = 0.5f, raise = 0.92f, advance = 0.5f;
    } else if (codelen == 1 && static_cast<unsigned char>(code[0]) == 0xD8) {
      symbol = true, scale = 1.0f, raise = 0.0f, advance = 1.2f;
    }
    float fwidth = 0.0f;
    int sep = -1, slash = -1;
    const bool fraction = !symbol && isfraction(text, i, close, &fwidth, &sep, &slash);
    // Leaving the loop keeps start where it was, so the last emit draws this brace text and all
    // that follows it, later codes included, as one plain run.
    if (!symbol && !fraction) break;  // any other brace text stays plain
    r.emit(text + start, i - start, x, 0.0f, 1.0f, 0.0f);
    x += r.width(text + start, i - start);
    if (symbol) {
      r.emit(code, 1, x + 0.67f - 0.4f * r.m.v - 0.6f * r.m.w + spacingunits, raise, scale, 0.0f);
      x += r.scaled(advance);
    } else {
      const char* whole = text + i + 1;
      const int wholelen = sep > i ? sep - (i + 1) : 0;
      const char* num = text + (sep > i ? sep + 1 : i + 1);
      const int numlen = static_cast<int>(text + slash - num);
      const char* den = text + slash + 1;
      const int denlen = close - slash - 1;
      r.emit(whole, wholelen, x, 0.0f, 1.0f, 0.0f);
      float xn;
      if (r.font != nullptr) xn = x + r.width(whole, wholelen) + 0.2f * r.m.w - 0.45f * r.m.v + spacingunits;
      else xn = x + static_cast<float>(wholelen) - 0.09f + spacingunits;
      r.emit(num, numlen, xn, 0.66f, 0.64f, 0.0f);
      const float xs = xn + 0.64f * r.width(num, numlen) + 0.01f * r.m.w - 0.2f * r.m.v - 0.64f * r.m.t + spacingunits;
      r.emit("/", 1, xs, 0.32f, 0.64f, r.m.slash);
      const float xd = xs + 0.64f * r.width("/", 1) + 0.08f * r.m.w - 0.38f * r.m.v + 0.64f * r.m.u + spacingunits;
      r.emit(den, denlen, xd, 0.06f, 0.64f, 0.0f);
      // The pen moves on by the width from fractionwidth, not by where the denominator ended, so
      // changing the offsets above does not shift the text that follows.
      float adv = r.scaled(fwidth);
      if (r.spacing != 0.0f) {
        if (wholelen >= 2) adv += static_cast<float>(wholelen) * r.spacing;
        adv += (static_cast<float>(numlen + denlen) + 1.1f) * spacingunits - 0.3f * r.m.v;
      }
      x += adv;
    }
    i = close + 1;
    start = i;
  }
  r.emit(text + start, length - start, x, 0.0f, 1.0f, 0.0f);
}

bool newlineat(const char* t, int i, int length) {
  return i + 3 < length && t[i] == '{' && (t[i + 1] == 'N' || t[i + 1] == 'n') &&
         (t[i + 2] == 'L' || t[i + 2] == 'l') && t[i + 3] == '}';
}

}  // namespace

void textitemtoruns(zdoc_tag* doc, const char* text, int length, const ztextcell& cell, int justification,
                    int16_t fontnum, float spacing, float widthfactor, zplotlist* list) {
  zfont* font = doc != nullptr ? getfont(doc, fontnum) : nullptr;
  if (!msgok()) return;
  zrunline r{};
  r.doc = doc;
  r.font = font;
  r.fontnum = fontnum;
  r.cell = &cell;
  r.spacing = spacing;
  r.widthfactor = widthfactor;
  r.m = metricsof(font);
  r.list = list;
  const double a = cell.angle;
  const float ca = static_cast<float>(std::cos(a)), sa = static_cast<float>(std::sin(a));
  const float size = cell.size;
  const float slant = cell.slant + (font != nullptr ? r.m.slant - 0.5f * r.m.slash : 0.0f);
  const float ts = static_cast<float>(std::tan(static_cast<double>(slant)));
  r.along = {size * ca, size * sa};
  // The up vector leans with the slant, so raised pieces also move along the baseline. At angle 0,
  // size 10 and a slant with tangent 0.2 it is (2, 10), and a numerator raised by 0.66 goes 1.32
  // right and 6.6 up.
  r.up = {-size * sa + ts * size * ca, size * ca + ts * size * sa};
  const float pitch = kLinePitch * size;
  const float h = cell.height;
  // The line count comes from the block height, not from the breaks found. The 0.3 makes up for a
  // height a little short of whole pitches: size 10 has pitch 15, and height 27 gives 1.8 + 0.3,
  // so 2 lines.
  const int n = pitch > 0 ? static_cast<int>(h / pitch + 0.3f) : 1;
  const int row = justification / 3, column = justification % 3;
  int k = 0;
  int begin = 0;
  for (int i = 0; i <= length; ++i) {
    const bool atbreak = i < length && newlineat(text, i, length);
    if (i < length && !atbreak) continue;
    ++k;
    const int linelen = i - begin;
    float w = 0.0f, lh = 0.0f;
    measuretextlines(font, text + begin, spacing, linelen, size, 0, &w, &lh);
    if (!msgok()) return;
    w = scaledtextwidth(w, size, widthfactor);
    // Columns 0, 1 and 2 move the line back by none, half or all of its own width. For size 10 and
    // height 30 (pitch 15, n = 2), row 2 puts the two baselines 15 and 0 above the anchor, row 0
    // puts them 15 and 30 below it.
    const float u = -static_cast<float>(column) / 2.0f;
    const float v = static_cast<float>(n) * pitch + static_cast<float>(row - 2) * h / 2 - static_cast<float>(k) * pitch;
    r.origin = {cell.anchorx + u * w * ca - v * sa, cell.anchory + u * w * sa + v * ca};
    layouttextline(r, text + begin, linelen);
    if (!msgok()) return;
    if (atbreak) {
      i += 3;
      begin = i + 1;
    }
  }
}

void textitemruns(zdoc_tag* doc, const ztextitem* item, zplotlist* list) {
  const int length = longstrlen(item->text);
  std::vector<char> chars(static_cast<size_t>(length) + 1, '\0');
  int16_t got = 0;
  // An empty text skips the read and leaves got at 0; the layout then runs over one empty line and
  // adds no item.
  if (length > 0) igettextstr_impl(item->text, chars.data(), &got);
  textitemtoruns(doc, chars.data(), got, item->cell, item->justify, item->typecode, item->expand,
                 item->widthscale, list);
}
