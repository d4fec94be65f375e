#include "core/mfg/arctransforms.h"

#include <cmath>

#include "core/geom/arcpieces.h"
#include "core/geom/curves.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

void transformarcbridged(const ztransform_tag* t, float sx, float sy, float tolerance, bool keep, zitem** arc) {
  if (t == nullptr || arc == nullptr || *arc == nullptr || (*arc)->type != ITEM_LINE) return;
  const zgeomline g = asline(*arc)->geom;
  if (g.radius < 0.0f) return;
  float step = 0.0f;
  int n = 0;
  iellipsedt_impl(g.radius, g.sweep, sx, sy, tolerance, &step, &n);
  if (n <= 0) {
    zitem* next = (*arc)->next;
    ideleteitem_impl(arc);
    *arc = next;
    return;
  }
  static zbridgedata bridges;  // large; the core runs on one thread
  bridges = zbridgedata{};
  const int m = keep && igetbridgedata_impl(*arc, &bridges) == 1 && bridges.count > 0 ? bridges.count : 0;
  if (m > 0 && n > 1) {
    // The smallest odd multiple of the bridge count that is at least n, so
    // every bridge lands on the middle piece of its share.
    int k = m;
    while (k < n) k += 2 * m;
    n = k;
  }
  zitem* after = (*arc)->next;
  (*arc)->next = nullptr;
  transformarcpieces(t, n, arc);
  zitem* last = *arc;
  while (last != nullptr && last->next != nullptr) last = last->next;
  if (m > 0 && n > 1) {
    const int per = n / m;
    static zbridgedata one;
    int k = 1;
    for (zitem* p = *arc; p != nullptr; p = p->next, ++k) {
      if (per == 1 || k % per == per / 2 + 1) {
        one = zbridgedata{};
        one.kind = 1;
        one.count = 1;
        one.width = std::fmin(bridges.width, 0.8f * asline(p)->geom.length);
        setitembridges(&one, p);
      } else {
        setitembridges(nullptr, p);
      }
    }
  }
  if (last != nullptr) last->next = after;
  else *arc = after;
}

void transformitemsbridged(const ztransform_tag* t, float tolerance, zitem** list) {
  if (t == nullptr || list == nullptr) return;
  zitem** slot = list;
  while (*slot != nullptr) {
    zitem* item = *slot;
    if (item->type == ITEM_LINE && asline(item)->geom.radius >= 0.0f) {
      zitem* after = item->next;
      transformarcbridged(t, t->m11, t->m22, tolerance, true, slot);
      while (*slot != after) slot = &(*slot)->next;
      continue;
    }
    itranspitem_impl(t, item);
    slot = &item->next;
  }
}
