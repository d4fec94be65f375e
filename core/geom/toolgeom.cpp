#include "core/geom/toolgeom.h"

#include "core/geom/curves.h"
#include "core/geom/intersect.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

void geomcrossing(const zgeomline* a, const zgeomline* b, zcoord_tag* points, int* count) {
  int16_t n = 0;
  zcoord_tag p[2]{};
  iintersect_impl(a, b, &n, &p[0], &p[1]);
  for (int k = 0; k < n && k < 2; ++k) points[k] = p[k];
  if (count != nullptr) *count = n;
}

zitem* bezierfromline(zitem* bezier, const zitem* line) {
  if (line == nullptr || line->type != ITEM_LINE) return bezier;
  if (bezier == nullptr) allocitem(&bezier, ITEM_BEZIER);
  ilinebezier_impl(line, bezier);
  return bezier;
}

zitem* idetailitemlist_impl(const zitem* list) { return icopyitemlist_impl(list, nullptr); }
