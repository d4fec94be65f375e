#include "korvid/screentext.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/pencolours.h"
#include "core/style/plotstyles.h"
#include "korvid/cmdwindows.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "korvid/strokefont.h"
#include "platform/base/rasterdc.h"

ztextfont gtextfont{};
int gtextcodepage = 936;

namespace {

constexpr int kCharsetDefault = 1;
constexpr int kCharsetAnsi = 0;
constexpr int kCharsetShiftJis = 128;
constexpr int kCharsetHebrew = 177;
constexpr int kCharsetArabic = 178;
// Entries of the screen colour table for design texts and highlighted texts.
constexpr int kTextColourEntry = 3;
constexpr int kHighlightColourEntry = 7;

// The colour number the view's pen map gives text items: a style colour of
// 100 and above names a cube colour, a smaller one a pen. A style without a
// colour of its own (0, as every style the pen maps make by default) gives
// its pen's colour, as the view's text colour query does: pen 0's slot is
// the background, and a text in it would never be seen.
int styletextcolour(zview_tag* view) {
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  ashdr(text)->typecode = 20;
  int16_t pen = 1, subtype = 0;
  int32_t colour = 0;
  findplotstyle(text, getcurdoc(), view->viewoptions.plotstyle, &pen, &colour, &subtype);
  ideleteitem_impl(&text);
  if (colour >= 100) return colour - 100;
  if (colour > 0) return pencolourcode(colour);
  int a = 0, b = 0, c = 0;
  decodepen(pen, &a, &b, &c);
  return pencolourcode(a / 10);
}

int charsetofcodepage() {
  switch (gtextcodepage) {
    case 932: return kCharsetShiftJis;
    case 1255: return kCharsetHebrew;
    case 1256: return kCharsetArabic;
    default: return kCharsetDefault;
  }
}

bool isleadbyte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Lengths of the characters of a text (a double-byte character is one).
std::vector<int> characterlengths(const char* text, int count) {
  std::vector<int> out;
  for (int i = 0; i < count;) {
    int n = (isleadbyte((unsigned char)text[i]) && i + 1 < count) ? 2 : 1;
    out.push_back(n);
    i += n;
  }
  return out;
}

// Draws the lines and arcs of a stroke character list, y flipped to the
// device (y down) around the device origin.
void drawstrokelist(qb::DeviceContext* dc, const zitem* list, int32_t x, int32_t y) {
  auto dev = [&](float px, float py) {
    return qb::dcpoint{x + (int32_t)std::lround(px), y - (int32_t)std::lround(py)};
  };
  for (const zitem* it = list; it != nullptr; it = it->next) {
    const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
    std::vector<qb::dcpoint> pts;
    if (g.radius <= 0) {
      pts.push_back(dev(g.startx, g.starty));
      pts.push_back(dev(g.endx, g.endy));
    } else {
      double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
      int steps = std::max(4, (int)(std::fabs(g.sweep) * g.radius / 2));
      for (int i = 0; i <= steps; ++i) {
        double a = a0 + g.sweep * i / steps;
        pts.push_back(dev((float)(g.centrex + g.radius * std::cos(a)),
                          (float)(g.centrey + g.radius * std::sin(a))));
      }
    }
    if (pts.size() >= 2) {
      // A stroke of one point still marks its pixel.
      if (pts.size() == 2 && pts[0].x == pts[1].x && pts[0].y == pts[1].y) ++pts[1].x;
      dc->polyline(pts.data(), (int)pts.size());
    }
  }
}

// The text in drawing order: on a Hebrew or Arabic font each run of high
// bytes, with the spaces inside and right after it, is reversed.
std::string visualorder(const char* text, int count, int charset) {
  std::string s(text, (size_t)count);
  if (charset != kCharsetHebrew && charset != kCharsetArabic) return s;
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    if ((unsigned char)s[i] < 0x80) {
      out += s[i++];
      continue;
    }
    size_t j = i;
    while (j < s.size() && ((unsigned char)s[j] >= 0x80 || s[j] == ' ')) {
      if (s[j] == ' ') {
        size_t k = j;
        while (k < s.size() && s[k] == ' ') ++k;
        if (k < s.size() && (unsigned char)s[k] >= 0x80) {
          j = k;
          continue;
        }
        j = k;
        break;
      }
      ++j;
    }
    out.append(s.rbegin() + (long)(s.size() - j), s.rbegin() + (long)(s.size() - i));
    i = j;
  }
  return out;
}

void outchars(qb::DeviceContext* dc, int32_t x, int32_t y, const char* text, int count,
              float height, float angle) {
  if (dc->hasfontengine()) {
    dc->textout(x, y, text, count);
    return;
  }
  qb::dctextmetrics m = dc->textmetrics();
  drawstroketext(dc, x, y, text, count, (float)m.avecharwidth, height, angle);
}

}  // namespace

void drawstroketext(qb::DeviceContext* dc, int32_t x, int32_t y, const char* text, int count,
                    float cellwidth, float height, float angle) {
  if (dc == nullptr || text == nullptr || count <= 0) return;
  qb::dcpen pen;
  pen.color = dc->textcolor();
  dc->selectpen(pen);
  zcoord_tag advance, up;
  strokecharaxes(cellwidth, angle, 0, &advance, &up);
  // The glyphs' capitals reach 15/16 of the up vector: scale it to the height.
  float f = cellwidth > 0 ? height * 0.75f / cellwidth : 0;
  up.x *= f;
  up.y *= f;
  zitem* list = nullptr;
  int position = 1;
  for (int i = 0; i < count; ++position) {
    int n = (isleadbyte((unsigned char)text[i]) && i + 1 < count) ? 2 : 1;
    drawstrokechar(n == 2 ? '*' : (unsigned char)text[i], position, zcoord_tag{0, 0}, advance, up, &list);
    drawstrokelist(dc, list, x, y);
    i += n;
  }
  idelitemlist_impl(&list);
  reselectdriverobjects(dc);
}

void settextcolorfixed(int flag) { gtextfont.callercolour = (int16_t)flag; }

int textfontmode(const zview_tag* view) {
  if (view != nullptr && view->screenstate != nullptr) return view->screenstate->fontmode;
  return gtextfont.chosen != 0 ? 1 : 0;
}

void settextfont(const ztextitem* item, const char* face, int style, int callercolour) {
  gtextfont.callercolour = (int16_t)callercolour;
  // A view painted through a window it lends (the desktop's) has no screen
  // state and must not be given one: the choice then stays with the driver
  // until the next text, and the font is looked up on the device the paint
  // draws into.
  zview_tag* view = getcurview();
  if (view != nullptr && view->screenstate != nullptr) view->screenstate->fontmode = 1;
  gtextfont.chosen = 1;
  std::string name = face != nullptr ? face : "";
  int charset = charsetofcodepage();
  qb::DeviceContext* dc = getoutputdc();
  qb::dcfont found;
  bool any = false;
  auto enumerate = [&](int cs) {
    if (dc == nullptr) return;
    for (const qb::dcfont& f : dc->enumfonts(name, cs)) {
      if (!any) {
        found = f;
        any = true;
      }
      if (f.charset == cs) {
        found = f;
        break;
      }
    }
  };
  enumerate(charset);
  if (!any && charset != kCharsetDefault) enumerate(kCharsetDefault);
  if (!any) {
    // A face nobody has: its name with the asked character set, a cell half
    // as wide as high.
    found = qb::dcfont{};
    found.face = name;
    found.charset = charset;
    found.height = 1000;
    found.width = 500;
  }
  found.weight = (style == 3 || style == 4) ? 700 : 400;
  found.italic = (style == 2 || style == 4);
  float ratio = found.height != 0 && found.width != 0
                    ? std::fabs((float)found.width / (float)found.height)
                    : 0.5f;
  float widthscale = 1, angle = 0, spacing = 0, h = 0;
  if (item != nullptr) {
    widthscale = item->widthscale;
    angle = item->cell.angle;
    spacing = item->expand;
    h = item->cell.size;
  }
  gtextfont.widthratio = ratio * widthscale;
  gtextfont.angle = angle;
  gtextfont.spacing = spacing;
  double bx = -0.118 * h, by = -0.03 * h;
  double rx = bx * std::cos(angle) - by * std::sin(angle);
  double ry = bx * std::sin(angle) + by * std::cos(angle);
  if (gwork->devicekind < 4) {
    rx /= 0.29;
    ry /= 0.29;
  }
  gtextfont.baselinex = (int32_t)std::lround(rx);
  gtextfont.baseliney = (int32_t)std::lround(ry);
  found.escapement = (int32_t)std::lround(angle * 10 / 0.01745329f);
  gtextfont.font = found;
}

qb::dcfont newscreenfont(int kind, int32_t height, bool italic) {
  qb::dcfont f;
  if (gtextcodepage == 932) {
    f.height = -12;
    f.width = 8;
    f.weight = 400;
    f.charset = kCharsetDefault;
    return f;
  }
  f.face = "System";
  int devkind = gwork != nullptr ? gwork->devicekind : 0;
  if ((kind == 0 || kind == 4) && height <= 11 && devkind < 4) {
    height = kind == 0 ? 11 : std::max<int32_t>(8, height);
  } else {
    height = std::max<int32_t>(1, height);
  }
  f.height = height;
  f.weight = (devkind > 3 || kind == 2) ? 400 : (kind == 3 ? 600 : 500);
  f.italic = italic;
  return f;
}

void drawtext(zview_tag* view, int32_t x, int32_t y, int32_t size, const char* text, int count,
              int mode) {
  int32_t h = size / 1000;
  if (h <= 0 || text == nullptr || count <= 0) return;
  qb::DeviceContext* dc = getoutputdc();
  if (dc == nullptr) return;
  flushdrawing();
  // Read, never made: a view that lends its window keeps having no state.
  zscreenstate* st = view != nullptr ? view->screenstate : nullptr;
  const int fontmode = textfontmode(view);
  qb::dcalign previousalign = dc->textalign();
  if (mode != 2) {
    dc->setbkmode(qb::dcbkmode::transparent);
    dc->settextalign(qb::dcalign::baseline);
  }
  bool screenfont = getguirunning() != 0 && view != nullptr &&
                    (fontmode != 1 || (h <= 11 && st != nullptr && st->smallscreenfont != 0));
  if (screenfont) {
    qb::dcfont f = newscreenfont(fontmode == 1 ? 4 : fontmode, h, mode != 0);
    dc->selectfont(f);
    outchars(dc, x, y, text, count, (float)f.height, 0);
  } else {
    qb::dcfont f = gtextfont.font;
    f.height = h;
    f.width = size / 2000;
    bool scaled = view == nullptr || fontmode == 1;
    if (!scaled) {
      dc->selectfont(f);
      // The diameter sign alone comes from the ANSI set.
      if (count == 1 && (unsigned char)text[0] == 0xD8) {
        qb::dcfont ansi = f;
        ansi.charset = kCharsetAnsi;
        dc->selectfont(ansi);
      }
      outchars(dc, x, y, text, count, (float)h, gtextfont.angle);
    } else {
      double sh = std::max(1.0, size * 0.8696 / 1000);
      double sw = std::max(1.0, gtextfont.widthratio * sh);
      f.height = (int32_t)std::lround(sh);
      f.width = (int32_t)std::lround(sw);
      int32_t sx = x + gtextfont.baselinex, sy = y - gtextfont.baseliney;
      // Colour of design texts.
      dc->setextraspacing((int32_t)std::lround(f.width * gtextfont.spacing));
      // In the print's colours a text keeps the pen the plot gave it, as the
      // printer draws it.
      if (gtextfont.callercolour == 0 && gwork->highlightdrawing == 0 && !printpencolours()) {
        zview_tag* current = getcurview();
        if (current != nullptr && current->viewoptions.plotstyle != nullptr) setcolornum(styletextcolour(current));
        else setpencolornum(kTextColourEntry);
        // The items after the text draw in their own pens again.
        forgetpen();
      }
      if (mode != 2) {
        if (gwork->highlightdrawing != 0) setpencolornum(kHighlightColourEntry);
        dc->settextcolor(currentcolorvalue());
      }
      std::string order = visualorder(text, count, f.charset);
      std::vector<int> lens = characterlengths(order.data(), (int)order.size());
      if (mode == 2 || lens.size() == 1) {
        dc->selectfont(f);
        outchars(dc, sx, sy, order.data(), (int)order.size(), (float)sh, gtextfont.angle);
      } else {
        // Advances from a reference font of height 999.
        qb::dcfont ref = f;
        ref.height = 999;
        ref.width = (int32_t)std::lround(gtextfont.widthratio * 999);
        dc->selectfont(ref);
        std::vector<double> advances;
        int pos = 0;
        for (size_t i = 0; i < lens.size(); ++i) {
          int n = lens[i];
          int next = i + 1 < lens.size() ? lens[i + 1] : 0;
          int32_t wboth = 0, wnext = 0, hh = 0;
          bool ok = dc->textextent(order.data() + pos, n + next, &wboth, &hh) &&
                    (next == 0 || dc->textextent(order.data() + pos + n, next, &wnext, &hh));
          advances.push_back(ok ? (double)(wboth - wnext) * size * 0.8696 / 1000 / 999
                                : size / 1000.0);
          pos += n;
        }
        dc->selectfont(f);
        double px = sx, py = sy;
        pos = 0;
        for (size_t i = 0; i < lens.size(); ++i) {
          outchars(dc, (int32_t)std::lround(px), (int32_t)std::lround(py), order.data() + pos,
                   lens[i], (float)sh, gtextfont.angle);
          px += advances[i] * std::cos(gtextfont.angle);
          py -= advances[i] * std::sin(gtextfont.angle);
          pos += lens[i];
        }
      }
    }
  }
  if (mode != 2) {
    dc->setbkmode(qb::dcbkmode::opaque);
    dc->settextalign(previousalign);
    if (st != nullptr) st->fontmode = 0;
    gtextfont.chosen = 0;
  }
}

void measuretext(const char* text, int count, int32_t height, int32_t* width, int32_t* outheight,
                 int32_t* descent) {
  qb::DeviceContext* dc = getoutputdc();
  qb::RasterDC scratch(1, 1);
  if (dc == nullptr) dc = &scratch;
  qb::dcfont previous = dc->font();
  dc->selectfont(newscreenfont(0, height, false));
  int32_t w = 0, h = 0;
  if (!dc->textextent(text, count, &w, &h)) w = h = 0;
  *width = w;
  *outheight = h;
  *descent = dc->textmetrics().descent;
  dc->selectfont(previous);
}

void gettextcellsize(int32_t* width, int32_t* height) {
  // A text font that was never measured counts 8 pixels a character.
  *width = gwindowfonts.cellwidth > 0 ? gwindowfonts.cellwidth : 8;
  *height = 20;
}
