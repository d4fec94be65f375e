// Builders of line, arc and Bezier items and of item lists for the chain
// geometry tests; a Chain owns its list and frees it.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"

namespace chaintest {

inline std::string code() { return std::string(gwork->messagecode, 6); }

inline zitem* line(float x0, float y0, float x1, float y1, int16_t rule = 1, int16_t pointage = 2) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = rule;
  l->pointage = pointage;
  return l;
}

// An arc about (cx, cy) from the angle a0 through the signed sweep.
inline zitem* arc(float cx, float cy, float r, float a0, float sweep, int16_t rule = 1, int16_t pointage = 2) {
  zitem* i = line(0, 0, 0, 0, rule, pointage);
  zgeomline& g = asline(i)->geom;
  g.radius = r;
  g.centrex = cx;
  g.centrey = cy;
  g.startx = cx + r * static_cast<float>(std::cos(a0));
  g.starty = cy + r * static_cast<float>(std::sin(a0));
  g.endx = cx + r * static_cast<float>(std::cos(a0 + sweep));
  g.endy = cy + r * static_cast<float>(std::sin(a0 + sweep));
  g.sweep = sweep;
  g.length = std::fabs(sweep) * r;
  return i;
}

inline zitem* bezier(zcoord_tag a, zcoord_tag b, zcoord_tag c, zcoord_tag d, int16_t rule = 1) {
  zitem* i = nullptr;
  allocitem(&i, ITEM_BEZIER);
  zbezieritem* z = asbezier(i);
  z->typecode = rule;
  z->pointage = 2;
  z->p[0] = a;
  z->p[1] = b;
  z->p[2] = c;
  z->p[3] = d;
  return i;
}

struct Chain {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  Chain() = default;
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;
  ~Chain() { idelitemlist_impl(&head); }
  zitem* add(zitem* i) {
    appenditemtail(i, &head, &tail);
    return i;
  }
  zitem* line(float x0, float y0, float x1, float y1, int16_t rule = 1) {
    return add(chaintest::line(x0, y0, x1, y1, rule));
  }
  // Straight lines through the points in turn.
  void path(std::initializer_list<zcoord_tag> pts, int16_t rule = 1) {
    const zcoord_tag* prev = nullptr;
    for (const zcoord_tag& p : pts) {
      if (prev != nullptr) line(prev->x, prev->y, p.x, p.y, rule);
      prev = &p;
    }
  }
  std::vector<zitem*> items() const {
    std::vector<zitem*> v;
    for (zitem* i = head; i != nullptr; i = i->next) v.push_back(i);
    return v;
  }
  int count() const { return countlist(head); }
};

// An arc about (cx, cy) with the new line's own attributes, its ends worked
// out in single precision.
inline zitem* arcitem(float cx, float cy, float r, float a0, float sweep) {
  zlineitem* l = newlinexy(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a0 + sweep),
                           cy + r * std::sin(a0 + sweep));
  l->geom.radius = r;
  l->geom.centrex = cx;
  l->geom.centrey = cy;
  l->geom.sweep = sweep;
  l->geom.length = std::fabs(sweep) * r;
  return l;
}

// Lines through the points in turn, closed back to the first unless told.
inline zitem* polygon(const std::vector<zcoord_tag>& pts, bool close = true) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const size_t n = pts.size();
  for (size_t k = 0; k + 1 < n || (close && k < n); ++k) {
    const zcoord_tag a = pts[k], b = pts[(k + 1) % n];
    appenditemtail(newlinexy(a.x, a.y, b.x, b.y), &head, &tail);
  }
  return head;
}

inline zcoord_tag startof(const zitem* i) { return {asline(i)->geom.startx, asline(i)->geom.starty}; }
inline zcoord_tag endof(const zitem* i) { return {asline(i)->geom.endx, asline(i)->geom.endy}; }

}  // namespace chaintest
