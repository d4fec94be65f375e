/*
 * Clips a list of items to a horizontal strip, sizing the clip box from the items' own extent.
 */
#include "3d/render/intersectcut.h"

#include <cmath>

#include "core/geom/boxclip.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

zitem* slabsection(float halfwidth, zitem* items) {
  if (items == nullptr) return nullptr;
  if (!(halfwidth > 0.0f) || !std::isfinite(halfwidth)) {
    idelitemlist_impl(&items);
    return nullptr;
  }
  zsize_tag extent{1e30f, -1e30f, 1e30f, -1e30f};
  itemlistextent(items, &extent);
  // Still inverted when no item widened it.
  if (!(extent.xmin <= extent.xmax)) {
    idelitemlist_impl(&items);
    return nullptr;
  }
  // With the margin in x, only the y limits cut.
  const zsize_tag band{extent.xmin - 1.0f, extent.xmax + 1.0f, -halfwidth, halfwidth};
  return cliplist(items, &band);
}
