// Surface services of the face mesh: the bend lines fitted into the strip
// groups.
#include <cmath>

#include "core/fold/edgefolds.h"
#include "core/fold/itemgroups.h"
#include "core/fold/surfaces3d.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// Splits the item under the point when it lies on it (within 0.005) more
// than 0.005 from both ends; true when it did.
bool splitunder(zitem* item, zcoord_tag p) {
  if (item == nullptr || item->type != ITEM_LINE) return false;
  zcoord_tag q{0, 0};
  float at = 0.0f, d = 0.0f;
  if (!projpointitem(p, item, &q, &at, &d)) return false;
  if (!(std::fabs(q.x - p.x) < 0.005f && std::fabs(q.y - p.y) < 0.005f)) return false;
  if (!(at > 0.005f && at < itemlength(item) - 0.005f)) return false;
  zitem* second = icopyitem_impl(item);
  second->next = item->next;
  item->next = second;
  setitemend(1, &q, item);
  setitemend(2, &q, second);
  return true;
}

void splitlistunder(zitem* list, zcoord_tag p) {
  for (zitem* it = list; it != nullptr; it = it->next)
    if (splitunder(it, p)) return;
}

}  // namespace

void mergebendlinegroups(const zitem* lines, zitemlistnode** strips, zitem* outline) {
  for (const zitem* l = lines; l != nullptr; l = l->next) {
    const zcoord_tag ends[2] = {itemstart(l), itemend(l)};
    for (const zcoord_tag& p : ends) {
      for (zitemlistnode* g = strips != nullptr ? *strips : nullptr; g != nullptr; g = g->next) splitlistunder(g->items, p);
      splitlistunder(outline, p);
    }
  }
}
