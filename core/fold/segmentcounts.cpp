#include "core/fold/segmentcounts.h"

#include <cmath>

#include "core/geom/primitives.h"
#include "core/model/item.h"

namespace {

// A count from a double, truncated toward zero and kept within int.
int truncated(double v) {
  if (!(v > 0.0)) return 0;
  if (v > 1e9) return 1000000000;
  return static_cast<int>(v);
}

// The Bezier's spread: how far its inner control points stand off the chord
// plus half the chord.
double bezierspread(const zitem* item) {
  const zcoord_tag* p = static_cast<const zbezieritem*>(item)->p;
  const double dx = static_cast<double>(p[3].x) - p[0].x;
  const double dy = static_cast<double>(p[3].y) - p[0].y;
  const double l = std::sqrt(dx * dx + dy * dy);
  double g = 0.0, f = 0.0;
  if (l > 1.0) {
    g = (dy / l) * (static_cast<double>(p[1].x) - p[0].x) - (dx / l) * (static_cast<double>(p[1].y) - p[0].y);
    f = (dy / l) * (static_cast<double>(p[2].x) - p[0].x) - (dx / l) * (static_cast<double>(p[2].y) - p[0].y);
  } else {
    g = std::hypot(static_cast<double>(p[1].x) - p[0].x, static_cast<double>(p[1].y) - p[0].y);
    f = std::hypot(static_cast<double>(p[3].x) - p[2].x, static_cast<double>(p[3].y) - p[2].y);
  }
  return std::fabs(g) + 0.5 * l + std::fabs(f);
}

const zgeomline* geomof(const zitem* item) {
  return item->type == ITEM_LINE ? &static_cast<const zlineitem*>(item)->geom : nullptr;
}

}  // namespace

int arcsegcount(bool flag, const zitem* item, float q) {
  if (item == nullptr) return 1;
  if (item->type == ITEM_BEZIER) return 1 + truncated(0.5 * std::sqrt(4.0 * bezierspread(item)));
  const zgeomline* g = geomof(item);
  if (g == nullptr) return 1;
  // Compared as stored: a radius given as 0.1 is no more than 0.1.
  if (!(g->radius > 0.1f)) return 1;
  const double r = g->radius;
  double h = 1.3;
  if (flag) h = r < 75.0 ? 4.0 : r > 200.0 ? 1.3 : (200.0 - r) * 0.0216 + 1.3;
  double s = std::sqrt(r);
  if (s > 10.0) s = 0.4 * s + 6.0;
  const double qq = q;
  return 1 + truncated(std::fabs(static_cast<double>(g->sweep)) * (2.0 * qq * qq + 0.5) * (s * h + 2.0));
}

int calcnsegments(float t, const zitem* item) {
  if (item == nullptr) return 1;
  const double tol = t;
  if (item->type == ITEM_BEZIER) return tol > 0.0 ? 1 + truncated(0.5 * std::sqrt(bezierspread(item) / tol)) : 1;
  const zgeomline* g = geomof(item);
  if (g == nullptr || !(g->radius > 0.0f)) return 1;
  // A tolerance of 0 or below falls to the branch of large arcs, where the
  // view rule bounds the count.
  const double b = tol != 0.0 ? g->radius / tol : HUGE_VAL;
  if (b > 60.0 || b < 0.0) {
    const int n1 = tol != 0.0 ? 1 + truncated(std::fabs(g->length / (60.0 * tol)) * (std::sqrt(60.0) + 0.3)) : 1000000001;
    const int n2 = arcsegcount(true, item, 0.5f);
    return n1 < n2 ? n1 : n2;
  }
  return 1 + truncated(std::fabs(static_cast<double>(g->sweep)) * (std::sqrt(b) + 0.3));
}

int arcsegcountfine(float t, const zitem* item) {
  if (item == nullptr) return 1;
  const zgeomline* g = geomof(item);
  if (g == nullptr || !(g->radius > 0.1f) || !(t > 0.0f)) return 1;
  return 1 + truncated((std::sqrt(static_cast<double>(g->radius) / t) + 0.3) * std::fabs(static_cast<double>(g->sweep)));
}

int icalcnsegments_impl(float t, const zitem* item) { return calcnsegments(t, item); }

float segmentstep(const zitem* chain, float limit) {
  double m = limit;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    int b = arcsegcount(false, it, 0.5f);
    const int c = calcnsegments(0.5f, it);
    if (b < c) b = static_cast<int>((static_cast<double>(b) + c) / 2);
    if (b < 2) continue;
    double length = 0.0;
    if (it->type == ITEM_LINE) length = static_cast<const zlineitem*>(it)->geom.length;
    else if (it->type == ITEM_BEZIER) {
      const zcoord_tag* p = static_cast<const zbezieritem*>(it)->p;
      for (int k = 0; k < 3; ++k) length += std::hypot(static_cast<double>(p[k + 1].x) - p[k].x, static_cast<double>(p[k + 1].y) - p[k].y);
    }
    double step = length / b;
    if (step > 30.0) step = 30.0;
    if (step < m) m = step;
  }
  return static_cast<float>(m);
}

void splitlonglines(zitem* chain, float step) {
  if (!(step > 0.0f)) return;
  for (zitem* it = chain; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zlineitem* l = static_cast<zlineitem*>(it);
    if (!(l->geom.radius < 0.0f)) continue;
    const double pieces = static_cast<double>(l->geom.length) / step + 0.7;
    if (!(pieces < 30000.0)) continue;
    const int n = static_cast<int>(pieces);
    if (n <= 1) continue;
    const zgeomline g = l->geom;
    zitem* last = it;
    for (int k = 0; k < n; ++k) {
      zlineitem* piece = k == 0 ? l : static_cast<zlineitem*>(icopyitem_impl(it));
      const double f0 = static_cast<double>(k) / n, f1 = static_cast<double>(k + 1) / n;
      piece->geom.startx = static_cast<float>(g.startx + f0 * (g.endx - g.startx));
      piece->geom.starty = static_cast<float>(g.starty + f0 * (g.endy - g.starty));
      piece->geom.endx = k + 1 == n ? g.endx : static_cast<float>(g.startx + f1 * (g.endx - g.startx));
      piece->geom.endy = k + 1 == n ? g.endy : static_cast<float>(g.starty + f1 * (g.endy - g.starty));
      calcitemlength(piece);
      if (k > 0) {
        piece->next = last->next;
        last->next = piece;
        last = piece;
      }
    }
    it = last;
  }
}
