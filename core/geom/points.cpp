#include "core/geom/points.h"

#include <cmath>

#include "core/model/item.h"
#include "core/model/itemextent.h"

float realabs(float v) { return std::fabs(v); }

float realsqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

float ratan2(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float pointdistance(zcoord_tag a, zcoord_tag b) {
  const float ax = std::fabs(a.x - b.x);
  const float ay = std::fabs(a.y - b.y);
  const double dx = ax;
  const double dy = ay;
  if (dx > (dy + 0.005) * ZEROLEN) {
    if (dy > (dx + 0.005) * ZEROLEN) return static_cast<float>(std::sqrt(dx * dx + dy * dy));
    return ax;
  }
  return ay;
}

bool withindist(zcoord_tag a, zcoord_tag b, float limit) { return limit > pointdistance(a, b); }

bool samepoint(zcoord_tag a, zcoord_tag b) {
  return std::fabs(a.x - b.x) < GEOMTOL && std::fabs(a.y - b.y) < GEOMTOL;
}

void unitvecdist(zcoord_tag from, zcoord_tag to, zcoord_tag* unit, float* dist) {
  const float d = pointdistance(from, to);
  *dist = d;
  if (d < GEOMTOL) {
    unit->x = 0.0f;
    unit->y = 0.0f;
    return;
  }
  unit->x = (to.x - from.x) / d;
  unit->y = (to.y - from.y) / d;
}

void makevector(zcoord_tag from, zcoord_tag to, zcoord_tag* out) {
  out->x = to.x - from.x;
  out->y = to.y - from.y;
}

float dotprod(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }

float icross_prod_impl(zcoord_tag a, zcoord_tag b) { return a.x * b.y - a.y * b.x; }

// The angle of a vector in [0, 2 pi); a vector shorter than 1e-6 points up.
static float vecangle(double dx, double dy, float* length) {
  const float len = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  if (length) *length = len;
  if (len < ZEROLEN) return HALFPI_F;
  double a = std::atan2(dy, dx);
  if (a < 0.0) a += static_cast<double>(TWOPI_F);
  return static_cast<float>(a);
}

void igetdistangle_impl(double dx, double dy, float* length, float* angle) {
  *angle = vecangle(dx, dy, length);
}

void distangle(zcoord_tag from, zcoord_tag to, float* dist, float* angle) {
  *angle = vecangle(to.x - from.x, to.y - from.y, dist);
}

float normangle(double a) {
  const float multiple = static_cast<float>(std::trunc(a / static_cast<double>(TWOPI_F))) * TWOPI_F;
  a -= multiple;
  if (a <= -static_cast<double>(PI_F))
    a += static_cast<double>(TWOPI_F);
  else if (a > static_cast<double>(PI_F))
    a -= static_cast<double>(TWOPI_F);
  return static_cast<float>(a);
}

void angletovec(float angle, zcoord_tag* out) {
  out->x = static_cast<float>(std::cos(static_cast<double>(angle)));
  out->y = static_cast<float>(std::sin(static_cast<double>(angle)));
}

void scalevec(float factor, float x, float y, zcoord_tag* out) {
  out->x = factor * x;
  out->y = factor * y;
}

void snapaxisvec(float* x, float* y) {
  if (std::fabs(*x) < ANGTOL) {
    *x = 0.0f;
    *y = *y < 0.0f ? -1.0f : 1.0f;
  } else if (std::fabs(*y) < ANGTOL) {
    *y = 0.0f;
    *x = *x < 0.0f ? -1.0f : 1.0f;
  }
}

bool sameangle(float a, float b) {
  const float d = std::fabs(a - b);
  return d < ANGTOL || std::fabs(d - TWOPI_F) < ANGTOL || std::fabs(d + TWOPI_F) < ANGTOL;
}

bool sameangledeg(float a, float b) {
  const float d = std::fabs(a - b);
  return d < 0.1f || std::fabs(d - 360.0f) < 0.1f || std::fabs(d + 360.0f) < 0.1f;
}

void pointbyvec(zcoord_tag p, float vx, float vy, float length, zcoord_tag* out) {
  out->x = p.x + length * vx;
  out->y = p.y + length * vy;
}

void icoordbyang_impl(zcoord_tag p, float dist, float angle, zcoord_tag* out) {
  const double a = angle;
  out->x = static_cast<float>(p.x + static_cast<double>(dist) * std::cos(a));
  out->y = static_cast<float>(p.y + static_cast<double>(dist) * std::sin(a));
}

// Radius measured from the start point (not the stored radius) and the angle
// of the start about the centre.
static float arcstart(const zgeomline* line, float* a0) {
  const double dx = line->startx - line->centrex;
  const double dy = line->starty - line->centrey;
  float r = 0.0f;
  *a0 = vecangle(dx, dy, &r);
  return r;
}

void ipointonline_impl(const zgeomline* line, float d, zcoord_tag* out) {
  if (line->radius < 0.0f) {
    // A zero-length line has no direction: its only point is its start.
    if (line->length == 0.0f) {
      out->x = line->startx;
      out->y = line->starty;
      return;
    }
    const float f = d / line->length;
    out->x = line->startx + f * (line->endx - line->startx);
    out->y = line->starty + f * (line->endy - line->starty);
    return;
  }
  float a0 = 0.0f;
  const float r = arcstart(line, &a0);
  if (r == 0.0f) {
    out->x = line->centrex;
    out->y = line->centrey;
    return;
  }
  const double turn = static_cast<double>(d) / r;
  const double a = line->sweep > 0.0f ? a0 + turn : a0 - turn;
  out->x = static_cast<float>(line->centrex + static_cast<double>(r) * std::cos(a));
  out->y = static_cast<float>(line->centrey + static_cast<double>(r) * std::sin(a));
}

void pointalongoffset(const zitem* list, zcoord_tag* out, float d, float offset) {
  const zlineitem* on = nullptr;
  float before = 0.0f;
  float sum = 0.0f;
  for (const zitem* i = list; i; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zlineitem* li = asline(i);
    before = sum;
    sum += li->geom.length;
    on = li;
    if (d <= sum) break;
  }
  if (!on) return;
  const zgeomline& g = on->geom;
  zcoord_tag p;
  ipointonline_impl(&g, d - before, &p);
  float nx = 0.0f;
  float ny = 0.0f;
  if (g.radius < 0.0f) {
    if (g.length != 0.0f) {
      nx = (g.endy - g.starty) / g.length;
      ny = -(g.endx - g.startx) / g.length;
    }
  } else {
    float a0 = 0.0f;
    float r = arcstart(&g, &a0);
    if (g.sweep <= 0.0f) r = -r;
    if (r != 0.0f) {
      nx = (p.x - g.centrex) / r;
      ny = (p.y - g.centrey) / r;
    }
  }
  out->x = p.x - offset * nx;
  out->y = p.y - offset * ny;
}

void iprojpoint_impl(zcoord_tag p, const zgeomline* line, zcoord_tag* nearest, float* position,
                     float* sdist) {
  const zcoord_tag start{line->startx, line->starty};
  if (line->radius < 0.0f) {
    if (line->length < GEOMTOL) {
      *nearest = start;
      *position = 0.0f;
      *sdist = pointdistance(p, start);
      return;
    }
    const float ux = (line->endx - line->startx) / line->length;
    const float uy = (line->endy - line->starty) / line->length;
    const float px = p.x - start.x;
    const float py = p.y - start.y;
    const float pos = px * ux + py * uy;
    *position = pos;
    *sdist = ux * py - uy * px;
    nearest->x = start.x + pos * ux;
    nearest->y = start.y + pos * uy;
    return;
  }
  const float a0 = vecangle(start.x - line->centrex, start.y - line->centrey, nullptr);
  const float ap = vecangle(p.x - line->centrex, p.y - line->centrey, nullptr);
  const double bx = p.x - line->centrex;
  const double by = p.y - line->centrey;
  const float b = static_cast<float>(std::sqrt(bx * bx + by * by));
  *sdist = b - line->radius;
  if (b < GEOMTOL) {
    *nearest = start;
    *position = 0.0f;
    return;
  }
  float diff = ap - a0;
  const float t = GEOMTOL / b;
  float pos;
  if (line->sweep > 0.0f) {
    if (diff < -t) diff += TWOPI_F;
    pos = diff * line->radius;
  } else {
    if (diff > t) diff -= TWOPI_F;
    pos = -(diff * line->radius);
  }
  const float circ = TWOPI_F * line->radius;
  if (pos > line->length && (pos - line->length) > (circ - pos)) pos -= circ;
  *position = pos;
  const float s = line->radius / b;
  nearest->x = line->centrex + s * (p.x - line->centrex);
  nearest->y = line->centrey + s * (p.y - line->centrey);
}

void calcarcangles(float direction, zgeomline* line) {
  if (std::fabs(line->startx - line->endx) + std::fabs(line->starty - line->endy) <= GEOMTOL) {
    line->sweep = 0.0f;
    return;
  }
  const float as = vecangle(line->startx - line->centrex, line->starty - line->centrey, nullptr);
  const float ae = vecangle(line->endx - line->centrex, line->endy - line->centrey, nullptr);
  float sweep = ae - as;
  if (sweep < 0.0f) sweep += TWOPI_F;
  if (direction < 0.0f) sweep -= TWOPI_F;
  line->sweep = sweep;
}

void refitarc(zitem* lineitem) {
  zgeomline& g = asline(lineitem)->geom;
  const double dx = g.startx - g.centrex;
  const double dy = g.starty - g.centrey;
  g.radius = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  const float as = vecangle(dx, dy, nullptr);
  const float ae = vecangle(g.endx - g.centrex, g.endy - g.centrey, nullptr);
  float sweep = normangle(static_cast<double>(ae) - as);
  if (g.sweep > 0.0f && sweep < 0.0f)
    sweep += TWOPI_F;
  else if (g.sweep <= 0.0f && sweep > 0.0f)
    sweep -= TWOPI_F;
  g.sweep = sweep;
  g.length = std::fabs(sweep) * g.radius;
}

void tangentapex(const zgeomline* line, zcoord_tag* out) {
  out->x = line->startx;
  out->y = line->starty;
  if (line->radius < GEOMTOL) return;
  const float s = line->sweep >= 0.0f ? line->radius : -line->radius;
  const float t1x = -(line->starty - line->centrey) / s;
  const float t1y = (line->startx - line->centrex) / s;
  const float t2x = -(line->endy - line->centrey) / s;
  const float t2y = (line->endx - line->centrex) / s;
  const double sx = t1x + t2x;
  const double sy = t1y + t2y;
  const float tl = static_cast<float>(std::sqrt(sx * sx + sy * sy));
  // Parallel end tangents (a half circle) meet nowhere: keep the start.
  if (tl < ZEROLEN) return;
  const float k = pointdistance({line->startx, line->starty}, {line->endx, line->endy}) / tl;
  out->x = line->startx + k * t1x;
  out->y = line->starty + k * t1y;
}

void lineintersect(const zcoord_tag pts[4], zcoord_tag* out) {
  const zcoord_tag p0 = pts[0];
  const zcoord_tag q0 = pts[1];
  const zcoord_tag p1 = pts[2];
  const zcoord_tag q1 = pts[3];
  const float dx = p1.x - p0.x;
  const float dy = p1.y - p0.y;
  const float g = (q1.y - q0.y) * dx - (q1.x - q0.x) * dy;
  float h = 0.0f;
  if (std::fabs(g) > 1e-10f)
    h = ((q0.x - p0.x) * (q1.y - q0.y) - (q0.y - p0.y) * (q1.x - q0.x)) / g;
  out->x = p0.x + h * dx;
  out->y = p0.y + h * dy;
}

int itemendpts(const zitem* item, zcoord_tag* start, zcoord_tag* end) {
  switch (item->type) {
    case ITEM_LINE: {
      const zgeomline& g = asline(item)->geom;
      *start = {g.startx, g.starty};
      *end = {g.endx, g.endy};
      return 1;
    }
    case ITEM_ARROW: {
      const zarrowitem* a = static_cast<const zarrowitem*>(item);
      *start = a->start;
      *end = a->end;
      return 1;
    }
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4: {
      const zdimitem* dm = static_cast<const zdimitem*>(item);
      *start = dm->pts.a;
      *end = dm->pts.b;
      return 1;
    }
    case ITEM_BEZIER: {
      const zbezieritem* b = asbezier(item);
      *start = b->p[0];
      *end = b->p[3];
      return 1;
    }
    default:
      return 0;
  }
}

// Texts count by their anchor; every other kind by its ends when it has any.
// Kinds without ends leave the output as it was.
static void listpoint(const zitem* item, bool last, zcoord_tag* out) {
  if (item->type == ITEM_TEXT) {
    const ztextitem* t = static_cast<const ztextitem*>(item);
    *out = {t->cell.anchorx, t->cell.anchory};
    return;
  }
  zcoord_tag s;
  zcoord_tag e;
  if (itemendpts(item, &s, &e)) *out = last ? e : s;
}

void listendpoints(const zitem* list, zcoord_tag* start, zcoord_tag* end) {
  if (!list) return;
  listpoint(list, false, start);
  const zitem* lastitem = list;
  while (lastitem->next) lastitem = lastitem->next;
  listpoint(lastitem, true, end);
}

void itemlabelpoints(const zitem* item, zcoord_tag* first, zcoord_tag* second) {
  switch (item->type) {
    case ITEM_LINE:
    case ITEM_ARROW:
    case ITEM_BEZIER:
      itemendpts(item, first, second);
      return;
    case ITEM_TEXT: {
      const ztextitem* t = static_cast<const ztextitem*>(item);
      const double a = t->cell.angle;
      const float ca = static_cast<float>(std::cos(a));
      const float sa = static_cast<float>(std::sin(a));
      const float c = t->cell.size;
      const float w = t->cell.width;
      const float h = t->cell.height;
      const int j = t->justify;
      const float m = 0.3f * c - 0.5f * static_cast<float>(j % 3) * w;
      const float r = 0.5f * static_cast<float>(j / 3) * h - 0.9f * c;
      first->x = t->cell.anchorx + m * ca + r * -sa;
      first->y = t->cell.anchory + m * sa + r * ca;
      const float along = w - 0.6f * c;
      const float up = 1.6f * c - h;
      second->x = first->x + along * ca + up * -sa;
      second->y = first->y + along * sa + up * ca;
      return;
    }
    default: {
      zsize_tag ext;
      iitemextent_impl(item, &ext);
      const zcoord_tag mid{(ext.xmin + ext.xmax) * 0.5f, (ext.ymin + ext.ymax) * 0.5f};
      *first = mid;
      *second = mid;
      return;
    }
  }
}

double dnormangle(double a) {
  a -= std::trunc(a / TWOPI_D) * TWOPI_D;
  if (a <= -PI_D)
    a += TWOPI_D;
  else if (a > static_cast<double>(PI_F))
    a -= TWOPI_D;
  return a;
}

static double ddistance(zdcoord_tag a, zdcoord_tag b) {
  const double ax = std::fabs(a.x - b.x);
  const double ay = std::fabs(a.y - b.y);
  if (ax > (ay + 0.005) * ZEROLEN) {
    if (ay > (ax + 0.005) * ZEROLEN) return std::sqrt(ax * ax + ay * ay);
    return ax;
  }
  return ay;
}

void dunitvecdist(zdcoord_tag from, zdcoord_tag to, zdcoord_tag* unit, double* dist) {
  const double d = ddistance(from, to);
  *dist = d;
  if (d < static_cast<double>(GEOMTOL)) {
    *unit = {0.0, 0.0};
    return;
  }
  unit->x = (to.x - from.x) / d;
  unit->y = (to.y - from.y) / d;
}

void dmakevector(zdcoord_tag from, zdcoord_tag to, zdcoord_tag* out) {
  out->x = to.x - from.x;
  out->y = to.y - from.y;
}

double ddotprod(zdcoord_tag a, zdcoord_tag b) { return a.x * b.x + a.y * b.y; }

bool dsamepoint(zdcoord_tag a, zdcoord_tag b) {
  const double tol = GEOMTOL;
  return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

void ddistangle(zdcoord_tag from, zdcoord_tag to, double* dist, double* angle) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  *dist = std::sqrt(dx * dx + dy * dy);
  if (*dist < ZEROLEN) {
    *angle = static_cast<double>(HALFPI_F);
    return;
  }
  double a = std::atan2(dy, dx);
  if (a < 0.0) a += TWOPI_D;
  *angle = a;
}

void dpointbyvec(zdcoord_tag p, zdcoord_tag v, double s, zdcoord_tag* out) {
  out->x = p.x + s * v.x;
  out->y = p.y + s * v.y;
}
