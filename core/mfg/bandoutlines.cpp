// Band outlines around items and chains.
#include "core/mfg/bandoutlines.h"

#include <algorithm>
#include <cmath>

#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/offsets.h"
#include "core/lang/message.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPi = 3.14159265f;

// A copy of the item made an arc from p to q about their midpoint, turning
// counter-clockwise through half a circle.
zitem* halfcircle(const zitem* model, zcoord_tag p, zcoord_tag q) {
  zitem* c = icopyitem_impl(model);
  c->next = nullptr;
  zgeomline& g = asline(c)->geom;
  g.startx = p.x;
  g.starty = p.y;
  g.endx = q.x;
  g.endy = q.y;
  g.centrex = (p.x + q.x) / 2;
  g.centrey = (p.y + q.y) / 2;
  g.radius = std::hypot(q.x - p.x, q.y - p.y) / 2;
  g.sweep = kPi;
  g.length = g.radius * kPi;
  return c;
}

zitem* straight(const zitem* model, zcoord_tag p, zcoord_tag q) {
  zitem* c = icopyitem_impl(model);
  c->next = nullptr;
  zgeomline& g = asline(c)->geom;
  g = zgeomline{};
  g.radius = -1;
  g.startx = p.x;
  g.starty = p.y;
  g.endx = q.x;
  g.endy = q.y;
  g.length = std::hypot(q.x - p.x, q.y - p.y);
  return c;
}

zitem* circle(const zitem* model, zcoord_tag centre, float r) {
  zitem* c = icopyitem_impl(model);
  c->next = nullptr;
  zgeomline& g = asline(c)->geom;
  g.radius = r;
  g.centrex = centre.x;
  g.centrey = centre.y;
  g.startx = g.endx = centre.x;
  g.starty = g.endy = centre.y - r;
  g.sweep = 2 * kPi;
  g.length = 2 * kPi * r;
  return c;
}

void reverseone(zitem* item) {
  zgeomline& g = asline(item)->geom;
  std::swap(g.startx, g.endx);
  std::swap(g.starty, g.endy);
  if (g.radius >= 0) g.sweep = -g.sweep;
}

// The arc moved to start (or end) at the point on its circle, keeping its
// centre and its sense.
void trimarc(zitem* item, zcoord_tag p, bool start) {
  zgeomline& g = asline(item)->geom;
  if (start) {
    g.startx = p.x;
    g.starty = p.y;
  } else {
    g.endx = p.x;
    g.endy = p.y;
  }
  const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  const float a1 = std::atan2(g.endy - g.centrey, g.endx - g.centrex);
  float sweep = a1 - a0;
  if (g.sweep >= 0) {
    while (sweep < 0) sweep += 2 * kPi;
  } else {
    while (sweep > 0) sweep -= 2 * kPi;
  }
  g.sweep = sweep;
  g.length = g.radius * std::fabs(sweep);
}

// Where the two half circles cross away from their shared ends; false when
// they do not.
bool capscross(const zitem* first, const zitem* second, zcoord_tag* at) {
  const zgeomline& a = asline(first)->geom;
  const zgeomline& b = asline(second)->geom;
  if (!(a.radius > 0) || !(b.radius > 0)) return false;
  int16_t count = 0;
  intentry e[kMaxIntEntries];
  intitems(first, second, 0.005f, &count, e);
  clearmsg();
  bool found = false;
  float best = -1;
  for (int k = 0; k < count && k < kMaxIntEntries; ++k) {
    // The crossing nearest the middle of the first cap is the one that
    // closes the band; a touch at an end point closes nothing.
    const float m = std::min(e[k].t1, 1 - e[k].t1);
    if (m < 1e-4f || std::min(e[k].t2, 1 - e[k].t2) < 1e-4f) continue;
    if (m > best) {
      best = m;
      *at = {e[k].x, e[k].y};
      found = true;
    }
  }
  return found;
}

}  // namespace

zitem* itemoutline(const zitem* item, bool flat, float d) {
  if (item == nullptr || item->type != ITEM_LINE) return nullptr;
  zitem* inner = nullptr;  // the -d side (left of travel)
  zitem* outer = nullptr;  // the +d side
  zcoord_tag is{}, ie{}, os{}, oe{};
  offsetitem(item, -d, 0, 0.005f, &inner, &is, &ie);
  offsetitem(item, d, 0, 0.005f, &outer, &os, &oe);
  clearmsg();
  if (inner == nullptr && outer == nullptr) return nullptr;
  if (inner != nullptr) inner->next = nullptr;
  if (outer != nullptr) outer->next = nullptr;
  zitem* first = halfcircle(item, is, os);
  zitem* second = halfcircle(item, oe, ie);
  // Before an item that follows, the far end is flat so that the bands of a
  // chain join without a bulge: the second cap made straight between its
  // ends as they are at the end.
  const bool flatend = flat && item->next != nullptr;
  auto flatten = [&]() {
    if (!flatend) return;
    const zgeomline& g = asline(second)->geom;
    zitem* line = straight(item, {g.startx, g.starty}, {g.endx, g.endy});
    ideleteitem_impl(&second);
    second = line;
  };
  zcoord_tag x{};
  if ((inner == nullptr || outer == nullptr) && capscross(first, second, &x)) {
    // The caps meet where the missing side would have turned inside out:
    // the present side and the two caps cut at their crossing.
    if (inner == nullptr) {
      trimarc(first, x, true);    // x to os
      trimarc(second, x, false);  // oe to x
      flatten();
      outer->next = second;
      second->next = first;
      return outer;
    }
    trimarc(first, x, false);   // is to x
    trimarc(second, x, true);   // x to ie
    flatten();
    reverseone(inner);          // ie to is
    inner->next = first;
    first->next = second;
    return inner;
  }
  // Caps that do not cross: the straight line between the points the
  // missing side's offset gave stands in for it.
  if (inner == nullptr) inner = straight(item, is, ie);
  if (outer == nullptr) outer = straight(item, os, oe);
  reverseone(inner);  // now from ie to is
  flatten();
  inner->next = first;
  first->next = outer;
  outer->next = second;
  return inner;
}

zitem* itemoutlineplain(const zitem* item, float d) { return itemoutline(item, false, d); }

void chainoutline(zdoc_tag* doc, float w, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  expandbeziers(doc, list);
  clearmsg();
  const float h = w / 2;
  zloopentry* entries = nullptr;
  zloopentry** tail = &entries;
  for (const zitem* it = *list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zgeomline& g = asline(it)->geom;
    zitem* outline = nullptr;
    if (g.length < 0.005f) {
      outline = circle(it, {g.startx, g.starty}, h);
    } else if (g.radius >= 0 && g.length > 2 * kPi * g.radius - 0.005f) {
      outline = circle(it, {g.centrex, g.centrey}, g.radius + h);
    } else {
      outline = itemoutline(it, true, h);
    }
    if (outline == nullptr) continue;
    auto* e = new zloopentry{outline, nullptr, nullptr};
    *tail = e;
    tail = &e->next;
  }
  idelitemlist_impl(list);
  if (entries == nullptr) return;
  zholesec* loops = nullptr;
  int16_t count = 0;
  unionloops(entries, true, false, false, false, false, &loops, &count);
  *list = loopstoitems(loops);
}
