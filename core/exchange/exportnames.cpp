/*
 * Turns the layers, fonts, colours and text positions of a drawing into the strings, codes and
 * coordinates that exchange writers put out. Results come back through pointers or as returned
 * strings. Colours pass down a chain: itemcolourtext sends high numbers to printcolourtext and,
 * for the rest, builds a temporary text item for plotcolourtext. Text goes byte by byte through
 * psstringbody, and exportdesignname runs its file name through replaceblanks before it cuts
 * extensions. The static cache in fontclass carries results from one call to the next, so a font
 * is measured again only when its record has changed.
 */
#include "core/exchange/exportnames.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <strings.h>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/layout.h"
#include "core/mfg/mfglayers.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/fonts.h"
#include "core/style/glyphs.h"
#include "core/style/pencolours.h"
#include "core/style/plotstyles.h"
#include "platform/base/codepage.h"
#include "plot/plotstate.h"

void overlaylayername(zdoc_tag* doc, zitemtree* node, const zitem* item, bool byname, std::string* name,
                      int* number, std::string* title) {
  name->clear();
  title->clear();
  *number = item != nullptr && item->type != ITEM_SECEND ? static_cast<const zitemhdr*>(item)->typecode : 0;
  // Without a document a layout gets -1 and so ends as "UNDEFINED", while a design gets 0 and ends
  // as "MAIN".
  const int index = doc != nullptr ? getlayerindex(doc, node) : (byname ? -1 : 0);
  char var[48];
  if (byname) {
    if (index < 0) {
      *name = *title = "UNDEFINED";
      return;
    }
    if (index < kLayoutLayerCount) {
      *name = kLayoutLayerNames[index];
      return;
    }
    std::snprintf(var, sizeof var, "OLAY.SHT1.O%d.NAME$", index - 21);
  } else {
    if (index <= 0) {
      *name = "MAIN";
      return;
    }
    std::snprintf(var, sizeof var, "O%dN$", index);
  }
  *name = "USERDEFINED";
  char text[kVarTextSize + 1];
  gettextvarbyname(doc, var, text, kVarTextSize);
  // Drops whatever message the lookup left, so that a layer without a name variable does not count
  // as a failure later.
  clearmsg();
  *title = text;
}

int textanchor(const ztextitem* t, int count, int index, double* outx, double* outy) {
  const ztextcell& c = t->cell;
  const double h = c.size, a = c.angle;
  // The offset 0.4 h along and 0.38 h across the text, turned by its angle. At angle 0 and h = 10
  // it is dw = 4 and dh = 3.8.
  const double dw = 0.4 * h * std::cos(a) - 0.38 * h * std::sin(a);
  const double dh = 0.38 * h * std::cos(a) + 0.4 * h * std::sin(a);
  double x = c.anchorx, y = c.anchory;
  int code = 3;
  switch (t->justify) {
    case 1: code = 6; y -= dh; break;
    case 2: code = 9; x -= dw; y -= dh; break;
    case 3: code = 2; x += dw; break;
    case 4: code = 5; break;
    case 5: code = 8; x -= dw; break;
    case 6: code = 1; x += dw; y += dh; break;
    case 7: code = 4; y += dh; break;
    case 8: code = 7; x -= dw; y += dh; break;
    default: x += dw; y -= dh; break;
  }
  // Moves from the block's corner to one line of it. With 4 lines, index 1, a block height of 40,
  // h = 10 and angle 0, f is 0.75 and y grows by 30 - 1.6 = 28.4.
  if (count > 0 && index < count) {
    const double f = static_cast<double>(count - index) / count, block = c.height;
    x += 0.16 * h * std::sin(a) - f * block * std::sin(a);
    y -= 0.16 * h * std::cos(a) - f * block * std::cos(a);
  }
  *outx = x;
  *outy = y;
  return code;
}

namespace {

enum { kSerif = 1, kSansSerif = 2, kMonospace = 3 };

int fontclass(zfont* font) {
  // Loaded records live until shutdown; the name and face guard against a
  // record freed and another loaded at the same address.
  struct cached {
    std::string name, face;
    int cls;
  };
  static std::map<const zfont*, cached> cache;
  // The length is bounded by the array because a name that fills it may have no terminator.
  const std::string name(font->name, strnlen(font->name, sizeof font->name));
  const std::string face(font->face, strnlen(font->face, sizeof font->face));
  auto it = cache.find(font);
  if (it != cache.end() && it->second.name == name && it->second.face == face) return it->second.cls;
  int cls = kSansSerif;
  // Measured at unit height: the tolerance is a share of the height.
  const float narrow = substringwidth(font, "nin", 0, 3, 0, 1.0f);
  const float wide = substringwidth(font, "nmn", 0, 3, 0, 1.0f);
  if (std::fabs(narrow - wide) < 0.005f) {
    cls = kMonospace;
  } else {
    bool owned = false;
    zitem* glyph = getglyphbyte('n', font, &owned);
    // Width of the glyph between its outermost crossings at a share of the height. The bounds
    // start reversed, so a height without crossings gives 0.
    auto span = [&](float fraction) {
      float lo = 1e10f, hi = -1e10f;
      glyphcrossing(glyph, fraction, &lo, &hi);
      return hi > lo ? hi - lo : 0.0f;
    };
    const float middle = span(0.45f);
    // Serifs widen the stem's foot.
    for (const float low : {0.03f, 0.08f, 0.14f})
      if (span(low) > 1.05f * middle) cls = kSerif;
    if (owned) idelitemlist_impl(&glyph);
  }
  clearmsg();
  cache[font] = cached{name, face, cls};
  return cls;
}

}  // namespace

void svgfontstyle(zfont* font, std::string* family, std::string* weight, std::string* style) {
  // Styles 2 and 4 are italic, 3 and 4 bold. A missing font counts as style 1 and takes the
  // monospace family.
  const int s = font != nullptr ? font->ttstyle : 1;
  *weight = s == 3 || s == 4 ? "bold" : "normal";
  *style = s == 2 || s == 4 ? "italic" : "normal";
  if (font == nullptr) {
    *family = "monospace";
    return;
  }
  const int cls = fontclass(font);
  *family = cls == kSerif ? "serif" : cls == kMonospace ? "monospace" : "sans-serif";
}

std::string plotcolourtext(const zitem* item, zdoc_tag* doc, zplotstyle* style, bool asnumber) {
  if (asnumber) return std::to_string(static_cast<const zitemhdr*>(item)->typecode);
  int16_t pen = 1, subtype = 0;
  int32_t colour = 0;
  findplotstyle(item, doc, style, &pen, &colour, &subtype);
  int a = 0, b = 0, c = 0;
  decodepen(pen, &a, &b, &c);
  // The low byte is red: a value of 0x0000ff is written "#ff0000". White and values with bits
  // above the low 24 both end as black.
  int32_t v = pencolour(a / 10);
  // A palette reference carries no colour of its own.
  if ((v & 0xffffff) == 0xffffff || (v & ~0xffffff) != 0) v = 0;
  char t[16];
  std::snprintf(t, sizeof t, "#%02x%02x%02x", v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
  return t;
}

std::string printcolourtext(zdoc_tag* doc, int colour) {
  zprintcolor c{};
  if (doc == nullptr || !getprintcolor(doc, false, colour % 1000, &c)) return "#0000ff";
  const int32_t v = iconvcmykrgb_impl(c.cyan, c.magenta, c.yellow, c.black);
  char t[16];
  std::snprintf(t, sizeof t, "#%02x%02x%02x", v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
  return t;
}

std::string itemcolourtext(zdoc_tag* doc, zplotstyle* style, int colour, bool asnumber) {
  if (colour > 1000) return printcolourtext(doc, colour);
  // plotcolourtext needs an item to look up, so a text item with code 20 stands in and is deleted
  // again before returning.
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  if (text == nullptr) return asnumber ? "20" : "#000000";
  ashdr(text)->typecode = 20;
  std::string out = plotcolourtext(text, doc, style, asnumber);
  ideleteitem_impl(&text);
  return out;
}

void appendhexbyte(unsigned char byte, std::string* text) {
  static const char hex[] = "0123456789abcdef";
  text->push_back(hex[byte >> 4]);
  text->push_back(hex[byte & 15]);
}

void appendoctalcode(std::string* text, unsigned char byte) {
  char t[8];
  // Three digits are written even for small bytes, so a digit that follows in the text cannot be
  // read as part of the code: byte 7 before "1" gives \0071.
  std::snprintf(t, sizeof t, "\\%03o", static_cast<unsigned>(byte));
  *text += t;
}

std::string psstringbody(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // This test comes first because the second byte of a pair can have the value of a backslash or
    // a letter. A lead byte at the very end has no partner and falls through to the single octal
    // code below.
    if (c >= 0x81 && c <= 0xfe && i + 1 < text.size()) {
      appendoctalcode(&out, c);
      appendoctalcode(&out, static_cast<unsigned char>(text[++i]));
    } else if (c == '\r' || c == '\n') {
      continue;
    } else if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= ' ' && c <= '~') {
      out += static_cast<char>(c);
    } else {
      appendoctalcode(&out, c);
    }
  }
  return out;
}

void replaceblanks(std::string* text) {
  for (size_t i = 0; i < text->size(); ++i) {
    char& c = (*text)[i];
    if (qb::isleadbyte(static_cast<uint8_t>(c)) && i + 1 < text->size()) {
      ++i;
    } else if (c == ' ') {
      c = '_';
    }
  }
}

void textlineorigin(const ztextitem* line, double* x, double* y) {
  const double h = line->cell.size, a = line->cell.angle;
  *x = line->cell.anchorx + 0.3 * h * std::cos(a) - 0.35 * h * std::sin(a);
  *y = line->cell.anchory + 0.3 * h * std::sin(a) + 0.35 * h * std::cos(a);
}

std::string exportdesignname(const char* path) {
  std::string n = path != nullptr ? path : "";
  const size_t slash = n.find_last_of("/\\");
  if (slash != std::string::npos) n = n.substr(slash + 1);
  replaceblanks(&n);
  // One pass in list order, so endings can come off in turn: "a.cf2.vds" loses ".vds", then
  // ".cf2", and leaves "a".
  for (const char* ext : {".vds", ".cf2", ".ds2", ".MFG", ".QRD", ".eps"}) {
    const size_t l = std::strlen(ext);
    if (n.size() >= l && strncasecmp(n.c_str() + n.size() - l, ext, l) == 0) n.resize(n.size() - l);
  }
  return n;
}
