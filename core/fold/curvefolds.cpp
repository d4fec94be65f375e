#include "core/fold/curvefolds.h"

#include <cmath>

#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

int rule(const zitem* i) { return ashdr(const_cast<zitem*>(i))->typecode; }

float length(const zitem* i) { return asline(i)->geom.length; }

float linedistance(float px, float py, float ax, float ay, float bx, float by) {
  const float l = std::hypot(bx - ax, by - ay);
  if (l <= 0.0f) return std::hypot(px - ax, py - ay);
  return std::fabs((px - ax) * (by - ay) - (py - ay) * (bx - ax)) / l;
}

// The short item s joined to its neighbour n (s before n when first).
bool absorb(zitem* s, zitem* n, bool first, float b) {
  if (s->type != ITEM_LINE || n->type != ITEM_LINE) return false;
  if (rule(s) != rule(n) || rule(s) == 99 || rule(n) == 14 || rule(n) == 3) return false;
  zgeomline& gs = asline(s)->geom;
  zgeomline& gn = asline(n)->geom;
  if (gs.radius > 0.0f || gn.radius > 0.0f) return false;
  const float ax = first ? gs.startx : gn.startx, ay = first ? gs.starty : gn.starty;
  const float bx = first ? gn.endx : gs.endx, by = first ? gn.endy : gs.endy;
  const float jx = first ? gs.endx : gs.startx, jy = first ? gs.endy : gs.starty;
  if (linedistance(jx, jy, ax, ay, bx, by) > b) return false;
  gn.startx = ax, gn.starty = ay, gn.endx = bx, gn.endy = by;
  calcgeomlength(&gn);
  return true;
}

}  // namespace

int curvewantedcount(int b, float chainlength, float step, int items) {
  int n = b != 0 ? 8 : (step > 0.0f ? static_cast<int>(chainlength / step) : 4);
  if (n < items) n = items;
  if (n < 4) n = 4;
  if (n > 60) n = 60;
  return n;
}

void mergeshortitems(zitem** items, float a, float b) {
  if (items == nullptr) return;
  bool changed = true;
  while (changed) {
    changed = false;
    zitem* prev = nullptr;
    for (zitem* i = *items; i != nullptr; prev = i, i = i->next) {
      if (i->type != ITEM_LINE || length(i) >= a) continue;
      zitem* into = i->next != nullptr ? i->next : prev;
      if (into == nullptr || !absorb(i, into, into == i->next, b)) continue;
      if (prev != nullptr) prev->next = i->next;
      else *items = i->next;
      i->next = nullptr;
      ideleteitem_impl(&i);
      changed = true;
      break;
    }
  }
}
