// Small chain helpers shared by the laser path routines.
#pragma once

#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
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

inline bool finite(float v) { return std::isfinite(v); }

// An offset's pending message cleared.
inline void clearpending() { clearmsg(); }

}  // namespace laserpath
