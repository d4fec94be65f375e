// The two offset sides of an open chain, the second running back from the
// chain's end, become one closed outline: the first side, a straight cap
// across the chain's end, the second side and a cap back to the start.
#include "core/style/offsetsides.h"

#include <cmath>

#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zcoord_tag startof(const zitem* i) {
  if (i->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(i)->p[0];
  return {asline(i)->geom.startx, asline(i)->geom.starty};
}
zcoord_tag endof(const zitem* i) {
  if (i->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(i)->p[3];
  return {asline(i)->geom.endx, asline(i)->geom.endy};
}

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// A cap from the end of one side to the start of the other, none when they
// meet already.
zitem* cap(const zitem* from, const zitem* to) {
  const zcoord_tag a = endof(from), b = startof(to);
  if (std::fabs(a.x - b.x) <= 0.005f && std::fabs(a.y - b.y) <= 0.005f) return nullptr;
  zlineitem* l = newplainline(&a, &b);
  l->typecode = ashdr(const_cast<zitem*>(from))->typecode;
  return l;
}

}  // namespace

void joinoffsetsides(int, zitem** side, zitem* other) {
  if (*side == nullptr || other == nullptr) {
    if (*side == nullptr) *side = other;
    return;
  }
  zitem* last = lastof(*side);
  zitem* otherlast = lastof(other);
  zitem* across = cap(last, other);
  zitem* back = cap(otherlast, *side);
  zitem* tail = last;
  if (across != nullptr) {
    tail->next = across;
    tail = across;
  }
  tail->next = other;
  tail = otherlast;
  if (back != nullptr) {
    tail->next = back;
    back->next = nullptr;
  }
}
