/*
 * Works out and draws the linear and angular dimension annotations with their arrows, shafts and
 * text. The layout functions only calculate: they decide from the available length whether label
 * and arrows fit between the two points and return that with the shaft length or the directions.
 * The drawing functions take such a layout and turn it into segments, rounding to whole device
 * coordinates only at the last step. DrawDimensionWithText runs the whole chain for a linear
 * dimension: measure, fit, draw the lines, place the text and draw it by exclusive-or.
 */
#include "tools/dimdraw.h"

#include <cmath>

#include "app/prompts.h"
#include "app/viewtools.h"
#include "platform/base/dc.h"
#include "platform/qt/qtdc.h"
#include "ui/common/util/planegeom.h"

namespace txdim {

namespace {

constexpr double kTol = 0.005;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPiD = 3.141592653589793;

// Halves go up for both signs, 2.5 to 3 and -2.5 to -2, so the rounding step does not change at
// zero as a plain cast would.
int32_t rnd(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

double len(CCoord a, CCoord b) { return std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y)); }

// (ux, uy) must have length 1 for d to be the real distance; a negative direction walks backwards.
CCoord along(CCoord from, double ux, double uy, double d) {
  return CCoord(static_cast<float>(from.x + ux * d), static_cast<float>(from.y + uy * d));
}

void pen(qb::DeviceContext* dc, int style, qb::colorref colour) { SelectRubberBandPen(dc, style, colour); }

// The extent of a text of the front end (UTF-8) in the annotation's font.
bool textsize(const std::string& text, int32_t* w, int32_t* h) {
  if (text.empty()) return false;
  // A one-pixel image is enough, as it serves only to measure with the font.
  qb::desk::QtDC measure(1, 1, 0);
  measure.selectfont(PromptFont());
  return measure.textextentutf8(text, w, h) && *w > 0 && *h > 0;
}

}  // namespace

// Gives the length that a line of direction (dx, dy) through the centre of a w by h box has inside
// that box. A box without extent covers nothing.
double LabelSpanAlong(double dx, double dy, double w, double h) {
  if (std::fabs(w) <= kTol || std::fabs(h) <= kTol) return 0.0;
  if (std::fabs(dx) <= kTol) return std::fabs(h);
  if (std::fabs(dy) <= kTol) return std::fabs(w);
  const double t = std::atan(std::fabs(dy) / std::fabs(dx));
  // A line steeper than the box's diagonal leaves through top and bottom, a flatter one through
  // the sides. Direction (30, 40) with a box 20 by 10 gives 10 / 0.8 = 12.5; direction (40, 30)
  // with a box 20 by 20 gives 20 / 0.8 = 25.
  if (std::fabs(dy) / std::fabs(dx) > std::fabs(h) / std::fabs(w)) return std::fabs(h) / std::sin(t);
  return std::fabs(w) / std::cos(t);
}

DimensionLayout FitDimension(CCoord p1, CCoord p2, double w, double h, const DimensionFitParams& params) {
  DimensionLayout out;
  const double f = len(p1, p2);
  const double s = LabelSpanAlong(p2.x - p1.x, p2.y - p1.y, w, h);
  const double a = 2.0 * params.arrowroom, g = params.gap;
  // With arrowroom 10, gap 5 and a label span of 40, a length of 100 exceeds 70: everything fits
  // and each shaft is (100 - 40 - 20) / 2 = 20. A length of 65 exceeds only 60, so the arrows go
  // outside. At 50 the label goes outside and the arrows stay in with a shaft of 5. An exact tie
  // counts as not fitting.
  if (f > a + 2.0 * g + s) {
    out.labelinside = 1;
    out.arrowsinside = 1;
    out.shaft = (f - s - a) / 2.0;
  } else if (f > a + s) {
    out.labelinside = 1;
    out.arrowsinside = 0;
    out.shaft = params.outsideshaft;
  } else {
    out.labelinside = 0;
    out.arrowsinside = f > 2.0 * g ? 1 : 0;
    out.shaft = out.arrowsinside != 0 ? g : params.outsideshaft;
  }
  out.nolabel = std::fabs(w) <= kTol || std::fabs(h) <= kTol ? 1 : 0;
  return out;
}

qb::winpoint PlaceLabelBeside(qb::winpoint anchor, qb::winpoint second, const qb::winrect& label, bool centre) {
  // Equal points give no side to place the label on.
  if (anchor.x == second.x && anchor.y == second.y) return anchor;
  const int w = label.right - label.left, h = label.bottom - label.top;
  if (centre) return qb::winpoint{(anchor.x + second.x) / 2 - w / 2, (anchor.y + second.y) / 2 - h / 2};
  // The label stands 10 beyond the second point, on the side away from the anchor. To the left its
  // own width is taken off too: second.x 50 and width 30 give 10, so it ends at 40. Equal
  // coordinates count as left or above.
  const int x = second.x > anchor.x ? second.x + 10 : second.x - 10 - w;
  const int y = second.y > anchor.y ? second.y + 10 : second.y - 10 - h;
  return qb::winpoint{x, y};
}

// Inside arrows have their shaft towards the other point, outside ones away from it: with the tip
// at 0, the other point at 100 and a shaft of 20 the result is 20 or -20.
CCoord ShaftPoint(CCoord tip, CCoord other, const DimensionLayout& layout) {
  const double d = len(tip, other);
  if (d <= 0.0) return tip;
  const double ux = (other.x - tip.x) / d, uy = (other.y - tip.y) / d;
  const double sign = layout.arrowsinside != 0 ? 1.0 : -1.0;
  return along(tip, ux * sign, uy * sign, layout.shaft);
}

AngularLayout LayoutAngularDimension(CCoord centre, CCoord p1, CCoord p2, double radius,
                                     const AngularDimensionParams& params) {
  AngularLayout out;
  const double a1 = VectorAngle(centre, p1), a2 = VectorAngle(centre, p2);
  // Reduces the difference of the angles to the smaller one, between 0 and pi. From 0 to 3 pi / 2
  // it starts as 7 pi / 2, drops to 3 pi / 2 and is folded to pi / 2.
  double c = a2 + kTwoPi - a1;
  while (c >= kTwoPi) c -= kTwoPi;
  while (c > kPiD) c = kTwoPi - c;
  out.sweep = -c;
  out.arclength = std::fabs(c * radius);
  out.arrowsinside = out.arclength > params.mininsidearc ? 1 : 0;
  out.end1 = along(centre, std::cos(a1), std::sin(a1), radius);
  out.end2 = along(centre, std::cos(a2), std::sin(a2), radius);
  const double m = a1 + out.sweep / 2.0;
  out.middle = along(centre, std::cos(m), std::sin(m), radius);
  // Turns the vector from the end to the centre by a quarter circle, which gives the tangent, and
  // returns a point 20 along it. That point only serves as the shaft end for DrawDimensionEnd.
  auto direction = [&](CCoord end, double turn) {
    const double d = len(end, centre);
    if (d <= 0.0) return end;
    const double ux = (centre.x - end.x) / d, uy = (centre.y - end.y) / d;
    const double rx = ux * std::cos(turn) - uy * std::sin(turn), ry = ux * std::sin(turn) + uy * std::cos(turn);
    return along(end, rx, ry, 20.0);
  };
  const double q = kPiD / 2.0;
  // The two ends turn in opposite senses, and both are reversed when the arrows stand outside.
  out.dir1 = direction(out.end1, out.arrowsinside != 0 ? q : -q);
  out.dir2 = direction(out.end2, out.arrowsinside != 0 ? -q : q);
  out.equalangles = AnglesEqual(static_cast<float>(a1), static_cast<float>(a2)) ? 1 : 0;
  return out;
}

// Moves the label without resizing it. With a bound from 0 to 100, a margin of 5 and a width of
// 20, a left edge of 90 becomes 75. A label larger than the bound is left untouched and the result
// is false.
bool FitRectInside(const qb::winrect& bound, qb::winrect* label, int margin) {
  const int w = label->right - label->left, h = label->bottom - label->top;
  if (w > bound.right - bound.left || h > bound.bottom - bound.top) return false;
  int left = std::max(label->left, bound.left + margin);
  if (left + w > bound.right - margin) left = bound.right - margin - w;
  int top = std::max(label->top, bound.top + margin);
  if (top + h > bound.bottom - margin) top = bound.bottom - margin - h;
  *label = qb::winrect{left, top, left + w, top + h};
  return true;
}

void DrawDimSegment(qb::DeviceContext* dc, CCoord a, CCoord b, int style, qb::colorref colour) {
  if (dc == nullptr) return;
  pen(dc, style, colour);
  dc->moveto(rnd(a.x), rnd(a.y));
  dc->lineto(rnd(b.x), rnd(b.y));
}

void DrawDimArc(qb::DeviceContext* dc, CCoord centre, CCoord a, CCoord b, double radius, int style,
                qb::colorref colour) {
  if (dc == nullptr) return;
  pen(dc, style, colour);
  // The arc is described by the box around the full circle and by two points that mark its start
  // and end.
  dc->arc(rnd(centre.x - radius), rnd(centre.y - radius), rnd(centre.x + radius), rnd(centre.y + radius), rnd(a.x),
          rnd(a.y), rnd(b.x), rnd(b.y));
}

// The shaft point gives the direction of the arrow; its distance matters only when the shaft
// itself is drawn. Coinciding points have no direction, so nothing is drawn.
void DrawDimensionEnd(qb::DeviceContext* dc, CCoord shaft, CCoord tip, bool withshaft, const DimensionLook& look) {
  const double d = len(tip, shaft);
  if (d <= 0.0) return;
  const double ux = (shaft.x - tip.x) / d, uy = (shaft.y - tip.y) / d;
  const double half = look.ticklength / 2.0;
  // The tick crosses the tip at a right angle, half its length on each side.
  DrawDimSegment(dc, along(tip, -uy, ux, half), along(tip, uy, -ux, half), 0, kColour);
  for (double s : {1.0, -1.0}) {
    const double t = s * look.wingangle;
    const double wx = ux * std::cos(t) - uy * std::sin(t), wy = ux * std::sin(t) + uy * std::cos(t);
    DrawDimSegment(dc, tip, along(tip, wx, wy, look.winglength), 0, kColour);
  }
  if (withshaft) DrawDimSegment(dc, shaft, tip, 0, kColour);
}

void DrawLinearDimension(qb::DeviceContext* dc, CCoord p1, CCoord p2, const DimensionLayout& layout,
                         const DimensionLook& look) {
  const CCoord s1 = ShaftPoint(p1, p2, layout), s2 = ShaftPoint(p2, p1, layout);
  // Each end gets its own shaft when the arrows stand outside or a label interrupts the line.
  // Otherwise one line from point to point replaces both shafts, which are therefore left out
  // below.
  if (layout.arrowsinside == 0 || (layout.labelinside != 0 && layout.nolabel == 0)) {
    DrawDimensionEnd(dc, s1, p1, true, look);
    DrawDimensionEnd(dc, s2, p2, true, look);
    return;
  }
  DrawDimensionEnd(dc, s1, p1, false, look);
  DrawDimensionEnd(dc, s2, p2, false, look);
  if (len(p1, p2) > 0.0) DrawDimSegment(dc, p1, p2, 0, kColour);
}

void DrawAngularDimension(qb::DeviceContext* dc, CCoord centre, CCoord p1, CCoord p2, double radius,
                          const AngularDimensionParams& params) {
  const AngularLayout l = LayoutAngularDimension(centre, p1, p2, radius, params);
  const bool shafts = l.arrowsinside == 0;
  DrawDimensionEnd(dc, l.dir1, l.end1, shafts, params.look);
  DrawDimensionEnd(dc, l.dir2, l.end2, shafts, params.look);
  // The arc joins inside arrows only, and is left out for equal angles, where both ends coincide.
  if (l.arrowsinside != 0 && l.equalangles == 0) DrawDimArc(dc, centre, l.end1, l.end2, radius, 0, kColour);
}

CCoord DimensionTextPosition(CCoord p1, CCoord p2, double w, double h) {
  const DimensionLayout b = FitDimension(p1, p2, w - 8.0, h - 8.0, DimensionFitParams());
  CCoord at(static_cast<float>((p1.x + p2.x) / 2.0 - w / 2.0), static_cast<float>((p1.y + p2.y) / 2.0 - h / 2.0));
  if (b.labelinside != 0) return at;
  const double dx = p2.x - p1.x, dy = p2.y - p1.y, d = std::hypot(dx, dy);
  if (d <= 0.0) return at;
  const CCoord anchor = along(p2, dx / d, dy / d, b.shaft);
  // An axis along which the points hardly differ keeps the centred position, so text beside a
  // horizontal dimension stays centred in height. To the left, an anchor at -50 and a width of 40
  // put the text at -100.
  if (dx > kTol) at.x = static_cast<float>(anchor.x + 10.0);
  else if (dx < -kTol) at.x = static_cast<float>(anchor.x - 10.0 - w);
  if (dy > kTol) at.y = static_cast<float>(anchor.y + 10.0);
  else if (dy < -kTol) at.y = static_cast<float>(anchor.y - 10.0 - h);
  return at;
}

void DrawDimensionWithText(qb::DeviceContext* dc, CCoord p1, CCoord p2, const std::string& text,
                           qb::colorref colour) {
  if (dc == nullptr) return;
  int32_t w = 0, h = 0;
  // Text that cannot be measured counts as zero wide and high; the lines are still drawn.
  if (!textsize(text, &w, &h)) w = h = 0;
  DimensionLayout a = FitDimension(p1, p2, w + 6.0, h + 6.0, DimensionFitParams());
  // With the text outside, the arrows go outside too and each end is drawn with its own shaft.
  if (a.labelinside == 0) a.arrowsinside = 0;
  DrawLinearDimension(dc, p1, p2, a, DimensionLook());
  const CCoord at = DimensionTextPosition(p1, p2, w, h);
  DrawXorText(dc, at, text, colour);
  RestoreBlackPen(dc);
}

void DrawXorText(qb::DeviceContext* dc, CCoord at, const std::string& text, qb::colorref colour) {
  if (dc == nullptr || text.empty()) return;
  int32_t w = 0, h = 0;
  if (!textsize(text, &w, &h)) return;
  // Drawn on black and combined by exclusive-or: drawn twice, the window
  // is as it was.
  qb::desk::QtDC image(w, h, 0);
  image.selectfont(PromptFont());
  image.setbkmode(qb::dcbkmode::transparent);
  image.settextcolor(colour);
  image.textoututf8(0, 0, text);
  // Black pixels are zero and leave the window as it is, so only the letters change. Taking the
  // text away again needs the same position, text and colour.
  dc->bitblt(rnd(at.x), rnd(at.y), w, h, &image, 0, 0, qb::kBlitSrcInvert);
}

}  // namespace txdim
