// Line and arc primitives. Coordinate arithmetic is single precision; square
// roots and trigonometry are taken in double and stored back as float.
#include "core/geom/primitives.h"

#include <cmath>

namespace {

constexpr double kPi = 3.1415927410125732;
constexpr double kTwoPi = 6.2831854820251465;
constexpr double kHalfPi = 1.5707963705062866;
constexpr float kTwoPiF = 6.2831855f;
constexpr float kGeomTol = 0.005f;

// Axis-parallel chords come out exact: a difference below a millionth of the
// other one is ignored.
float guardeddist(float x1, float y1, float x2, float y2) {
  float a = std::fabs(x1 - x2);
  float b = std::fabs(y1 - y2);
  if ((double)a > ((double)b + 0.005) * 1e-6) {
    if ((double)b > ((double)a + 0.005) * 1e-6) {
      float s = a * a + b * b;
      return (float)std::sqrt((double)s);
    }
    return a;
  }
  return b;
}

// Direction angle of a vector in [0, 2 pi); pi/2 for a vector under 1e-6.
float dirangle(float dx, float dy) {
  float s = dx * dx + dy * dy;
  float len = (float)std::sqrt((double)s);
  if ((double)len < 1e-6) return (float)kHalfPi;
  double a = std::atan2((double)dy, (double)dx);
  if (a < 0) a += kTwoPi;
  return (float)a;
}

// Fold into (-pi, pi]; the multiple of 2 pi is formed in single precision.
double foldangle(double a) {
  double k = std::trunc(a / kTwoPi);
  float m = (float)k * kTwoPiF;
  a -= (double)m;
  if (a <= -kPi) a += kTwoPi;
  else if (a > kPi) a -= kTwoPi;
  return a;
}

bool endsmeet(const zgeomline* g) {
  return std::fabs((double)g->startx - (double)g->endx) < 0.005 &&
         std::fabs((double)g->starty - (double)g->endy) < 0.005;
}

zlineitem* newline1(int rulecode, int16_t rule2) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_LINE);
  zlineitem* l = asline(it);
  l->next = nullptr;
  l->itemnum = 0;
  l->typecode = (int16_t)rulecode;
  l->pointage = rule2;
  l->bridgeset = 0;
  l->bridgekind = 0;
  l->bridge = nullptr;
  l->geom = zgeomline{};
  return l;
}

void setstraight(zgeomline* g, const zcoord_tag* p, const zcoord_tag* q) {
  g->radius = -1.0f;
  g->startx = p->x;
  g->starty = p->y;
  g->endx = q->x;
  g->endy = q->y;
  g->centrex = 0.0f;
  g->centrey = 0.0f;
  g->sweep = 0.0f;
  g->length = guardeddist(p->x, p->y, q->x, q->y);
}

}  // namespace

float iatang_impl(const zgeomline* g) {
  if (g->radius < 0) return (float)foldangle(dirangle(g->endx - g->startx, g->endy - g->starty));
  float a = dirangle(g->centrey - g->starty, g->startx - g->centrex);
  double d = a;
  if (g->sweep < 0) d += kPi;
  return (float)foldangle(d);
}

float ifinishang_impl(const zgeomline* g) {
  if (g->radius < 0) return (float)foldangle(dirangle(g->endx - g->startx, g->endy - g->starty));
  float a = dirangle(g->centrey - g->endy, g->endx - g->centrex);
  double d = a;
  if (g->sweep < 0) d += kPi;
  return (float)foldangle(d);
}

void itangentvec_impl(const zgeomline* g, const zcoord_tag* p, zcoord_tag* out) {
  if (g->radius < 0) {
    out->x = (g->endx - g->startx) / g->length;
    out->y = (g->endy - g->starty) / g->length;
    return;
  }
  out->x = (g->centrey - p->y) / g->radius;
  out->y = (p->x - g->centrex) / g->radius;
  if (g->sweep < 0) {
    out->x = -out->x;
    out->y = -out->y;
  }
}

void normalvec(const zgeomline* g, const zcoord_tag* p, zcoord_tag* out) {
  if (g->radius < 0) {
    out->x = (g->endy - g->starty) / g->length;
    out->y = (g->startx - g->endx) / g->length;
    return;
  }
  float s = g->sweep > 0 ? g->radius : -g->radius;
  out->x = (p->x - g->centrex) / s;
  out->y = (p->y - g->centrey) / s;
}

// Arrows and dimensions keep their ends in their own fields: reading them
// through the Bezier layout would give whatever lies at those offsets.
void itemstartpt(const zitem* item, zcoord_tag* out) {
  switch (item->type) {
    case ITEM_LINE: {
      const zgeomline& g = asline(item)->geom;
      *out = {g.startx, g.starty};
      return;
    }
    case ITEM_ARROW:
      *out = static_cast<const zarrowitem*>(item)->start;
      return;
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4:
      *out = static_cast<const zdimitem*>(item)->pts.a;
      return;
    default:
      *out = asbezier(item)->p[0];
  }
}

void itemendpt(const zitem* item, zcoord_tag* out) {
  switch (item->type) {
    case ITEM_LINE: {
      const zgeomline& g = asline(item)->geom;
      *out = {g.endx, g.endy};
      return;
    }
    case ITEM_ARROW:
      *out = static_cast<const zarrowitem*>(item)->end;
      return;
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4:
      *out = static_cast<const zdimitem*>(item)->pts.b;
      return;
    default:
      *out = asbezier(item)->p[3];
  }
}

zcoord_tag itemstartpoint(const zitem* item) {
  zcoord_tag p;
  itemstartpt(item, &p);
  return p;
}

void fixarccentre(zgeomline* g) {
  float wx, wy;
  if (endsmeet(g)) {
    wx = g->starty - g->centrey;
    wy = -(g->startx - g->centrex);
  } else {
    wx = g->endx - g->startx;
    wy = g->endy - g->starty;
  }
  float ww = wx * wx + wy * wy;
  float f = (float)std::sqrt((double)ww);
  float ux = 0.0f, uy = 0.0f;
  if (f >= kGeomTol) {
    ux = wx / f;
    uy = wy / f;
  }
  float o = (((g->endx - g->centrex) * ux + (g->endy - g->centrey) * uy) +
             ((g->startx - g->centrex) * ux + (g->starty - g->centrey) * uy)) * 0.5f;
  g->centrex = g->centrex + o * ux;
  g->centrey = g->centrey + o * uy;
  float dx = g->startx - g->centrex;
  float dy = g->starty - g->centrey;
  g->radius = (float)std::sqrt((double)dx * dx + (double)dy * dy);
  float a1 = dirangle(g->startx - g->centrex, g->starty - g->centrey);
  float a2 = dirangle(g->endx - g->centrex, g->endy - g->centrey);
  float d = (float)foldangle((double)(a2 - a1));
  if (g->sweep > 0 && d < 0) d += kTwoPiF;
  else if (g->sweep <= 0 && d > 0) d -= kTwoPiF;
  g->sweep = d;
  g->length = std::fabs(d) * g->radius;
}

void calcgeomlength(zgeomline* g) {
  if (g->radius <= 0) {
    g->length = guardeddist(g->startx, g->starty, g->endx, g->endy);
    return;
  }
  if (endsmeet(g)) {
    g->sweep = g->sweep > 0 ? kTwoPiF : -kTwoPiF;
    g->endx = g->startx;
    g->endy = g->starty;
    g->length = g->radius * kTwoPiF;
    return;
  }
  fixarccentre(g);
}

void calcitemlength(zitem* lineitem) { calcgeomlength(&asline(lineitem)->geom); }

void closegeomline(zgeomline* g) {
  if (g->radius <= 0) {
    g->length = guardeddist(g->startx, g->starty, g->endx, g->endy);
    return;
  }
  if (endsmeet(g)) {
    g->radius = -1.0f;
    g->length = guardeddist(g->startx, g->starty, g->endx, g->endy);
    return;
  }
  fixarccentre(g);
}

void curvetogeomline(const zarrowitem* arc, zgeomline* out) {
  out->startx = arc->start.x;
  out->starty = arc->start.y;
  out->endx = arc->end.x;
  out->endy = arc->end.y;
  float dx = arc->end.x - arc->start.x;
  float dy = arc->end.y - arc->start.y;
  float c = (float)std::sqrt((double)(dx * dx + dy * dy));
  float th = arc->sweep;
  out->sweep = th;
  if (std::fabs((double)th) < 1e-5) {
    out->radius = -1.0f;
    out->length = c;
    return;
  }
  double t = std::cos(th / 2.0) * (double)(c * 0.5f) / std::sin(th / 2.0);
  float ux = 0.0f, uy = 0.0f;
  if (c >= kGeomTol) {
    ux = dx / c;
    uy = dy / c;
  }
  out->centrex = (float)((double)((arc->start.x + arc->end.x) * 0.5f) - (double)uy * t);
  out->centrey = (float)((double)((arc->start.y + arc->end.y) * 0.5f) + (double)ux * t);
  out->radius = guardeddist(out->centrex, out->centrey, out->startx, out->starty);
  out->length = std::fabs(th) * out->radius;
}

void icongeomline_impl(const zconline* con, zgeomline* out) {
  if (con->kind != 0) {
    out->centrex = con->point.x;
    out->centrey = con->point.y;
    out->startx = out->endx = con->point.x + con->vector.x;
    out->starty = out->endy = con->point.y + con->vector.y;
    float vv = con->vector.x * con->vector.x + con->vector.y * con->vector.y;
    out->radius = (float)std::sqrt((double)vv);
    out->sweep = con->kind == 1 ? kTwoPiF : -kTwoPiF;
    out->length = out->radius * kTwoPiF;
    return;
  }
  out->radius = -1.0f;
  out->length = 100.0f;
  out->startx = con->point.x;
  out->starty = con->point.y;
  out->endx = con->point.x + 100.0f * con->vector.x;
  out->endy = con->point.y + 100.0f * con->vector.y;
  out->centrex = out->centrey = 0.0f;
  out->sweep = 0.0f;
}

void geomlinetocurve(const zgeomline* g, zconline* out) {
  if (g->radius < 0) {
    out->kind = 0;
    out->point = {g->startx, g->starty};
    out->vector = {(g->endx - g->startx) / g->length, (g->endy - g->starty) / g->length};
    return;
  }
  out->kind = g->sweep >= 0 ? 1 : 2;
  out->point = {g->centrex, g->centrey};
  out->vector = {g->startx - g->centrex, g->starty - g->centrey};
}

void makegeomline(const zcoord_tag* p, const zcoord_tag* q, zgeomline* out) {
  out->startx = p->x;
  out->starty = p->y;
  out->endx = q->x;
  out->endy = q->y;
  out->length = guardeddist(p->x, p->y, q->x, q->y);
  out->radius = -1.0f;
}

void pointgeomline(const zcoord_tag* p, zgeomline* out) {
  out->startx = out->endx = out->centrex = p->x;
  out->starty = out->endy = out->centrey = p->y;
  out->radius = -1.0f;
  out->sweep = 0.0f;
  out->length = 0.0f;
}

zgeomline* circlegeomline(zgeomline* out, float cx, float cy, float r) {
  out->centrex = cx;
  out->centrey = cy;
  out->radius = r;
  out->startx = out->endx = cx + r;
  out->starty = out->endy = cy;
  out->sweep = kTwoPiF;
  calcgeomlength(out);
  return out;
}

zlineitem* newlineitem(const zcoord_tag* p, const zcoord_tag* q) {
  zlineitem* l = newline1(14, 0);
  setstraight(&l->geom, p, q);
  return l;
}

zlineitem* newlinexy(float sx, float sy, float ex, float ey) {
  zcoord_tag p{sx, sy}, q{ex, ey};
  return newlineitem(&p, &q);
}

zlineitem* newplainline(const zcoord_tag* p, const zcoord_tag* q) {
  zlineitem* l = newline1(0, 0);
  setstraight(&l->geom, p, q);
  return l;
}

zlineitem* newcircle(const zcoord_tag* centre, float diameter, int rulecode) {
  zlineitem* l = newline1(rulecode, 0);
  zgeomline& g = l->geom;
  g.centrex = centre->x;
  g.centrey = centre->y;
  g.radius = diameter * 0.5f;
  g.startx = g.endx = centre->x;
  g.starty = g.endy = centre->y - g.radius;
  g.sweep = kTwoPiF;
  g.length = g.radius * kTwoPiF;
  return l;
}

void newruleline(const zcoord_tag* p, const zcoord_tag* q, int rulecode, int rulecode2,
                 zitem** out) {
  int16_t code = (int16_t)(uint16_t)(rulecode & 0xffff);
  if (code < 0) code = 0;
  zlineitem* l = newline1(code, (int16_t)rulecode2);
  setstraight(&l->geom, p, q);
  calcgeomlength(&l->geom);
  *out = l;
}

int iadditemtolist_impl(zitem** list, const zcoord_tag* p, const zcoord_tag* q) {
  zlineitem* l = newline1(0, 1);
  zgeomline& g = l->geom;
  g.radius = -1.0f;
  g.startx = p->x;
  g.starty = p->y;
  g.endx = q->x;
  g.endy = q->y;
  double dx = (double)(q->x - p->x), dy = (double)(q->y - p->y);
  g.length = (float)std::sqrt(dx * dx + dy * dy);
  zitem** slot = list;
  while (*slot) slot = &(*slot)->next;
  *slot = l;
  return 1;
}
