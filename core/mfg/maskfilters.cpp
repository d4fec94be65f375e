// The mask filters of the item search: "M" cuts out of the lines and arcs
// that follow a mask in its section (and the sub-sections) what lies inside
// the mask's rectangle; "MO" turns every mask into the four edges of its
// rectangle.
#include <algorithm>
#include <cmath>

#include "core/geom/chainpos.h"
#include "core/mfg/tablefilters.h"
#include "core/mfg/toolstages.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/outstages.h"

namespace {

constexpr float kTol = 0.005f;
constexpr double kPi = 3.14159265358979323846;

// The filter's cell: copies of the masks and section begins in scope, newest
// first.
struct zmaskstack {
  zitem* entries = nullptr;
};

// Frees the entries down to (and with) the newest section begin.
void popsection(zmaskstack* s) {
  while (s->entries != nullptr) {
    zitem* e = s->entries;
    s->entries = e->next;
    // Read before the delete, since e is gone afterwards. Masks stacked before the section begin
    // stay in force.
    const bool section = e->type == ITEM_SECTION;
    e->next = nullptr;
    ideleteitem_impl(&e);
    if (section) break;
  }
}

// Upright box around the turned rectangle: half the length is projected along dir, half the width
// across it. With pos (10,10), length 8, width 4 and dir (0,1) it spans x 8 to 12 and y 6 to 14.
void maskbox(const zmaskitem* m, zsize_tag* box) {
  const float hx = m->dir.x * m->length * 0.5f, hy = m->dir.y * m->length * 0.5f;
  const float wx = std::fabs(m->dir.y * m->width * 0.5f), wy = std::fabs(m->dir.x * m->width * 0.5f);
  box->xmin = std::min(m->pos.x - hx, m->pos.x + hx) - wx;
  box->xmax = std::max(m->pos.x - hx, m->pos.x + hx) + wx;
  box->ymin = std::min(m->pos.y - hy, m->pos.y + hy) - wy;
  box->ymax = std::max(m->pos.y - hy, m->pos.y + hy) + wy;
}

// The pieces of the item that survive the masks in scope.
zitem* maskitem(const zmaskstack* s, const zitem* item) {
  // Each mask cuts what the previous one left, starting from a copy. The caller owns the resulting
  // list, which is null when the masks cover the whole item.
  zitem* pieces = icopyitem_impl(item);
  pieces->next = nullptr;
  for (const zitem* e = s->entries; e != nullptr && pieces != nullptr; e = e->next) {
    if (e->type == ITEM_SECTION) {
      // A section that shuts out its parents' masks ends the walk.
      if (assection(e)->include != 0) break;
      continue;
    }
    const zmaskitem* m = static_cast<const zmaskitem*>(e);
    zsize_tag box;
    maskbox(m, &box);
    zitem* kept = nullptr;
    zitem* tail = nullptr;
    for (zitem* p = pieces; p != nullptr; p = p->next) {
      const zgeomline& g = asline(p)->geom;
      // A negative radius marks a straight line. The box encloses the mask, so a piece that misses
      // it needs no exact cut and keeps its bridges.
      const bool touches = g.radius < 0.0f ? segmentinextent(&g, &box) : segmentnearextent(&g, &box);
      if (!touches) {
        zitem* c = icopyitem_impl(p);
        c->next = nullptr;
        appenditemtail(c, &kept, &tail);
        continue;
      }
      // Five is the most a circle can need: it meets the four sides at up to eight points, and
      // starting outside the mask that leaves five outer runs around four inner ones.
      zgeomline cut[5];
      const int n = cutsegmentbyrect(g, m->pos, m->length, m->width, m->dir, cut);
      for (int i = 0; i < n; ++i) {
        zitem* c = icopyitem_impl(p);
        c->next = nullptr;
        // Anything that went through the cutter loses its bridges, even when it comes back in one
        // piece.
        clearlistbridges(c);
        asline(c)->bridgekind = 0;
        asline(c)->bridgeset = 0;
        asline(c)->geom = cut[i];
        appenditemtail(c, &kept, &tail);
      }
    }
    idelitemlist_impl(&pieces);
    pieces = kept;
  }
  return pieces;
}

float edgelength(zcoord_tag a, zcoord_tag b) {
  const float ax = std::fabs(a.x - b.x), ay = std::fabs(a.y - b.y);
  if (ax <= (ay + kTol) * 0.000001f) return ay;
  if (ay <= (ax + kTol) * 0.000001f) return ax;
  return std::sqrt(ax * ax + ay * ay);
}

void maskedge(zcoord_tag a, zcoord_tag b, const zmaskitem* m, zitem** out) {
  zitem* e = appendlineitem(m->typecode, a, b, out);
  zlineitem* l = asline(e);
  l->pointage = 2;
  l->bridgekind = 0;
  l->bridgeset = 0;
  l->geom.radius = -1.0f;
  l->geom.length = edgelength(a, b);
}

// Curve positions (0..1) where along or across reaches a bound.
void linecrossings(double a0, double a1, double bound, double* t, int* n) {
  for (double b : {-bound, bound}) {
    // Equal end distances mean the line runs parallel to this side, and the division below would
    // be by zero.
    if (a0 == a1) continue;
    const double u = (b - a0) / (a1 - a0);
    if (u > 0.0 && u < 1.0 && *n < 16) t[(*n)++] = u;
  }
}

}  // namespace

// Treats the curve as positions from 0 to 1, splits it where it meets the extended sides, and
// keeps the stretches whose midpoint is outside. A line from (0,0) to (20,0) against a mask at
// (10,0), length 8, width 4, dir (1,0), splits at 0.3 and 0.7 into two pieces of length 6. Returns
// 0 when everything is inside.
int cutsegmentbyrect(const zgeomline& g, zcoord_tag c, float length, float width, zcoord_tag d,
                     zgeomline pieces[5]) {
  const double h = length * 0.5, w = width * 0.5;
  // Coordinates in the mask's own frame, measured from its centre; they are true distances only
  // while d has length 1.
  auto along = [&](double x, double y) { return (x - c.x) * d.x + (y - c.y) * d.y; };
  auto across = [&](double x, double y) { return -(x - c.x) * d.y + (y - c.y) * d.x; };
  const bool arc = g.radius >= 0.0f && std::fabs(g.sweep) > 1e-6f;
  double a0 = 0.0;
  if (arc) a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  auto at = [&](double t, double* x, double* y) {
    if (arc) {
      const double a = a0 + t * g.sweep;
      *x = g.centrex + g.radius * std::cos(a);
      *y = g.centrey + g.radius * std::sin(a);
    } else {
      *x = g.startx + t * (g.endx - g.startx);
      *y = g.starty + t * (g.endy - g.starty);
    }
  };
  double t[18];
  int n = 0;
  if (!arc) {
    linecrossings(along(g.startx, g.starty), along(g.endx, g.endy), h, t, &n);
    linecrossings(across(g.startx, g.starty), across(g.endx, g.endy), w, t, &n);
  } else {
    // along(phi) = A + r cos(phi - da), across(phi) = B + r cos(phi - da - pi/2).
    const double da = std::atan2(d.y, d.x);
    const double A = along(g.centrex, g.centrey), B = across(g.centrex, g.centrey);
    const double r = g.radius;
    struct zaxis {
      double base, bound, shift;
    } axes[2] = {{A, h, da}, {B, w, da + kPi / 2.0}};
    for (const zaxis& ax : axes) {
      for (double b : {-ax.bound, ax.bound}) {
        const double cv = (b - ax.base) / r;
        // Beyond -1 to 1 the circle never reaches this side. The negated form also rejects the NaN
        // that a zero radius can produce.
        if (!(cv >= -1.0 && cv <= 1.0)) continue;
        const double base = std::acos(cv);
        for (double phi : {ax.shift + base, ax.shift - base}) {
          // The angle is folded into the direction of travel before it is divided by the sweep.
          // With a0 = 3, sweep 1 and phi -3, rel goes from -6 to about 0.283, a position within
          // the arc.
          double rel = phi - a0;
          if (g.sweep > 0) {
            rel = std::fmod(rel, 2.0 * kPi);
            if (rel < 0) rel += 2.0 * kPi;
          } else {
            rel = std::fmod(rel, 2.0 * kPi);
            if (rel > 0) rel -= 2.0 * kPi;
          }
          const double u = rel / g.sweep;
          if (u > 0.0 && u < 1.0 && n < 16) t[n++] = u;
        }
      }
    }
  }
  t[n++] = 0.0;
  t[n++] = 1.0;
  std::sort(t, t + n);
  const double total = g.length;
  int count = 0;
  double runstart = -1.0;
  auto close = [&](double t0, double t1) {
    if ((t1 - t0) * total < kTol || count >= 5) return;
    zgeomline& p = pieces[count++];
    // Radius and centre carry over from the source; length and sweep shrink in proportion, so
    // g.length has to agree with the geometry.
    p = g;
    double x0, y0, x1, y1;
    at(t0, &x0, &y0);
    at(t1, &x1, &y1);
    // At the curve's own ends the stored coordinates are reused, so uncut ends do not drift by
    // rounding.
    p.startx = static_cast<float>(t0 == 0.0 ? g.startx : x0);
    p.starty = static_cast<float>(t0 == 0.0 ? g.starty : y0);
    p.endx = static_cast<float>(t1 == 1.0 ? g.endx : x1);
    p.endy = static_cast<float>(t1 == 1.0 ? g.endy : y1);
    if (arc) p.sweep = static_cast<float>((t1 - t0) * g.sweep);
    p.length = static_cast<float>((t1 - t0) * total);
  };
  for (int i = 0; i + 1 < n; ++i) {
    // Crossings that coincide, as at a corner of the mask, leave an empty step; skipping it keeps
    // an open run open.
    if (t[i + 1] - t[i] <= 1e-9) continue;
    double mx, my;
    at((t[i] + t[i + 1]) * 0.5, &mx, &my);
    // With the tolerance, a line lying on the mask's edge counts as inside and is removed.
    const bool inside = std::fabs(along(mx, my)) <= h + kTol && std::fabs(across(mx, my)) <= w + kTol;
    if (!inside) {
      if (runstart < 0.0) runstart = t[i];
    } else if (runstart >= 0.0) {
      close(runstart, t[i]);
      runstart = -1.0;
    }
  }
  if (runstart >= 0.0) close(runstart, 1.0);
  return count;
}

void setupmaskfilter(zoutstage* st) {
  freemaskfilter(st);
  st->data = new zmaskstack;
  st->state = 2;
}

void freemaskfilter(zoutstage* st) {
  auto* s = static_cast<zmaskstack*>(st->data);
  if (s == nullptr) return;
  // Masks outside every section are still stacked when the search ends.
  idelitemlist_impl(&s->entries);
  delete s;
  st->data = nullptr;
}

void runmaskfilter(zoutstage* st, const zitem* item) {
  auto* s = static_cast<zmaskstack*>(st->data);
  if (item == nullptr || s == nullptr) return;
  if (item->type == ITEM_LINE) {
    appendtolist(st, maskitem(s, item));
  } else {
    appendtolist(st, icopyitem_impl(item));
  }
  // The stack needs its own copy because the one above went to the output. A section end with no
  // begin stacked empties the whole stack.
  if (item->type == ITEM_MASK || item->type == ITEM_SECTION) {
    zitem* c = icopyitem_impl(item);
    c->next = s->entries;
    s->entries = c;
  } else if (item->type == ITEM_SECEND) {
    popsection(s);
  }
}

void runmaskoutline(zoutstage* st, const zitem* item) {
  if (item == nullptr) return;
  if (item->type != ITEM_MASK) {
    appendtolist(st, icopyitem_impl(item));
    return;
  }
  const zmaskitem* m = static_cast<const zmaskitem*>(item);
  const float h = m->length * 0.5f, w = m->width * 0.5f;
  // The corners run round the rectangle, so each edge starts where the last one ended. For pos
  // (10,10), length 8, width 4 and dir (1,0) they are (6,12), (6,8), (14,8) and (14,12).
  const zcoord_tag dv = m->dir, nv{-m->dir.y, m->dir.x};
  const zcoord_tag c = m->pos;
  const zcoord_tag c1{c.x - h * dv.x + w * nv.x, c.y - h * dv.y + w * nv.y};
  const zcoord_tag c2{c.x - h * dv.x - w * nv.x, c.y - h * dv.y - w * nv.y};
  const zcoord_tag c3{c.x + h * dv.x - w * nv.x, c.y + h * dv.y - w * nv.y};
  const zcoord_tag c4{c.x + h * dv.x + w * nv.x, c.y + h * dv.y + w * nv.y};
  zitem* edges = nullptr;
  maskedge(c1, c2, m, &edges);
  maskedge(c2, c3, m, &edges);
  maskedge(c3, c4, m, &edges);
  maskedge(c4, c1, m, &edges);
  appendtolist(st, edges);
}
