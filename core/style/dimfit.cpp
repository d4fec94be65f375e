// Text fit of dimensions: collisions of the text box with the ends and the
// line of a dimension, the free lengths left on either side, and the
// direction its text reads in.
#include "core/style/dimfit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/func/textutil.h"
#include "core/geom/points.h"
#include "core/lang/dimtext.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/style/dimfields.h"
#include "core/style/fonts.h"

namespace {

// Works out how the text of a dimension sits against its line. textfitcheck tests the text box
// against both ends, has linecrossbox cut the line or arc at the box, and stores the lengths left
// over as e1 and e2, positive between the ends and negative outside them. Straight lines and arcs
// share that cutting code through zcurve, which runs from 0 to 1 along either. The direction
// routines give the angle at which text reads well, and leveldimtext uses the fit check to try
// horizontal text on a copy. Failures travel through the global message code, so its state before
// a call matters.
struct zcurve {
  bool arc = false;
  double sx = 0, sy = 0;      // start
  double ux = 0, uy = 0;      // unit direction (straight)
  double length = 0;
  double cx = 0, cy = 0, r = 0, a0 = 0, sweep = 0;  // arc
  void at(double t, double* x, double* y) const {
    if (arc) {
      const double a = a0 + t * sweep;
      *x = cx + r * std::cos(a);
      *y = cy + r * std::sin(a);
    } else {
      *x = sx + t * length * ux;
      *y = sy + t * length * uy;
    }
  }
};

zcurve curveof(const zgeomline* g) {
  zcurve c;
  c.sx = g->startx;
  c.sy = g->starty;
  // A sweep of almost nothing counts as straight, which keeps crossings from dividing by it. A
  // line of no length keeps a zero direction, and both users reject it by its length.
  if (g->radius < 0.0f || std::fabs(g->sweep) < 1e-9f) {
    const double dx = static_cast<double>(g->endx) - g->startx, dy = static_cast<double>(g->endy) - g->starty;
    c.length = std::sqrt(dx * dx + dy * dy);
    if (c.length > 0) {
      c.ux = dx / c.length;
      c.uy = dy / c.length;
    }
    return c;
  }
  c.arc = true;
  c.cx = g->centrex;
  c.cy = g->centrey;
  c.r = g->radius;
  c.a0 = std::atan2(static_cast<double>(g->starty) - g->centrey, static_cast<double>(g->startx) - g->centrex);
  c.sweep = g->sweep;
  c.length = std::fabs(c.sweep) * c.r;
  return c;
}

// Parameters in (0, 1) where the curve meets the line p . n = k.
void crossings(const zcurve& c, double nx, double ny, double k, std::vector<double>* out) {
  if (c.length <= 0) return;
  if (!c.arc) {
    // How far p . n moves over the whole curve. From x = 0 with length 4 along x, the line x = 1
    // gives rate 4 and t = 0.25. A parallel line has no crossing, and the midpoint test in
    // linecrossbox settles its side.
    const double rate = (c.ux * nx + c.uy * ny) * c.length;
    if (std::fabs(rate) < 1e-12) return;
    const double t = (k - (c.sx * nx + c.sy * ny)) / rate;
    // The ends 0 and 1 are left out because linecrossbox puts them in itself.
    if (t > 0 && t < 1) out->push_back(t);
    return;
  }
  // The cosine of the angle between the normal and the radius to the crossing, which holds for a
  // normal of unit length. Beyond 1 either way the full circle misses the line.
  const double x = (k - (c.cx * nx + c.cy * ny)) / c.r;
  if (x < -1 || x > 1) return;
  const double phi = std::atan2(ny, nx);
  const double d = std::acos(x);
  for (double theta : {phi + d, phi - d}) {
    double delta = theta - c.a0;
    // The angle is folded into the direction of the sweep so that t is not negative. From angle 0
    // with sweep -1.571, a crossing at 5.498 becomes -0.785 and t = 0.5.
    if (c.sweep > 0) {
      delta = std::fmod(delta, 2 * PI_D);
      if (delta < 0) delta += 2 * PI_D;
    } else {
      delta = std::fmod(delta, 2 * PI_D);
      if (delta > 0) delta -= 2 * PI_D;
    }
    const double t = delta / c.sweep;
    if (t > 0 && t < 1) out->push_back(t);
  }
}

zgeomline straightline(zcoord_tag a, zcoord_tag b) {
  zgeomline g{};
  // A negative radius is the mark of a straight line that curveof looks for.
  g.radius = -1.0f;
  g.startx = a.x;
  g.starty = a.y;
  g.endx = b.x;
  g.endy = b.y;
  g.length = pointdistance(a, b);
  return g;
}

// The arc about centre from angle from, sweeping sweep.
zgeomline arcline(zcoord_tag centre, float radius, float from, float sweep) {
  zgeomline g{};
  g.radius = radius;
  g.centrex = centre.x;
  g.centrey = centre.y;
  g.startx = static_cast<float>(centre.x + radius * std::cos(static_cast<double>(from)));
  g.starty = static_cast<float>(centre.y + radius * std::sin(static_cast<double>(from)));
  g.endx = static_cast<float>(centre.x + radius * std::cos(static_cast<double>(from) + sweep));
  g.endy = static_cast<float>(centre.y + radius * std::sin(static_cast<double>(from) + sweep));
  g.sweep = sweep;
  g.length = std::fabs(sweep) * radius;
  return g;
}

// Turns the offset into the text's own axes, c and s being the cosine and sine of its angle, and
// compares it with half the box plus 0.005. For a width of 2, an end 1.004 along the text collides
// and one at 1.01 does not.
bool endcollides(zcoord_tag e, zcoord_tag text, float c, float s, float w, float h) {
  const float dx = e.x - text.x, dy = e.y - text.y;
  return std::fabs(dx * c + dy * s) < w / 2 + 0.005f && std::fabs(dy * c - dx * s) < h / 2 + 0.005f;
}

}  // namespace

// Counts the pieces of the line outside the box and gives the lengths of the first three, in order
// from the line's start. The direction must be a unit vector, with width measured along it. A line
// of 10 with a box covering 3 to 5 gives 2 pieces, 3 and 5 long, less the small tolerance.
int linecrossbox(const zgeomline* line, zcoord_tag centre, float width, float height, zcoord_tag dir,
                 float lengths[3]) {
  lengths[0] = lengths[1] = lengths[2] = 0.0f;
  const zcurve c = curveof(line);
  if (c.length <= 0) return 0;
  const double hw = width / 2.0 + 0.005, hh = height / 2.0 + 0.005;
  const double dx = dir.x, dy = dir.y, nx = -dir.y, ny = dir.x;
  const double along0 = centre.x * dx + centre.y * dy, across0 = centre.x * nx + centre.y * ny;
  std::vector<double> ts{0.0, 1.0};
  crossings(c, dx, dy, along0 + hw, &ts);
  crossings(c, dx, dy, along0 - hw, &ts);
  crossings(c, nx, ny, across0 + hh, &ts);
  crossings(c, nx, ny, across0 - hh, &ts);
  std::sort(ts.begin(), ts.end());
  std::vector<double> pieces;
  double start = -1;
  for (size_t i = 0; i + 1 < ts.size(); ++i) {
    // A curve touching a box edge can give the same parameter twice; the empty interval is
    // skipped.
    if (ts[i + 1] - ts[i] <= 0) continue;
    double x, y;
    // Between neighbouring crossings the curve stays on one side of the box edges, so its midpoint
    // speaks for the whole interval.
    c.at((ts[i] + ts[i + 1]) / 2, &x, &y);
    const double a = x * dx + y * dy - along0, b = x * nx + y * ny - across0;
    const bool inside = std::fabs(a) <= hw && std::fabs(b) <= hh;
    // A start of -1 means no piece is open. Neighbouring outside intervals run on into one piece
    // until the curve enters the box.
    if (!inside && start < 0) start = ts[i];
    if (inside && start >= 0) {
      pieces.push_back((ts[i] - start) * c.length);
      start = -1;
    }
  }
  if (start >= 0) pieces.push_back((1.0 - start) * c.length);
  int n = 0;
  for (double p : pieces) {
    // Slivers are not counted, so a box that reaches an end almost exactly leaves no piece there.
    if (p < 0.005) continue;
    if (n < 3) lengths[n] = static_cast<float>(p);
    ++n;
  }
  return n;
}

bool measureshowndimtext(zdoc_tag* doc, zdimitem* dim, float* width, float* height) {
  char text[kDimTextMax + 1];
  int16_t length = 0;
  dimensiontext(dim, text, &length);
  if (!msgok()) return false;
  zfont* font = getfont(doc, dim->typecode);
  if (!msgok()) return false;
  measuretextlines(font, text, 0.0f, length, dim->cell.size, 0, width, height);
  return msgok();
}

void remeasuredimtext(zdoc_tag* doc, zdimitem* dim) {
  float w = 0.0f, h = 0.0f;
  // A failed measurement keeps the old size, and its message stays set for the caller.
  if (!measureshowndimtext(doc, dim, &w, &h)) return;
  dim->cell.width = w;
  dim->cell.height = h;
}

// The length of the chord through the middle of the text box along a unit direction. A box 4 by 1
// gives 4 along the text, 1 across it and about 1.41 at 45 degrees, where the height is the limit.
float textboxreach(zcoord_tag direction, const zdimitem* dim) {
  double x = direction.x, y = direction.y;
  if (std::fabs(x) + std::fabs(y) < 1e-5) {
    x = 1;
    y = 0;
  }
  const double t = dim->cell.angle, w = dim->cell.width, h = dim->cell.height;
  const double along = std::fabs(x * std::cos(t) + y * std::sin(t));
  const double across = std::fabs(y * std::cos(t) - x * std::sin(t));
  // A box without width has no reach unless the direction runs exactly across the text; the huge
  // number stands in for a division by zero.
  const double a = w > 0 ? along / w : (along > 0 ? 1e30 : 0);
  const double b = h > 0 ? across / h : (across > 0 ? 1e30 : 0);
  const double m = std::max(a, b);
  return m > 0 ? static_cast<float>(1.0 / m) : 0.0f;
}

// Returns 1 when the text does not fit and writes e1 and e2 on the paths that reach a layout. A
// negative radius means a straight line, and centre and angles are then ignored. Mode 2 refreshes
// without setting the overlap messages.
int textfitcheck(zdoc_tag* doc, zdimitem* dim, int mode, zcoord_tag centre, float radius, float angle1,
                 float angle2) {
  int result = 0;
  const float h1 = dimclearance(dim), h2 = dimarrowroom(dim), headlen = dimheadlen(dim);
  if (dimpostype(dim) == 2) {
    dim->pts.e1 = dim->pts.e2 = h1;
    return 0;
  }
  const bool resize = doc != nullptr && doc->resizing != 0;
  const float size = dim->cell.size;
  float w = 0.0f, h = 0.0f;
  if (!measureshowndimtext(doc, dim, &w, &h)) return 1;
  float wr, hr;
  if (resize) {
    // Text no wider than twice its size is halved instead, so that the width stays positive: size
    // 0.2 turns 1.0 into 0.8 but 0.3 into 0.15.
    wr = w > 2 * size ? w - size : w / 2;
    hr = h - size;
  } else {
    // The reduced box lets text come closer than its measured size before it counts as a
    // collision. Size 1 and width 5 give 4.36, or 4.06 with position type 1.
    wr = w - 0.64f * size;
    hr = h - 0.58f * size;
    if (dimpostype(dim) == 1) {
      wr -= 0.3f * size;
      hr -= 0.3f * size;
    }
    wr = std::max(wr, 0.3f * size);
  }
  const double ta = dim->cell.angle;
  const float c = static_cast<float>(std::cos(ta)), s = static_cast<float>(std::sin(ta));
  const zcoord_tag text = dimtextpos(dim);
  const zcoord_tag p1 = dim->pts.a, p2 = dim->pts.b;
  for (const zcoord_tag& e : {p1, p2}) {
    if (endcollides(e, text, c, s, wr, hr)) {
      result = 1;
      if (mode != 2) setmsg("UITOVL");
    }
  }
  // A message set before the call also stops here, so callers that want a fresh verdict clear it
  // first. In mode 2 a collision is remembered in the result and the layout goes on.
  if (!msgok()) return result;
  zcoord_tag u;
  float len;
  unitvecdist(p1, p2, &u, &len);
  // The text's position along the straight line from P1 to P2, which is also what decides between
  // inside and outside for arcs.
  const float p = (text.x - p1.x) * u.x + (text.y - p1.y) * u.y;
  const bool arc = radius >= 0.0f;
  const float sweep = arc ? normangle(static_cast<double>(angle2) - angle1) : 0.0f;
  const float sign = sweep < 0 ? -1.0f : 1.0f;
  const zcoord_tag boxdir{c, s};
  // These come from the stored cell, while the reduced box comes from the fresh measurement. After
  // a change of text the cell needs remeasuring, or the two disagree.
  const float bw = dim->cell.width, bh = dim->cell.height;
  float d[3];
  if (p < 0.0f || p > len) {
    const bool before = p < 0.0f;
    // The outside piece runs from level with the text to the nearer end, at least h1 long. With P1
    // at 0 and the text at -1.5 it covers -1.5 to 0, and what the box leaves free becomes the
    // visible line.
    const float o = before ? std::max(-p, h1) : std::max(p - len, h1);
    zgeomline piece;
    if (!arc) {
      piece = before ? straightline({p1.x - o * u.x, p1.y - o * u.y}, p1)
                     : straightline({p2.x + o * u.x, p2.y + o * u.y}, p2);
    } else {
      // The outward length as an angle, signed so that it leads away from the other end; a zero
      // radius gives no turn.
      const float turn = radius > 0 ? o / radius * sign : 0.0f;
      piece = before ? arcline(centre, radius, angle1 - turn, turn) : arcline(centre, radius, angle2 + turn, -turn);
    }
    const int n = linecrossbox(&piece, text, bw, bh, boxdir, d);
    if (n != 1 && !resize) {
      result = 1;
      if (mode != 2) {
        setmsg("UITOVL");
        return result;
      }
    }
    float free = n == 0 ? 0.0f : d[0];
    float& near = before ? dim->pts.e1 : dim->pts.e2;
    float& far = before ? dim->pts.e2 : dim->pts.e1;
    if (free < h2) {
      // Beyond P2 the lack of room tells the caller even in refresh mode.
      if (!resize && (!before || mode != 2)) result = 1;
      if (!resize && mode != 2) {
        setmsg("UIAOVL");
        near = -free;
      } else {
        // Without enough room the line is still given the arrow room h2, so that a head has
        // something to sit on.
        near = -h2;
      }
    } else {
      near = -free;
    }
    far = -h1;
    return result;
  }
  const float whole = arc ? std::fabs(sweep) * radius : len;
  zgeomline g = arc ? arcline(centre, radius, angle1, sweep) : straightline(p1, p2);
  int n = linecrossbox(&g, text, bw, bh, boxdir, d);
  // One piece as long as the whole line means the box does not touch it. The two halves then meet
  // in the middle: a line of 10 gives 5 and 5.
  if (n == 1 && d[0] >= whole - 0.005f) {
    dim->pts.e1 = dim->pts.e2 = d[0] / 2;
    return result;
  }
  // The stored box may swallow one side entirely, so the smaller box gets a second try at leaving
  // a piece on both.
  if (n <= 1) n = linecrossbox(&g, text, wr, hr, boxdir, d);
  if (n == 1 && d[0] >= whole - 0.005f) {
    dim->pts.e1 = dim->pts.e2 = d[0] / 2;
    return result;
  }
  if (n >= 2) {
    // An arc can pass through the box twice and leave three pieces; the first and last are those
    // at P1 and P2.
    const float a = d[0], b = n == 3 ? d[2] : d[1];
    dim->pts.e1 = a;
    dim->pts.e2 = b;
    if (a >= h2 && b >= h2) return result;
    // Position type 1 draws its line through, so short pieces may still hold inside heads. With
    // head length 0.1 both must exceed 0.012 and the distance P1 to P2 must reach 0.224; otherwise
    // the heads go outside with lengths of -0.22.
    if (dimpostype(dim) == 1 && a > 0.12f * headlen && b > 0.12f * headlen && len >= 1.4f * h2) {
      dim->pts.e1 = dim->pts.e2 = len / 2;
    } else {
      dim->pts.e1 = dim->pts.e2 = -h1;
    }
    return result;
  }
  if (mode != 2) {
    setmsg("UITOVL");
    return 1;
  }
  // No layout was found, so e1 still has its value from before the call. An inside layout falls
  // back to arrow room on both sides, and an outside one is kept.
  if (dim->pts.e1 > 0.0f) dim->pts.e1 = dim->pts.e2 = h2;
  return result;
}

void dimtextdir(const zdimitem* dim, zcoord_tag* direction) {
  const zdimpoints& p = dim->pts;
  *direction = {0.0f, 0.0f};
  switch (dim->type) {
    case ITEM_DIM2: {
      const double den = (static_cast<double>(p.h.y) - p.b.y) * (static_cast<double>(p.g.x) - p.a.x) -
                         (static_cast<double>(p.h.x) - p.b.x) * (static_cast<double>(p.g.y) - p.a.y);
      double t = ((static_cast<double>(p.b.x) - p.a.x) * (static_cast<double>(p.h.y) - p.b.y) -
                  (static_cast<double>(p.b.y) - p.a.y) * (static_cast<double>(p.h.x) - p.b.x));
      // Parallel sides have no crossing, and P1 then stands in for the vertex.
      t = std::fabs(den) <= 1e-10 ? 0.0 : t / den;
      const double vx = p.a.x + t * (static_cast<double>(p.g.x) - p.a.x);
      const double vy = p.a.y + t * (static_cast<double>(p.g.y) - p.a.y);
      const double dx = dim->cell.anchorx - vx, dy = dim->cell.anchory - vy;
      const double r = std::sqrt(dx * dx + dy * dy);
      // The tangent at the text, a quarter turn clockwise from its radius: text straight above the
      // vertex reads along (1, 0). Text on the vertex leaves the direction zero.
      if (r >= 0.005) *direction = {static_cast<float>(dy / r), static_cast<float>(-dx / r)};
      return;
    }
    case ITEM_DIM1: {
      float d;
      unitvecdist(p.a, p.b, direction, &d);
      if (d < 0.005f) {
        zcoord_tag v;
        unitvecdist(p.a, p.g, &v, &d);
        *direction = {-v.y, -v.x};
      }
      return;
    }
    case ITEM_DIM3:
    case ITEM_DIM4: {
      float d;
      // With P3 on P4 the text follows the line from P1 to P2; otherwise it follows the part
      // between P3 and P1.
      if (std::fabs(p.g.x - p.h.x) < 0.005f && std::fabs(p.g.y - p.h.y) < 0.005f)
        unitvecdist(p.a, p.b, direction, &d);
      else
        unitvecdist(p.g, p.a, direction, &d);
      return;
    }
    default:
      return;
  }
}

float readabledimangle(const zdimitem* dim) {
  zcoord_tag d;
  dimtextdir(dim, &d);
  const float s5 = static_cast<float>(std::sin(5.0 * 0.017453292519943295));
  // Directions pointing left are reversed, and those within 5 degrees of vertical are made to read
  // upwards. (0.05, -1) becomes (-0.05, 1), about 93 degrees.
  if (d.x < -s5 || (d.x < s5 && d.y < 0.0f)) d = {-d.x, -d.y};
  // A zero direction from dimtextdir ends as vertical text.
  if (std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y) < 1e-6) return HALFPI_F;
  double a = std::atan2(static_cast<double>(d.y), static_cast<double>(d.x));
  if (a < 0) a += TWOPI_D;
  return static_cast<float>(a);
}

void leveldimtext(zdoc_tag* doc, zdimitem* dim) {
  char saved[6];
  std::memcpy(saved, gwork->messagecode, sizeof saved);
  if (std::fabs(std::fabs(dim->cell.angle) - PI_F) < 1e-5f) {
    dim->cell.angle = 0.0f;
    return;
  }
  if (dim->type == ITEM_DIM1 || dim->type == ITEM_DIM2) {
    zdimitem copy = *dim;
    copy.next = nullptr;
    copy.cell.angle = 0.0f;
    // The fit check stops on an old message, and the verdict below is read from the message code,
    // so it must start empty. For the same reason the trial uses mode 0, which reports overlaps.
    clearmsg();
    if (dim->type == ITEM_DIM2) {
      const zcoord_tag pts[4] = {copy.pts.a, copy.pts.b, copy.pts.g, copy.pts.h};
      zcoord_tag v;
      lineintersect(pts, &v);
      float a1, a2, r1, r;
      distangle(v, copy.pts.a, &r1, &a1);
      distangle(v, copy.pts.b, &r, &a2);
      textfitcheck(doc, &copy, 0, v, r, a1, a2);
    } else {
      textfitcheck(doc, &copy, 0, {0.0f, 0.0f}, -1.0f, 0.0f, 0.0f);
    }
    if (msgok()) {
      dim->cell.angle = 0.0f;
      // The points go with the angle, because e1 and e2 were worked out for the level text. A
      // failed trial leaves the dimension untouched.
      dim->pts = copy.pts;
    }
    // Puts back the caller's message, so that a failed trial does not show outside.
    std::memcpy(gwork->messagecode, saved, sizeof saved);
    return;
  }
  // Radius and diameter texts get no fit check and are levelled when width and height differ by
  // less than the text size: at size 0.2, a box of 0.5 by 0.4 turns and one of 1.0 by 0.2 does
  // not.
  if (std::fabs(dim->cell.width - dim->cell.height) < dim->cell.size) dim->cell.angle = 0.0f;
}
