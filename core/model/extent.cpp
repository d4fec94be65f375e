// Extents and the box tests of geometric lines and construction lines.
#include "core/model/extent.h"

#include <cmath>

#include "core/geom/points.h"
#include "core/geom/primitives.h"

namespace {

// Single-precision quadrant thresholds of the arc extent.
constexpr float kQuarter1 = 1.5707964f;
constexpr float kQuarter2 = 3.1415927f;
constexpr float kQuarter3 = 4.712389f;
constexpr float kFull = 6.2831855f;
constexpr float kFullQ1 = 7.853982f;
constexpr float kFullQ2 = 9.424778f;
constexpr float kFullQ3 = 10.995575f;

// Squares are formed in double, so large float coordinates do not overflow.
float vlength(float x, float y) {
  return static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
}

// Extent of a set of points, the first one starting it.
void extentofcorners(const zcoord_tag* pts, int n, zsize_tag* dest) {
  zsize_tag r{pts[0].x, pts[0].x, pts[0].y, pts[0].y};
  for (int i = 1; i < n; ++i) {
    if (pts[i].x < r.xmin) r.xmin = pts[i].x;
    if (pts[i].x > r.xmax) r.xmax = pts[i].x;
    if (pts[i].y < r.ymin) r.ymin = pts[i].y;
    if (pts[i].y > r.ymax) r.ymax = pts[i].y;
  }
  *dest = r;
}

void growby(const zsize_tag* e, float m, zsize_tag* g) {
  *g = {e->xmin - m, e->xmax + m, e->ymin - m, e->ymax + m};
}

}  // namespace

// Inverted bounds: the first point added replaces all four, and isextentempty is true until then.
void clearextent(zsize_tag* e) { *e = {EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT}; }

void zeroextent(zsize_tag* e) { *e = {0.0f, 0.0f, 0.0f, 0.0f}; }

bool isextentempty(const zsize_tag* e) { return e->xmin > e->xmax || e->ymin > e->ymax; }

bool extenthasnoarea(const zsize_tag* e) {
  return e->xmax - e->xmin <= 0.0f || e->ymax - e->ymin <= 0.0f;
}

// Strict tests, so boxes that only share an edge do not overlap: 0..1 and 1..2 give 1 > 1, false.
bool extentsoverlap(const zsize_tag* a, const zsize_tag* b) {
  return a->xmax > b->xmin && b->xmax > a->xmin && a->ymax > b->ymin && b->ymax > a->ymin;
}

void extentofpoints(zcoord_tag p1, zcoord_tag p2, zsize_tag* dest) {
  zcoord_tag pts[2] = {p1, p2};
  extentofcorners(pts, 2, dest);
}

zsize_tag* addpointtoextent(zcoord_tag p, zsize_tag* e) {
  // There is no else between the tests: on a cleared extent the first point has to set both the
  // lower and the upper bound.
  if (p.x < e->xmin) e->xmin = p.x;
  if (p.x > e->xmax) e->xmax = p.x;
  if (p.y < e->ymin) e->ymin = p.y;
  if (p.y > e->ymax) e->ymax = p.y;
  return e;
}

bool extentsequal(const zsize_tag* a, const zsize_tag* b) {
  return a->xmin == b->xmin && a->xmax == b->xmax && a->ymin == b->ymin && a->ymax == b->ymax;
}

bool extentsnear(const zsize_tag* a, const zsize_tag* b) {
  // Written so that a NaN bound gives false.
  return std::fabs(a->xmin - b->xmin) <= GEOMTOL && std::fabs(a->xmax - b->xmax) <= GEOMTOL &&
         std::fabs(a->ymin - b->ymin) <= GEOMTOL && std::fabs(a->ymax - b->ymax) <= GEOMTOL;
}

void unionextent(const zsize_tag* source, zsize_tag* dest) {
  // The copy lets source and dest be the same extent.
  zsize_tag s = *source;
  if (s.xmin < dest->xmin) dest->xmin = s.xmin;
  if (s.xmax > dest->xmax) dest->xmax = s.xmax;
  if (s.ymin < dest->ymin) dest->ymin = s.ymin;
  if (s.ymax > dest->ymax) dest->ymax = s.ymax;
}

void expandextent(const zsize_tag* source, float margin, zsize_tag* dest) {
  zsize_tag s = *source;
  growby(&s, margin, dest);
}

void itransextent_impl(const ztransform_tag* t, const zsize_tag* source, zsize_tag* dest) {
  zsize_tag s = *source;
  if (s.xmin >= UNSETEXTENT) {
    *dest = s;
    return;
  }
  // All four corners are needed because a rotation changes which of them are extreme. The result
  // encloses the turned box: a unit square turned by 45 degrees comes out about 1.41 wide.
  const float cx[4] = {s.xmin, s.xmax, s.xmin, s.xmax};
  const float cy[4] = {s.ymin, s.ymin, s.ymax, s.ymax};
  zcoord_tag img[4];
  for (int i = 0; i < 4; ++i) {
    img[i].x = t->m11 * cx[i] + t->m12 * cy[i] + t->tx;
    img[i].y = t->m21 * cx[i] + t->m22 * cy[i] + t->ty;
  }
  extentofcorners(img, 4, dest);
}

void transextentbyview(const ztransform_tag* t, const zsize_tag* source, zsize_tag* dest) {
  zsize_tag s = *source;
  if (s.xmin >= UNSETEXTENT) {
    *dest = s;
    return;
  }
  // Applies the inverse of t by dividing by the determinant, which must not be 0. With scale 2 and
  // shift 10, x 14 becomes 2 * 4 / 4 = 2.
  const float d = t->m11 * t->m22 - t->m12 * t->m21;
  const float cx[4] = {s.xmin, s.xmax, s.xmin, s.xmax};
  const float cy[4] = {s.ymin, s.ymin, s.ymax, s.ymax};
  zcoord_tag img[4];
  for (int i = 0; i < 4; ++i) {
    const float x = cx[i] - t->tx;
    const float y = cy[i] - t->ty;
    img[i].x = (t->m22 * x - t->m12 * y) / d;
    img[i].y = (t->m11 * y - t->m21 * x) / d;
  }
  extentofcorners(img, 4, dest);
}

void segmentextent(const zgeomline* g, zsize_tag* dest) {
  const zgeomline line = *g;
  endsextent(&line, dest);
  if (line.radius <= 0.0f) return;
  float x, y;
  // Picks the end from which the arc runs counterclockwise, so it covers the angles from a to a +
  // |sweep| whatever the sign of sweep.
  if (line.sweep > 0.0f) {
    x = line.startx - line.centrex;
    y = line.starty - line.centrey;
  } else {
    x = line.endx - line.centrex;
    y = line.endy - line.centrey;
  }
  const float r = vlength(x, y);
  float a;
  if (r < 1e-6f) {
    a = kQuarter1;
  } else {
    a = ratan2(y, x);
    if (a < 0.0f) a += kFull;
  }
  const float e = std::fabs(line.sweep) + a;
  // The box of the ends misses any bulge between them. From a = 0.785 with sweep 1.571, e is
  // 2.356: only kQuarter1 is passed, so only ymax is set. From a = 5 with sweep 3, e is 8, past
  // kFull and kFullQ1, so xmax and ymax are set.
  if (e >= kFull) dest->xmax = line.centrex + r;
  if (e >= kFullQ1 || (a < kQuarter1 && e > kQuarter1)) dest->ymax = line.centrey + r;
  if (e >= kFullQ2 || (a < kQuarter2 && e > kQuarter2)) dest->xmin = line.centrex - r;
  if (e >= kFullQ3 || (a < kQuarter3 && e > kQuarter3)) dest->ymin = line.centrey - r;
}

bool segmentinextent(const zgeomline* g, const zsize_tag* e) {
  if (g->startx < e->xmin && g->endx < e->xmin) return false;
  if (g->startx > e->xmax && g->endx > e->xmax) return false;
  if (g->starty < e->ymin && g->endy < e->ymin) return false;
  if (g->starty > e->ymax && g->endy > e->ymax) return false;
  // Too short to give a direction; having passed the side tests it counts as a hit, and the
  // divisions by length are avoided.
  if (g->length <= GEOMTOL) return true;
  // a and b form a unit normal, so f is a corner's signed distance from the line. Corners on both
  // sides, or one on the line, mean a hit. For (0,3) to (3,0) and the box 0..1 by 0..1, f runs
  // from -2.12 to -0.71, so it is a miss.
  const float a = (g->starty - g->endy) / g->length;
  const float b = (g->endx - g->startx) / g->length;
  const float cx[4] = {e->xmin, e->xmin, e->xmax, e->xmax};
  const float cy[4] = {e->ymin, e->ymax, e->ymin, e->ymax};
  float first = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const float f = (cx[i] - g->startx) * a + (cy[i] - g->starty) * b;
    if (std::fabs(f) < GEOMTOL) return true;
    if (i == 0) {
      first = f;
    } else if (f * first < 0.0f) {
      return true;
    }
  }
  return false;
}

// Expects p to lie on the arc's circle already and checks only its direction from the centre.
bool arcpointonsweep(zcoord_tag p, const zgeomline* arc) {
  const float sigma = arc->sweep < 0.0f ? -1.0f : 1.0f;
  const float px = p.x - arc->centrex;
  const float py = p.y - arc->centrey;
  const float sx = arc->startx - arc->centrex;
  const float sy = arc->starty - arc->centrey;
  const float ex = arc->endx - arc->centrex;
  const float ey = arc->endy - arc->centrey;
  const float g = (sx * py - sy * px) * sigma;
  const float h = (ex * py - ey * px) * sigma;
  const float tol = GEOMTOL * arc->radius;
  const bool afterstart = g > -tol;
  const bool beforeend = h < tol;
  // Up to half a turn, p must be past the start and before the end; beyond that one of them is
  // enough. For 270 degrees from (1,0) to (0,-1), the point at 225 degrees fails the first but
  // passes the second; at 315 degrees both fail.
  if (std::fabs(arc->sweep) <= PI_F) return afterstart && beforeend;
  return afterstart || beforeend;
}

bool arccrossesedge(float x0, float y0, float x1, float y1, const zgeomline* arc) {
  // This is the true length only for an edge parallel to an axis, as segmentnearextent passes. A
  // zero-size edge leaves dx and dy 0 and is tested as a point.
  const float len = std::fmax(std::fabs(x1 - x0), std::fabs(y1 - y0));
  float dx = 0.0f, dy = 0.0f;
  if (len > GEOMTOL) {
    dx = (x1 - x0) / len;
    dy = (y1 - y0) / len;
  }
  const float u = (arc->centrex - x0) * dx + (arc->centrey - y0) * dy;
  const float fx = x0 + u * dx;
  const float fy = y0 + u * dy;
  const float mx = arc->centrex - fx;
  const float my = arc->centrey - fy;
  const float m = mx * mx + my * my;
  const float r = arc->radius;
  if (m > (r + GEOMTOL) * (r + GEOMTOL)) return false;
  float half = 0.0f;
  // Near tangency half stays 0, which avoids the root of a negative number when m slightly exceeds
  // r * r. For centre (0,0), radius 5 and an edge on y = 3, m is 9 and half 4, giving (-4,3) and
  // (4,3).
  if (!(m > (r - GEOMTOL) * (r - GEOMTOL))) half = realsqrt(r * r - m);
  for (int side = -1; side <= 1; side += 2) {
    const float at = u + side * half;
    if (at > -GEOMTOL && at < len + GEOMTOL) {
      const zcoord_tag p{fx + side * half * dx, fy + side * half * dy};
      if (arcpointonsweep(p, arc)) return true;
    }
  }
  return false;
}

bool segmentnearextent(const zgeomline* arc, const zsize_tag* e) {
  zsize_tag ae, g;
  segmentextent(arc, &ae);
  growby(e, GEOMTOL, &g);
  if (!(ae.xmax >= g.xmin && g.xmax >= ae.xmin && ae.ymax >= g.ymin && g.ymax >= ae.ymin))
    return false;
  auto inside = [&g](float x, float y) {
    return x >= g.xmin && x <= g.xmax && y >= g.ymin && y <= g.ymax;
  };
  if (inside(arc->startx, arc->starty) || inside(arc->endx, arc->endy)) return true;
  // With both ends outside, the curve can reach the box only by crossing an edge; a circle around
  // the whole box does not count. The edges are not grown because arccrossesedge adds the
  // tolerance itself.
  return arccrossesedge(e->xmin, e->ymin, e->xmax, e->ymin, arc) ||
         arccrossesedge(e->xmax, e->ymin, e->xmax, e->ymax, arc) ||
         arccrossesedge(e->xmax, e->ymax, e->xmin, e->ymax, arc) ||
         arccrossesedge(e->xmin, e->ymax, e->xmin, e->ymin, arc);
}

bool geomlineinextent(const zgeomline* line, const zsize_tag* e) {
  return line->radius < 0.0f ? segmentinextent(line, e) : segmentnearextent(line, e);
}

void addclippoint(zclippoints* list, float x, float y) {
  const zsize_tag& e = list->extent;
  if (!(x > e.xmin - GEOMTOL && x < e.xmax + GEOMTOL && y > e.ymin - GEOMTOL &&
        y < e.ymax + GEOMTOL))
    return;
  // A line through a corner meets two edges at one place, which must count once. For y = x on a
  // box 0..10 both ways, the four crossings reduce to (0,0) and (10,10).
  for (int i = 0; i < list->count; ++i) {
    if (std::fabs(list->pts[i].x - x) < GEOMTOL && std::fabs(list->pts[i].y - y) < GEOMTOL)
      return;
  }
  if (list->count >= 4) return;
  list->pts[list->count++] = {x, y};
}

// Use dest only when *meets is true; on a miss it may be partly filled.
void clipconlinetoextent(const zconline* con, const zsize_tag* e, zgeomline* dest, bool* meets) {
  const float px = con->point.x, py = con->point.y;
  const float dx = con->vector.x, dy = con->vector.y;
  if (con->kind != 0) {
    const float rr = vlength(dx, dy) + GEOMTOL;
    *meets = px > e->xmin - rr && px < e->xmax + rr && py > e->ymin - rr && py < e->ymax + rr;
    if (*meets) {
      icongeomline_impl(con, dest);
      *meets = geomlineinextent(dest, e);
    }
    return;
  }
  dest->radius = -1.0f;
  dest->sweep = 0.0f;
  // Nearly level and nearly upright lines are taken as exactly so, which keeps the divisions by dx
  // and k below away from 0.
  if (std::fabs(dy) < ANGTOL) {
    *meets = py > e->ymin - GEOMTOL && py < e->ymax + GEOMTOL;
    if (*meets) {
      dest->startx = e->xmin;
      dest->starty = py;
      dest->endx = e->xmax;
      dest->endy = py;
      dest->length = e->xmax - e->xmin;
    }
    return;
  }
  if (std::fabs(dx) < ANGTOL) {
    *meets = px > e->xmin - GEOMTOL && px < e->xmax + GEOMTOL;
    if (*meets) {
      dest->startx = px;
      dest->starty = e->ymin;
      dest->endx = px;
      dest->endy = e->ymax;
      dest->length = e->ymax - e->ymin;
    }
    return;
  }
  const float k = dy / dx;
  zclippoints list{};
  list.extent = *e;
  list.count = 0;
  addclippoint(&list, e->xmin, py + k * (e->xmin - px));
  addclippoint(&list, e->xmax, py + k * (e->xmax - px));
  addclippoint(&list, px + (e->ymin - py) / k, e->ymin);
  addclippoint(&list, px + (e->ymax - py) / k, e->ymax);
  *meets = list.count == 2;
  // A line touching just one corner yields one point, and so counts as not meeting.
  if (*meets) {
    dest->startx = list.pts[0].x;
    dest->starty = list.pts[0].y;
    dest->endx = list.pts[1].x;
    dest->endy = list.pts[1].y;
    dest->length = pointdistance(list.pts[0], list.pts[1]);
  }
}

bool conlineinextent(const zconline* con, const zsize_tag* e) {
  const float px = con->point.x, py = con->point.y;
  const float dx = con->vector.x, dy = con->vector.y;
  if (con->kind != 0) {
    const float rr = vlength(dx, dy) + GEOMTOL;
    zgeomline arc;
    arc.length = rr * TWOPI_F;
    arc.radius = rr;
    arc.startx = arc.endx = px + dx;
    arc.starty = arc.endy = py + dy;
    arc.centrex = px;
    arc.centrey = py;
    // Start and end coincide, so g equals h in arcpointonsweep and each point of the full circle
    // passes.
    arc.sweep = TWOPI_F;
    return segmentnearextent(&arc, e);
  }
  if (std::fabs(dy) < ANGTOL) return py > e->ymin - GEOMTOL && py < e->ymax + GEOMTOL;
  if (std::fabs(dx) < ANGTOL) return px > e->xmin - GEOMTOL && px < e->xmax + GEOMTOL;
  const float fx = (e->xmin + e->xmax) / 2.0f - px;
  const float fy = (e->ymin + e->ymax) / 2.0f - py;
  // Half the width plus half the height is at least half the diagonal (7 against 5 for a box 6 by
  // 8), so a line farther than h from the box centre cannot meet it. The vector must have length 1
  // for these to be distances.
  const float h = ((e->xmax - e->xmin) + (e->ymax - e->ymin)) / 2.0f + GEOMTOL;
  if (std::fabs(dy * fx - dx * fy) > h) return false;
  // Long enough to run past the box on both sides, so cutting the endless line to a segment loses
  // no hit.
  const float reach = std::fabs(dx * fx + dy * fy) + h;
  zgeomline seg{};
  seg.radius = -1.0f;
  seg.startx = px - reach * dx;
  seg.starty = py - reach * dy;
  seg.endx = px + reach * dx;
  seg.endy = py + reach * dy;
  seg.length = 2.0f * reach;
  return segmentinextent(&seg, e);
}

bool pointsegmentinextent(zcoord_tag p1, zcoord_tag p2, const zsize_tag* e) {
  zgeomline seg{};
  seg.radius = -1.0f;
  seg.startx = p1.x;
  seg.starty = p1.y;
  seg.endx = p2.x;
  seg.endy = p2.y;
  // The length must match the ends, since segmentinextent divides by it. Equal points give 0 and
  // are tested as a point.
  seg.length = pointdistance(p1, p2);
  return segmentinextent(&seg, e);
}
