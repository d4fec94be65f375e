// Small point and item-list helpers the rule path files share.
#pragma once

#include <cmath>

#include "core/geom/itemends.h"
#include "core/model/item.h"

namespace rulepathbits {

// Ends this close count as one point.
constexpr float kSame = 0.005f;

inline bool coincide(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }

inline zitem* lastof(zitem* l) {
  while (l != nullptr && l->next != nullptr) l = l->next;
  return l;
}

// The chain's first and last points; both zero for no chain.
inline void ends(const zitem* list, zcoord_tag* s, zcoord_tag* e) {
  *s = {};
  *e = {};
  if (list != nullptr) chainends(list, s, e);
}

// The summed length of the chain's lines.
inline float lengthof(const zitem* list) {
  float l = 0.0f;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) l += asline(i)->geom.length;
  return l;
}

}  // namespace rulepathbits
