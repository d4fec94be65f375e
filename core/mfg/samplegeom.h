// Small geometry of line and arc items that the sample cutting steps share:
// points and tangents along an item, pieces between two distances, and the
// point tolerance of the output (0.005 in x and in y).
#pragma once

#include <cmath>

#include "core/geom/geomtypes.h"
#include "core/model/item.h"

namespace samplegeom {

constexpr float kTol = 0.005f;

inline bool same(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }
inline float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
inline float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }
inline float cross(zcoord_tag a, zcoord_tag b) { return a.x * b.y - a.y * b.x; }

inline bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
inline bool isarc(const zitem* i) { return isline(i) && asline(i)->geom.radius > 0.0f && asline(i)->geom.sweep != 0.0f; }
inline int rulecode(const zitem* i) {
  return i != nullptr && i->type != ITEM_SECEND ? static_cast<const zitemhdr*>(i)->typecode : 0;
}
inline void setrule(zitem* i, int code) {
  if (i != nullptr && i->type != ITEM_SECEND) static_cast<zitemhdr*>(i)->typecode = static_cast<int16_t>(code);
}
inline int secondcode(const zitem* i) {
  if (i == nullptr) return 0;
  if (i->type == ITEM_LINE) return asline(i)->pointage;
  if (i->type == ITEM_BEZIER) return asbezier(i)->pointage;
  return 0;
}

inline zcoord_tag startof(const zitem* i) {
  if (i->type == ITEM_BEZIER) return asbezier(i)->p[0];
  const zgeomline& g = asline(i)->geom;
  return {g.startx, g.starty};
}
inline zcoord_tag endof(const zitem* i) {
  if (i->type == ITEM_BEZIER) return asbezier(i)->p[3];
  const zgeomline& g = asline(i)->geom;
  return {g.endx, g.endy};
}
inline float lengthof(const zitem* i) {
  if (isline(i)) return asline(i)->geom.length;
  if (i != nullptr && i->type == ITEM_BEZIER) {
    const zcoord_tag* p = asbezier(i)->p;
    return dist(p[0], p[1]) + dist(p[1], p[2]) + dist(p[2], p[3]);
  }
  return 0.0f;
}
inline float listlen(const zitem* l) {
  float s = 0.0f;
  for (; l != nullptr; l = l->next) s += lengthof(l);
  return s;
}

// Unit tangent of a line item at a point of it (direction of travel).
inline zcoord_tag tangentat(const zitem* i, zcoord_tag p) {
  if (i->type == ITEM_BEZIER) {
    const zcoord_tag* q = asbezier(i)->p;
    zcoord_tag d{q[3].x - q[0].x, q[3].y - q[0].y};
    const float l = std::hypot(d.x, d.y);
    return l > 0 ? zcoord_tag{d.x / l, d.y / l} : zcoord_tag{1, 0};
  }
  const zgeomline& g = asline(i)->geom;
  if (g.radius > 0.0f && g.sweep != 0.0f) {
    zcoord_tag t{-(p.y - g.centrey), p.x - g.centrex};
    const float l = std::hypot(t.x, t.y);
    if (l <= 0) return {1, 0};
    t = {t.x / l, t.y / l};
    if (g.sweep < 0) t = {-t.x, -t.y};
    return t;
  }
  zcoord_tag d{g.endx - g.startx, g.endy - g.starty};
  const float l = std::hypot(d.x, d.y);
  return l > 0 ? zcoord_tag{d.x / l, d.y / l} : zcoord_tag{1, 0};
}
inline zcoord_tag starttangent(const zitem* i) { return tangentat(i, startof(i)); }
inline zcoord_tag endtangent(const zitem* i) { return tangentat(i, endof(i)); }

// The point at distance d from the start of a line or arc item.
inline zcoord_tag pointalong(const zgeomline& g, float d) {
  if (g.radius > 0.0f && g.sweep != 0.0f) {
    const float r = std::hypot(g.startx - g.centrex, g.starty - g.centrey);
    if (r <= 0) return {g.startx, g.starty};
    const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    const float a = g.sweep > 0 ? a0 + d / r : a0 - d / r;
    return {g.centrex + r * std::cos(a), g.centrey + r * std::sin(a)};
  }
  if (g.length <= 0) return {g.startx, g.starty};
  const float f = d / g.length;
  return {g.startx + f * (g.endx - g.startx), g.starty + f * (g.endy - g.starty)};
}

// The geometry of a line or arc set to the piece between two distances of
// the original geometry (on the same line or circle).
inline void setpiece(const zgeomline& orig, float d1, float d2, zgeomline* out) {
  const zcoord_tag s = pointalong(orig, d1);
  const zcoord_tag e = pointalong(orig, d2);
  *out = orig;
  out->startx = s.x;
  out->starty = s.y;
  out->endx = e.x;
  out->endy = e.y;
  if (orig.radius > 0.0f && orig.sweep != 0.0f && !same(s, e)) {
    const float r = std::hypot(orig.startx - orig.centrex, orig.starty - orig.centrey);
    out->radius = r;
    out->sweep = (orig.sweep > 0 ? 1.0f : -1.0f) * (d2 - d1) / r;
    out->length = std::fabs(out->sweep) * r;
    return;
  }
  out->radius = -1.0f;
  out->sweep = 0.0f;
  out->length = std::hypot(e.x - s.x, e.y - s.y);
}

// Distance of a point to the infinite line (or the circle) of a line item,
// and the position of its projection along it from the start.
inline void project(const zgeomline& g, zcoord_tag p, float* offset, float* position) {
  if (g.radius > 0.0f && g.sweep != 0.0f) {
    const float r = std::hypot(g.startx - g.centrex, g.starty - g.centrey);
    *offset = std::fabs(std::hypot(p.x - g.centrex, p.y - g.centrey) - r);
    const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    float a = std::atan2(p.y - g.centrey, p.x - g.centrex) - a0;
    if (g.sweep < 0) a = -a;
    constexpr float kTwoPi = 6.2831853f;
    while (a < -0.5f * (kTwoPi - std::fabs(g.sweep))) a += kTwoPi;
    while (a > std::fabs(g.sweep) + 0.5f * (kTwoPi - std::fabs(g.sweep))) a -= kTwoPi;
    *position = a * r;
    return;
  }
  zcoord_tag d{g.endx - g.startx, g.endy - g.starty};
  const float l = std::hypot(d.x, d.y);
  if (l <= 0) {
    *offset = std::hypot(p.x - g.startx, p.y - g.starty);
    *position = 0;
    return;
  }
  d = {d.x / l, d.y / l};
  zcoord_tag v{p.x - g.startx, p.y - g.starty};
  *position = dot(v, d);
  *offset = std::fabs(cross(d, v));
}

// Distance of a point to the nearest point of a line or arc item.
inline float distancetoitem(const zgeomline& g, zcoord_tag p) {
  float off = 0, pos = 0;
  project(g, p, &off, &pos);
  if (pos >= 0 && pos <= g.length) return off;
  const zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
  return std::fmin(dist(p, s), dist(p, e));
}

}  // namespace samplegeom
