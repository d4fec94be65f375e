/*
 * Turns a line or arc and its plot code into plain segments for plotsegment. plotpatterned decodes
 * the code, picks a pattern and lays runs, gaps and marks along the length; its helpers share one
 * zpatternstate and address the line by distance from its start. Their pieces go through
 * plottransformed, which maps them to channel coordinates, except on type 0 channels, where
 * segments pass unmapped. plotbezier sends straight chords the same way, or to plotitem while
 * batching. The loops stop once msgok() turns false.
 */
#include "plot/patterns.h"

#include <cmath>

#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/work.h"
#include "core/style/plotstyles.h"
#include "korvid/outdevices.h"
#include "plot/channels.h"
#include "plot/plotstate.h"

namespace {

constexpr float kTol = 0.005f;

// Shared by the helpers of one plotpatterned call; the pointers are borrowed. dirx and diry, a
// unit direction, are set for straight lines only, startangle for arcs only.
struct zpatternstate {
  zview_tag* view;
  zoutdevice* ch;
  const zgeomline* line;
  float startangle;
  int pen;
  float dirx, diry;
  float marksize;
};

// A radius of zero or less marks a straight line. On an arc the distance becomes an angle with the
// sign of the sweep: 5 along a radius of 10 turns 0.5 radians from startangle.
zcoord_tag pointalong(const zgeomline* line, float d, const zpatternstate& s) {
  if (line->radius <= 0.0f) return {line->startx + d * s.dirx, line->starty + d * s.diry};
  const float signedd = line->sweep > 0.0f ? d : -d;
  const float a = s.startangle + signedd / line->radius;
  return {line->centrex + line->radius * std::cos(a), line->centrey + line->radius * std::sin(a)};
}

void plotsubsegment(float a, float b, const zpatternstate& s) {
  const zgeomline* line = s.line;
  const zcoord_tag p = pointalong(line, a, s), q = pointalong(line, b, s);
  zgeomline piece = *line;
  piece.startx = p.x;
  piece.starty = p.y;
  piece.endx = q.x;
  piece.endy = q.y;
  if (line->radius <= 0.0f) {
    piece.length = std::hypot(q.x - p.x, q.y - p.y);
  } else {
    // The copy still carries the whole line's sweep, so calcarcangles has to run before the length
    // is taken from piece.sweep.
    calcarcangles(line->sweep >= 0.0f ? 1.0f : -1.0f, &piece);
    piece.length = std::fabs(piece.sweep) * piece.radius;
  }
  plottransformed(s.view, s.ch, &piece, s.pen);
}

// Styles 0 and 3 draw the run solid, 1 dashed, others chained. A run shorter than one period (8 or
// 9.5) comes out solid.
void plotrun(float a, float b, int style, const zpatternstate& s) {
  const float b2 = b - kTol;
  const float d = b - a;
  if (style == 0 || style == 3) {
    plotsubsegment(a, b, s);
    return;
  }
  if (style == 1) {
    const int k = static_cast<int>(d / 8);
    if (k == 0) {
      plotsubsegment(a, b, s);
      return;
    }
    // The first dash absorbs part of the leftover. A run of 20 gives k = 2 and a first dash of (20
    // + 4 - 16) / 2 = 4, then dashes at 8 to 12 and 16 to 20.
    float end = a + (d + 4 - 8.0f * k) / 2;
    plotsubsegment(a, end, s);
    for (float f = end + 4; f < b2 && msgok(); f += 8) plotsubsegment(f, std::fmin(f + 4, b), s);
    return;
  }
  const int k = static_cast<int>(d / 9.5f);
  if (k == 0) {
    plotsubsegment(a, b, s);
    return;
  }
  // A period is a dash of 5 and a dot of 1.5 with spaces of 1.5. A run of 24 gives k = 2 and e =
  // 5: dash 0 to 5, dot 6.5 to 8, dash 9.5 to 14.5, dot 16 to 17.5, dash 19 to 24.
  const float e = a + (d + 5 - 9.5f * k) / 2;
  plotsubsegment(a, e, s);
  for (float f = e + 1.5f; f < b2 && msgok(); f += 9.5f) {
    if (f + 1.5f > b) {
      plotsubsegment(f, b, s);
      break;
    }
    plotsubsegment(f, f + 1.5f, s);
    if (f + 3 < b2) plotsubsegment(f + 3, std::fmin(f + 8, b), s);
  }
}

void stroke(zcoord_tag p, zcoord_tag q, const zpatternstate& s) {
  zgeomline g{};
  g.radius = -1.0f;
  g.startx = p.x;
  g.starty = p.y;
  g.endx = q.x;
  g.endy = q.y;
  g.length = std::hypot(q.x - p.x, q.y - p.y);
  plottransformed(s.view, s.ch, &g, s.pen);
}

void dash(float a, float b, const zpatternstate& s) { stroke(pointalong(s.line, a, s), pointalong(s.line, b, s), s); }

void plotmark(float x, int type, const zpatternstate& s) {
  const zgeomline* line = s.line;
  const float sz = s.marksize;
  const zcoord_tag p = pointalong(line, x, s);
  zcoord_tag t{s.dirx, s.diry};
  if (line->radius > 0.0f) {
    const float rx = (p.x - line->centrex) / line->radius, ry = (p.y - line->centrey) / line->radius;
    // The tangent is the unit radius vector turned a quarter turn, reversed for a negative sweep
    // so that it points along the travel.
    t = {-ry, rx};
    if (line->sweep < 0.0f) t = {-t.x, -t.y};
  }
  const zcoord_tag n{t.y, -t.x};
  switch (type) {
    case 0: break;
    case 1: {
      const float u = sz / 12;
      dash(x - 4 * u, x - u, s);
      dash(x + u, x + 4 * u, s);
      break;
    }
    case 2:
    case 4: {
      const float h = sz / 2;
      stroke({p.x - h * (t.x + n.x), p.y - h * (t.y + n.y)}, {p.x + h * (t.x + n.x), p.y + h * (t.y + n.y)}, s);
      stroke({p.x - h * (t.x - n.x), p.y - h * (t.y - n.y)}, {p.x + h * (t.x - n.x), p.y + h * (t.y - n.y)}, s);
      break;
    }
    case 3:
      stroke({p.x - sz / 2 * n.x, p.y - sz / 2 * n.y}, {p.x + sz / 2 * n.x, p.y + sz / 2 * n.y}, s);
      break;
    case 6: {
      const float u = sz / 17;
      dash(x - 6.5f * u, x - 3.5f * u, s);
      dash(x - 1.5f * u, x + 1.5f * u, s);
      dash(x + 3.5f * u, x + 6.5f * u, s);
      break;
    }
    case 7:
      dash(x - sz / 2, x + sz / 2, s);
      break;
    default: {
      const float u = sz / 2;
      const zcoord_tag a{p.x - u * t.x, p.y - u * t.y};
      const zcoord_tag b{p.x - u / 2 * t.x - u * n.x, p.y - u / 2 * t.y - u * n.y};
      const zcoord_tag c{p.x + u / 2 * t.x + u * n.x, p.y + u / 2 * t.y + u * n.y};
      const zcoord_tag d{p.x + u * t.x, p.y + u * t.y};
      stroke(a, b, s);
      stroke(b, c, s);
      stroke(c, d, s);
      break;
    }
  }
}

// The radius of curvature of the ellipse a circle of radius r becomes
// under scales M (along the axis of M) and M q, at the circle angle u.
double curvature(double M, double q, double r, double u) {
  // With M = 2, q = 0.5 and r = 10 the half axes are 20 and 10, and the result runs from 5 at u =
  // 0 to 40 at a quarter turn. q must not be 0; plottransformed returns before this when it is.
  const double su = std::sin(u), cu = std::cos(u);
  return std::fabs(M) * r * std::pow(su * su + q * q * cu * cu, 1.5) / std::fabs(q);
}

}  // namespace

// A non-zero mark type takes precedence; the pen digit counts only when the mark type is 0.
zpattern patternof(int marktype, int pendigit) {
  if (marktype == 0) {
    switch (pendigit) {
      case 1: return {1.5f, 0.0f, 3.0f, 0, 0, 1, 0};
      case 2: return {3.0f, 1.0f, 2.8f, 0, 7, 1, 0};
      case 3: return {1.1f, 0.0f, 1.1f, 0, 0, 1, 0};
      default: return {0.0f, 0.0f, 12.0f, pendigit, 0, 0, 1};
    }
  }
  switch (marktype) {
    case 1: return {5.0f, 5.0f, 12.0f, -1, 1, 0, 0};
    case 2: return {2.4f, 1.5f, 12.0f, -1, 2, 0, 0};
    case 3: return {0.0f, 1.5f, 12.0f, -1, 3, 0, 0};
    case 4: return {0.0f, 1.5f, 12.0f, -1, 4, 0, 0};
    case 5: return {2.4f, 1.5f, 12.0f, -1, 5, 0, 0};
    case 6: return {7.0833335f, 7.0833335f, 12.0f, -1, 6, 0, 0};
    case 7: return {0.75f, 0.0f, 3.0f, -1, 0, 0, 0};
    default: return {1.5f, 1.5f, 12.0f, -1, 5, 0, 0};
  }
}

void plotpatterned(zview_tag* view, zoutdevice* ch, const zgeomline* line, int code) {
  if (ch == nullptr || !std::isfinite(line->length)) return;
  int pen = 0, style = 0, mark = 0;
  bool plain = true;
  zpattern pat{};
  if (gplot.penoverride && gplot.overridecount > 0) {
    pen = gplot.overridecount * 10;
  } else {
    decodepen(code, &pen, &style, &mark);
    if (mark != 0) {
      pat = patternof(mark, 0);
      plain = false;
    } else if (ch->flag4 != 0 && pen % 10 != 0) {
      pat = patternof(0, pen % 10);
      plain = pat.plain != 0;
      if (pat.plain) {
        // Styles 4 to 9: the line runs plain in the style of the digit.
        style = pen % 10;
        plain = false;
        pat.gap = 0.0f;
      }
      // The digit is spent once its pattern is chosen: pen 23 takes the pattern of digit 3 and
      // draws it in pen 20.
      if (pat.clearpendigit) pen -= pen % 10;
    }
  }
  if (plain) {
    if (ch->type == 0) plotsegment(view, ch, line, pen);
    else plottransformed(view, ch, line, pen);
    return;
  }
  const float L = line->length;
  zpatternstate s{view, ch, line, 0.0f, pen, 0.0f, 0.0f, pat.marksize};
  if (L < kTol || !(L < 1e6f)) {
    plottransformed(view, ch, line, pen);
    return;
  }
  const int runstyle = pat.runstyle >= 0 ? pat.runstyle : style;
  if (line->radius <= 0.0f) {
    s.dirx = (line->endx - line->startx) / L;
    s.diry = (line->endy - line->starty) / L;
  } else {
    s.startangle = std::atan2(line->starty - line->centrey, line->startx - line->centrex);
  }
  const float g = pat.gap, r = pat.run;
  float h = L;
  if (L >= 1.2f * pat.marksize + g) {
    int n = static_cast<int>(L / (g + r));
    if (n < 1) n = 1;
    // n gaps with full runs between them leave two equal end runs h. For gap 5, run 12 and L =
    // 100, n is 5 and h is 13.5; that exceeds a run, so half a period comes off each end, h
    // becomes 5 and a sixth gap fits. Lines too short for a mark keep h = L and get none.
    h = (L - n * (g + r) + r) / 2;
    if (h > r) h -= (g + r) / 2;
  }
  // Guards against runaway loops on damaged geometry: a pattern never has
  // more steps than its length allows.
  const long limit = static_cast<long>(L / 0.5f) + 8;
  long steps = 0;
  if (g > 0.0f) {
    plotrun(0.0f, h, runstyle, s);
    while (h < L - kTol && msgok() && ++steps < limit) {
      plotmark(h + g / 2, pat.mark, s);
      h += g;
      plotrun(h, std::fmin(h + r, L), runstyle, s);
      h += r;
    }
  } else {
    plottransformed(view, ch, line, pen);
    while (h < L - kTol && msgok() && ++steps < limit) {
      // The layout is symmetric about the middle, so counting back from the far end hits the same
      // places.
      plotmark(L - h, pat.mark, s);
      h += r;
    }
  }
}

// More unequal scales need more pieces: scales 2 and 1 give q = 0.5, and a sweep of 1.5 then gives
// 2 * 1.5 / 0.5 + 0.5 = 6.5, so 7 pieces. A zero scale on either axis, or a count not below a
// million, gives 0.
int arcpiececount(float m11, float m22, float sweep) {
  const float big = std::fabs(m11) >= std::fabs(m22) ? m11 : m22;
  const float other = std::fabs(m11) >= std::fabs(m22) ? m22 : m11;
  if (big == 0.0f) return 0;
  // A mirrored channel turns the arc: the count works on the magnitude.
  const double q = std::fabs(static_cast<double>(other) / big);
  if (q == 0.0) return 0;
  const double n = 2.0 * std::fabs(sweep) / q + 0.5;
  if (!(n < 1e6)) return 0;
  return static_cast<int>(n) + 1;
}

void plottransformed(zview_tag* view, zoutdevice* ch, const zgeomline* line, int pen) {
  if (ch == nullptr) return;
  if (ch->type == 0) {
    plotsegment(view, ch, line, pen);
    return;
  }
  const ztransform_tag& t = ch->transform;
  auto map = [&](float x, float y) {
    return zcoord_tag{t.tx + t.m11 * x + t.m12 * y, t.ty + t.m21 * x + t.m22 * y};
  };
  const float m11 = t.m11, m22 = t.m22;
  zgeomline g = *line;
  // The scale difference counts in proportion to the length: 1 against 1.0001 over a length of 20
  // is 0.002, under kTol, so even an arc stays one segment.
  if (std::fabs(m11 - m22) * line->length < kTol) {
    const zcoord_tag s = map(line->startx, line->starty), e = map(line->endx, line->endy);
    g.startx = s.x;
    g.starty = s.y;
    g.endx = e.x;
    g.endy = e.y;
    const float k = (m11 + m22) / 2;
    g.length = line->length * std::fabs(k);
    if (line->radius > 0.0f) {
      const zcoord_tag c = map(line->centrex, line->centrey);
      g.centrex = c.x;
      g.centrey = c.y;
      g.radius = line->radius * std::fabs(k);
    }
    plotsegment(view, ch, &g, pen);
    return;
  }
  if (line->radius <= 0.0f) {
    const zcoord_tag s = map(line->startx, line->starty), e = map(line->endx, line->endy);
    g.startx = s.x;
    g.starty = s.y;
    g.endx = e.x;
    g.endy = e.y;
    g.length = std::hypot(e.x - s.x, e.y - s.y);
    plotsegment(view, ch, &g, pen);
    return;
  }
  const int pieces = arcpiececount(m11, m22, line->sweep);
  if (pieces <= 0 || pieces > 100000) return;
  const bool xbig = std::fabs(m11) >= std::fabs(m22);
  const double M = xbig ? m11 : m22;
  const double q = std::fabs((xbig ? m22 : m11) / M);
  const double r = line->radius;
  const double step = static_cast<double>(line->sweep) / pieces;
  double vx = line->startx - line->centrex, vy = line->starty - line->centrey;
  // The mirrored sense of a channel with diagonal terms of opposite signs.
  const bool mirrored = (m11 < 0) != (m22 < 0);
  for (int i = 0; i < pieces && msgok(); ++i) {
    const double c = std::cos(step), sn = std::sin(step);
    const double nx = vx * c - vy * sn, ny = vx * sn + vy * c;
    const zcoord_tag p = map(static_cast<float>(line->centrex + vx), static_cast<float>(line->centrey + vy));
    // The last piece ends on the line's own mapped end point, so rounding gathered over the steps
    // cannot shift it.
    const zcoord_tag e = i == pieces - 1 ? map(line->endx, line->endy)
                                         : map(static_cast<float>(line->centrex + nx),
                                               static_cast<float>(line->centrey + ny));
    // Angles are measured from the axis with the larger scale, as curvature expects, hence the
    // swap of x and y.
    const double u0 = std::atan2(xbig ? vy : vx, xbig ? vx : vy);
    const double u1 = std::atan2(xbig ? ny : nx, xbig ? nx : ny);
    const double rho = (curvature(M, q, r, u0) + curvature(M, q, r, u1)) / 2;
    const double cx = e.x - p.x, cy = e.y - p.y;
    const double chord = std::hypot(cx, cy);
    zgeomline piece{};
    piece.startx = p.x;
    piece.starty = p.y;
    piece.endx = e.x;
    piece.endy = e.y;
    // An arc cannot span a chord longer than its diameter, and the root below would go negative;
    // such pieces become straight.
    if (chord < 1e-9 || rho * rho < chord * chord / 4) {
      piece.radius = -1.0f;
      piece.length = static_cast<float>(chord);
    } else {
      // The distance from the middle of the chord to the centre: rho 5 and chord 6 give 4.
      // Unmirrored, a positive sweep has its centre left of the travel.
      const double h = std::sqrt(rho * rho - chord * chord / 4);
      const bool left = (line->sweep > 0) != mirrored;
      const double sx = left ? -cy / chord : cy / chord, sy = left ? cx / chord : -cx / chord;
      piece.centrex = static_cast<float>((p.x + e.x) / 2 + h * sx);
      piece.centrey = static_cast<float>((p.y + e.y) / 2 + h * sy);
      piece.radius = static_cast<float>(rho);
      piece.sweep = (line->sweep > 0) != mirrored ? 1.0f : -1.0f;
      calcarcangles(piece.sweep, &piece);
      piece.length = std::fabs(piece.sweep) * piece.radius;
    }
    plotsegment(view, ch, &piece, pen);
    vx = nx;
    vy = ny;
  }
}

// The count grows with the square root of half the chord plus the control points' distances from
// it: a chord of 10 with both points 10 away gives 2 * sqrt(10 + 5 + 10) = 10, so 11 pieces. The
// result is at least 1, and huge or NaN input gives 100000.
int bezierpieces(const zcoord_tag p[4]) {
  const double dx = p[3].x - p[0].x, dy = p[3].y - p[0].y;
  const double d = std::hypot(dx, dy);
  double e, f;
  if (d > kTol) {
    e = ((p[1].x - p[0].x) * dy - (p[1].y - p[0].y) * dx) / d;
    f = ((p[2].x - p[0].x) * dy - (p[2].y - p[0].y) * dx) / d;
  } else {
    // The chord has no usable direction here, so each control point is measured from its own end
    // point.
    e = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y);
    f = std::hypot(p[2].x - p[3].x, p[2].y - p[3].y);
  }
  const double v = 2.0 * std::sqrt(std::fabs(e) + d / 2 + std::fabs(f));
  if (!(v < 1e5)) return 100000;
  return 1 + static_cast<int>(v);
}

void plotbezier(zview_tag* view, zoutdevice* ch, const zitem* item, int code) {
  if (item == nullptr || item->type != ITEM_BEZIER) return;
  const zcoord_tag* p = asbezier(item)->p;
  const int pen = plotpenof(code);
  const int n = bezierpieces(p);
  zcoord_tag last = p[0];
  for (int i = 1; i <= n && msgok(); ++i) {
    const double t = static_cast<double>(i) / n, u = 1 - t;
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    const zcoord_tag q{static_cast<float>(b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x),
                       static_cast<float>(b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y)};
    zgeomline g{};
    g.radius = -1.0f;
    g.startx = last.x;
    g.starty = last.y;
    g.endx = q.x;
    g.endy = q.y;
    g.length = std::hypot(q.x - last.x, q.y - last.y);
    // The queued path gets the whole code, the direct path just the pen.
    if (gplot.batching) plotitem(view, ch, &g, code);
    else plottransformed(view, ch, &g, pen);
    last = q;
  }
}
