// Offsetting items and item lists sideways; changing an arc's radius.
#include <cmath>

#include "core/geom/arcsplit.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr int kUnmovedFlag = 'e';
constexpr int kUnmovedCode = 32767;

}  // namespace

void offsetitem(const zitem* item, float d, int keepcollapsed, float smallest, zitem** out,
                zcoord_tag* start, zcoord_tag* end) {
  *out = nullptr;
  // Without an item, start and end keep whatever the caller put in them.
  if (item == nullptr) return;
  if (item->type != ITEM_LINE) {
    itemendpts(item, start, end);
    return;
  }
  zitem* copy = icopyitem_impl(item);
  zlineitem* l = asline(copy);
  zgeomline& g = l->geom;
  // An item with this pair of marks is copied in place, whatever distance is asked for.
  if (l->bridgeset == kUnmovedFlag && l->typecode == kUnmovedCode) d = 0.0f;
  bool keep = true;
  if (g.length < GEOMTOL) {
    keep = false;
  } else if (g.radius > 0.0f) {
    const float r = g.radius;
    // A counter-clockwise arc has its centre on the left, so a move to the right widens it: radius
    // 10 with d = 2 gives 12, or 8 when the sweep is clockwise.
    const float nr = g.sweep > 0.0f ? r + d : r - d;
    const float k = nr / r;
    g.startx = g.centrex + k * (g.startx - g.centrex);
    g.starty = g.centrey + k * (g.starty - g.centrey);
    g.endx = g.centrex + k * (g.endx - g.centrex);
    g.endy = g.centrey + k * (g.endy - g.centrey);
    g.radius = nr;
    g.length = std::fabs(g.sweep) * nr;
    // An arc offset through its centre has no radius left: it collapses as
    // a too small one does.
    if (smallest > g.length || smallest > nr || !(nr > 0.0f)) {
      // What is left is the chord between the moved ends, so the length has to be measured again.
      g.radius = -1.0f;
      g.sweep = 0.0f;
      g.length = pointdistance({g.startx, g.starty}, {g.endx, g.endy});
      l->bridgekind = kCollapsedArcMark;
      keep = keepcollapsed != 0;
    }
  } else {
    const float dx = g.endx - g.startx;
    const float dy = g.endy - g.starty;
    const float len = pointdistance({g.startx, g.starty}, {g.endx, g.endy});
    float ox = 0.0f, oy = 0.0f;
    if (len >= GEOMTOL) {
      // The right of (dx, dy) is (dy, -dx): for travel along +x, d = 2 moves the line by (0, -2).
      ox = d * dy / len;
      oy = -d * dx / len;
    }
    g.startx += ox;
    g.starty += oy;
    g.endx += ox;
    g.endy += oy;
  }
  *start = {g.startx, g.starty};
  *end = {g.endx, g.endy};
  if (keep) *out = copy;
  else ideleteitem_impl(&copy);
}

// Each piece is moved on its own, so neighbours are not joined up again. Collapsed arcs and items
// that are not lines after the expansion drop out; the caller owns the list returned.
zitem* offsetitemlist(zdoc_tag* doc, const zitem* list, float distance, float smallest) {
  zitem* tail = nullptr;
  zitem* work = icopyitemlist_impl(list, &tail);
  expandbeziers(doc, &work);
  if (!msgok()) {
    idelitemlist_impl(&work);
    return nullptr;
  }
  zitem* head = nullptr;
  tail = nullptr;
  for (const zitem* i = work; i != nullptr; i = i->next) {
    zitem* moved = nullptr;
    zcoord_tag s{}, e{};
    offsetitem(i, distance, 0, smallest, &moved, &s, &e);
    if (moved != nullptr) appenditemtail(moved, &head, &tail);
  }
  idelitemlist_impl(&work);
  return head;
}

void offsetarcradius(zitem* item, float distance) {
  if (item == nullptr || item->type != ITEM_LINE) return;
  zgeomline& g = asline(item)->geom;
  if (!(g.radius > GEOMTOL)) return;
  // Scaling about the centre keeps the sweep, and the distance adds to the radius in either
  // direction of travel: 10 with 5 gives k = 1.5. A distance that would use up the radius changes
  // nothing.
  const float k = (g.radius + distance) / g.radius;
  if (!(k > 0.0f)) return;
  ztransform_tag t{g.centrex - k * g.centrex, g.centrey - k * g.centrey, k, 0.0f, 0.0f, k};
  transgeomline(&t, &g);
}
