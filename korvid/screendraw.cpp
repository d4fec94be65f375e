/*
 * Turns pen, line, fill, marker and pixel-row calls into operations on one current device context,
 * with the drawing state held in file-level variables that the functions share. addpolysegment
 * gathers joined segments in a point buffer, and flushpolyline sends them out through
 * drawdashedpolyline, which has dashsegment cut them when a dash pattern is set. Pending points
 * take the colour, width, dash and raster mode in force at the flush, so applypenrgb, setdash,
 * setpenshape and setxordrawing flush before changing these; applypenrgb skips this while a
 * polygon is being collected. A target must be set with setoutputtarget before the flush, or the
 * points are dropped. Beside this, a pool supplies the per-view screen records, and the bitmap
 * builders and the line-style sample work without the shared pen state.
 */
#include "korvid/screendraw.h"

#include "korvid/outdevices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/cmdwindows.h"
#include "korvid/palette.h"

using qb::colorref;
using qb::dcpoint;

// Holds each of 0 to 15 once. The value serves as a threshold, so a colour between two cube levels
// becomes a scattered mix of both.
const int kDitherMatrix[4][4] = {{0, 12, 3, 15}, {8, 4, 11, 7}, {2, 14, 1, 13}, {10, 6, 9, 5}};

namespace {

constexpr int kPolyCapacity = 10000;
constexpr int kDashOpCapacity = 10000;

// Output target.
zwnddata_tag* gOutWnd = nullptr;
qb::DeviceContext* gOutDC = nullptr;

// Drawing state.
int gCurColour = -1;
int gCurPen = -1;
// Last pen colour asked for. It is recorded even without a device context, so that the pen can be
// selected again later.
colorref gCurValue = 0;
colorref gBrushValue = 0;
// 1 selects solid brushes; any other value selects the 8 x 8 pattern in gDitherPattern.
int gBrushMode = 1;
uint32_t gPenStyle = qb::kPenSolid;
int gPenWidth = 1;
// Three widths are kept apart: gRequestedWidth is what setlinewidth asked for, gPenWidth is what
// the next pen is made with, and gCreatedWidth is that of the pen last selected, or -1 to match no
// request.
int gRequestedWidth = 1;
int gCreatedWidth = 1;
std::vector<uint32_t> gUserDash;
int gDashIndex = 0;
// 0: ordinary lines, whose style and width are rebuilt with each colour. 1: the shape given to
// setpenshape is kept and setdash is ignored. 2: points are collected as a polygon outline.
int16_t gPenMode = 0;
int gXorFlag = -1;
std::vector<dcpoint> gPoly(kPolyCapacity);
int gPolyCount = 0;
// End of the last segment stored; a new segment continues the polyline only if it starts exactly
// here.
dcpoint gLastPoint{0, 0};
int32_t gDashOriginX = 0, gDashOriginY = 0;
colorref gDitherPattern[64];
bool gWindowCleared = false;
bool gBackgroundSet = false;
colorref gBackground = 0;

// Lengths in pixels, alternately drawn and skipped, starting with a drawn one. Pattern 2 draws 10,
// skips 3, draws 3 and skips 3, so it repeats every 19 pixels.
const int kPatterns[5][4] = {{0, 0, 0, 0}, {6, 6, 0, 0}, {10, 3, 3, 3}, {3, 3, 0, 0}, {3, 9, 0, 0}};
const int kPatternElements[5] = {0, 2, 4, 2, 2};

const uint32_t kJoins[3] = {qb::kPenJoinMiter, qb::kPenJoinRound, qb::kPenJoinBevel};
const uint32_t kCaps[3] = {qb::kPenCapFlat, qb::kPenCapRound, qb::kPenCapSquare};

// Screen-state pool.
std::vector<zscreenstate*> gStateBlocks;
// Head of the list of unused records, linked through nextfree. Records are handed out from the
// front and returned to it.
zscreenstate* gStateFree = nullptr;

// Keeps the table index within 0 to 4: a negative index, such as the -1 left by resetpen, becomes
// 1, and one above 4 becomes 4.
int patternof(int index) {
  if (index < 0) return 1;
  if (index > 4) return 4;
  return index;
}

void selectbrushvalue(qb::DeviceContext* dc, colorref value) {
  qb::dcbrush b;
  if (gBrushMode == 1) {
    b.kind = qb::dcbrushkind::solid;
    b.color = value;
  } else {
    b.kind = qb::dcbrushkind::pattern;
    b.color = value;
    std::memcpy(b.pattern, gDitherPattern, sizeof gDitherPattern);
  }
  dc->selectbrush(b);
  dc->setbkmode(qb::dcbkmode::transparent);
  dc->setbkcolor(value);
}

void selectscreenpalette(qb::DeviceContext* dc) {
  zpalette* pal = getscreenpalette();
  if (dc == nullptr || pal == nullptr) return;
  dc->selectpalette(std::vector<colorref>(pal->colours, pal->colours + pal->size));
}

// Rounds halves away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3, and rising and
// falling lines are rounded alike.
int32_t roundhalfaway(double v) { return (int32_t)(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

}  // namespace

// ---- screen-state pool

zscreenstate* viewscreenstate(zview_tag* view) {
  if (view == nullptr) return nullptr;
  if (view->screenstate != nullptr) return view->screenstate;
  if (gStateFree == nullptr) {
    zscreenstate* block = new zscreenstate[16]();
    gStateBlocks.push_back(block);
    for (int i = 0; i < 16; ++i) {
      block[i].nextfree = gStateFree;
      gStateFree = &block[i];
    }
  }
  zscreenstate* s = gStateFree;
  // The link must be read before the record is reset below, as the reset clears nextfree too.
  gStateFree = s->nextfree;
  *s = zscreenstate{};
  s->owner = view;
  view->screenstate = s;
  return s;
}

// Clears the view's pointer in every case, but returns the record to the pool only if it lies in a
// block still held and names this view as its owner.
void releasescreenstate(zview_tag* view) {
  if (view == nullptr || view->screenstate == nullptr) return;
  zscreenstate* s = view->screenstate;
  view->screenstate = nullptr;
  // A record from before the core was last ended, or one reached through a
  // copy of the view, is not this view's to give back.
  bool live = false;
  // Compared as integers, because ordering pointers into different arrays gives no specified
  // result in C++.
  const auto at = reinterpret_cast<uintptr_t>(s);
  for (const zscreenstate* b : gStateBlocks) {
    const auto first = reinterpret_cast<uintptr_t>(b);
    live = live || (at >= first && at < first + 16 * sizeof *b);
  }
  // The order matters: owner may be read only once the address is known to lie in a live block.
  if (!live || s->owner != view) return;
  freeoutdevice(&s->plotrecord);
  s->owner = nullptr;
  s->nextfree = gStateFree;
  gStateFree = s;
}

void freescreenstates() {
  // Views still open at the end keep their records to here: their plots go
  // with the blocks.
  for (zscreenstate* b : gStateBlocks)
    for (int i = 0; i < 16; ++i) freeoutdevice(&b[i].plotrecord);
  // Blocks go only after the loop above has released the plots, since the plot pointers are stored
  // inside them.
  for (zscreenstate* b : gStateBlocks) delete[] b;
  gStateBlocks.clear();
  gStateFree = nullptr;
}

// ---- output target

void setoutputtarget(zwnddata_tag* window, qb::DeviceContext* dc) {
  gOutWnd = window;
  gOutDC = dc;
  // A null window leaves the dash origin as it was. Points still pending are drawn on whichever
  // target is set when they are flushed, so flush before switching if they belong to the old one.
  if (window != nullptr) setdashorigin(window->dashoriginx, window->dashoriginy);
}

zwnddata_tag* getoutputwindow() { return gOutWnd; }
qb::DeviceContext* getoutputdc() { return gOutDC; }

void setdashorigin(int32_t x, int32_t y) {
  gDashOriginX = x;
  gDashOriginY = y;
}

// ---- colours

qb::colorref cubecolorref(int number) {
  // With the mode at 0, displayhaspalette runs first and the mode is read again afterwards.
  if (gpalettemode == 0) displayhaspalette();
  if (gpalettemode == 1) return qb::paletteref(number & 0xFFFF);
  return cubergb(number);
}

namespace {
bool gPrintPens = false;
}  // namespace

void setprintpencolours(bool on) { gPrintPens = on; }
bool printpencolours() { return gPrintPens; }

// Reads the pen as three base-3 digits for red, green and blue and doubles each to reach cube
// levels 0, 2 and 4. Pen 5 has digits 0, 1, 2 and gives 10 + 4 = 14; pen 26 gives 124, which is
// white.
int pencolornumber(int pen) {
  pen %= 27;
  // The remainder of a negative number is negative or zero in C++, so pen -1 becomes 26 here.
  // Wrapping comes before the printer test, so pen 27 counts as pen 0 there.
  if (pen < 0) pen += 27;
  if (gPrintPens || (gwork != nullptr && gwork->devicekind >= 2)) {
    if (pen == 0) return 124;
    if (pen == 1) return 0;
  }
  return 50 * (pen / 9) + 10 * ((pen / 3) % 3) + 2 * (pen % 3);
}

qb::colorref backgroundcolor() {
  if (!gBackgroundSet) return getguirunning() != 0 ? qb::rgbcolor(255, 255, 255) : 0;
  return gBackground;
}

void resetbackgroundcolor() { gBackgroundSet = false; }

void setbackgroundcolorvalue(qb::colorref value) {
  gBackground = value;
  gBackgroundSet = true;
}

// ---- pens and brushes

void setbrushrgb(qb::DeviceContext* dc, colorref value) {
  gBrushValue = value;
  if (dc == nullptr) return;
  selectbrushvalue(dc, value);
}

void setbrushcolor(qb::DeviceContext* dc, int number) { setbrushrgb(dc, cubecolorref(number)); }
void setpencolor(qb::DeviceContext* dc, int number) { setpenrgb(dc, cubecolorref(number)); }

// Makes and selects a pen from the current style and width. It does not flush, so a caller
// changing the output pen must have drawn the pending points first.
void setpenrgb(qb::DeviceContext* dc, colorref value) {
  gCurValue = value;
  if (dc == nullptr) return;
  qb::dcpen pen;
  pen.style = gPenStyle;
  pen.width = std::max(1, gPenWidth);
  pen.color = value;
  if (!gUserDash.empty()) {
    pen.style = (pen.style & ~qb::kPenKindMask) | qb::kPenUserDash;
    pen.dashes = gUserDash;
  }
  dc->selectpen(pen);
  gCreatedWidth = pen.width;
}

void applypenrgb(colorref value) {
  // Pending lines belong to the old colour and must go out before it changes. In mode 2 the points
  // are an unfinished outline, which a flush would draw as lines and empty.
  if (gPenMode != 2) flushpolyline();
  if (gPenMode == 0) {
    gPenStyle = qb::kPenGeometric | qb::kPenJoinMiter | qb::kPenCapFlat;
    gPenWidth = gRequestedWidth;
  }
  setpenrgb(gOutDC, value);
}

void setcolornum(int number) {
  gCurColour = number;
  applypenrgb(cubecolorref(number));
}

qb::colorref currentcolorvalue() { return gCurColour >= 0 ? cubecolorref(gCurColour) : gCurValue; }

void setpencolornum(int pen) {
  int number = pencolornumber(pen);
  if (number != gCurColour) setcolornum(number);
}

void setpen(int pen) {
  // While changes are held the pen number is not recorded either, so the same pen is applied when
  // it is set again after the hold ends.
  if (gwork != nullptr && gwork->penchangesheld != 0) return;
  if (gPenMode == 0 && pen == gCurPen) return;
  gCurPen = pen;
  setpencolornum(pen);
}

void forgetpen() { gCurPen = -1; }

// Approximates a colour by 16 cube colours, one per threshold, and lays them out as the brush
// pattern. A component of 100 gives (159 - 4k) / 63, which is level 2 for k from 0 to 8 and level
// 1 for k from 9 to 15, so nine cells in sixteen take the higher level.
void setrgbcolor(colorref value) {
  int r = qb::redof(value), g = qb::greenof(value), b = qb::blueof(value);
  int dither[16];
  for (int k = 0; k < 16; ++k)
    dither[k] = 25 * ((r + 59 - 4 * k) / 63) + 5 * ((g + 59 - 4 * k) / 63) + (b + 59 - 4 * k) / 63;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) gDitherPattern[y * 8 + x] = cubecolorref(dither[kDitherMatrix[y % 4][x % 4]]);
  // A thin line cannot show the pattern, so the entry of a middle threshold stands for the whole
  // colour; a palette display also draws its pen in it.
  gCurColour = dither[7];
  colorref penvalue = gpalettemode == 1 ? cubecolorref(dither[7]) : (value & 0xFFFFFF);
  // During a polygon only the value is stored, as fillpolygon makes its brush from it and the
  // collected points must stay.
  if (gPenMode == 2) gCurValue = penvalue;
  else applypenrgb(penvalue);
  gBrushMode = 0;
}

// Converts a width to pixels at 0.29 units per pixel and keeps it within 1 to 100000: at scale 1,
// a width of 1.0 gives 3.45 and so 3 pixels. With no line pending only the request is stored, and
// applypenrgb picks it up in mode 0.
void setlinewidth(float width) {
  double scale = (gwork != nullptr && gwork->plotscale > 0) ? gwork->plotscale : 1.0;
  long px = std::lround(scale * (double)width / 0.29);
  if (px < 1) px = 1;
  if (px > 100000) px = 100000;
  gRequestedWidth = (int)px;
  if (gPolyCount > 0 && gPenMode < 2 && gRequestedWidth != gCreatedWidth) {
    // The flush has to precede the new pen, or the points already collected would be drawn in the
    // new width.
    flushpolyline();
    gPenWidth = gRequestedWidth;
    setpenrgb(gOutDC, gCurValue);
  }
}

void setpenshape(int join, int cap, int width) {
  flushpolyline();
  // Index 0 makes shaped lines solid; setdash cannot change it while the mode is 1.
  gDashIndex = 0;
  gPenStyle = qb::kPenGeometric | kJoins[std::clamp(join, 0, 2)] | kCaps[std::clamp(cap, 0, 2)];
  gPenWidth = std::max(1, width);
  setpenrgb(gOutDC, gCurValue);
  gPenMode = 1;
}

void setdash(int index) {
  if (index == gDashIndex || gPenMode != 0) return;
  // Dashes are cut at the flush, not when a segment is added, so pending points must go out under
  // the old index.
  flushpolyline();
  gDashIndex = index;
  gPenStyle = qb::kPenGeometric | qb::kPenJoinMiter | qb::kPenCapFlat;
  gUserDash.clear();
  setpenrgb(gOutDC, gCurColour >= 0 ? cubecolorref(gCurColour) : gCurValue);
}

void resetpen() {
  flushpolyline();
  gPenWidth = 1;
  gRequestedWidth = 1;
  // Differs from every index from 0 up, so the next setdash with such an index is not skipped as
  // unchanged. No pen is selected here; the reset values take effect with the next one made.
  gDashIndex = -1;
  gPenMode = 0;
  gPenStyle = qb::kPenSolid;
  gCreatedWidth = 1;
}

void resetbrushmode() {
  gBrushMode = 1;
  // Forgetting colour and pen makes the next setpen apply its colour again instead of returning
  // early.
  gCurColour = -1;
  gCurPen = -1;
}

void resetcolors() {
  gCurColour = -1;
  gCurPen = -1;
  // No requested width is below 1, so -1 makes setlinewidth renew the pen if lines are pending.
  gCreatedWidth = -1;
  if (gwork != nullptr) gwork->penchangesheld = 0;
  displayhaspalette();
  selectscreenpalette(gOutDC);
}

void setscreenpalette(const void*) {
  gCurColour = -1;
  selectscreenpalette(gOutDC);
}

void reselectdriverobjects(qb::DeviceContext* dc) {
  if (dc == nullptr) return;
  setpenrgb(dc, gCurValue);
  selectbrushvalue(dc, gBrushValue);
}

void setxordrawing(int flag) {
  // Pending points were added under the old raster mode and must be drawn before it changes.
  flushdrawing();
  gXorFlag = flag;
  if (gOutDC != nullptr) gOutDC->setrop(flag != 0 ? qb::dcrop::exclusiveor : qb::dcrop::copy);
}

// ---- lines

void addpolysegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (gPenMode != 2) {
    // A full buffer is drawn and restarted at this segment's start, so the line stays connected on
    // screen.
    if (gPolyCount > 0 &&
        (x0 != gLastPoint.x || y0 != gLastPoint.y || gPolyCount >= kPolyCapacity - 1))
      flushpolyline();
    if (gPolyCount == 0) {
      gPoly[0] = {x0, y0};
      gPolyCount = 1;
      gLastPoint = {x0, y0};
    }
  } else {
    // A polygon cannot be drawn in parts, so once the buffer is full further segments are left
    // out.
    if (gPolyCount >= kPolyCapacity - 1) return;
    if (gPolyCount == 0 || x0 != gLastPoint.x || y0 != gLastPoint.y) {
      gPoly[gPolyCount++] = {x0, y0};
      gLastPoint = {x0, y0};
    }
  }
  if ((x1 != x0 || y1 != y0) && gPolyCount < kPolyCapacity) {
    gPoly[gPolyCount++] = {x1, y1};
    gLastPoint = {x1, y1};
  }
}

void beginpolygon() {
  // Lines drawn before the polygon must go out first, or their points would become part of its
  // outline.
  flushpolyline();
  gPenMode = 2;
}

// Fills the outline with a brush of the current colour, patterned after setrgbcolor. Alternate
// mode leaves areas enclosed an even number of times unfilled. Points and mode are reset even when
// nothing could be drawn.
void fillpolygon() {
  if (gPolyCount >= 2 && gOutDC != nullptr) {
    setbrushrgb(gOutDC, gCurValue);
    gOutDC->fillpolygon(gPoly.data(), gPolyCount, qb::dcfillmode::alternate);
  }
  gPolyCount = 0;
  gPenMode = 0;
}

void flushpolyline() {
  if (gPolyCount == 0) return;
  qb::DeviceContext* dc = gOutDC;
  if (dc != nullptr) {
    // One point makes no polyline, so it is drawn as a stroke one pixel long.
    if (gPolyCount == 1) {
      dc->moveto(gPoly[0].x + 1, gPoly[0].y);
      dc->lineto(gPoly[0].x, gPoly[0].y);
    } else {
      drawdashedpolyline(dc, gPoly.data(), gPolyCount);
    }
  }
  gPolyCount = 0;
  gWindowCleared = false;
  if (dc != nullptr) dc->flush();
}

void flushdrawing() {
  if (gPolyCount > 0) flushpolyline();
}

// Steps along the axis on which the segment is longer and measures dashes there, so on a diagonal
// a dash of 6 spans 6 columns. The phase comes from the window's dash origin, not the segment's
// start, which lets dashes run on across joined pieces. With pattern 1, origin 0 and a line from x
// = 4 to 30, it draws 4-6, 12-18 and 24-30.
int dashsegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int pattern, zdashop* ops,
                int capacity) {
  pattern = patternof(pattern);
  const int* pat = kPatterns[pattern];
  int elements = kPatternElements[pattern];
  if (elements == 0) return 0;
  int period = 0;
  for (int i = 0; i < elements; ++i) period += pat[i];
  bool swapped = std::llabs((int64_t)y1 - y0) > std::llabs((int64_t)x1 - x0);
  int64_t a0 = swapped ? y0 : x0, b0 = swapped ? x0 : y0;  // major, minor of the start
  int64_t a1 = swapped ? y1 : x1, b1 = swapped ? x1 : y1;
  // Always works from the lower to the higher coordinate, so a segment gives the same dashes
  // whichever way it was drawn.
  if (a1 < a0) {
    std::swap(a0, a1);
    std::swap(b0, b1);
  }
  int64_t length = a1 - a0;
  // Upper limit for the entries, checked before writing. For pattern 1 and a length of 26 it is 2
  // x (2 + 1) + 2 = 8, while the example above uses 6.
  int64_t needed = (int64_t)elements * (length / period + 1) + 2;
  if (capacity < needed) return 0;
  int64_t origin = swapped ? gDashOriginY : gDashOriginX;
  // Adding the period before the second remainder keeps the phase from 0 up left of the origin: an
  // offset of -5 with period 12 gives 7, one pixel into the gap.
  int64_t phase = ((period + (a0 - origin) % period) % period);
  int e = 0;
  while (phase >= pat[e]) {
    phase -= pat[e];
    e = (e + 1) % elements;
  }
  int64_t remaining = pat[e] - phase;
  double slope = length == 0 ? 0.0 : (double)(b1 - b0) / (double)length;
  int n = 0;
  auto put = [&](int64_t major, int64_t minor, int16_t kind) {
    ops[n].x = (int32_t)(swapped ? minor : major);
    ops[n].y = (int32_t)(swapped ? major : minor);
    ops[n].kind = kind;
    ++n;
  };
  // A segment of no length yields just this move, so the result is 1 and is not mistaken for a
  // lack of room.
  put(a0, b0, 0);
  int64_t pos = a0;
  while (pos < a1) {
    int64_t step = std::min(remaining, a1 - pos);
    pos += step;
    // Computed from the start each time, so rounding errors do not add up along the line.
    int64_t minor = b0 + roundhalfaway(slope * (double)(pos - a0));
    put(pos, minor, (e % 2) == 0 ? 1 : 0);
    e = (e + 1) % elements;
    remaining = pat[e];
  }
  return n;
}

// Collects operations for many segments in one list and replays them in order as moves and lines.
// Dash index 0 goes straight to the device, which also keeps the zero result of dashsegment for a
// lack of room alone.
void drawdashedpolyline(qb::DeviceContext* dc, const dcpoint* points, int count) {
  if (dc == nullptr || count < 1) return;
  if (gDashIndex == 0) {
    dc->polyline(points, count);
    return;
  }
  static std::vector<zdashop> ops(kDashOpCapacity);
  int used = 0;
  auto replay = [&]() {
    for (int i = 0; i < used; ++i) {
      if (ops[i].kind == 0) dc->moveto(ops[i].x, ops[i].y);
      else dc->lineto(ops[i].x, ops[i].y);
    }
    used = 0;
  };
  for (int i = 0; i + 1 < count; ++i) {
    const dcpoint& a = points[i];
    const dcpoint& b = points[i + 1];
    // Emptying the list early leaves room for at least 1000 entries, enough for ordinary segments.
    if (used >= 9000) replay();
    int n = dashsegment(a.x, a.y, b.x, b.y, gDashIndex, &ops[used], kDashOpCapacity - used);
    // The segment did not fit in the rest of the list; it is tried again with the whole list free.
    if (n == 0 && used > 0) {
      replay();
      n = dashsegment(a.x, a.y, b.x, b.y, gDashIndex, &ops[used], kDashOpCapacity - used);
    }
    if (n == 0) {
      // Longer than one operation list holds: cut it in pieces so that no
      // dash of it is dropped.
      int64_t dx = (int64_t)b.x - a.x, dy = (int64_t)b.y - a.y;
      int64_t len = std::max(std::llabs(dx), std::llabs(dy));
      // Each piece spans at most about 10000 pixels and so fits the list. A length of 45000 gives
      // 5 pieces of 9000, needing 3004 entries each with pattern 3.
      int pieces = (int)(len / 10000) + 1;
      for (int k = 0; k < pieces; ++k) {
        int32_t sx = (int32_t)(a.x + dx * k / pieces), sy = (int32_t)(a.y + dy * k / pieces);
        int32_t ex = (int32_t)(a.x + dx * (k + 1) / pieces), ey = (int32_t)(a.y + dy * (k + 1) / pieces);
        // Draws the piece before, since the next call writes from the start of the list. The last
        // piece stays listed for a later replay.
        replay();
        used = dashsegment(sx, sy, ex, ey, gDashIndex, &ops[0], kDashOpCapacity);
      }
      continue;
    }
    used += n;
  }
  replay();
}

// ---- fills

void fillbackground(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  flushdrawing();
  if (gOutDC == nullptr) return;
  // Widened to at least one pixel each way, so an empty or reversed extent still fills something.
  qb::dcrect r{x0, y0, std::max(x1, x0 + 1), std::max(y1, y0 + 1)};
  gOutDC->fillrect(r, backgroundcolor());
}

void fillcornerrect(colorref value, int32_t width, int32_t height) {
  flushdrawing();
  colorref previous = gCurValue;
  if (gOutDC != nullptr) gOutDC->fillrect({0, 0, width, height}, value);
  gCurValue = previous;
}

void clearoutputrgb(colorref value) {
  flushdrawing();
  selectscreenpalette(gOutDC);
  if (gOutDC != nullptr) {
    int32_t w = gOutWnd != nullptr && gOutWnd->width > 0 ? gOutWnd->width : gOutDC->width();
    int32_t h = gOutWnd != nullptr && gOutWnd->height > 0 ? gOutWnd->height : gOutDC->height();
    // The fill must replace what is there even while exclusive-or drawing is on, so copy mode is
    // set and the old mode put back.
    qb::dcrop rop = gOutDC->rop();
    gOutDC->setrop(qb::dcrop::copy);
    gOutDC->fillrect({0, 0, w, h}, value);
    gOutDC->setrop(rop);
  }
  gCurColour = -1;
  gCurPen = -1;
  gCreatedWidth = -1;
  gWindowCleared = true;
}

void clearoutput() { clearoutputrgb(backgroundcolor()); }

void clearscreen() {
  // The front end clears its own windows, unless the core keeps its own
  // text window beside them.
  if (getguirunning() != 0 && textwindowid() == qb::kNoWindow) return;
  clearoutput();
}

// ---- markers

void drawdot(int32_t x, int32_t y) {
  flushdrawing();
  if (gOutDC == nullptr) return;
  colorref value = gCurColour >= 0 ? cubecolorref(gCurColour) : gCurValue;
  gOutDC->fillrect({x - 2, y - 2, x + 2, y + 2}, value);
  // Leaves the background colour as the current brush, so a later fill has to set its own.
  setbrushrgb(gOutDC, backgroundcolor());
}

// Draws in a pen and brush of its own: type 3 is a double diamond, 14 a plus, 15 a thick cross, 10
// to 13 and 18 to 26 an open square, and 1, 2, 16, 17 and 27 a filled one. Other types draw
// nothing.
void drawmarker(int32_t x, int32_t y, int type) {
  if (type < 1 || type > 27 || (type >= 4 && type <= 9)) return;
  flushdrawing();
  qb::DeviceContext* dc = gOutDC;
  if (dc == nullptr) return;
  // White markers on a dark background, black ones otherwise.
  colorref bg = backgroundcolor();
  // The sum of the three components decides: grey 80 gives 240 and a white marker, grey 85 gives
  // 255 and a black one.
  bool dark = qb::redof(bg) + qb::greenof(bg) + qb::blueof(bg) <= 254;
  colorref colour = dark ? qb::rgbcolor(255, 255, 255) : 0;
  qb::dcpen pen;
  pen.color = colour;
  dc->selectpen(pen);
  qb::dcbrush brush;
  brush.color = colour;
  dc->selectbrush(brush);
  auto line = [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    dc->moveto(ax, ay);
    dc->lineto(bx, by);
  };
  dcpoint square[5] = {{x - 2, y - 2}, {x + 2, y - 2}, {x + 2, y + 2}, {x - 2, y + 2}, {x - 2, y - 2}};
  if (type == 3) {
    dcpoint d1[5] = {{x, y + 3}, {x - 3, y}, {x, y - 3}, {x + 3, y}, {x, y + 3}};
    dcpoint d2[5] = {{x, y + 2}, {x - 2, y}, {x, y - 2}, {x + 2, y}, {x, y + 2}};
    dc->polyline(d1, 5);
    dc->polyline(d2, 5);
  } else if (type == 14) {
    line(x, y + 3, x, y - 4);
    line(x - 3, y, x + 4, y);
  } else if (type == 15) {
    line(x - 2, y + 2, x + 3, y - 3);
    line(x - 2, y - 2, x + 3, y + 3);
    line(x - 3, y + 2, x + 2, y - 3);
    line(x - 3, y - 2, x + 2, y + 3);
  } else if ((type >= 10 && type <= 13) || (type >= 18 && type <= 26)) {
    dc->polyline(square, 5);
  } else {
    dc->polygon(square, 4, qb::dcfillmode::alternate);
  }
  // The marker's pen and brush go; the driver's own come back.
  setpenrgb(dc, gCurValue);
  selectbrushvalue(dc, gBrushValue);
}

// Uses whatever pen the given context has selected, and leaves pending points undrawn.
void drawbox5(qb::DeviceContext* dc, int32_t x, int32_t y) {
  if (dc == nullptr) return;
  dcpoint box[5] = {{x - 2, y - 2}, {x + 2, y - 2}, {x + 2, y + 2}, {x - 2, y + 2}, {x - 2, y - 2}};
  dc->polyline(box, 5);
}

// ---- raster output

void drawrgbscanline(int32_t y, int32_t x, const uint8_t* pixels, int count) {
  flushdrawing();
  if (gOutDC == nullptr || pixels == nullptr || count <= 0) return;
  if (gpalettemode == 1) {
    std::vector<uint8_t> row((size_t)count);
    colorref table[125];
    for (int i = 0; i < 125; ++i) table[i] = cubergb(i);
    // Keeps the matrix row within 0 to 3 for a negative y as well. Green reads the next row and
    // blue the next column, so the three components do not change level at the same pixels.
    int ym = ((y % 4) + 4) % 4, y1 = (ym + 1) % 4;
    for (int c = 0; c < count; ++c) {
      int r = pixels[3 * c], g = pixels[3 * c + 1], b = pixels[3 * c + 2];
      // The column of the dither matrix is the pixel's column within the row.
      int col = c % 4, col1 = (c + 1) % 4;
      // A red value of 100 in row 0 gives 159 / 63 = 2 in column 0, where the threshold is 0, and
      // 111 / 63 = 1 in column 1, where it is 12.
      int ri = (r - 4 * kDitherMatrix[ym][col] + 59) / 63;
      int gi = (g - 4 * kDitherMatrix[y1][col] + 59) / 63;
      int bi = (b - 4 * kDitherMatrix[ym][col1] + 59) / 63;
      row[(size_t)c] = (uint8_t)(25 * std::clamp(ri, 0, 4) + 5 * std::clamp(gi, 0, 4) + std::clamp(bi, 0, 4));
    }
    gOutDC->blitindexrow(x, y, row.data(), count, table, 125);
    return;
  }
  std::vector<uint8_t> bgr((size_t)count * 3);
  for (int c = 0; c < count; ++c) {
    bgr[3 * c] = pixels[3 * c + 2];
    bgr[3 * c + 1] = pixels[3 * c + 1];
    bgr[3 * c + 2] = pixels[3 * c];
  }
  gOutDC->blitbgrrow(x, y, bgr.data(), count);
}

void newrgb332palette(colorref entries[256]) {
  // Entry 77 is (160, 32, 64). The brightest entry, 255, is (224, 224, 192), so the table has no
  // pure white.
  for (int i = 0; i < 256; ++i) entries[i] = qb::rgbcolor((i % 8) * 32, ((i / 8) % 8) * 32, (i / 64) * 64);
}

// Returns a zero-filled bitmap that the caller frees with freedibsection, or null for an empty
// size, an unsupported depth (24 bits among them) or more than 2^28 pixels.
zdibsection* newdibsection(int32_t width, int32_t height, int bits) {
  if (width <= 0 || height <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 32))
    return nullptr;
  if ((int64_t)width * height > (int64_t)1 << 28) return nullptr;
  zdibsection* d = new zdibsection{};
  d->width = width;
  d->height = height;
  d->bits = bits;
  // Rounds the row up to whole 32-bit words: 5 pixels of 8 bits are 40 bits, hence 2 words or 8
  // bytes. The pixel limit keeps this within 32 bits.
  d->stride = (int32_t)((((int64_t)width * bits + 31) / 32) * 4);
  d->pixels = new uint8_t[(size_t)d->stride * height]();
  if (bits == 1) {
    d->colours[0] = 0;
    d->colours[1] = qb::rgbcolor(255, 255, 255);
    d->colourcount = 2;
  } else if (bits == 4) {
    // Bits 0, 1 and 2 of the index switch on blue, green and red, and bit 3 picks the bright set;
    // entries 7 and 8 are the light and dark grey.
    static const colorref k16[16] = {
        qb::rgbcolor(0, 0, 0),       qb::rgbcolor(0, 0, 128),     qb::rgbcolor(0, 128, 0),
        qb::rgbcolor(0, 128, 128),   qb::rgbcolor(128, 0, 0),     qb::rgbcolor(128, 0, 128),
        qb::rgbcolor(128, 128, 0),   qb::rgbcolor(192, 192, 192), qb::rgbcolor(128, 128, 128),
        qb::rgbcolor(0, 0, 255),     qb::rgbcolor(0, 255, 0),     qb::rgbcolor(0, 255, 255),
        qb::rgbcolor(255, 0, 0),     qb::rgbcolor(255, 0, 255),   qb::rgbcolor(255, 255, 0),
        qb::rgbcolor(255, 255, 255)};
    std::memcpy(d->colours, k16, sizeof k16);
    d->colourcount = 16;
  } else if (bits == 8) {
    newrgb332palette(d->colours);
    d->colourcount = 256;
  } else if (bits == 16) {
    // Five bits per component, with the top bit unused.
    d->masks[0] = 0x7C00;
    d->masks[1] = 0x03E0;
    d->masks[2] = 0x001F;
  } else {
    d->masks[0] = 0xFF0000;
    d->masks[1] = 0x00FF00;
    d->masks[2] = 0x0000FF;
  }
  return d;
}

void freedibsection(zdibsection* dib) {
  if (dib == nullptr) return;
  delete[] dib->pixels;
  delete dib;
}

uint8_t* dibsectionbits(zdibsection* dib) { return dib != nullptr ? dib->pixels : nullptr; }

// Stores the sizes as given, without checking them. The caller owns the result; the colour table
// is left zero for it to fill.
zscanlineheader* newscanlineheader(int32_t width, int32_t height, int bits) {
  zscanlineheader* h = new zscanlineheader{};
  h->size = 40;
  h->width = width;
  h->height = height;
  h->planes = 1;
  h->bitcount = (uint16_t)bits;
  h->clrused = bits < 9 ? 125 : 0;
  return h;
}

// ---- line-style samples

namespace {

// Uses the same base-3 digits as pencolornumber, but with levels 0, 127 and 255: pen 5 is (0, 127,
// 255). Pens 0 and 1 are tested before wrapping, so pen 27 comes out black while pen 0 is white.
colorref stylepenrgb(int pen) {
  if (pen == 0) return qb::rgbcolor(255, 255, 255);
  if (pen == 1) return 0;
  int place = ((pen % 27) + 27) % 27;
  auto level = [](int v) { return v == 2 ? 255 : v * 127; };
  return qb::rgbcolor(level(place / 9), level((place / 3) % 3), level(place % 3));
}

}  // namespace

// Repeats a fixed motif along the length, after a solid bar for the default group of styles. Bars
// are filled rectangles clipped to the sample's end; crosses, ticks and zigzags are drawn with the
// pen.
void iDrawStyledLine_impl(qb::DeviceContext* dc, int colour, int style, int width, int32_t x,
                          int32_t y, int32_t length) {
  if (dc == nullptr || length <= 0) return;
  width = std::max(1, width);
  colorref value = stylepenrgb(colour);
  qb::dcpen pen;
  pen.style = qb::kPenGeometric | qb::kPenCapFlat | qb::kPenJoinMiter;
  pen.width = width;
  pen.color = value;
  dc->selectpen(pen);
  qb::dcbrush brush;
  brush.color = value;
  dc->selectbrush(brush);
  int32_t top = y - width / 2;
  auto bar = [&](int32_t from, int32_t to) {
    to = std::min(to, x + length);
    if (to > from) dc->fillrect({from, top, to, top + width}, value);
  };
  auto line = [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    dc->moveto(ax, ay);
    dc->lineto(bx, by);
  };
  auto zigzag = [&](int32_t p) {
    dcpoint z[4] = {{p + 14, y}, {p + 16, y - 3}, {p + 20, y + 3}, {p + 22, y}};
    dc->polyline(z, 4);
  };
  if (style <= 0) {
    bar(x, x + length);
  } else {
    int period = 18;
    int32_t counted = length;
    bool prefilled = false;
    switch (style) {
      case 1: case 70: period = 12; break;
      case 2: period = 16; break;
      case 3: period = 6; break;
      // The extra period less one lets a last, incomplete motif begin. For length 100 motifs start
      // at 0, 27, 54 and 81, and the short dashes of the last one are drawn only if they fit
      // whole.
      case 10: period = 27; counted = length + 26; break;
      case 60: period = 33; counted = length + 32; break;
      case 20: case 50: period = 22; break;
      default: period = 18; prefilled = true; break;
    }
    if (prefilled) bar(x, x + length);
    int32_t end = x + length;
    int32_t p = x;
    for (; p + period <= x + counted; p += period) {
      switch (style) {
        case 1: bar(p, p + 6); break;
        case 70: bar(p, p + 9); break;
        case 2: bar(p, p + 7); bar(p + 10, p + 13); break;
        case 3: bar(p, p + 3); break;
        case 10:
        case 60:
          bar(p, p + 12);
          if (p + 18 <= end) bar(p + 15, p + 18);
          if (p + 24 <= end) bar(p + 21, p + 24);
          if (style == 60 && p + 30 <= end) bar(p + 27, p + 30);
          break;
        case 20:
          bar(p, p + 12);
          line(p + 14, y + 3, p + 20, y - 3);
          line(p + 14, y - 3, p + 20, y + 3);
          break;
        case 50: bar(p, p + 14); zigzag(p); break;
        case 40:
          line(p + 10, y + 3, p + 16, y - 3);
          line(p + 10, y - 3, p + 16, y + 3);
          break;
        case 30: line(p + 13, y + 3, p + 13, y - 3); break;
        default: bar(p, p + 14); zigzag(p); break;
      }
    }
    // Fills the rest after the last whole motif: style 1 with length 100 has 8 motifs up to 96 and
    // a solid end from 96 to 100.
    if (!prefilled) bar(p, end);
  }
  // The sample's pen and brush go again.
  dc->selectpen(qb::dcpen{});
  dc->selectbrush(qb::dcbrush{});
}
