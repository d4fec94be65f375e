// The figures of drag elements on the graphics window: lines, arcs, circles,
// rectangles, guides and the value label, drawn by exclusive-or in the drag
// colour so that the same figure drawn again takes itself away; the painter
// that completes the drag element for the pointer; the direction glyphs of
// the text window's echo.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "korvid/dragpaint.h"
#include "korvid/dragstate.h"
#include "korvid/cmdwindows.h"
#include "core/geom/dragconstruct.h"
#include "korvid/constructarcs.h"
#include "korvid/dragsolvers.h"
#include "korvid/dragupdates.h"
#include "korvid/rubberband.h"
#include "korvid/palette.h"
#include "korvid/screendraw.h"
#include "korvid/textwindow.h"

namespace {

constexpr int kDragColour = 124;
// An arc this large in pixels is shown as its chord.
constexpr float kLargestArc = 100000.0f;
constexpr int kMostArcSteps = 2000;
constexpr double kTurn = 6.283185307179586;
// Lines that end in an arrow or marker stop this many pixels short of it.
constexpr float kArrowStop = 13.0f;

int32_t pixel(float v) {
  if (!(v > -1e9f)) return -1000000000;
  if (!(v < 1e9f)) return 1000000000;
  return static_cast<int32_t>(std::trunc(v));
}

bool finitepoint(zcoord_tag p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The exclusive-or pen of the drag colour in a dash pattern.
void begin(int dash) {
  flushdrawing();
  setxordrawing(1);
  setdash(dash);
  setpenrgb(getoutputdc(), xorcolor(kDragColour));
}

void end() {
  flushdrawing();
  setdash(0);
}

// The part of a segment inside the window (grown by a few pixels; the
// 16-bit device range while the window's size is unknown): far points never
// reach the device.
bool clipped(zcoord_tag* a, zcoord_tag* b) {
  const bool known = gcmddrag.width > 0 && gcmddrag.height > 0;
  const double x0 = known ? -4 : -32767, y0 = x0;
  const double x1 = known ? gcmddrag.width + 4.0 : 32767, y1 = known ? gcmddrag.height + 4.0 : 32767;
  double t0 = 0, t1 = 1;
  const double dx = static_cast<double>(b->x) - a->x, dy = static_cast<double>(b->y) - a->y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a->x - x0, x1 - a->x, a->y - y0, y1 - a->y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = t > t0 ? t : t0;
    else t1 = t < t1 ? t : t1;
    if (t0 > t1) return false;
  }
  const zcoord_tag s{static_cast<float>(a->x + t0 * dx), static_cast<float>(a->y + t0 * dy)};
  const zcoord_tag e{static_cast<float>(a->x + t1 * dx), static_cast<float>(a->y + t1 * dy)};
  *a = s;
  *b = e;
  return true;
}

void segment(zcoord_tag a, zcoord_tag b) {
  if (clipped(&a, &b)) addpolysegment(pixel(a.x), pixel(a.y), pixel(b.x), pixel(b.y));
}

// The arc about c from the angle a0 through the sweep, as line pieces.
void stroke(zcoord_tag c, float r, double a0, double sweep) {
  int steps = 1 + static_cast<int>(0.9 * std::fabs(sweep) * std::sqrt(r));
  if (steps > kMostArcSteps) steps = kMostArcSteps;
  zcoord_tag p{c.x + r * static_cast<float>(std::cos(a0)), c.y + r * static_cast<float>(std::sin(a0))};
  for (int i = 1; i <= steps; ++i) {
    const double a = a0 + sweep * i / steps;
    const zcoord_tag q{c.x + r * static_cast<float>(std::cos(a)), c.y + r * static_cast<float>(std::sin(a))};
    segment(p, q);
    p = q;
  }
}

}  // namespace

void dragline(zcoord_tag a, zcoord_tag b, int dash, bool arrow) {
  if (!finitepoint(a) || !finitepoint(b)) return;
  if (arrow) {
    const float length = std::hypot(b.x - a.x, b.y - a.y);
    if (length > 0.0f) {
      const float c = (b.x - a.x) / length, s = (b.y - a.y) / length;
      if (std::fabs(c) >= gcmddrag.tolerance) b.x -= kArrowStop * c;
      if (std::fabs(s) >= gcmddrag.tolerance) b.y -= kArrowStop * s;
    }
  }
  begin(dash);
  segment(a, b);
  end();
}

void dragrect(zcoord_tag a, zcoord_tag b, int dash) {
  if (!finitepoint(a) || !finitepoint(b)) return;
  begin(dash);
  segment(a, {b.x, a.y});
  segment({b.x, a.y}, b);
  segment(b, {a.x, b.y});
  segment({a.x, b.y}, a);
  end();
}

double dragsweep(zcoord_tag centre, zcoord_tag start, zcoord_tag endpoint, float radius) {
  // The sweep from the start direction to the end direction, in [0, 2 pi),
  // a turn less for a positive radius; none when the ends are one.
  if (start.x == endpoint.x && start.y == endpoint.y) return 0;
  const double sx = start.x - centre.x, sy = start.y - centre.y;
  const double ex = endpoint.x - centre.x, ey = endpoint.y - centre.y;
  double sweep = std::atan2(sx * ey - sy * ex, sx * ex + sy * ey);
  if (sweep < 0) sweep += kTurn;
  if (radius > 0) sweep -= kTurn;
  return sweep;
}

void dragarcorline(zcoord_tag start, zcoord_tag endpoint, zcoord_tag centre, float radius, double sweep) {
  if (!finitepoint(centre) || !finitepoint(start) || !finitepoint(endpoint) || !std::isfinite(radius) ||
      !std::isfinite(sweep))
    return;
  const float r = std::fabs(radius);
  begin(0);
  if (r > kLargestArc) {
    segment(start, endpoint);
  } else if (std::fabs(sweep) > 1e-5) {
    const double sx = start.x - centre.x, sy = start.y - centre.y;
    stroke(centre, r, std::atan2(sy, sx), sweep);
  }
  end();
}

void dragarc(zcoord_tag centre, zcoord_tag start, zcoord_tag endpoint, float radius) {
  if (!finitepoint(centre) || !finitepoint(start) || !finitepoint(endpoint) || !std::isfinite(radius)) return;
  const float r = std::fabs(radius);
  if (r < gcmddrag.tolerance) return;
  dragarcorline(start, endpoint, centre, r, r > kLargestArc ? 0.0 : dragsweep(centre, start, endpoint, radius));
}

void dragcircle(zcoord_tag centre, float radius, int dash) {
  if (!finitepoint(centre) || !std::isfinite(radius)) return;
  const float r = std::fabs(radius);
  if (r < gcmddrag.tolerance) return;
  begin(dash);
  if (r <= kLargestArc) stroke(centre, r, 0.0, kTurn);
  end();
}

void dragendmarkers() {
  const zcmddrag& g = gcmddrag;
  for (const zcoord_tag& m : {g.start, g.end})
    if (finitepoint(m)) dragrect({m.x - 2, m.y - 2}, {m.x + 2, m.y + 2}, 0);
}

void dragangleindicator(zcoord_tag a, zcoord_tag b, int which, int dash) {
  const zcmddrag& g = gcmddrag;
  if (!finitepoint(a) || !finitepoint(b)) return;
  dragline(a, b, g.move != 0 ? 3 : dash, true);
  float value = 0.0f, other = 0.0f;
  dragvalue(which, &value, &other);
  const int code = draglabelcode(&value, which);
  if (code < 7 || code > 14 || !std::isfinite(value)) return;
  const float r = std::min(std::hypot(b.x - a.x, b.y - a.y) / 2.0f, 2.0f * static_cast<float>(g.labelsize));
  // Odd octants lie just past an axis on the screen's clockwise turn, even
  // ones just short of the next: the arc runs back to that axis.
  double sweep = static_cast<double>(value) * kTurn / 360.0;
  if (code % 2 == 1) sweep = -sweep;
  if (std::fabs(sweep) <= 1e-5 || !(r > 0.0f)) return;
  const double direction = which == kDragEndAngle ? g.endangle : g.startangle;
  const zcoord_tag from{a.x + r * static_cast<float>(std::cos(direction)),
                        a.y + r * static_cast<float>(std::sin(direction))};
  const zcoord_tag to{a.x + r * static_cast<float>(std::cos(direction + sweep)),
                      a.y + r * static_cast<float>(std::sin(direction + sweep))};
  dragarcorline(from, to, a, r, sweep);
}

void dragextensionlines(zcoord_tag a, zcoord_tag b, float direction, int mode) {
  if (!finitepoint(a) || !finitepoint(b) || !std::isfinite(direction)) return;
  const double c = std::cos(static_cast<double>(direction)), s = std::sin(static_cast<double>(direction));
  if (mode > 0) {
    b.x += kArrowStop * static_cast<float>(c);
    b.y += kArrowStop * static_cast<float>(s);
  }
  if (mode == 2) {
    a.x -= kArrowStop * static_cast<float>(c);
    a.y -= kArrowStop * static_cast<float>(s);
  }
  const double w = gcmddrag.width > 0 ? gcmddrag.width : 0, h = gcmddrag.height > 0 ? gcmddrag.height : 0;
  zcoord_tag p1{}, p2{};
  const double angle = angleinturn(direction);
  const double quarter = kTurn / 4;
  if (std::fabs(angle - quarter) < 1e-5 || std::fabs(angle - 3 * quarter) < 1e-5) {
    p1 = {b.x, 0.0f};
    p2 = {b.x, static_cast<float>(h)};
  } else if (std::fabs(angle) < 1e-5 || std::fabs(angle - kTurn / 2) < 1e-5 || std::fabs(angle - kTurn) < 1e-5) {
    p1 = {0.0f, b.y};
    p2 = {static_cast<float>(w), b.y};
  } else {
    // The line's crossings of the four edges: top, left, bottom, right.
    const double t = s / c;
    const zcoord_tag cross[4] = {
        {static_cast<float>(b.x + (0 - b.y) / t), 0.0f},
        {0.0f, static_cast<float>(b.y + (0 - b.x) * t)},
        {static_cast<float>(b.x + (h - b.y) / t), static_cast<float>(h)},
        {static_cast<float>(w), static_cast<float>(b.y + (w - b.x) * t)}};
    auto on = [&](int edge) {
      const zcoord_tag& q = cross[edge];
      return edge % 2 == 0 ? q.x >= 0 && q.x <= w : q.y >= 0 && q.y <= h;
    };
    const int first = on(0) ? 0 : on(1) ? 1 : 2;
    int second = -1;
    for (const int edge : {2, 3, 0, 1})
      if (edge != first && on(edge)) {
        second = edge;
        break;
      }
    if (second < 0) second = first == 1 ? 3 : 1;
    p1 = cross[first];
    p2 = cross[second];
  }
  // Each end joins the border beyond it, seen from the other end, so that
  // neither line crosses the stretch (the nearer border point when the
  // ends stand on either side of the window's middle).
  const double along = (a.x - b.x) * c + (a.y - b.y) * s;
  const double ahead = (p1.x - b.x) * c + (p1.y - b.y) * s - ((p2.x - b.x) * c + (p2.y - b.y) * s);
  const zcoord_tag forward = ahead >= 0 ? p1 : p2, backward = ahead >= 0 ? p2 : p1;
  dragline(a, along <= 0 ? backward : forward, 4);
  dragline(b, along <= 0 ? forward : backward, 4);
}

namespace {
// Where the label of the image drawn last stands (none: no label).
zcoord_tag glastlabel{kNoDragReference, kNoDragReference};
}  // namespace

zcoord_tag lastdraglabel() { return glastlabel; }

void draglabel(zcoord_tag anchor, zcoord_tag second, int snapped) {
  const zcmddrag& g = gcmddrag;
  const int q = g.quantity;
  if (q == kDragNone || q == 1 || (q >= kDragCentreX && q <= kDragThroughX)) return;
  if ((q == kDragStartAngle || q == kDragEndAngle) && snapped == 0) return;
  if (g.failure != 0 || g.fallback != 0) return;
  // An arc too large to draw went out as its chord: its values mean nothing.
  const bool arc = grubber.kind == kFormArc || grubber.kind == kFormSC || grubber.kind == kFormCS;
  if (arc && !(std::fabs(g.radius) <= kLargestArc)) return;
  qb::DeviceContext* dc = getoutputdc();
  if (dc == nullptr || g.width <= 0 || g.height <= 0 || !finitepoint(anchor) || !finitepoint(second)) return;
  // The format of the last prompt item of the quantity, unless that one
  // asks for the document's.
  char letter = g.format;
  int places = g.places, width = 15;
  int last = -1;
  for (int i = 0; i < g.promptcount && i < kPromptItemsMax; ++i)
    if (g.prompts[i].code == q) last = i;
  if (last >= 0) {
    width = g.prompts[last].width;
    if (g.prompts[last].format != 'Q') {
      letter = g.prompts[last].format;
      places = g.prompts[last].places;
    }
  }
  const bool angle = q == kDragStartAngle || q == kDragEndAngle;
  if (angle) places = 2;
  char text[72];
  int length = 0, code = 0;
  dragformatlabel(q, width, places, letter, text, &length, &code, true);
  if (length <= 0) return;
  const int32_t base = std::max<int32_t>(1, dc->textmetrics().avecharwidth);
  const int32_t cw = static_cast<int32_t>(1.5 * base), ch = 2 * cw;
  const int32_t smaller = std::min(g.width, g.height);
  if (static_cast<int64_t>(length) * cw > 4 * static_cast<int64_t>(smaller)) return;
  // Digits before the first sign, point, fraction bar or blank, and the least
  // room the quantity asks for.
  int digits = 0;
  while (digits < length && std::strchr("+./` ", text[digits]) == nullptr) ++digits;
  if (digits == 0) digits = 1;
  // Room for the figures the format can show: decimal lengths with a fine
  // step carry more places, fractions at least three characters.
  int least = angle ? 3 : places + 1;
  if (!angle && letter == 'F') {
    const float unitstep = g.unitscale * g.scale > 0.0f ? g.lengthincrement / (g.unitscale * g.scale) : 0.0f;
    if (unitstep < 0.1f) least = std::max(least, 6);
    else if (unitstep <= 1.0f) least = std::max(least, 4);
  } else if (!angle && letter == '`') {
    least = std::max(least, 3);
  }
  const int room = std::max(digits, least);
  const float boxw = static_cast<float>(cw) * static_cast<float>(digits + room);
  // The label centre beside the anchor, away from the second point, slid
  // into the window.
  const float half = static_cast<float>(cw) * static_cast<float>(room);
  const float tall = static_cast<float>(ch);
  const zcoord_tag a{std::clamp(anchor.x, half, std::max(half, g.width - half)),
                     std::clamp(anchor.y, tall / 2, std::max(tall / 2, static_cast<float>(g.height) - tall / 2))};
  zcoord_tag c = labelbeside(a, second, half);
  // Slid along its ellipse about the anchor until the box is inside, then
  // held inside whatever is left.
  const float fw = static_cast<float>(g.width), fh = static_cast<float>(g.height);
  if (c.x - boxw / 2 < 0) c = labelonx(a, half, static_cast<float>(ch), boxw / 2);
  else if (c.x + boxw / 2 > fw) c = labelonx(a, half, static_cast<float>(ch), fw - boxw / 2);
  // The box stands cw above and below its centre.
  const float up = static_cast<float>(cw);
  if (c.y - up < 0) c = labelony(a, half, boxw, up);
  else if (c.y + up > fh) c = labelony(a, half, boxw, fh - up);
  c.x = std::clamp(c.x, boxw / 2, std::max(boxw / 2, g.width - boxw / 2));
  c.y = std::clamp(c.y, up, std::max(up, fh - up));
  glastlabel = c;
  // The text in the drag colour by exclusive-or, so that drawing it again
  // takes it away (each pixel of one text call is touched once).
  const qb::dcfont savedfont = dc->font();
  const qb::colorref savedcolour = dc->textcolor();
  const qb::dcalign savedalign = dc->textalign();
  const qb::dcbkmode savedmode = dc->bkmode();
  qb::dcfont font = savedfont;
  font.height = ch;
  font.width = cw;
  font.escapement = 0;
  flushdrawing();
  setxordrawing(1);
  dc->selectfont(font);
  dc->settextcolor(xorcolor(kDragColour));
  dc->settextalign(qb::dcalign::top);
  dc->setbkmode(qb::dcbkmode::transparent);
  const int32_t left = pixel(c.x - (boxw / 2 - 3));
  const int32_t bottom = pixel(c.y + static_cast<float>(cw));
  dc->textout(left, bottom - ch, text, length);
  dc->selectfont(savedfont);
  dc->settextcolor(savedcolour);
  dc->settextalign(savedalign);
  dc->setbkmode(savedmode);
  dc->flush();
}

// ---------------------------------------------------------------- elements

void dragelement(int style) {
  const zcmddrag& g = gcmddrag;
  switch (grubber.kind) {
    case kFormCircle:
      dragcircle(g.start, g.radius, style);
      break;
    case kFormArc:
    case kFormSC:
    case kFormCS:
      if (std::fabs(g.radius) >= g.tolerance) dragarc(g.free, g.start, g.end, g.radius);
      else dragline(g.start, g.end, style);
      break;
    default:
      dragline(g.start, g.end, style);
      break;
  }
}

namespace {

// The curve drag: the curve through its four points, its two control
// handles and a mark at the control point that stays.
void paintcurve(zcoord_tag p) {
  zcmddrag& g = gcmddrag;
  if (grubber.kind == 4) g.free = p;
  else g.third = p;
  const zcoord_tag q[4] = {g.start, g.free, g.third, g.end};
  for (const zcoord_tag& c : q)
    if (!finitepoint(c)) return;
  begin(0);
  zcoord_tag last = q[0];
  for (int i = 1; i <= 32; ++i) {
    const float t = static_cast<float>(i) / 32, u = 1 - t;
    const zcoord_tag b{u * u * u * q[0].x + 3 * u * u * t * q[1].x + 3 * u * t * t * q[2].x + t * t * t * q[3].x,
                       u * u * u * q[0].y + 3 * u * u * t * q[1].y + 3 * u * t * t * q[2].y + t * t * t * q[3].y};
    segment(last, b);
    last = b;
  }
  end();
  dragline(g.start, g.free, 0);
  dragline(g.third, g.end, 0);
  const zcoord_tag m = grubber.kind == 4 ? g.third : g.free;
  dragrect({m.x - 2, m.y - 2}, {m.x + 2, m.y + 2}, 0);
}

// The sense of an arc about c from s to e that bulges to the side of the
// chord on which x lies.
float bulgesense(zcoord_tag c, zcoord_tag s, zcoord_tag e, zcoord_tag x) {
  const int want = dragside(s, e, x);
  const float r = dragdist(s, c);
  for (const float sense : {1.0f, -1.0f}) {
    const double sweep = dragsweep(c, s, e, sense * r);
    const double mid = std::atan2(s.y - c.y, s.x - c.x) + sweep / 2;
    const zcoord_tag m{c.x + r * static_cast<float>(std::cos(mid)), c.y + r * static_cast<float>(std::sin(mid))};
    if (dragside(s, e, m) == want) return sense;
  }
  return 1.0f;
}

// An arc from the start through the pointer to the held end; with its
// radius dragged the radius snaps, with its centre's rise (run) dragged the
// centre stands on the chord's bisector at that offset, the arc bulging to
// the pointer's side. A pointer on the chord gives the chord alone.
void paintarcthrough(zcoord_tag p) {
  zcmddrag& g = gcmddrag;
  const zcoord_tag s = g.start, e = g.end;
  const int q = g.quantity;
  if (dragside(s, e, p) == 0) {
    g.fallback = 1;
    dragline(s, e, 0);
    return;
  }
  float r = 0;
  zcoord_tag c{};
  zcoord_tag solved = p;
  if (q == kDragCentreRise || q == kDragCentreRun) {
    if (q == kDragCentreRise) g.cenrise = snaplength(p.y - s.y);
    else g.cenrun = snaplength(p.x - s.x);
    solved = q == kDragCentreRise ? zcoord_tag{p.x, s.y + g.cenrise} : zcoord_tag{s.x + g.cenrun, p.y};
    c = q == kDragCentreRise ? iarcendceny_impl(s, e, g.cenrise) : iarcendcenx_impl(s, e, g.cenrun);
    if (!finitepoint(c)) {
      g.fallback = 1;
      dragline(s, e, 0);
      return;
    }
    r = dragdist(s, c) * bulgesense(c, s, e, p);
  } else {
    c = dragarc3pts(s, p, e, &r);
    if (g.failure != 0 || !std::isfinite(r)) {
      dragline(s, e, 0);
      return;
    }
    const float snapped = q == kDragLength ? snaplength(std::fabs(r)) : std::fabs(r);
    if (q == kDragLength && snapped >= dragdist(s, e) / 2.0f + g.tolerance) {
      const zcoord_tag a = chordcentre(s, e, snapped), b = chordcentre(s, e, -snapped);
      c = dragdist(a, c) <= dragdist(b, c) ? a : b;
      r = snapped * bulgesense(c, s, e, p);
    }
  }
  g.free = c;
  g.radius = r;
  if (q != kDragCentreRun) g.cenrun = c.x - s.x;
  if (q != kDragCentreRise) g.cenrise = c.y - s.y;
  dragarc(g.free, s, e, g.radius);
  if (q == kDragLength || q == kDragCentreRise || q == kDragCentreRun) dragline(solved, c, 4, true);
  overrunmarks(e, s);
  draglabel(s, e, 0);
}

// A circle through the start, the held through point and the pointer: its
// centre and radius follow; points on one line give none.
void paintcircle3(zcoord_tag p) {
  zcmddrag& g = gcmddrag;
  float r = 0;
  const zcoord_tag c = dragarc3pts(g.start, g.third, p, &r);
  if (g.failure != 0 || !std::isfinite(r) || !finitepoint(c)) return;
  g.free = c;
  g.radius = std::fabs(r);
  g.cenrun = c.x - g.start.x;
  g.cenrise = c.y - g.start.y;
  dragarcorline(g.start, g.start, c, g.radius, kTurn);
}

float fcos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float fsin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }

// The driven end of a line from the start along its direction (held, or
// snapped from the pointer first) or of held length; the point the pointer
// solved, from which a guide runs to the end.
void paintlinevalue(zcoord_tag p) {
  zcmddrag& g = gcmddrag;
  const zcoord_tag s = g.start;
  const int q = g.quantity;
  uint8_t snapped = 0;
  zcoord_tag solved = p;
  float angle = g.startangle;
  if (g.first == kHoldRadius) {
    const float length = g.radius;
    if (q == kDragStartAngle) {
      angle = snapangle(s, p, g.first, &solved, &snapped);
      g.startangle = angle;
      g.end = iPtAngLen_impl(s, angle, length, p);
    } else if (q == kDragRise) {
      solved = snaprise(s, p);
      g.rise = solved.y - s.y;
      g.end = circlepointatvoffset(s, std::fabs(length), g.rise, p.x - s.x);
    } else if (q == kDragRun) {
      solved = snaprun(s, p);
      g.run = solved.x - s.x;
      g.end = circlepointathoffset(s, std::fabs(length), g.run, p.y - s.y);
    } else {
      solved = g.end;
    }
  } else {
    if (g.first == kHoldAngleSnap) {
      // The direction snaps first; its foot is where the end starts.
      zcoord_tag foot = p;
      angle = snapangle(s, p, kHoldAngleSnap, &foot, &snapped);
      g.startangle = angle;
      g.end = foot;
    }
    if (q == kDragNone) {
      solved = iPtPtAng_impl(p, s, angle);
      g.end = solved;
    } else if (q == kDragLength) {
      solved = iPtPtAng_impl(p, s, angle);
      g.radius = snaplength(dragdist(s, solved));
      g.end = iPtAngLen_impl(s, angle, g.radius, solved);
    } else if (q == kDragRise) {
      solved = snaprise(s, p);
      g.rise = solved.y - s.y;
      g.end = pointatvoffset(s, angle, g.rise);
    } else if (q == kDragRun) {
      solved = snaprun(s, p);
      g.run = solved.x - s.x;
      g.end = pointathoffset(s, angle, g.run);
    } else {
      solved = g.end;
    }
  }
  if (!finitepoint(g.end)) return;
  if (g.first == kHoldRadius && q == kDragStartAngle) {
    dragangleindicator(s, g.end, kDragStartAngle, 0);
  } else {
    dragline(g.end, solved, 4, true);
    dragline(s, g.end, g.move != 0 ? 3 : 0);
  }
  overrunmarks(g.end, s);
  float derived = g.startangle;
  derivedvalues(s, g.end, q, &g.rise, &g.run, &g.radius, &derived);
  g.startangle = derived;
  // An end behind the start along a held direction turns it by half a turn.
  if (g.first != kHoldRadius &&
      (fcos(g.startangle) * g.run < -g.tolerance || fsin(g.startangle) * g.rise < -g.tolerance))
    g.startangle = angleinturn(g.startangle + static_cast<float>(kTurn / 2));
  if (g.first == kHoldRadius) draglabel(g.end, solved, snapped);
  else draglabel(solved, p, 0);
}

// A compound element (straight part and tangent arc, SC straight first, CS
// curved first) with a direction or the radius held: the dragged direction
// or radius comes from the pointer and the solver of the pair gives the
// junction, the centre and the value left free. Without a solution the
// element shows as the chord from start to end.
void paintcompoundheld(zcoord_tag p) {
  zcmddrag& g = gcmddrag;
  const bool cs = grubber.kind == kFormCS;
  const zcoord_tag s = g.start, e = g.end;
  const int held = g.second, q = g.quantity;
  uint8_t snapped = 0, failed = 0;
  zcoord_tag centre = g.free, junction = s, solved = p, foot = p;
  float radius = g.radius, sign = 1.0f;
  if (held == kHoldRadius) {
    if (q == kDragStartAngle) {
      g.startangle = snapangle(s, p, g.first, &solved, &snapped);
      if (cs) {
        zcoord_tag out{g.endangle, 0.0f};
        zcoord_tag cursor = p;
        iCSCalcDragSangConRad_impl(&s, &e, &cursor, g.startangle, radius, &out, &centre, &junction, &failed, &sign);
        g.endangle = out.x;
      } else {
        iSCCalcDragSangConRad_impl(&s, &e, &p, g.startangle, radius, &g.endangle, &centre, &junction, &failed, &sign);
      }
    } else {
      g.endangle = snapangle(e, p, g.first, &solved, &snapped);
      if (cs) iCSCalcDragEangConRad_impl(&s, &e, &p, g.endangle, radius, &g.startangle, &centre, &junction, &failed, &sign);
      else iSCCalcDragEangConRad_impl(&s, &e, &p, g.endangle, radius, &g.startangle, &centre, &junction, &failed, &sign);
    }
    radius = sign * std::fabs(radius);
  } else if (q == kDragLength) {
    if (held == kHoldStartAngle) {
      if (cs)
        iCSCalcDragRadConSang_impl(&p, &s, &e, g.startangle, &g.endangle, &radius, &centre, &junction, &foot, &solved,
                                   &failed);
      else
        iSCCalcDragRadConSang_impl(&p, &s, &e, g.startangle, &g.endangle, &radius, &centre, &junction, &solved, &failed);
    } else {
      if (cs)
        iCSCalcDragRadConEang_impl(&p, &s, &e, g.endangle, &g.startangle, &radius, &centre, &junction, &solved, &failed);
      else
        iSCCalcDragRadConEang_impl(&p, &s, &e, g.endangle, &g.startangle, &radius, &centre, &junction, &foot, &solved,
                                   &failed);
    }
  } else {
    // Both directions: the held one and the one the pointer gives.
    if (q == kDragStartAngle) g.startangle = snapangle(s, p, g.first, &solved, &snapped);
    else g.endangle = snapangle(e, p, g.first, &solved, &snapped);
    if (cs) iCSCalcDragAngs_impl(&s, &e, g.startangle, g.endangle, &radius, &centre, &junction, &failed);
    else iSCCalcDragAngs_impl(&s, &e, g.startangle, g.endangle, &radius, &centre, &junction, &failed);
  }
  g.failure = 0;
  g.fallback = 0;
  const bool straight = failed != 0 || !finitepoint(centre) || !finitepoint(junction) || !std::isfinite(radius) ||
                        std::fabs(radius) < g.tolerance;
  if (straight) {
    // The chord stands for the element; its values mean nothing.
    g.fallback = 1;
    dragline(s, e, 0);
    return;
  }
  g.free = centre;
  g.third = junction;
  g.radius = radius;
  g.cenrun = centre.x - s.x;
  g.cenrise = centre.y - s.y;
  if (q == kDragLength) dragline(solved, centre, 4);
  if (cs) {
    // The curved-first pair is solved backwards from its straight end, so
    // its radius carries the sense from the junction back to the start.
    dragarc(centre, s, junction, -radius);
    dragline(junction, e, 0);
  } else {
    dragline(s, junction, 0);
    dragarc(centre, junction, e, radius);
  }
  if (q == kDragStartAngle) dragangleindicator(s, solved, kDragStartAngle, 4);
  else if (q == kDragEndAngle) dragangleindicator(e, solved, kDragEndAngle, 4);
  draglabel(s, p, snapped);
}

// An arc whose end offset (rise or run from the start) is dragged while the
// other offset is held and the radius or the centre stays: of fixed radius
// the end is the start plus both offsets and the centre the chord's; about a
// held centre the end is the circle's point at the dragged offset on the
// pointer's side. An offset the arc cannot reach shows nothing.
void paintarcendoffset(zcoord_tag p) {
  zcmddrag& g = gcmddrag;
  const zcoord_tag s = g.start;
  const bool rise = g.quantity == kDragRise;
  const zcoord_tag solved = rise ? snaprise(s, p) : snaprun(s, p);
  if (rise) g.rise = solved.y - s.y;
  else g.run = solved.x - s.x;
  if (g.first == kHoldStartAngle) {
    // Along the held start direction: the centre on its normal, as far from
    // the start as from the end.
    g.end = {s.x + g.run, s.y + g.rise};
    g.free = midangpoint(s, g.startangle + static_cast<float>(kTurn / 4), g.end);
    if (!finitepoint(g.free)) {
      g.fallback = 1;
      return;
    }
    g.radius = dragdist(s, g.free) * static_cast<float>(handside(g.startangle, s, g.free));
  } else if (g.first == kHoldRadius) {
    g.end = {s.x + g.run, s.y + g.rise};
    if (std::fabs(g.radius) < dragdist(s, g.end) / 2.0f + g.tolerance) {
      g.fallback = 1;
      return;
    }
    g.free = chordcentre(s, g.end, g.radius);
  } else {
    const zcoord_tag f = g.free;
    const float r = dragdist(f, s);
    const float offset = rise ? g.rise : g.run;
    if (std::fabs(offset) < g.tolerance) {
      g.end = s;
    } else {
      g.end = rise ? circlepointatvoffset(f, r, s.y + offset - f.y, p.x - f.x)
                   : circlepointathoffset(f, r, s.x + offset - f.x, p.y - f.y);
      const float missed = rise ? g.end.y - (s.y + offset) : g.end.x - (s.x + offset);
      if (!(std::fabs(missed) <= g.tolerance)) {
        g.fallback = 1;
        return;
      }
    }
    if (!rise) g.rise = g.end.y - s.y;
    else g.run = g.end.x - s.x;
    g.radius = (g.radius < 0.0f ? -1.0f : 1.0f) * r;
  }
  g.cenrun = g.free.x - s.x;
  g.cenrise = g.free.y - s.y;
  if (g.first != kHoldStartAngle) g.startangle = dragnormalangle(g.free, g.radius, s);
  g.endangle = dragnormalangle(g.free, g.radius, g.end);
  dragarc(g.free, s, g.end, g.radius);
  dragline(solved, g.end, 4, true);
  overrunmarks(g.end, s);
  draglabel(g.first == kHoldCentre ? g.free : s, p, 0);
}

// The end of an arc about the free point from the start by the held end
// value: the point whose tangent is the held end direction, or the circle's
// point at the held rise (run) on the side the offset and the sense give.
// False (the clamped flag set) when the circle misses the offset.
bool solvearcend() {
  zcmddrag& g = gcmddrag;
  const zcoord_tag s = g.start, f = g.free;
  const float r = std::fabs(g.radius);
  if (g.second == kHoldEndAngle) {
    g.end = {f.x - g.radius * fsin(g.endangle), f.y + g.radius * fcos(g.endangle)};
  } else if (g.second == kHoldRise || g.second == kHoldRun) {
    const bool rise = g.second == kHoldRise;
    const float offset = rise ? g.rise : g.run;
    if (std::fabs(offset) < g.tolerance) {
      g.end = s;
    } else {
      g.end = rise ? circlepointatvoffset(f, r, s.y + offset - f.y, -offset * g.radius)
                   : circlepointathoffset(f, r, s.x + offset - f.x, offset * g.radius);
      const float missed = rise ? g.end.y - (s.y + offset) : g.end.x - (s.x + offset);
      if (!(std::fabs(missed) <= g.tolerance)) {
        g.failure = 1;
        return false;
      }
    }
  }
  if (g.second != kHoldRun) g.run = g.end.x - s.x;
  if (g.second != kHoldRise) g.rise = g.end.y - s.y;
  if (g.second != kHoldEndAngle) g.endangle = dragnormalangle(f, g.radius, g.end);
  return true;
}

// An arc of held radius whose start direction is dragged: the centre stands
// on the start's normal at the radius, the end follows the held end
// direction, rise or run.
void paintarcradiusdirection(zcoord_tag p) {
  zcmddrag& g = gcmddrag;
  const zcoord_tag s = g.start;
  uint8_t snapped = 0;
  zcoord_tag solved = p;
  g.startangle = snapangle(s, p, g.first, &solved, &snapped);
  if (!(std::fabs(g.radius) >= g.tolerance)) {
    g.failure = 1;
    return;
  }
  g.free = {s.x + g.radius * fsin(g.startangle), s.y - g.radius * fcos(g.startangle)};
  if (!solvearcend() || !finitepoint(g.end)) return;
  g.cenrun = g.free.x - s.x;
  g.cenrise = g.free.y - s.y;
  dragarc(g.free, s, g.end, g.radius);
  overrunmarks(g.end, s);
  dragangleindicator(s, solved, kDragStartAngle, 4);
  draglabel(s, p, snapped);
}

// An arc along a held start direction or of held radius whose centre's
// rise (or run) from the start is dragged: the centre on the start's
// normal, or on the circle of the radius about the start on the pointer's
// side, at that offset; the end by the held end direction, rise or run. Of
// held radius and end direction with the end's run (rise) dragged: the end
// where that arc arrives along the direction at the offset.
void paintarcheldend(zcoord_tag p) {
  zcmddrag& g = gcmddrag;
  const zcoord_tag s = g.start;
  const int q = g.quantity;
  const bool radius = g.first == kHoldRadius;
  zcoord_tag solved = p;
  uint8_t snapped = 0;
  if (q == kDragCentreRise || q == kDragCentreRun) {
    const bool rise = q == kDragCentreRise;
    if (rise) g.cenrise = snaplength(p.y - s.y);
    else g.cenrun = snaplength(p.x - s.x);
    solved = rise ? zcoord_tag{p.x, s.y + g.cenrise} : zcoord_tag{s.x + g.cenrun, p.y};
    if (radius) {
      const float r = std::fabs(g.radius);
      const float offset = rise ? g.cenrise : g.cenrun;
      if (!(r >= g.tolerance) || std::fabs(offset) > r + g.tolerance) {
        g.failure = 1;
        return;
      }
      g.free = rise ? circlepointatvoffset(s, r, g.cenrise, p.x - s.x) : circlepointathoffset(s, r, g.cenrun, p.y - s.y);
    } else {
      const float normal = g.startangle + static_cast<float>(kTurn / 4);
      g.free = rise ? pointatvoffset(s, normal, g.cenrise) : pointathoffset(s, normal, g.cenrun);
      g.radius = dragdist(s, g.free) * static_cast<float>(handside(g.startangle, s, g.free));
    }
    if (!finitepoint(g.free) || !(std::fabs(g.radius) >= g.tolerance)) {
      g.failure = 1;
      return;
    }
    if (!solvearcend() || !finitepoint(g.end)) return;
  } else {
    const bool run = q == kDragEndAngle ? g.second == kHoldRun : q == kDragRun;
    if (q == kDragEndAngle) {
      g.endangle = snapangle(s, p, g.first, &solved, &snapped);
    } else {
      solved = run ? snaprun(s, p) : snaprise(s, p);
      if (run) g.run = solved.x - s.x;
      else g.rise = solved.y - s.y;
    }
    const float length = std::fabs(g.radius);
    bool found = false;
    zcoord_tag e{};
    // The solver's sense runs the other way round the screen.
    for (const float sense : {g.radius < 0.0f ? 1.0f : -1.0f, g.radius < 0.0f ? -1.0f : 1.0f}) {
      g.fallback = 0;
      e = run ? dragarcradfinx(s, sense * length, g.endangle, g.run) : dragarcradfiny(s, sense * length, g.endangle, g.rise);
      if (g.fallback == 0) {
        found = true;
        break;
      }
    }
    g.fallback = 0;
    if (!found || !finitepoint(e) || !finitepoint(g.free)) {
      g.failure = 1;
      return;
    }
    g.end = e;
    g.radius = length * static_cast<float>(handside(g.endangle, g.end, g.free));
    if (run) g.rise = g.end.y - s.y;
    else g.run = g.end.x - s.x;
  }
  if (radius) g.startangle = dragnormalangle(g.free, g.radius, s);
  if (q != kDragCentreRun) g.cenrun = g.free.x - s.x;
  if (q != kDragCentreRise) g.cenrise = g.free.y - s.y;
  dragarc(g.free, s, g.end, g.radius);
  if (q == kDragEndAngle) dragangleindicator(s, solved, kDragEndAngle, 4);
  else dragline(solved, q == kDragRise || q == kDragRun ? g.end : g.free, 4, true);
  overrunmarks(g.end, s);
  draglabel(s, p, snapped);
}

// An arc from the start that meets its held end direction at a held end
// run (or rise), or leaves along its held start direction and arrives
// along its held end direction at the dragged run or rise: the pointer
// drives the start direction (the arc solver
// gives the end and the radius), the radius (the end where the arc of that
// radius reaches the held offset) or the other offset (the centre on the
// end's normal, as far from the start as from the end). Whatever else the
// pointer would drive is the plain arc through the pointer.
void paintarcendheld(zcoord_tag p) {
  zcmddrag& g = gcmddrag;
  const zcoord_tag s = g.start;
  const bool both = g.first == kHoldStartAngle;
  const int q = g.quantity;
  const bool run = !both ? g.second == kHoldRunEndAngle : q == kDragEndAngle ? g.second == kHoldRun : q == kDragRun;
  const float quarter = static_cast<float>(kTurn / 4);
  uint8_t snapped = 0;
  zcoord_tag solved = p;
  if (both && q == kDragEndAngle) {
    // The end direction from the start toward the pointer, the end offset
    // held.
    g.endangle = snapangle(s, p, g.first, &solved, &snapped);
  } else if (both) {
    // Both directions held: the dragged offset fixes the end.
    solved = run ? snaprun(s, p) : snaprise(s, p);
    if (run) g.run = solved.x - s.x;
    else g.rise = solved.y - s.y;
  }
  if (q == kDragStartAngle || both) {
    if (!both) g.startangle = snapangle(s, p, g.first, &solved, &snapped);
    float r = 0.0f;
    const zcoord_tag e = run ? iarcatfinx_impl(s, g.startangle, g.endangle, g.run, &r)
                             : iarcatfiny_impl(s, g.startangle, g.endangle, g.rise, &r);
    if (!(std::fabs(r) >= g.tolerance) || !finitepoint(e)) {
      g.failure = 1;
      return;
    }
    g.end = e;
    g.free = midangpoint(s, g.startangle + quarter, g.end);
    g.radius = dragdist(s, g.free) * static_cast<float>(handside(g.startangle, s, g.free));
  } else if (q == kDragLength) {
    // The solver's sense runs the other way round the screen from the
    // drawn one; the arc keeps its sense when the held offset allows it.
    const float length = snaplength(dragdist(s, p));
    if (!(length >= g.tolerance)) {
      g.failure = 1;
      return;
    }
    zcoord_tag e{};
    bool found = false;
    for (const float sense : {g.radius < 0.0f ? 1.0f : -1.0f, g.radius < 0.0f ? -1.0f : 1.0f}) {
      g.fallback = 0;
      e = run ? dragarcradfinx(s, sense * length, g.endangle, g.run) : dragarcradfiny(s, sense * length, g.endangle, g.rise);
      if (g.fallback == 0) {
        found = true;
        break;
      }
    }
    g.fallback = 0;
    if (!found) {
      // No arc of that radius reaches the held offset.
      g.failure = 1;
      return;
    }
    g.end = e;
    g.radius = length * static_cast<float>(handside(g.endangle, g.end, g.free));
  } else if ((q == kDragRise && run) || (q == kDragRun && !run)) {
    solved = run ? snaprise(s, p) : snaprun(s, p);
    if (run) g.rise = solved.y - s.y;
    else g.run = solved.x - s.x;
    g.end = {s.x + g.run, s.y + g.rise};
    g.free = midangpoint(g.end, g.endangle + quarter, s);
    g.radius = dragdist(g.end, g.free) * static_cast<float>(handside(g.endangle, g.end, g.free));
  } else {
    arcthroughend(p);
    return;
  }
  if (!finitepoint(g.free) || !finitepoint(g.end) || !std::isfinite(g.radius) || std::fabs(g.radius) < g.tolerance) {
    g.failure = 1;
    return;
  }
  if (q != kDragStartAngle && !both) g.startangle = dragnormalangle(g.free, g.radius, s);
  if (run) g.rise = g.end.y - s.y;
  else g.run = g.end.x - s.x;
  g.cenrun = g.free.x - s.x;
  g.cenrise = g.free.y - s.y;
  if (q == kDragStartAngle || q == kDragEndAngle) dragangleindicator(s, solved, q, 4);
  else if (q == kDragLength) dragline(solved, g.free, 4, true);
  else dragline(solved, g.end, 4, true);
  overrunmarks(g.end, s);
  dragarc(g.free, s, g.end, g.radius);
  draglabel(s, p, snapped);
}

// An arc from the start to its held end whose start or end direction is
// dragged: the centre lies on that direction's normal, as far from the
// start as from the end. A pointer on the chord shows the chord alone.
void paintarcenddirection(zcoord_tag p) {
  zcmddrag& g = gcmddrag;
  const zcoord_tag s = g.start, e = g.end;
  if (dragside(s, e, p) == 0) {
    g.fallback = 1;
    dragline(s, e, 0);
    return;
  }
  const float quarter = static_cast<float>(kTurn / 4), half = static_cast<float>(kTurn / 2);
  uint8_t snapped = 0;
  zcoord_tag foot = p;
  if (g.quantity == kDragStartAngle) {
    g.startangle = snapangle(s, p, g.first, &foot, &snapped);
    g.free = midangpoint(s, g.startangle + quarter, e);
    g.radius = dragdist(s, g.free) * static_cast<float>(handside(g.startangle, s, g.free));
  } else {
    g.endangle = snapangle(e, p, g.first, &foot, &snapped);
    // Seen backwards from the end the arc leaves it against its direction.
    const float back = g.endangle + half;
    g.free = midangpoint(e, back + quarter, s);
    g.radius = -dragdist(e, g.free) * static_cast<float>(handside(back, e, g.free));
  }
  if (!finitepoint(g.free) || !std::isfinite(g.radius)) {
    g.fallback = 1;
    dragline(s, e, 0);
    return;
  }
  g.cenrun = g.free.x - s.x;
  g.cenrise = g.free.y - s.y;
  if (g.quantity == kDragStartAngle) g.endangle = dragnormalangle(g.free, g.radius, e);
  else g.startangle = dragnormalangle(g.free, g.radius, s);
  dragarc(g.free, s, e, g.radius);
  if (g.quantity == kDragStartAngle) dragangleindicator(s, foot, kDragStartAngle, 4);
  else dragangleindicator(e, foot, kDragEndAngle, 4);
  draglabel(g.quantity == kDragStartAngle ? s : e, p, snapped);
}

}  // namespace

zdragroute dragroute() {
  const zcmddrag& g = gcmddrag;
  const int first = g.first, second = g.second, q = g.quantity;
  // A line element: what its first held value leaves to the pointer.
  auto line = [&]() {
    switch (first) {
      case kHoldNone: return zdragroute::line;
      case kHoldRise: return zdragroute::linerise;
      case kHoldRun: return zdragroute::linerun;
      case kHoldStartAngle:
      case kHoldAngleSnap:
        return q == kDragStartAngle ? zdragroute::line : zdragroute::lineangle;
      case kHoldRadius: return q == kDragLength ? zdragroute::line : zdragroute::linelength;
      default: return zdragroute::none;
    }
  };
  switch (grubber.kind) {
    case 0:
    case 1: return grubber.count > 0 ? zdragroute::segments : zdragroute::box;
    case 2: return zdragroute::arcthrough;
    case 3: return zdragroute::items;
    case 4:
    case 5: return zdragroute::pair;
    case kFormCircle:
      if (first == kHoldThrough) return zdragroute::arc3;
      return first == kHoldNone ? zdragroute::circle : zdragroute::none;
    case kFormValue: return line();
    case kFormRect:
      if (first == kHoldRun) return zdragroute::rectrun;
      if (first == kHoldRise) return zdragroute::rectrise;
      return zdragroute::rect;
    case kFormArc:
      if (((first == kHoldRadius || first == kHoldStartAngle) &&
           ((q == kDragRise && second == kHoldRun) || (q == kDragRun && second == kHoldRise))) ||
          (first == kHoldCentre && (q == kDragRise || q == kDragRun)))
        return zdragroute::arcendoffset;
      if (first == kHoldNone && (second == kHoldRunEndAngle || second == kHoldRiseEndAngle))
        return zdragroute::arcendheld;
      if (first == kHoldStartAngle && second == kHoldEndAngle && (q == kDragRise || q == kDragRun))
        return zdragroute::arcendheld;
      if (first == kHoldRadius && q == kDragStartAngle &&
          (second == kHoldEndAngle || second == kHoldRise || second == kHoldRun))
        return zdragroute::arcradiusdirection;
      if ((first == kHoldStartAngle || first == kHoldRadius) && (q == kDragCentreRise || q == kDragCentreRun) &&
          (second == kHoldEndAngle || second == kHoldRise || second == kHoldRun))
        return zdragroute::archeldend;
      if (first == kHoldRadius && second == kHoldEndAngle && (q == kDragRise || q == kDragRun))
        return zdragroute::archeldend;
      if (first == kHoldRadius && q == kDragEndAngle && (second == kHoldRise || second == kHoldRun))
        return zdragroute::archeldend;
      if (first == kHoldStartAngle && q == kDragEndAngle && (second == kHoldRise || second == kHoldRun))
        return zdragroute::arcendheld;
      if (first == kHoldRadius) return zdragroute::arcradius;
      if (first == kHoldCentre) return zdragroute::arccentre;
      if (first == kHoldEnd)
        return q == kDragStartAngle || q == kDragEndAngle ? zdragroute::arcenddirection : zdragroute::arcend;
      if (first == kHoldCentreRun || first == kHoldCentreRise) return zdragroute::arccentreoffset;
      if (first == kHoldStartAngle && q == kDragLength) return zdragroute::arcradiuscentre;
      if (first == kHoldNone || first == kHoldStartAngle) return zdragroute::arcstart;
      return zdragroute::none;
    case kFormSC:
    case kFormCS:
      if (first != kHoldEnd) return line();
      // A held direction or radius leaves one of the others to the pointer.
      if ((second == kHoldStartAngle && (q == kDragLength || q == kDragEndAngle)) ||
          (second == kHoldEndAngle && (q == kDragLength || q == kDragStartAngle)) ||
          (second == kHoldRadius && (q == kDragStartAngle || q == kDragEndAngle)))
        return zdragroute::compoundheld;
      if (second != kHoldNone) return zdragroute::none;
      if (q == kDragEndAngle) return zdragroute::compoundangle;
      if (q == kDragStartAngle) return zdragroute::compoundstart;
      if (q == kDragLength) return zdragroute::compoundradius;
      return zdragroute::none;
    default: return zdragroute::none;
  }
}

void dragpaint(int32_t x, int32_t y) {
  zcmddrag& g = gcmddrag;
  const zcoord_tag p{static_cast<float>(x), static_cast<float>(y)};
  g.failure = 0;
  g.fallback = 0;
  glastlabel = {kNoDragReference, kNoDragReference};
  const zdragroute route = dragroute();
  switch (route) {
    case zdragroute::segments:
      xormode();
      rubbersegments(x, y);
      break;
    case zdragroute::box:
      xormode();
      rubberbox(x, y);
      break;
    case zdragroute::arcthrough:
      xormode();
      rubberarc(x, y);
      break;
    case zdragroute::items:
      xormode();
      rubberitems(x, y);
      break;
    case zdragroute::pair: paintcurve(p); break;
    case zdragroute::circle: followfree(p); break;
    case zdragroute::arc3: paintcircle3(p); break;
    case zdragroute::line: followend(p); break;
    case zdragroute::linerise: followendrise(p); break;
    case zdragroute::linerun: followendrun(p); break;
    case zdragroute::lineangle:
    case zdragroute::linelength: paintlinevalue(p); break;
    case zdragroute::rect:
    case zdragroute::rectrise:
    case zdragroute::rectrun: {
      if (route == zdragroute::rectrun) boxrunfixed(p);
      else if (route == zdragroute::rectrise) boxrisefixed(p);
      else boxfollow(p);
      // The box's value beside the pointer; its diagonal as the element's
      // direction and length.
      draglabel(g.start, p, 0);
      g.startangle = vecangle(g.start, g.end);
      g.radius = dragdist(g.start, g.end);
      break;
    }
    case zdragroute::arcradius: arcfixedradius(p); break;
    case zdragroute::arccentre: arcstartangle(p); break;
    case zdragroute::arcend: paintarcthrough(p); break;
    case zdragroute::arccentreoffset: archeldcentreoffset(p); break;
    case zdragroute::arcradiuscentre: arcradiuscentre(p); break;
    case zdragroute::arcstart: arcthroughend(p); break;
    case zdragroute::compoundradius:
    case zdragroute::compoundstart:
    case zdragroute::compoundangle:
      if (route == zdragroute::compoundradius) compoundradius(p);
      else if (route == zdragroute::compoundstart) compoundstart(p);
      else compoundangle(p);
      dragendmarkers();
      break;
    case zdragroute::compoundheld: paintcompoundheld(p); break;
    case zdragroute::arcendoffset: paintarcendoffset(p); break;
    case zdragroute::arcenddirection: paintarcenddirection(p); break;
    case zdragroute::arcendheld: paintarcendheld(p); break;
    case zdragroute::arcradiusdirection: paintarcradiusdirection(p); break;
    case zdragroute::archeldend: paintarcheldend(p); break;
    case zdragroute::none: break;
  }
  // The snap point DRAG set shows with every feedback (and goes with it).
  if (g.pointsnapset != 0 && g.window != 0) {
    xormode();
    snapmarker();
  }
}

// ---------------------------------------------------------------- glyphs

void dragmarker(int code, int column, int row) {
  qb::DeviceContext* dc = textwindowdc();
  if (dc == nullptr || code < 1 || code > 15) return;
  int32_t x = 0, y = 0;
  celltopixel(false, row, column, &x, &y);
  const int32_t h = gwindowfonts.lineheight > 0 ? gwindowfonts.lineheight : 16;
  const int32_t size = h - 2;
  if (size < 4) return;
  const qb::dcrect cell{x, y, x + size, y + size};
  dc->fillrect(cell, qb::rgbcolor(0, 0, 0));
  const float cx = static_cast<float>(x) + size / 2.0f, cy = static_cast<float>(y) + size / 2.0f;
  const float arm = size * 0.4f;
  qb::dcpen pen;
  // The yellow of the echo texts (colour 2, 2, 0 of the standard cube).
  pen.color = cubergb(50 * 2 + 10 * 2);
  const qb::dcpen saved = dc->pen();
  const qb::dcrop savedrop = dc->rop();
  dc->setrop(qb::dcrop::copy);
  dc->selectpen(pen);
  auto stroke = [&](float x0, float y0, float x1, float y1) {
    dc->moveto(static_cast<int32_t>(std::lround(cx + x0)), static_cast<int32_t>(std::lround(cy + y0)));
    dc->lineto(static_cast<int32_t>(std::lround(cx + x1)), static_cast<int32_t>(std::lround(cy + y1)));
  };
  // An arrow from the centre's far side to its tip, in screen directions
  // (y down, angles clockwise).
  auto arrow = [&](double angle) {
    const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
    stroke(-arm * c, -arm * s, arm * c, arm * s);
    const float b = arm * 0.6f;
    for (const double side : {0.5, -0.5}) {
      const float bc = static_cast<float>(std::cos(angle + kTurn / 2 - side)),
                  bs = static_cast<float>(std::sin(angle + kTurn / 2 - side));
      stroke(arm * c, arm * s, arm * c + b * bc, arm * s + b * bs);
    }
  };
  switch (code) {
    case 1:  // a positive length: a plus
      stroke(-arm, 0, arm, 0);
      stroke(0, -arm, 0, arm);
      break;
    case 2:  // a negative length: a minus
      stroke(-arm, 0, arm, 0);
      break;
    case 3: arrow(-kTurn / 4); break;  // rise up
    case 4: arrow(kTurn / 4); break;   // rise down
    case 5: arrow(0); break;           // run right
    case 6: arrow(kTurn / 2); break;   // run left
    case 15:                           // a point: a small cross
      stroke(-arm, -arm, arm, arm);
      stroke(-arm, arm, arm, -arm);
      break;
    default:  // the octants 7 to 14, clockwise from the right
      arrow((code - 7 + 0.5) * kTurn / 8);
      break;
  }
  dc->selectpen(saved);
  dc->setrop(savedrop);
}
