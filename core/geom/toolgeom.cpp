/*
 * Passes line crossings, Bezier conversion and list copying on to shared routines, and does the
 * restricted pick itself. The pick walks the entries, measures a transformed copy of each item it
 * reaches and keeps only the closest copy, with its node and environment. The result is cleared
 * first, filled from the winner next, and only then refined when the winner is a line with an end
 * near the point. Items handed back are copies or new ones.
 */
#include "core/geom/toolgeom.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "core/geom/curves.h"
#include "core/geom/intersect.h"
#include "core/geom/transform.h"
#include "core/model/item.h"
#include "core/model/environ.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/nearitem.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "korvid/context.h"

void geomcrossing(const zgeomline* a, const zgeomline* b, zcoord_tag* points, int* count) {
  int16_t n = 0;
  zcoord_tag p[2]{};
  iintersect_impl(a, b, &n, &p[0], &p[1]);
  for (int k = 0; k < n && k < 2; ++k) points[k] = p[k];
  if (count != nullptr) *count = n;
}

// Anything but a line item gives back the bezier argument untouched, which may be null. A null
// bezier is allocated here, so callers must keep the returned pointer.
zitem* bezierfromline(zitem* bezier, const zitem* line) {
  if (line == nullptr || line->type != ITEM_LINE) return bezier;
  if (bezier == nullptr) allocitem(&bezier, ITEM_BEZIER);
  ilinebezier_impl(line, bezier);
  return bezier;
}

zitem* idetailitemlist_impl(const zitem* list) { return icopyitemlist_impl(list, nullptr); }

void iprompt_select_sel_impl(zcoord_tag point, float tolerance, const zselitemref* entries, int snapflags,
                             zpickresult* result, int* aligned) {
  clearpickresult(result);
  if (aligned != nullptr) *aligned = 0;
  if (tolerance <= 0.0f) return;
  // Distances are compared squared, matching what iitemdistsq_impl returns.
  float best = tolerance * tolerance;
  zitem* nearest = nullptr;
  auto consider = [&](const zenviron& env, zitemtree* node) {
    // The environment's transform is applied to a copy so that the item in the tree keeps its own
    // coordinates.
    zitem* copy = icopyitem_impl(node->item);
    if (copy == nullptr) return;
    if (env.hastransform != 0) itranspitem_impl(&env.transform, copy);
    const float d = iitemdistsq_impl(copy, point);
    // An item exactly at the tolerance is refused, and of two equally near items the first one
    // visited stays.
    if (d >= best) {
      idelitemlist_impl(&copy);
      return;
    }
    best = d;
    if (nearest != nullptr) idelitemlist_impl(&nearest);
    nearest = copy;
    result->node = node;
    icopyenviron_impl(&env, &result->env);
  };
  // A selected group is selected with everything in it: its items are
  // looked at in its own section, down through its sub-groups (placed
  // designs are not entered).
  std::function<void(const zenviron&, zitemtree*)> descend = [&](const zenviron& env, zitemtree* section) {
    zenviron inner{};
    icopyenviron_impl(&env, &inner);
    inner.node = section;
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr) consider(inner, n);
      } else if (n->kind == TREE_SECTION && n->header != nullptr && n->header->placement == nullptr) {
        descend(inner, n);
      }
    });
  };
  foreachrefnode(entries, [&](const zselitemref& entry, zitemtree*, int, zitemtree* node) {
    if (node == nullptr) return;
    if (node->kind == TREE_LEAF) {
      if (node->item != nullptr) consider(entry.env, node);
    } else if (node->kind == TREE_SECTION && node->header != nullptr && node->header->placement == nullptr) {
      descend(entry.env, node);
    }
  });
  if (nearest == nullptr) return;
  // The result takes over the one copy still alive; the losers were deleted in consider.
  result->item = nearest;
  result->point = point;
  const zview_tag* view = getcurview();
  const zenviron* working = view != nullptr ? &view->workenv : nullptr;
  result->path[0] = '\0';
  if (working != nullptr) getrelativepath(&result->env, working, result->path, kRefPathSize);
  result->pathlen = static_cast<int16_t>(std::strlen(result->path));
  if (nearest->type != ITEM_LINE) return;
  result->line = asline(nearest)->geom;
  if (snapflags == 0) return;
  const zgeomline& g = result->line;
  const float ds = std::hypot(point.x - g.startx, point.y - g.starty);
  const float de = std::hypot(point.x - g.endx, point.y - g.endy);
  if (std::fmin(ds, de) > tolerance) return;
  // When both ends are equally near, the start wins.
  result->startorleft = ds <= de ? 1 : 0;
  result->point = ds <= de ? zcoord_tag{g.startx, g.starty} : zcoord_tag{g.endx, g.endy};
  result->snapped = 1;
  if (aligned != nullptr) *aligned = 1;
}
