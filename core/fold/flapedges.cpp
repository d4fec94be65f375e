#include "core/fold/flapedges.h"

#include <initializer_list>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr int kFlapRule = 107;

void itemends(const zitem* item, zcoord_tag* s, zcoord_tag* e) {
  zitem* next = item->next;
  const_cast<zitem*>(item)->next = nullptr;
  chainends(item, s, e);
  const_cast<zitem*>(item)->next = next;
}

bool nearestflapend(const zitem* loop, zcoord_tag p, zcoord_tag* out, float* distance) {
  bool found = false;
  *distance = 1e10f;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    if (i->type < ITEM_LINE || i->type > ITEM_FILEWIN || static_cast<const zitemhdr*>(i)->typecode != kFlapRule)
      continue;
    zcoord_tag s{}, e{};
    itemends(i, &s, &e);
    for (zcoord_tag c : {s, e}) {
      float d = pointdistance(c, p);
      if (d < *distance) {
        *distance = d;
        *out = c;
        found = true;
      }
    }
  }
  return found;
}

zitem* flapline(zcoord_tag p, zcoord_tag q) {
  zlineitem* l = newlineitem(&p, &q);
  l->typecode = kFlapRule;
  return l;
}

}  // namespace

void closetoflapedge(const zitem* loop, zitem** chain) {
  if (*chain == nullptr) return;
  zcoord_tag s{}, e{}, q{};
  float d = 0.0f;
  chainends(*chain, &s, &e);
  if (nearestflapend(loop, s, &q, &d) && d > 0.005f && d < 30.0f) {
    zitem* l = flapline(q, s);  // runs into the chain's start
    l->next = *chain;
    *chain = l;
  }
  if (nearestflapend(loop, e, &q, &d) && d > 0.005f && d < 30.0f) iappitemlist_impl(flapline(e, q), chain);
}
