/*
 * Turns pointer-following figures into short straight segments, queued through addpolysegment and
 * sent out by flushdrawing. One shared record, grubber, holds the anchor, the constraint, the
 * stored segments or items and a pending pointer move; it is filled first, and then a figure
 * function is called for each pointer position. The moved segments and the stretched items also
 * advance the anchor while drawing, so each such call builds on the one before. The drawing
 * belongs between beginrubber and endrubber, which switch the exclusive-or pen on and put the
 * normal pen back.
 */
#include "korvid/rubberband.h"

#include <cmath>
#include <cstdlib>

#include "core/geom/arcs.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "korvid/cmdwindows.h"
#include "korvid/screendraw.h"
#include "platform/base/windowhost.h"

zrubberband grubber{};
// Copied into the record at the start, so a later change does not reach a rubber band already
// running.
uint8_t gwarponfinish = 0;

namespace {

// The colour number the feedback is drawn in on a black window (white); on
// any other background the background itself is the pen.
constexpr int kRubberColour = 124;
// The exclusive-or mode the caller chose (setxormode); -1 unknown.
int gCallerXor = -1;

// The exclusive-or pen with a dash pattern (choosing the dash re-creates the
// pen in the colour number, so the pen colour follows it).
void xorpen(int dash) {
  // Segments still queued belong to the old pen and have to go out before dash and colour change.
  flushdrawing();
  setdash(dash);
  setpenrgb(getoutputdc(), xorcolor(kRubberColour));
}

// Adds a half and cuts towards zero: 2.4 gives 2 and 2.5 gives 3, while -1.2 gives 0.
int32_t topix(float v) { return static_cast<int32_t>(std::trunc(v + 0.5f)); }

void segment(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { addpolysegment(x0, y0, x1, y1); }

// Stored segments have 16-bit coordinates. Limiting 40000 to 32767 keeps a far point on its side,
// where a bare cast would wrap it to a negative value.
int16_t clamp16(int32_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

// The arc of a stretched line item: the chord from p to its end, drawn with
// the sweep the item had.
void stretchedline(const zlineitem* l, float px, float py) {
  const zgeomline& g = l->geom;
  // A negligible sweep is drawn straight, which also keeps the division by the sine below away
  // from zero.
  if (g.radius <= 0.0f || std::fabs(g.sweep) < 1e-5f) {
    segment(topix(px), topix(py), topix(g.endx), topix(g.endy));
    return;
  }
  const float dx = g.endx - px, dy = g.endy - py;
  const float chord = std::sqrt(dx * dx + dy * dy);
  if (chord <= 0.0f) return;
  const double half = static_cast<double>(g.sweep) / 2.0;
  // Signed distance from the chord's middle to the centre. A chord of 10 with a sweep of a quarter
  // turn gives k = 5 and a radius of about 7.07. Beyond a half turn the cotangent changes sign and
  // the centre moves to the other side of the chord.
  const float k = static_cast<float>(std::cos(half) / std::sin(half) / 2.0) * chord;
  // The centre lies on the chord's perpendicular bisector, on the side the
  // sweep turns to (positive sweeps turn from +x towards +y).
  const float mx = (px + g.endx) / 2.0f, my = (py + g.endy) / 2.0f;
  const float nx = -dy / chord, ny = dx / chord;
  const float cx = mx + k * nx, cy = my + k * ny;
  const float r = std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
  xorarc(cx, cy, px, py, r, g.sweep);
}

void stretchedcurve(const zbezieritem* b, float px, float py) {
  const zcoord_tag s = b->p[0], e = b->p[3];
  const float ox = s.x - e.x, oy = s.y - e.y;
  const float d2 = ox * ox + oy * oy;
  // d2 is the squared distance between the old ends and the divisor below; when they nearly
  // coincide, no scale or rotation can be derived and nothing is drawn.
  if (d2 <= 0.1f) return;
  // The similarity about the fixed end that takes the old start to p.
  const float nx = px - e.x, ny = py - e.y;
  // a and c are the scale times the cosine and sine of the rotation. An old offset of (10,0)
  // pulled to (0,20) gives a = 0 and c = 2, so a control point at offset (4,0) lands at (0,8):
  // turned a quarter and doubled.
  const float a = (nx * ox + ny * oy) / d2;
  const float c = (ny * ox - nx * oy) / d2;
  auto map = [&](zcoord_tag q, float* x, float* y) {
    const float qx = q.x - e.x, qy = q.y - e.y;
    *x = e.x + a * qx - c * qy;
    *y = e.y + c * qx + a * qy;
  };
  float x1, y1, x2, y2;
  map(b->p[1], &x1, &y1);
  map(b->p[2], &x2, &y2);
  xorbezier(px, py, x1, y1, x2, y2, e.x, e.y);
}

}  // namespace

// Resets the segment count, so segments are added after this call. The arc's line, the item list
// and a pending pointer move are left as they were.
void beginrubberband(int32_t x, int32_t y, int constraint, int kind) {
  grubber.anchorx = x;
  grubber.anchory = y;
  grubber.constraint = static_cast<int16_t>(constraint);
  grubber.kind = static_cast<int16_t>(kind);
  grubber.count = 0;
  grubber.threshold = 100;
  grubber.warponfinish = gwarponfinish;
}

void addrubbersegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int* full) {
  *full = 0;
  if (grubber.count >= kRubberSegmentsMax) {
    *full = 1;
    return;
  }
  // Runs when a segment arrives while 100 are already stored.
  if (grubber.threshold > 0 && grubber.count >= grubber.threshold) {
    // Many segments: keep only the ones long enough to show, once.
    int kept = 0;
    for (int i = 0; i < grubber.count; ++i) {
      const int16_t* s = grubber.segments[i];
      // Length is measured as |dx| + |dy|: a segment of 5 by 3 is dropped, one of 5 by 4 stays.
      if (std::abs(s[0] - s[2]) + std::abs(s[1] - s[3]) > 8) {
        // Compacting in place works because kept never passes i, so no unread segment is
        // overwritten.
        for (int k = 0; k < 4; ++k) grubber.segments[kept][k] = s[k];
        ++kept;
      }
    }
    grubber.count = static_cast<int16_t>(kept);
    // Zero prevents a second compaction and also switches the entry test below to the stricter
    // length.
    grubber.threshold = 0;
  }
  const int32_t manhattan = std::abs(x0 - x1) + std::abs(y0 - y1);
  // Before the compaction only zero-length segments are refused, afterwards those up to 8 too. A
  // refused segment leaves full at 0.
  if (grubber.threshold > 0 ? manhattan == 0 : manhattan <= 8) return;
  int16_t* s = grubber.segments[grubber.count++];
  s[0] = clamp16(x0);
  s[1] = clamp16(y0);
  s[2] = clamp16(x1);
  s[3] = clamp16(y1);
}

void setrubberline(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  grubber.line[0] = clamp16(x0);
  grubber.line[1] = clamp16(y0);
  grubber.line[2] = clamp16(x1);
  grubber.line[3] = clamp16(y1);
}

void setrubberitems(zitem* items) {
  // The record owns its list, so a replaced one is deleted. Passing the same list again must not
  // delete it, or items would point at freed memory.
  if (grubber.items != nullptr && grubber.items != items) idelitemlist_impl(&grubber.items);
  grubber.items = items;
  grubber.warponfinish = gwarponfinish;
}

void endrubberitems() {
  idelitemlist_impl(&grubber.items);
  grubber.count = 0;
  grubber.kind = 0;
}

bool rubberactive() { return grubber.count > 0 || grubber.kind > 1; }

// ---------------------------------------------------------------- modes

uint32_t xorcolor(int colour) {
  const qb::colorref bg = backgroundcolor();
  // On black, exclusive-or yields the pen colour itself. On any other background the pen equals
  // the background, and a value combined with itself gives 0, so the figure shows black.
  if (bg == cubecolorref(0) || bg == qb::rgbcolor(0, 0, 0)) return cubecolorref(colour);
  return bg;
}

void xormode() {
  xorpen(0);
  setxordrawing(1);
}

void beginrubber() {
  flushdrawing();
  xormode();
}

void endrubber() {
  // Sends the last figure while the exclusive-or mode is still on; drawn in normal mode it would
  // not erase anything.
  flushdrawing();
  // A caller that switched the mode on through setxormode keeps it.
  if (gCallerXor != 1) setxordrawing(0);
  // The feedback pen goes: whatever draws next without choosing a colour
  // draws in the colour it had before the feedback.
  setpenrgb(getoutputdc(), currentcolorvalue());
  resetbrushmode();
  setdash(0);
  // Matches neither 0 nor 1, so the next setxormode call takes effect whatever its argument.
  gCallerXor = -1;
}

void setxormode(int on) {
  on = on != 0 ? 1 : 0;
  if (on == gCallerXor) return;
  flushdrawing();
  setxordrawing(on);
  gCallerXor = on;
}

// ---------------------------------------------------------------- figures

void rubberbox(int32_t x, int32_t y) {
  int32_t dx = 0, dy = 0;
  getlastbuttondown(&dx, &dy);
  // The fixed corner is the last button press, not the anchor. Sorting the corners gives the same
  // edges whichever way the pointer was dragged.
  const int32_t x0 = dx < x ? dx : x, y0 = dy < y ? dy : y;
  const int32_t x1 = dx < x ? x : dx, y1 = dy < y ? y : dy;
  segment(x0, y0, x1, y0);
  segment(x1, y0, x1, y1);
  segment(x1, y1, x0, y1);
  segment(x0, y1, x0, y0);
  flushdrawing();
}

void rubbersegments(int32_t x, int32_t y) {
  // The stored segments are moved in place, so the shift counts from the previous call: with the
  // anchor at 100, pointers at 103 and then 105 shift by 3 and then 2. A repeated position shifts
  // by 0 and redraws the same lines, which erases them.
  const int32_t dx = x - grubber.anchorx, dy = y - grubber.anchory;
  const int n = grubber.count;
  for (int i = 0; i < n; ++i) {
    int16_t* s = grubber.segments[i];
    if (grubber.constraint == 0) {
      s[0] = clamp16(s[0] + dx), s[2] = clamp16(s[2] + dx);
      s[1] = clamp16(s[1] + dy), s[3] = clamp16(s[3] + dy);
    } else if (grubber.constraint == 1) {
      s[0] = clamp16(s[0] + dx), s[2] = clamp16(s[2] + dx);
    } else {
      s[1] = clamp16(s[1] + dy), s[3] = clamp16(s[3] + dy);
    }
    segment(s[0], s[1], s[2], s[3]);
  }
  if (grubber.constraint == 0) {
    grubber.anchorx = x;
    grubber.anchory = y;
  } else {
    // The guide from the pointer to the anchor's line.
    int16_t* g = grubber.segments[n];
    // Slot n lies just past the counted segments, in the array's extra slot when the list is full.
    // As count stays unchanged, the guide is not moved along with the others.
    g[0] = clamp16(x);
    g[1] = clamp16(y);
    g[2] = clamp16(grubber.constraint == 1 ? x : grubber.anchorx);
    g[3] = clamp16(grubber.constraint == 1 ? grubber.anchory : y);
    segment(g[0], g[1], g[2], g[3]);
    // Only the coordinate that follows the pointer advances; the other one marks the fixed line
    // the guide ends on.
    if (grubber.constraint == 1)
      grubber.anchorx = x;
    else
      grubber.anchory = y;
  }
  flushdrawing();
}

void rubberarc(int32_t x, int32_t y) {
  const zcoord_tag s{static_cast<float>(grubber.line[0]), static_cast<float>(grubber.line[1])};
  const zcoord_tag p{static_cast<float>(x), static_cast<float>(y)};
  const zcoord_tag e{static_cast<float>(grubber.line[2]), static_cast<float>(grubber.line[3])};
  zgeomline g{};
  arc3points(&s, &p, &e, &g);
  const zwnddata_tag* w = getoutputwindow();
  const qb::DeviceContext* dc = getoutputdc();
  // With neither a window nor a device context the size is 0, and then only the sweep can qualify
  // the arc.
  const float width = w != nullptr ? static_cast<float>(w->width) : dc != nullptr ? static_cast<float>(dc->width()) : 0.0f;
  const float height =
      w != nullptr ? static_cast<float>(w->height) : dc != nullptr ? static_cast<float>(dc->height()) : 0.0f;
  // A large sweep on a large radius is drawn as the straight chord. In a window of 1920 by 1080,
  // radius 3000 with a sweep of 6 becomes a line, while with a sweep of 1 it is still an arc.
  const bool small = std::fabs(g.sweep) < 5.0f ||
                     (g.radius <= 4096.0f && g.radius <= width && g.radius <= height);
  if (g.radius > 0.0f && small && std::isfinite(g.radius))
    xorarc(g.centrex, g.centrey, s.x, s.y, g.radius, g.sweep);
  else
    segment(grubber.line[0], grubber.line[1], grubber.line[2], grubber.line[3]);
  flushdrawing();
}

void rubberitems(int32_t x, int32_t y) {
  int32_t px = x, py = y;
  if (grubber.constraint == 1)
    py = grubber.anchory;
  else if (grubber.constraint != 0)
    px = grubber.anchorx;
  // The items themselves are not changed: each call stretches the original shapes, so rounding
  // does not build up. Other item types are skipped.
  for (const zitem* it = grubber.items; it != nullptr; it = it->next) {
    if (it->type == ITEM_LINE)
      stretchedline(static_cast<const zlineitem*>(it), static_cast<float>(px), static_cast<float>(py));
    else if (it->type == ITEM_BEZIER)
      stretchedcurve(asbezier(it), static_cast<float>(px), static_cast<float>(py));
  }
  if (grubber.constraint != 0) {
    // The dashed guide joins the real pointer to the constrained point; the solid pen is put back
    // for the next figure.
    xorpen(3);
    segment(x, y, px, py);
    xorpen(0);
  }
  flushdrawing();
  grubber.anchorx = px;
  grubber.anchory = py;
}

void xorarc(float cx, float cy, float sx, float sy, float radius, float sweep) {
  if (!std::isfinite(radius) || !std::isfinite(sweep) || radius < 0.0f) return;
  // The step count grows with the root of the radius, which keeps the gap between chord and arc at
  // a fraction of a pixel. Radius 100 over a quarter turn gives about 14.1, so n is 15.
  const double steps = 0.9 * std::fabs(static_cast<double>(sweep)) * std::sqrt(static_cast<double>(radius));
  // Far more steps than pixels show nothing more.
  const int n = 1 + static_cast<int>(steps < 100000.0 ? steps : 100000.0);
  const double step = static_cast<double>(sweep) / n;
  // One sine and cosine serve the whole arc: the radius vector is turned by the same small step
  // each time.
  const double c = std::cos(step), s = std::sin(step);
  double vx = sx - cx, vy = sy - cy;
  int32_t lx = topix(sx), ly = topix(sy);
  for (int i = 0; i < n; ++i) {
    const double nx = vx * c - vy * s, ny = vx * s + vy * c;
    vx = nx;
    vy = ny;
    const int32_t px = topix(static_cast<float>(cx + vx)), py = topix(static_cast<float>(cy + vy));
    segment(lx, ly, px, py);
    lx = px;
    ly = py;
  }
}

void xorbezier(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
  const float lx = x3 - x0, ly = y3 - y0;
  const float l = std::sqrt(lx * lx + ly * ly);
  float d1, d2;
  if (l > 1.0f) {
    // The cross product over the chord length gives each control point's signed distance from the
    // chord. A chord of a pixel or less has no usable direction, so the distance to the nearer end
    // point's own control is taken instead.
    d1 = ((x1 - x0) * ly - (y1 - y0) * lx) / l;
    d2 = ((x2 - x0) * ly - (y2 - y0) * lx) / l;
  } else {
    d1 = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
    d2 = std::sqrt((x2 - x3) * (x2 - x3) + (y2 - y3) * (y2 - y3));
  }
  // More bulge or length means more pieces: a chord of 200 with both distances at 50 gives about
  // 19.8, so n is 20.
  const double q = 1.4 * std::sqrt(std::fabs(d1) + l / 2.0 + std::fabs(d2));
  if (!std::isfinite(q)) return;
  const int n = 1 + static_cast<int>(q < 100000.0 ? q : 100000.0);
  int32_t px = topix(x0), py = topix(y0);
  for (int i = 1; i <= n; ++i) {
    // The last pass has t = 1 exactly, which leaves only the weight b3, so the curve ends on its
    // end point.
    const float t = static_cast<float>(i) / static_cast<float>(n), u = 1.0f - t;
    const float b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    const int32_t nx = topix(b0 * x0 + b1 * x1 + b2 * x2 + b3 * x3);
    const int32_t ny = topix(b0 * y0 + b1 * y1 + b2 * y2 + b3 * y3);
    segment(px, py, nx, ny);
    px = nx;
    py = ny;
  }
}

// ---------------------------------------------------------------- pointer

void setwarp(int count, int32_t x, int32_t y) {
  // The added 1 keeps a count of 0 apart from no pending move.
  grubber.warpcount = static_cast<int16_t>(count + 1);
  grubber.warpx = x;
  grubber.warpy = y;
}

void warpcursor() {
  if (grubber.warpcount == 0) return;
  const int count = grubber.warpcount;
  qb::WindowHost* h = qb::windowhost();
  const qb::windowid g = graphicswindowid();
  if (h != nullptr && g != qb::kNoWindow)
    h->warppointer(h->clienttoscreen(g, qb::winpoint{grubber.warpx, grubber.warpy}));
  // Only a count of at least 1 given to setwarp also records a button press: a count of 2 is
  // stored as 3 and sets window kind 2.
  if (count >= 2) {
    setlastbuttondown(grubber.warpx, grubber.warpy);
    setlastwindowkind(count - 1);
  }
  // Cleared even when there was no window to move the pointer in, so a request is handled once.
  grubber.warpcount = 0;
}
