/*
 * Shortens an item list in place by folding items that continue one another into the first of
 * them. Straight lines (negative radius) are gathered into a run that is tested as a whole and
 * merged in one step, while arcs are absorbed one after another. Both ways need equal attributes
 * and joints within tol; an item of another kind ends the run and is stepped over.
 */
#include "core/geom/simplifychain.h"

#include <cmath>

#include "core/geom/points.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// Longest straight stretch merged at once: the check of its joints grows
// with the square of its length.
constexpr int kMaxStraightRun = 64;

bool sameattributes(const zlineitem* a, const zlineitem* b) {
  return a->typecode == b->typecode && a->pointage == b->pointage && a->bridgeset == b->bridgeset &&
         a->bridge == nullptr && b->bridge == nullptr && a->bridgekind == b->bridgekind;
}

bool joined(const zgeomline& a, const zgeomline& b, float tol) {
  return std::fabs(a.endx - b.startx) <= tol && std::fabs(a.endy - b.starty) <= tol;
}

float dist(float ax, float ay, float bx, float by) {
  return static_cast<float>(std::sqrt(double(ax - bx) * (ax - bx) + double(ay - by) * (ay - by)));
}

// Every joint from first to last lies within tol of the chord and every
// piece runs along it.
bool straightfits(const zitem* first, const zitem* last, float tol) {
  const zgeomline& f = asline(first)->geom;
  const zgeomline& l = asline(last)->geom;
  const double dx = double(l.endx) - f.startx, dy = double(l.endy) - f.starty;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len < GEOMTOL) return false;
  for (const zitem* i = first;; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    // The cross product over the chord's length is the joint's distance from the chord: for
    // (0,0)-(5,0.001)-(10,0) it is 0.01 / 10 = 0.001.
    const double off = std::fabs((double(g.endx) - f.startx) * dy - (double(g.endy) - f.starty) * dx) / len;
    if (off > tol) return false;
    // A piece that doubles back can lie close to the chord too, so its direction is tested
    // separately.
    if ((double(g.endx) - g.startx) * dx + (double(g.endy) - g.starty) * dy <= 0.0) return false;
    if (i == last) break;
  }
  return true;
}

}  // namespace

void simplifychain(zitem* list, float tol) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zlineitem* a = asline(i);
    zgeomline& g = a->geom;
    if (g.radius < 0.0f) {
      zitem* last = i;
      int count = 1;
      // The chord changes with each item added, so straightfits goes over the whole run again. The
      // walk moves on after a merge: 100 fitting pieces end as two items, made of 64 and 36.
      while (last->next != nullptr && last->next->type == ITEM_LINE && count < kMaxStraightRun) {
        const zlineitem* b = asline(last->next);
        if (b->geom.radius >= 0.0f || b->geom.length < GEOMTOL || !sameattributes(a, b) ||
            !joined(asline(last)->geom, b->geom, tol) || !straightfits(i, last->next, tol))
          break;
        last = last->next;
        ++count;
      }
      if (last == i || g.length < GEOMTOL) continue;
      g.endx = asline(last)->geom.endx;
      g.endy = asline(last)->geom.endy;
      g.length = dist(g.startx, g.starty, g.endx, g.endy);
      g.centrex = 0.5f * (g.startx + g.endx);
      g.centrey = 0.5f * (g.starty + g.endy);
      // The merged records are cut out as a list of their own; without clearing last->next the
      // rest of the chain would be freed with them.
      zitem* rest = i->next;
      i->next = last->next;
      last->next = nullptr;
      idelitemlist_impl(&rest);
      continue;
    }
    while (i->next != nullptr && i->next->type == ITEM_LINE) {
      zlineitem* b = asline(i->next);
      const zgeomline& h = b->geom;
      // Radius and centre are compared with the first arc, whose values do not change, so small
      // differences cannot add up along the chain. The summed sweep must stay short of a full
      // turn: of four quarter arcs three merge and the fourth stays.
      if (h.radius < 0.0f || !sameattributes(a, b) || !joined(g, h, tol) ||
          std::fabs(h.radius - g.radius) > tol || std::fabs(h.centrex - g.centrex) > tol ||
          std::fabs(h.centrey - g.centrey) > tol || (h.sweep > 0) != (g.sweep > 0) ||
          std::fabs(g.sweep + h.sweep) >= TWOPI_F - 1e-4f)
        break;
      g.sweep += h.sweep;
      // The next pass tests its joint against this end, so it has to move with each merge.
      g.endx = h.endx;
      g.endy = h.endy;
      g.length = std::fabs(g.sweep) * g.radius;
      zitem* gone = i->next;
      i->next = gone->next;
      gone->next = nullptr;
      ideleteitem_impl(&gone);
    }
  }
}
