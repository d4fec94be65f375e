/*
 * Finds where two boards cross by reducing their faces to midlines in the window plane and
 * intersecting these as segments. crossingslots takes f's midline once, tests it against that of
 * each other face of d1, and turns an accepted crossing into two lines over f's flat height.
 * Crossings are measured in window lengths but slots are written in flat coordinates, so the ratio
 * of the two widths carries one into the other.
 */
#include "3d/render/intersectslots.h"

#include <algorithm>
#include <cmath>

#include "3d/render/crosssection.h"
#include "core/fold/foldscene.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

struct zseg {
  float ax, ay, bx, by;
};

bool segmentof(const zitem* line, zseg* out) {
  if (line == nullptr || line->type != ITEM_LINE) return false;
  const zgeomline& g = static_cast<const zlineitem*>(line)->geom;
  *out = {g.startx, g.starty, g.endx, g.endy};
  return true;
}

// The flat x and y range of a face's straight outline items.
bool flatrange(const zfoldface* f, float* lo, float* hi, float* ylo, float* yhi) {
  *lo = *ylo = 1e30f;
  *hi = *yhi = -1e30f;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
    *lo = std::min({*lo, g.startx, g.endx});
    *hi = std::max({*hi, g.startx, g.endx});
    *ylo = std::min({*ylo, g.starty, g.endy});
    *yhi = std::max({*yhi, g.starty, g.endy});
  }
  // False when there are no straight items or they span no width or height, so a caller that goes
  // on has a real flat width to scale by.
  return *lo < *hi && *ylo < *yhi;
}

void appendline(zitem** list, float x0, float y0, float x1, float y1) {
  zitem* line = newlinexy(x0, y0, x1, y1);
  if (*list == nullptr) {
    *list = line;
    return;
  }
  zitem* last = *list;
  while (last->next != nullptr) last = last->next;
  last->next = line;
}

}  // namespace

int crossingslots(const zview_tag* view, zfolddesign* d1, zfolddesign* d2, zfoldface* f, zitem** slots) {
  if (view == nullptr || d1 == nullptr || d2 == nullptr || f == nullptr || slots == nullptr) return 0;
  const float c1 = d1->caliper(), c2 = d2->caliper();
  float lo, hi, ylo, yhi;
  if (!flatrange(f, &lo, &hi, &ylo, &yhi)) return 0;
  zitem* fl = facemidline(view, d2, f);
  zseg a{};
  const bool have = segmentof(fl, &a);
  // The ends are already copied into a, so the temporary midline is freed before the early return.
  idelitemlist_impl(&fl);
  if (!have) return 0;
  const float ux = a.bx - a.ax, uy = a.by - a.ay, la = std::hypot(ux, uy);
  if (!(la > 1e-6f)) return 0;
  int added = 0;
  for (zfoldface* s = d1->facelist; s != nullptr; s = s->next) {
    if (s == f) continue;
    zitem* sl = facemidline(view, d1, s);
    zseg b{};
    const bool other = segmentof(sl, &b);
    idelitemlist_impl(&sl);
    if (!other) continue;
    const float vx = b.bx - b.ax, vy = b.by - b.ay, lb = std::hypot(vx, vy);
    const float den = ux * vy - uy * vx;
    // den is la * lb times the sine of the angle, so this limit is relative to the lengths;
    // parallel midlines drop out before the divisions by den.
    if (!(lb > 1e-6f) || !(std::fabs(den) > 1e-9f * la * lb)) continue;
    const float wx = b.ax - a.ax, wy = b.ay - a.ay;
    const float t = (wx * vy - wy * vx) / den;   // along f's line
    const float u = (wx * uy - wy * ux) / den;   // along s's line
    // t and u run from 0 to 1 along the two midlines, so these products are distances from their
    // ends, comparable with a caliper.
    if (!(t * la > c2 && (1.0f - t) * la > c2 && u * lb > c2 && (1.0f - u) * lb > c1)) continue;
    const float sine = std::fabs(den) / (la * lb), cosine = std::fabs(ux * vx + uy * vy) / (la * lb);
    // Half the slot's width. At a right angle it is c1 / 2, so the lines stand one thickness of
    // the other board apart; with c1 = c2 = 3 at 60 degrees it is (1.5 + 3) / 0.866 / 2, about
    // 2.6.
    const float w = (cosine * c2 + c1) / sine / 2.0f;
    // Window-plane lengths along f's line into its flat x.
    const float scale = (hi - lo) / la;
    // With flat x from 10 to 110 and a midline 50 long, scale is 2; t = 0.25 gives x = 35, and w =
    // 1.5 becomes 3, so the lines lie at 32 and 38.
    const float x = lo + t * (hi - lo), dw = w * scale;
    appendline(slots, x - dw, ylo, x - dw, yhi);
    appendline(slots, x + dw, ylo, x + dw, yhi);
    added += 2;
  }
  return added;
}
