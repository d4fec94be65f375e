// Small chain helpers shared by the laser path routines.
#pragma once

#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace laserpath {

constexpr float kTol = 0.005f;

inline zitem* copychain(const zitem* list) { return icopyitemlist_impl(list, nullptr); }
inline void freechain(zitem** list) { idelitemlist_impl(list); }
inline zitem* tailof(zitem* list) {
  if (list == nullptr) return nullptr;
  while (list->next != nullptr) list = list->next;
  return list;
}
inline void append(zitem** list, zitem* more) {
  if (more == nullptr) return;
  if (*list == nullptr) {
    *list = more;
    return;
  }
  tailof(*list)->next = more;
}
inline float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
inline bool same(zcoord_tag a, zcoord_tag b, float tol = kTol) {
  return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}
inline zcoord_tag startof(const zitem* i) {
  zcoord_tag p{};
  itemstartpt(i, &p);
  return p;
}
inline zcoord_tag endof(const zitem* i) {
  zcoord_tag p{};
  itemendpt(i, &p);
  return p;
}
inline zcoord_tag chainstart(const zitem* list) { return startof(list); }
inline zcoord_tag chainend(const zitem* list) {
  const zitem* t = list;
  while (t->next != nullptr) t = t->next;
  return endof(t);
}
inline bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
inline int codeof(const zitem* i) { return i != nullptr && i->type >= ITEM_LINE ? static_cast<const zitemhdr*>(i)->typecode : 0; }
// The tool mark byte of a line item (its bridge-set byte), 0 for others.
inline uint8_t markof(const zitem* i) { return isline(i) ? static_cast<const zlineitem*>(i)->bridgeset : 0; }

// A straight copy of the item from p to q (length recomputed), unlinked.
inline zitem* straightcopy(const zitem* like, zcoord_tag p, zcoord_tag q) {
  zlineitem* l;
  if (isline(like)) {
    l = asline(icopyitem_impl(like));
  } else {
    l = newlineitem(&p, &q);
    if (like != nullptr && like->type >= ITEM_LINE) l->typecode = static_cast<const zitemhdr*>(like)->typecode;
  }
  l->next = nullptr;
  makegeomline(&p, &q, &l->geom);
  l->geom.radius = -1.0f;
  calcgeomlength(&l->geom);
  return l;
}

// The item cut at the distance from its start into a head and a tail
// (copies); false when the distance does not lie inside it.
inline bool splititemat(const zitem* item, float at, zitem** head, zitem** tail) {
  if (!isline(item)) return false;
  const zgeomline& g = asline(item)->geom;
  if (!(at > kTol && at < g.length - kTol)) return false;
  zcoord_tag p{};
  if (g.radius < 0) {
    const float f = at / g.length;
    p = {g.startx + f * (g.endx - g.startx), g.starty + f * (g.endy - g.starty)};
  } else {
    const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    const double a = a0 + (g.sweep < 0 ? -1.0 : 1.0) * at / g.radius;
    p = {static_cast<float>(g.centrex + g.radius * std::cos(a)), static_cast<float>(g.centrey + g.radius * std::sin(a))};
  }
  zlineitem* h = asline(icopyitem_impl(item));
  zlineitem* t = asline(icopyitem_impl(item));
  h->next = t->next = nullptr;
  h->geom.endx = t->geom.startx = p.x;
  h->geom.endy = t->geom.starty = p.y;
  if (g.radius >= 0) {
    const float s = g.sweep * at / g.length;
    h->geom.sweep = s;
    t->geom.sweep = g.sweep - s;
  }
  calcgeomlength(&h->geom);
  calcgeomlength(&t->geom);
  *head = h;
  *tail = t;
  return true;
}

// The closed chain rotated to start at its point nearest to p, the item
// there split unless p lies within 0.005 of one of its ends.
inline void rotatechainat(zcoord_tag p, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  zitem* best = nullptr;
  float bestd = 1e30f, bestpos = 0;
  for (zitem* i = *chain; i != nullptr; i = i->next) {
    zcoord_tag n{};
    float pos = 0, d = 0;
    if (!projpointitem(p, i, &n, &pos, &d)) continue;
    if (std::fabs(d) < bestd) {
      bestd = std::fabs(d);
      best = i;
      bestpos = pos;
    }
  }
  if (best == nullptr) return;
  zitem* startitem = best;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  if (splititemat(best, bestpos, &head, &tail)) {
    // best becomes head; tail follows it and starts the chain.
    tail->next = best->next;
    head->next = nullptr;
    zitem** link = chain;
    while (*link != best) link = &(*link)->next;
    *link = head;
    head->next = tail;
    ideleteitem_impl(&best);
    startitem = tail;
  } else if (isline(best) && bestpos >= asline(best)->geom.length - kTol) {
    startitem = best->next;
  }
  if (startitem == nullptr || startitem == *chain) return;
  zitem* before = *chain;
  while (before->next != startitem) before = before->next;
  before->next = nullptr;
  zitem* old = *chain;
  *chain = startitem;
  tailof(startitem)->next = old;
}

// A group freed with its items.
inline void dropgroup(zitemgroup** g) {
  if (*g == nullptr) return;
  idelitemlist_impl(&(*g)->items);
  freeitemgroup(g);
}

inline bool finite(float v) { return std::isfinite(v); }

// An offset's pending message cleared.
inline void clearpending() { clearmsg(); }

// The items of a chain in order, to be reordered and linked again.
inline std::vector<zitem*> itemsof(zitem* chain) {
  std::vector<zitem*> v;
  for (zitem* it = chain; it != nullptr; it = it->next) v.push_back(it);
  return v;
}
inline void relink(const std::vector<zitem*>& v, zitem** chain) {
  *chain = v.empty() ? nullptr : v.front();
  for (size_t k = 0; k < v.size(); ++k) v[k]->next = k + 1 < v.size() ? v[k + 1] : nullptr;
}

// The four sides of a box, counter-clockwise from its lower left corner, as
// lines of one rule code.
inline zitem* boxoutline(const zsize_tag& r, int code) {
  const zcoord_tag c[4] = {{r.xmin, r.ymin}, {r.xmax, r.ymin}, {r.xmax, r.ymax}, {r.xmin, r.ymax}};
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int k = 0; k < 4; ++k) {
    zlineitem* l = newlineitem(&c[k], &c[(k + 1) % 4]);
    l->typecode = static_cast<int16_t>(code);
    appenditemtail(l, &head, &tail);
  }
  return head;
}

}  // namespace laserpath
