/*
 * Converts world points to device pixels and hands them to the screen layer as segments, texts or
 * a pointer move. Items and texts set their pen through setscreenpen, then pass their points
 * through worldtoscreen, which takes its scale from the device kind in gwork and, for most kinds,
 * its row origin from viewpixelheight. Arcs become chains of straight segments, and stroked texts
 * become temporary line items drawn like design lines.
 */
#include "korvid/viewdraw.h"

#include <cmath>

#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/rubberband.h"
#include "korvid/screendraw.h"
#include "korvid/screentext.h"
#include "korvid/strokefont.h"

namespace {

int32_t roundpix(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

int32_t clampedpix(double v) {
  // Points far off the window still draw their visible part; beyond the
  // device's coordinate range they are pinned.
  if (!(v <= 1e9)) return v > 1e9 ? 1000000000 : 0;  // NaN: 0
  if (v < -1e9) return -1000000000;
  // floor(v + 0.5) by truncation: every point of every item passes here,
  // and within the pinned range the cast is exact.
  const double h = v + 0.5;
  // The cast cuts toward zero, one too high for negative fractions: v = -2.7 gives h = -2.2 and t
  // = -2, which the next line lowers to -3.
  const int32_t t = static_cast<int32_t>(h);
  return static_cast<double>(t) > h ? t - 1 : t;
}

}  // namespace

int32_t viewpixelheight(const zview_tag* view) {
  if (view == nullptr || view->screenstate == nullptr) {
    // A view lent to a plot into another window (document plots) draws in
    // that window's rows.
    const zwnddata_tag* target = getoutputwindow();
    return target != nullptr ? target->height : 0;
  }
  const zscreenstate* s = view->screenstate;
  return s->drawheight > 0 ? s->drawheight : s->wnd.height;
}

void worldtoscreen(const zview_tag* view, zcoord_tag point, int32_t* x, int32_t* y) {
  // Without a work record the kind is 0, so the case that reads gwork is reached only when it
  // exists.
  const int kind = gwork != nullptr ? gwork->devicekind : 0;
  const int32_t height = viewpixelheight(view);
  switch (kind) {
    case 2: {
      const double scale = gwork->plotscale > 0.0f ? gwork->plotscale : 1.0;
      *x = clampedpix(point.x * scale);
      *y = gwork->deviceheight - clampedpix(point.y * scale);
      break;
    }
    case 3:
      *x = static_cast<int32_t>(std::trunc(point.x));
      *y = 99 - static_cast<int32_t>(std::trunc(point.y));
      break;
    // With a height of 600, the point (29, 29) lands on x 100, y 500.
    case 0:
    case 1:
      *x = clampedpix(point.x / 0.29);
      *y = height - clampedpix(point.y / 0.29);
      break;
    default:
      *x = clampedpix(point.x);
      *y = height - clampedpix(point.y);
      break;
  }
}

void drawscreensegment(zview_tag* view, zcoord_tag p, zcoord_tag q) {
  int32_t x0, y0, x1, y1;
  worldtoscreen(view, p, &x0, &y0);
  worldtoscreen(view, q, &x1, &y1);
  addpolysegment(x0, y0, x1, y1);
}

void setscreenpen(zview_tag* view, bool text, int pen) {
  const zscreenstate* s = view != nullptr ? view->screenstate : nullptr;
  const int xorflag = s != nullptr ? s->xordrawing : 0;
  setxormode(xorflag);
  // Pen 273 gives colour 27 and dash 3. A negative pen gives colour 0 and dash 0, unless xor
  // drawing is on, when its absolute value is split the same way.
  const int colour = pen < 0 && xorflag == 0 ? 0 : std::abs(pen) / 10;
  if (gwork == nullptr || gwork->penchangesheld == 0) setpen(colour);
  if (text) return;
  if (colour == 0) {
    setdash(0);
    return;
  }
  setdash(std::abs(pen) % 10);
  if (colour >= 27 && colour <= 99) {
    setpenshape(0, 2, 3);
    resetpen();
  }
}

// Grows with the sweep and the square root of the radius, from 1 to 100: radius 8 and sweep 2 give
// 3 * 2 * 1.2 = 7.2, so 8 segments. A zero sweep still gives 1, which keeps the division in
// drawscreenitem defined.
int arcsegmentcount(float radius, float sweep) {
  const double q = std::sqrt(static_cast<double>(radius) + 1.0) * std::fabs(static_cast<double>(sweep)) * 1.2;
  if (!std::isfinite(q) || q >= 99.0) return 100;
  const int n = static_cast<int>(q) + 1;
  return n < 100 ? n : 100;
}

void drawscreenitem(zview_tag* view, const zgeomline* line, int pen) {
  setscreenpen(view, false, pen);
  const zcoord_tag s{line->startx, line->starty}, e{line->endx, line->endy};
  if (line->radius <= 0.0f) {
    drawscreensegment(view, s, e);
    return;
  }
  const int n = arcsegmentcount(line->radius, line->sweep);
  const double step = static_cast<double>(line->sweep) / n;
  // One fixed rotation is applied to the centre-to-start vector on each pass, so sine and cosine
  // are computed once. The last segment takes the stored end point, so accumulated rounding leaves
  // no gap there.
  const double c = std::cos(step), sn = std::sin(step);
  double vx = s.x - line->centrex, vy = s.y - line->centrey;
  zcoord_tag last = s;
  for (int i = 1; i <= n; ++i) {
    zcoord_tag next = e;
    if (i < n) {
      const double nx = vx * c - vy * sn, ny = vx * sn + vy * c;
      vx = nx;
      vy = ny;
      next = {static_cast<float>(line->centrex + vx), static_cast<float>(line->centrey + vy)};
    }
    drawscreensegment(view, last, next);
    last = next;
  }
}

void drawscreentext(zview_tag* view, const char* text, int count, zcoord_tag position, const float size[3],
                    int pen) {
  if (text == nullptr || count <= 0) return;
  const int fontmode = textfontmode(view);
  const float height = size[0], angle = size[1], slant = size[2];
  if (fontmode != 0 || std::fabs(angle) < 0.00001f) {
    setscreenpen(view, true, pen);
    int32_t x, y;
    worldtoscreen(view, position, &x, &y);
    const int kind = gwork != nullptr ? gwork->devicekind : 0;
    const double scaled = kind < 4 ? height * 1800.0 / 0.29 : height * 1800.0;
    const int32_t textsize = static_cast<int32_t>(std::floor(scaled + 0.5));
    drawtext(view, x, y, textsize, text, count, slant > 0.05f && angle == 0.0f ? 1 : 0);
    return;
  }
  // Turned texts in the screen font need a design font; without one they
  // are stroked.
  zcoord_tag advance, up;
  strokecharaxes(height, angle, slant, &advance, &up);
  // Clears the dash digit: pen 34 strokes as 30.
  const int linepen = pen - pen % 10;
  for (int i = 0; i < count; ++i) {
    zitem* list = nullptr;
    drawstrokechar(static_cast<unsigned char>(text[i]), i + 1, position, advance, up, &list);
    for (zitem* it = list; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE) drawscreenitem(view, &asline(it)->geom, linepen);
    idelitemlist_impl(&list);
  }
}

void warptopoint(float x, float y) {
  const int32_t height = viewpixelheight(getcurview());
  setwarp(0, roundpix(x / 0.29), height - roundpix(y / 0.29));
}
