// The printer plot driver: every request of the plot device interface on a
// printer device context, in millimetres.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/graphics/imagefiles.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "korvid/outdevices.h"
#include "korvid/plotdevice.h"
#include "korvid/punchdrivers.h"
#include "korvid/strokefont.h"

namespace {

// The position in this table plus one becomes the driver number. printerof and closeplotdevice
// test for 1, so the printer's name must stay first.
const char* const kDriverNames[] = {"PRTMANu"};
constexpr double kPi = 3.14159265358979323846;

// Borrowed from the caller of isetprintdlg_impl and not freed here, so the record must live for as
// long as it is set.
zprintdlg* handedsettings = nullptr;
std::string handedoutput;
zprintdialogfn printdialog = nullptr;

void setcode(char* code, const char* c) {
  // Copies exactly six characters and no terminator. A blank first character means success, which
  // is what the callers test.
  if (code != nullptr) std::memcpy(code, c, 6);
}

// Whole part toward zero, plus one for a fraction of 0.5 or more.
int32_t printerround(double v) {
  // Negative values are cut and not rounded: 2.5 gives 3, but -2.7 gives -2.
  const double whole = std::trunc(v);
  return static_cast<int32_t>(whole) + (v - whole >= 0.5 ? 1 : 0);
}

int32_t mmtopixels(const zprinterdevice* p, float mm) { return printerround(mm * p->ppix / 25.4); }

void setpen(zprinterdevice* p, int pen, char* code) {
  qb::dcpen dp;
  // The path mode decides the pen: 0 collects a fill outline with a one-pixel pen, 1 draws
  // directly with flat ends and mitred corners, 2 collects a stroke path with the requested cap
  // and join.
  if (p->pathmode == 0) {
    dp.style = qb::kPenSolid | qb::kPenCosmetic;
    dp.width = 1;
  } else {
    const int32_t w = mmtopixels(p, p->penwidth);
    if (w > 0) {
      dp.style = qb::kPenSolid | qb::kPenGeometric | qb::kPenCapFlat | qb::kPenJoinMiter;
      dp.width = w;
      if (p->pathmode == 2) {
        const uint32_t cap = p->cap == 1 ? qb::kPenCapRound : p->cap == 2 ? qb::kPenCapSquare : qb::kPenCapFlat;
        const uint32_t join = p->join == 1 ? qb::kPenJoinRound : p->join == 2 ? qb::kPenJoinBevel : qb::kPenJoinMiter;
        dp.style = qb::kPenSolid | qb::kPenGeometric | cap | join;
        if (p->join == 0) {
          const int32_t m = static_cast<int32_t>(std::lround(w / 10.0));
          // The limit grows with the pen width in steps: 24 pixels give m = 2 and a limit of 2, 30
          // pixels give m = 3 and 6, 50 pixels give m = 5 and 10.
          p->dc->setmiterlimit(static_cast<float>(m <= 1 ? 1 : m == 2 ? 2 : m <= 4 ? m + 3 : m + 5));
        }
      }
    } else {
      // A width that rounds to no pixel at all becomes a cosmetic pen of width 0, the thinnest
      // line the device draws.
      dp.style = qb::kPenSolid | qb::kPenCosmetic;
      dp.width = 0;
    }
  }
  qb::colorref c;
  // A CMYK colour wins over the pen number. Otherwise the tens of the pen choose the colour and
  // the units the dash type: pen 23 is colour 2 with type 3. Outside the table the last CMYK
  // colour stands in.
  if (p->cmykset != 0) c = p->cmykrgb;
  else if (pen / 10 >= 1 && pen / 10 <= kPlotPens) c = p->pentable[pen / 10];
  else c = p->lastrgb;
  // Kept because the end of a fill path colours its brush with the pen of the last item drawn.
  p->pencolour = c;
  dp.color = c;
  if (p->dc == nullptr) {
    setcode(code, "PMEPEN");
    return;
  }
  p->dc->selectpen(dp);
}

void moveorline(zprinterdevice* p, qb::dcpoint a, qb::dcpoint b) {
  bool move;
  // A move starts a new figure. A fill outline moves once, so later start points are ignored and
  // its items must arrive end to end. A stroke path moves where the start differs from the last
  // end in pixels, so that touching items get a proper join.
  if (p->pathmode == 0) move = p->fillsegments == 0;
  else if (p->pathmode == 2) move = p->strokesegments == 0 || a.x != p->lastend.x || a.y != p->lastend.y;
  else move = true;
  if (move) p->dc->moveto(a.x, a.y);
  p->dc->lineto(b.x, b.y);
  if (p->pathmode == 0) ++p->fillsegments;
  else if (p->pathmode == 2) ++p->strokesegments;
  p->lastend = b;
}

void printerline(zprinterdevice* p, const zgeomline& g) {
  moveorline(p, printerpoint(p, g.startx, g.starty), printerpoint(p, g.endx, g.endy));
}

void printerarc(zprinterdevice* p, const zgeomline& g) {
  const qb::dcpoint s = printerpoint(p, g.startx, g.starty), e = printerpoint(p, g.endx, g.endy);
  // An arc too small to leave its pixel becomes one short line. The sweep test lets a full circle
  // through, whose start and end also coincide.
  if (s.x == e.x && s.y == e.y && std::fabs(g.sweep) < 3.1415f) {
    moveorline(p, s, e);
    return;
  }
  const double ppi = std::max(p->ppix, p->ppiy);
  // The number of chords grows with the root of the radius in pixels and with the sweep, up to
  // 100. A half circle of radius 10 mm at 600 pixels per inch gives 9.85 * 3.14 = 30.9, so 31
  // chords.
  const int n = std::min(100, static_cast<int>(std::sqrt(g.radius * 0.016 * ppi + 1.0) * std::fabs(g.sweep)) + 1);
  const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  qb::dcpoint prev = s;
  for (int k = 1; k <= n; ++k) {
    // The last chord ends on the given end point and not on a computed one, so the next item of a
    // path connects without a one-pixel gap.
    qb::dcpoint q = e;
    if (k < n) {
      const double a = a0 + g.sweep * k / n;
      q = printerpoint(p, static_cast<float>(g.centrex + g.radius * std::cos(a)),
                       static_cast<float>(g.centrey + g.radius * std::sin(a)));
    }
    moveorline(p, prev, q);
    prev = q;
  }
}

// The piece of a line or arc between two distances along it.
zgeomline pieceof(const zgeomline& g, float from, float to) {
  zgeomline piece = g;
  // Stands in for a missing length so that the divisions below stay defined.
  const float len = g.length > 0 ? g.length : 1.0f;
  if (g.radius <= 0) {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    piece.startx = g.startx + dx * from / len;
    piece.starty = g.starty + dy * from / len;
    piece.endx = g.startx + dx * to / len;
    piece.endy = g.starty + dy * to / len;
  } else {
    const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    const double a = a0 + g.sweep * from / len, b = a0 + g.sweep * to / len;
    piece.startx = static_cast<float>(g.centrex + g.radius * std::cos(a));
    piece.starty = static_cast<float>(g.centrey + g.radius * std::sin(a));
    piece.endx = static_cast<float>(g.centrex + g.radius * std::cos(b));
    piece.endy = static_cast<float>(g.centrey + g.radius * std::sin(b));
    // The sweep keeps its sign and so its direction. For a 90 degree arc of length 20, the piece
    // from 5 to 10 starts 22.5 degrees along and sweeps 22.5 degrees.
    piece.sweep = g.sweep * (to - from) / len;
  }
  piece.length = to - from;
  return piece;
}

void drawpiece(zprinterdevice* p, const zgeomline& g) {
  if (g.radius > 0) printerarc(p, g);
  else printerline(p, g);
}

void textcolour(zprinterdevice* p, int pen) {
  qb::colorref c;
  if (p->cmykset != 0) c = p->cmykrgb;
  else if (pen / 10 >= 1 && pen / 10 <= kPlotPens) c = p->pentable[pen / 10];
  else c = p->lastrgb;
  p->dc->settextcolor(c);
}

void printertext(zprinterdevice* p, const char* text, int length, zcoord_tag pos, float height, float angle,
                 int pen) {
  // The core's texts are in code page 936: fonts of character set 1.
  std::vector<qb::dcfont> fonts = p->dc->enumfonts(p->face, 1);
  double ratio = 0.5;
  // The first font found supplies the width to height ratio; the height may be negative, hence
  // abs. Without a usable font the ratio stays 0.5.
  if (!fonts.empty() && fonts.front().height != 0 && fonts.front().width > 0)
    ratio = static_cast<double>(fonts.front().width) / std::abs(fonts.front().height);
  qb::dcfont f;
  const double h = p->ppix * height * 1.569 / 25.4;
  // A text height of 3 mm at 600 pixels per inch gives 111.2, so a font height of 111.
  f.height = static_cast<int32_t>(std::lround(h));
  f.width = static_cast<int32_t>(std::lround(h * ratio * (p->textwidth > 0 ? p->textwidth : 1.0f)));
  // The same rounding as the page coordinates: a negative turn is cut toward zero.
  f.escapement = printerround(angle * 180.0 / kPi * 10.0);
  // Style 2 is italic, 3 bold and 4 both; other values are upright and of normal weight.
  f.weight = p->fontstyle == 3 || p->fontstyle == 4 ? 700 : 400;
  f.italic = p->fontstyle == 2 || p->fontstyle == 4;
  f.charset = 1;
  f.face = p->face;
  // Font, background mode and alignment are saved and put back at the end, because the device
  // context may belong to the caller and serves the rest of the plot.
  const qb::dcfont oldfont = p->dc->font();
  const qb::dcbkmode oldmode = p->dc->bkmode();
  const qb::dcalign oldalign = p->dc->textalign();
  p->dc->selectfont(f);
  p->dc->setextraspacing(static_cast<int32_t>(std::lround(f.width * p->textspacing)));
  textcolour(p, pen);
  p->dc->setbkmode(qb::dcbkmode::transparent);
  p->dc->settextalign(qb::dcalign::baseline);
  // The offset is taken along the text and then turned with it. At height 10 and angle 0 the text
  // starts 2.36 mm further left and 0.3 mm lower.
  const double ox = -0.236 * height, oy = -0.03 * height;
  const double c = std::cos(angle), s = std::sin(angle);
  const qb::dcpoint at = printerpoint(p, static_cast<float>(pos.x + ox * c - oy * s),
                                      static_cast<float>(pos.y + ox * s + oy * c));
  p->dc->textout(at.x, at.y, text, length);
  p->dc->setbkmode(oldmode);
  p->dc->settextalign(oldalign);
  p->dc->selectfont(oldfont);
}

void openprinterdevice(int unit, zprinterdevice** out, char* code) {
  *out = nullptr;
  zprinterdevice* p = new zprinterdevice{};
  p->unit = unit;
  // A handed context belongs to a print job of the caller: ownsjob stays 0, so the document is
  // neither started nor ended here and the context is not deleted. Without one, the print dialog
  // supplies a context that this device owns.
  if (handedsettings != nullptr && handedsettings->dc != nullptr) {
    p->dc = handedsettings->dc;
  } else {
    zprintdlg dialog{nullptr, 1, 0};
    if (printdialog == nullptr || !printdialog(&dialog) || dialog.dc == nullptr) {
      delete p;
      setcode(code, "UDVCAN");
      return;
    }
    p->dc = dialog.dc;
    p->ownsjob = 1;
  }
  qb::PrinterDC* dc = p->dc;
  p->raster = dc->rastercapable() ? 1 : 0;
  p->page = zsize_tag{0.0f, dc->pagewidthmm(), 0.0f, dc->pageheightmm()};
  p->ppix = static_cast<int16_t>(dc->pixelsperinchx());
  p->ppiy = static_cast<int16_t>(dc->pixelsperinchy());
  p->resx = static_cast<int16_t>(dc->width());
  p->resy = static_cast<int16_t>(dc->height());
  // The first pen and brush are remembered so that they can be selected again after a fill and at
  // closing.
  p->initialpen = dc->pen();
  p->initialbrush = dc->brush();
  p->palettesize = dc->palettesize();
  p->numcolours = dc->numcolours();
  const int bits = dc->planes() * dc->bitsperpixel();
  // A shift by 31 or more would overflow an int, so such depths count as INT32_MAX; 24 bits give
  // 16777216.
  p->colourcount = bits >= 31 ? INT32_MAX : 1 << bits;
  dc->setstretchmode(qb::stretchmode::halftone);
  p->pathmode = 1;
  // Entry 0 is left alone, since a pen below 10 does not look its colour up here.
  for (int k = 1; k <= kPlotPens; ++k) p->pentable[k] = plotpencolour(k);
  p->penwidth = 1.0f;
  p->cap = 1;
  p->join = 0;
  // Dash, gap, dash, gap in millimetres, stored from index 1 so that the last digit of the pen
  // indexes the pattern directly.
  static const float kNtDashes[3][4] = {{3, 1, 3, 1}, {3, 1, 1, 1}, {1, 1, 1, 1}};
  for (int t = 0; t < 3; ++t) std::memcpy(p->dashes[t + 1], kNtDashes[t], sizeof kNtDashes[t]);
  if (p->ownsjob != 0) {
    if (!dc->startdoc("PlenorCAD Plot", handedoutput)) {
      setcode(code, "PMDERR");
    } else if (!dc->startpage()) {
      setcode(code, "PMPERR");
    }
  } else if (!dc->startpage()) {
    setcode(code, "PMPERR");
  }
  // This test relies on code having been blanked before the call, as opendriverdevice does. On
  // failure a handed context is left to its owner.
  if (code != nullptr && code[0] != ' ') {
    if (p->ownsjob != 0) delete p->dc;
    delete p;
    return;
  }
  *out = p;
}

void closeprinterdevice(zprinterdevice* p) {
  if (p == nullptr) return;
  if (p->dc != nullptr) {
    // The page must end before the document, and the document before the context goes. On a handed
    // context the page opened here is ended, but its document stays open for the caller.
    p->dc->endpage();
    if (p->ownsjob != 0) p->dc->enddoc();
    p->dc->selectpen(p->initialpen);
    if (p->ownsjob != 0) delete p->dc;
  }
  delete p;
}

}  // namespace

// ---- print settings

void isetprintdlg_impl(zprintdlg* record, const char* outputfile) {
  handedsettings = record;
  handedoutput = outputfile != nullptr ? outputfile : "";
}

zprintdlg* getprintsettings() { return handedsettings; }
// The pointer is good until the next isetprintdlg_impl, which overwrites the string.
const char* getprintoutputfile() { return handedsettings != nullptr ? handedoutput.c_str() : nullptr; }
void setprintdialog(zprintdialogfn fn) { printdialog = fn; }

// ---- helpers

zprinterdevice* printerof(zplotdevice* device) {
  // Gives null for a missing device and for another driver's, so the cast is reached for driver 1
  // alone; the request functions test for null before touching the printer.
  return device != nullptr && device->driver == 1 ? static_cast<zprinterdevice*>(device->context) : nullptr;
}

qb::dcpoint printerpoint(const zprinterdevice* p, float x, float y) {
  x -= p->originx;
  y -= p->originy;
  // The page origin is taken off first, then y is turned over. With resy 6600 and 600 pixels per
  // inch, y = 25.4 becomes row 6600 - 1 - 600 = 5999.
  return qb::dcpoint{printerround(x * p->ppix / 25.4), p->resy - 1 - printerround(y * p->ppiy / 25.4)};
}

void printercmyktorgb(zprinterdevice* p) {
  uint8_t rgb[3];
  cmykpercenttorgb(p->cmyk[0], p->cmyk[1], p->cmyk[2], p->cmyk[3], rgb);
  p->cmykrgb = qb::rgbcolor(rgb[0], rgb[1], rgb[2]);
  // Stored here as well, so pens outside the table keep this colour after CMYK is switched off.
  p->lastrgb = p->cmykrgb;
}

qb::colorref plotpencolour(int pen) {
  if (pen == 0) return qb::rgbcolor(255, 255, 255);
  if (pen == 1) return qb::rgbcolor(0, 0, 0);
  static const int kLevel[3] = {0, 127, 255};
  // From pen 2 on, the number modulo 27 is read as three base-3 digits for red, green and blue.
  // Pen 5 has the digits 0, 1, 2 and gives (0, 127, 255). The second modulo folds negative numbers
  // into the same range.
  const int place = ((pen % 27) + 27) % 27;
  return qb::rgbcolor(kLevel[place / 9], kLevel[(place / 3) % 3], kLevel[place % 3]);
}

// ---- the device interface

void opendriverdevice(const char* name, zplotdevice** device, zsize_tag* extent, int* flag, char* code) {
  *device = nullptr;
  // Blanked first, because openprinterdevice takes a nonblank first character for a failure.
  setcode(code, "      ");
  char upper[kOutDeviceNameSize] = {};
  std::snprintf(upper, sizeof upper, "%s", name != nullptr ? name : "");
  for (char* c = upper; *c != '\0'; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 32);
  int unit = 1;
  int driver = 0;
  for (size_t k = 0; k < sizeof kDriverNames / sizeof kDriverNames[0]; ++k)
    if (matchdevicename(kDriverNames[k], upper, &unit)) driver = static_cast<int>(k) + 1;
  if (driver == 0) {
    setcode(code, "UDVNAM");
    return;
  }
  zprinterdevice* p = nullptr;
  openprinterdevice(unit, &p, code);
  if (p == nullptr) return;
  *device = new zplotdevice{1, p};
  if (extent != nullptr) *extent = p->page;
  if (flag != nullptr) *flag = 1;
}

void closeplotdevice(zplotdevice** slot, char* code) {
  setcode(code, "      ");
  // The slot is cleared at the end, so closing it a second time stops here.
  if (slot == nullptr || *slot == nullptr) return;
  if ((*slot)->driver == 1) closeprinterdevice(static_cast<zprinterdevice*>((*slot)->context));
  delete *slot;
  *slot = nullptr;
}

void plotdevicecontrol(zplotdevice* device, int /*request*/, char* code) {
  // The printer refuses control requests, whatever their number.
  if (device != nullptr && device->driver == 1) setcode(code, "UDVCTL");
}

int plotdeviceinquireint(zplotdevice* device, int request, int16_t* value) {
  zprinterdevice* p = printerof(device);
  // The result is 0 when the request was handled, -1 without a device, and the driver number minus
  // one for a device of another driver.
  if (p == nullptr) return device != nullptr ? device->driver - 1 : -1;
  switch (request) {
    case 1001: case 1002: case 1003: case 1005: case 1412: case 1415: *value = 1; break;
    // The count can be as large as INT32_MAX and must fit 16 bits.
    case 1006: *value = static_cast<int16_t>(std::min(p->colourcount, 32767)); break;
    case kReqRaster: *value = p->raster != 0 ? 2 : 0; break;
    default: *value = 0; break;
  }
  return 0;
}

int plotdeviceinquirereal(zplotdevice* device, int request, float* value) {
  zprinterdevice* p = printerof(device);
  if (p == nullptr) return device != nullptr ? device->driver - 1 : -1;
  if (request >= 1011 && request <= 1017) *value = -1.0f;
  else if (request == kReqPixelX) *value = p->resx > 0 ? p->page.xmax / p->resx : 0.0f;
  else if (request == kReqPixelY) *value = p->resy > 0 ? p->page.ymax / p->resy : 0.0f;
  else *value = 0.0f;
  return 0;
}

int plotdevicesetint(zplotdevice* device, int request, int value) {
  zprinterdevice* p = printerof(device);
  if (p == nullptr) return device != nullptr ? device->driver - 1 : -1;
  switch (request) {
    // The same request number means three things: the style as an integer, the width factor as a
    // real and the face in plotdevicesetfont.
    case kReqTextWidth: p->fontstyle = static_cast<int16_t>(value); break;
    case kReqFillPath:
      if (value > 0) {
        p->pathmode = 0;
        // Reset so that the first item of the outline moves to its start.
        p->fillsegments = 0;
        p->dc->beginpath();
      } else if (p->pathmode == 0) {
        p->dc->endpath();
        qb::dcbrush b;
        b.kind = qb::dcbrushkind::solid;
        b.color = p->cmykset != 0 ? p->cmykrgb : p->pencolour;
        p->dc->selectbrush(b);
        p->dc->strokeandfillpath();
        p->dc->selectbrush(p->initialbrush);
        p->pathmode = 1;
        p->cmykset = 0;
      }
      break;
    case kReqStrokePath:
      if (value > 0) {
        p->pathmode = 2;
        p->strokesegments = 0;
        p->dc->beginpath();
      } else if (p->pathmode == 2) {
        p->dc->endpath();
        p->dc->strokepath();
        p->pathmode = 1;
        // The width returns to 1 mm after each stroke path, so it must be set again for the next.
        p->penwidth = 1.0f;
      }
      break;
    case kReqLineCap: p->cap = static_cast<int16_t>(value); break;
    case kReqLineJoin: p->join = static_cast<int16_t>(value); break;
    default: break;
  }
  return 0;
}

int plotdevicesetreal(zplotdevice* device, int request, float value) {
  zprinterdevice* p = printerof(device);
  if (p == nullptr) return device != nullptr ? device->driver - 1 : -1;
  switch (request) {
    case kReqPenWidth: p->penwidth = value; break;
    case kReqCyan: case kReqMagenta: case kReqYellow:
      // The request numbers of cyan, magenta and yellow must be consecutive, as they index the
      // array.
      p->cmyk[request - kReqCyan] = value;
      p->cmykset = 1;
      break;
    case kReqBlack:
      p->cmyk[3] = value;
      // The conversion happens at black, so black must be sent last, as plotdevicecmyk does.
      printercmyktorgb(p);
      p->cmykset = 1;
      break;
    case kReqCmykOff: p->cmykset = 0; break;
    case kReqTextWidth: p->textwidth = value; break;
    case kReqTextSpacing: p->textspacing = value; break;
    case kReqPageXmin: case kReqPageYmin: case kReqPageXmax: p->pagewindow[request - kReqPageXmin] = value; break;
    case kReqPageYmax:
      p->pagewindow[3] = value;
      // The sheet opened with the device holds the first page.
      if (p->pageshanded++ > 0 && p->dc != nullptr) {
        p->dc->endpage();
        p->dc->startpage();
      }
      // With a window from x = 210 a point at 250 prints 40 mm from the left. A limit that is not
      // finite leaves the origin at 0.
      p->originx = std::isfinite(p->pagewindow[0]) ? p->pagewindow[0] - p->page.xmin : 0.0f;
      p->originy = std::isfinite(p->pagewindow[1]) ? p->pagewindow[1] - p->page.ymin : 0.0f;
      break;
    default: break;  // plot window limits and the rest: nothing on a printer
  }
  return 0;
}

int plotdevicesetfont(zplotdevice* device, int request, const char* face, int value) {
  zprinterdevice* p = printerof(device);
  if (p == nullptr) return device != nullptr ? device->driver - 1 : -1;
  if (request == kReqTextWidth) {
    // An empty face sends later texts to the stroke font.
    std::snprintf(p->face, sizeof p->face, "%s", face != nullptr ? face : "");
    (void)value;
  }
  return 0;
}

void plotdevicefillpath(zplotdevice* device, int begin) { plotdevicesetint(device, kReqFillPath, begin); }

void plotdevicestrokepath(zplotdevice* device, int begin, int cap, int join) {
  // Cap and join are set before the path opens, and the ending call ignores them.
  if (begin > 0) {
    plotdevicesetint(device, kReqLineCap, cap);
    plotdevicesetint(device, kReqLineJoin, join);
  }
  plotdevicesetint(device, kReqStrokePath, begin);
}

void plotdevicecmyk(zplotdevice* device, float c, float m, float y, float k) {
  plotdevicesetreal(device, kReqCyan, c);
  plotdevicesetreal(device, kReqMagenta, m);
  plotdevicesetreal(device, kReqYellow, y);
  plotdevicesetreal(device, kReqBlack, k);
}

void plotdevicepenwidth(zplotdevice* device, float width) { plotdevicesetreal(device, kReqPenWidth, width); }

void plotdeviceitem(zplotdevice* device, const zgeomline* line, int pen, char* code) {
  setcode(code, "      ");
  zprinterdevice* p = printerof(device);
  if (p == nullptr || line == nullptr) return;
  setpen(p, pen, code);
  if (code != nullptr && code[0] != ' ') return;
  const int type = ((pen % 10) + 10) % 10;
  // Other types, and lines too short to divide, are drawn solid.
  if (type < 1 || type > 3 || line->length <= 0.005f) {
    drawpiece(p, *line);
    return;
  }
  const float* d = p->dashes[type];
  const float len = line->length;
  float pos = 0.0f;
  for (;;) {
    bool secondskipped = false;
    for (int k = 0; k < 2; ++k) {
      const float end = pos + d[2 * k];
      // A dash that does not fit whole is left out, but the second one is still tried. A line of
      // 10 mm with type 2 draws 0 to 3, 4 to 5, 6 to 9, and then stops.
      if (end > len - 0.005f) {
        if (k == 1) secondskipped = true;
        continue;
      }
      drawpiece(p, pieceof(*line, pos, end));
      pos = end + d[2 * k + 1];
    }
    // The second test ends a pattern without length, which would otherwise repeat at the same
    // place.
    if (secondskipped || d[0] + d[1] <= 0.0f) break;
  }
}

void plotdevicetext(zplotdevice* device, const char* text, int length, zcoord_tag position, float height,
                    float angle, int pen, char* code) {
  setcode(code, "      ");
  zprinterdevice* p = printerof(device);
  if (p == nullptr || text == nullptr || length <= 0) return;
  if (p->face[0] != '\0') {
    if (height > 0.0f) printertext(p, text, length, position, height, angle, pen);
    return;
  }
  // Without a face the characters become stroke lines sent through plotdeviceitem, so pen colour,
  // dash type and page origin apply to them as to plot lines.
  zcoord_tag advance, up;
  strokecharaxes(height, angle, 0.0f, &advance, &up);
  zitem* list = nullptr;
  for (int k = 0; k < length; ++k) {
    drawstrokechar(static_cast<uint8_t>(text[k]), k + 1, position, advance, up, &list);
    for (zitem* i = list; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE) plotdeviceitem(device, &asline(i)->geom, pen, code);
  }
  idelitemlist_impl(&list);
}
