#include "core/fold/facegraphics.h"

#include <cmath>
#include <vector>

#include "core/fold/triangulate.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

bool joined(const zitem* a, const zitem* b) {
  zcoord_tag e{}, s{};
  itemendpt(a, &e);
  itemstartpt(b, &s);
  return std::fabs(e.x - s.x) < 0.005f && std::fabs(e.y - s.y) < 0.005f;
}

bool straight(const zitem* it) { return it->type == ITEM_LINE && asline(it)->geom.radius < 0.0f; }

double segdist(double px, double py, const zgeomline& g) {
  if (g.radius > 0.0f) {
    const double d = std::fabs(std::hypot(px - g.centrex, py - g.centrey) - g.radius);
    return d;
  }
  const double dx = g.endx - g.startx, dy = g.endy - g.starty;
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((px - g.startx) * dx + (py - g.starty) * dy) / l2 : 0.0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return planardist(px - (g.startx + t * dx), py - (g.starty + t * dy));
}

void midpoint(const zitem* it, double* x, double* y) {
  const zgeomline& g = asline(it)->geom;
  if (g.radius > 0.0f) {
    const double a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + g.sweep / 2;
    *x = g.centrex + g.radius * std::cos(a);
    *y = g.centrey + g.radius * std::sin(a);
    return;
  }
  *x = (g.startx + g.endx) / 2.0;
  *y = (g.starty + g.endy) / 2.0;
}

}  // namespace

float arrowdrawsize(float size) { return size < 0.2f ? 0.2f : size; }

void thinrun(zitem** run) {
  for (bool merged = true; merged;) {
    merged = false;
    for (zitem* q = *run; q != nullptr && q->next != nullptr;) {
      zitem* r = q->next;
      if (!straight(q) || !straight(r)) {
        q = r;
        continue;
      }
      zgeomline& gq = asline(q)->geom;
      const zgeomline& gr = asline(r)->geom;
      const double c = gq.length, d = gr.length, e = c + d;
      if (c > 0.4 * e && d > 0.4 * e) {
        zgeomline chord{};
        chord.radius = -1.0f;
        chord.startx = gq.startx;
        chord.starty = gq.starty;
        chord.endx = gr.endx;
        chord.endy = gr.endy;
        const double l = segdist(gq.endx, gq.endy, chord);
        if (l < 0.4 && l < 0.07 * e) {
          gq.endx = gr.endx;
          gq.endy = gr.endy;
          calcitemlength(q);
          q->next = r->next;
          r->next = nullptr;
          idelitemlist_impl(&r);
          merged = true;
          continue;
        }
      }
      q = r;
    }
  }
}

bool thinlongoutline(zitem** graphics) {
  if (graphics == nullptr || countlist(*graphics) < 500) return false;
  zitem* out = nullptr;
  zitem* outtail = nullptr;
  zitem* it = *graphics;
  *graphics = nullptr;
  while (it != nullptr) {
    zitem* run = it;
    zitem* last = it;
    while (last->next != nullptr && joined(last, last->next)) last = last->next;
    it = last->next;
    last->next = nullptr;
    thinrun(&run);
    if (outtail == nullptr) out = run;
    else outtail->next = run;
    for (outtail = run; outtail->next != nullptr; outtail = outtail->next) {
    }
  }
  *graphics = out;
  return true;
}

bool dropoutlinegraphics(zitem** graphics, const zitem* outline) {
  if (graphics == nullptr || *graphics == nullptr || outline == nullptr) return false;
  // Connected groups: runs of items that meet end to end.
  std::vector<zitem*> groups;
  zitem* it = *graphics;
  while (it != nullptr) {
    zitem* last = it;
    while (last->next != nullptr && joined(last, last->next)) last = last->next;
    zitem* next = last->next;
    last->next = nullptr;
    groups.push_back(it);
    it = next;
  }
  bool removed = false;
  zitem* keep = nullptr;
  zitem* tail = nullptr;
  for (zitem* g : groups) {
    bool near = true;
    for (const zitem* a = g; a != nullptr && near; a = a->next) {
      if (a->type != ITEM_LINE) {
        near = false;
        break;
      }
      double x = 0, y = 0;
      midpoint(a, &x, &y);
      double best = 1e300;
      for (const zitem* o = outline; o != nullptr; o = o->next)
        if (o->type == ITEM_LINE) best = std::fmin(best, segdist(x, y, asline(o)->geom));
      near = best <= 0.2;
    }
    if (near) {
      removed = true;
      idelitemlist_impl(&g);
      continue;
    }
    if (tail == nullptr) keep = g;
    else tail->next = g;
    for (tail = g; tail->next != nullptr; tail = tail->next) {
    }
  }
  *graphics = keep;
  return removed;
}
