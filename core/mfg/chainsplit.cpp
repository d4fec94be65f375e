/*
 * Cuts a chain in two at a point, building both parts from copies; cutchainatpoint alone then
 * frees the source and puts the first part in its place. The nearest item, the fraction and the
 * foot come from nearestchainitem, and splitchainatitem does the cutting for both routes. The
 * closed chain test sorts a copy of the list into loops and checks each joint, and keepclosedloops
 * filters records by it. The division factor is worked out apart from this, by item type.
 */
#include "core/mfg/chainsplit.h"

#include <cmath>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/itemshapes.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kTol = 0.005f;

bool samept(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }

// A piece of the item's curve with exact ends; an arc piece that came out
// longer than the item could make is taken as its chord.
void curvepiece(const zcurveseg* seg, const zitem* whole, float t0, float t1, zcoord_tag a, zcoord_tag b,
                zitem* piece) {
  curvetoitem(seg, piece, t0, t1);
  if (piece->type == ITEM_LINE) {
    zgeomline& g = asline(piece)->geom;
    if (g.radius >= 0.0f && g.length > g.radius + asline(whole)->geom.length + kTol) g.radius = -1.0f;
  }
  setitemends(&a, &b, piece);
}

}  // namespace

// The caller owns both parts and still owns the chain. An item that is not in the chain leaves a
// copy of the whole chain in before and nothing in after.
void splitchainatitem(const zitem* chain, zcoord_tag* point, float fraction, const zitem* item, zitem** before,
                      zitem** after) {
  *before = nullptr;
  *after = nullptr;
  if (chain == nullptr || item == nullptr) return;
  zitem* btail = nullptr;
  const zitem* it = chain;
  for (; it != nullptr && it != item; it = it->next) appenditemtail(icopyitem_impl(it), before, &btail);
  if (it == nullptr) return;
  zitem* atail = nullptr;
  for (const zitem* r = item->next; r != nullptr; r = r->next) appenditemtail(icopyitem_impl(r), after, &atail);
  zcoord_tag s, e;
  itemstartpt(item, &s);
  itemendpt(item, &e);
  // At the item's start the whole item opens the second part; a cut here would leave a piece of no
  // length in the first.
  if (samept(*point, s)) {
    zitem* c = icopyitem_impl(item);
    c->next = *after;
    *after = c;
    *point = s;
    return;
  }
  if (samept(*point, e)) {
    appenditemtail(icopyitem_impl(item), before, &btail);
    *point = e;
    return;
  }
  zcurveseg seg;
  itemgeom(item, &seg);
  zitem* first = icopyitem_impl(item);
  zitem* second = icopyitem_impl(item);
  // With fraction 0.25 the pieces cover 0 to 0.25 and 0.25 to 1 of the curve. Both get the same
  // point as their shared end, so the parts still meet exactly.
  curvepiece(&seg, item, 0.0f, fraction, s, *point, first);
  curvepiece(&seg, item, fraction, 1.0f, *point, e, second);
  appenditemtail(first, before, &btail);
  second->next = *after;
  *after = second;
}

void splitchainatitem(const zitem* chain, zcoord_tag point, float fraction, const zitem* item, zitem** before,
                      zitem** after) {
  splitchainatitem(chain, &point, fraction, item, before, after);
}

void splitchainnear(zitem* chain, zcoord_tag point, zitem** before, zitem** after) {
  *before = *after = nullptr;
  if (chain == nullptr) return;
  float fraction = 0.0f;
  zcoord_tag q = point;
  zitem* at = nearestchainitem(chain, point, &fraction, &q);
  if (at == nullptr) {
    zitem* tail = nullptr;
    *before = icopyitemlist_impl(chain, &tail);
    return;
  }
  splitchainatitem(chain, q, fraction, at, before, after);
}

zitem* cutchainatpoint(zcoord_tag point, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return nullptr;
  float fraction = 0.0f;
  zcoord_tag foot{};
  zitem* item = nearestchainitem(*chain, point, &fraction, &foot);
  if (item == nullptr) return nullptr;
  zitem* before = nullptr;
  zitem* after = nullptr;
  splitchainatitem(*chain, &foot, fraction, item, &before, &after);
  // The copies must be made before this, since item points into the chain being freed.
  idelitemlist_impl(chain);
  *chain = before;
  return after;
}

bool issingleclosedchain(const zitem* list) {
  if (list == nullptr) return false;
  zitem* tail = nullptr;
  zholesec* loops = listtoloops(icopyitemlist_impl(list, &tail));
  bool single = loops != nullptr && loops->next == nullptr;
  if (single) {
    zitem* last = nullptr;
    lastitem(loops->items, &last);
    // Starting from the last item's end makes the first comparison the closing joint.
    zcoord_tag prev;
    itemendpt(last, &prev);
    for (const zitem* it = loops->items; it != nullptr && single; it = it->next) {
      zcoord_tag s, e;
      itemstartpt(it, &s);
      single = samept(s, prev);
      itemendpt(it, &e);
      prev = e;
    }
  }
  deletelooplist(&loops);
  return single;
}

zholesec* keepclosedloops(zholesec* list) {
  zholesec* head = nullptr;
  zholesec** tail = &head;
  while (list != nullptr) {
    zholesec* next = list->next;
    // Unlinked first, so that deleting this record does not involve those after it.
    list->next = nullptr;
    if (issingleclosedchain(list->items)) {
      *tail = list;
      tail = &list->next;
    } else {
      deleteloop(&list);
    }
    list = next;
  }
  return head;
}

// For lines and arcs the result is a share of the length: a foot 1 along a length of 4 gives 0.25.
// It stays 0 for a null item or a line shorter than 0.005; the accuracy matters to Beziers only.
void icalcdivfac_impl(zcoord_tag point, const zitem* item, float accuracy, float* fraction) {
  *fraction = 0.0f;
  if (item == nullptr) return;
  zcoord_tag foot;
  float pos = 0.0f, dist = 0.0f;
  if (item->type == ITEM_LINE) {
    const zgeomline& g = asline(item)->geom;
    if (g.length < kTol) return;
    iprojpoint_impl(point, &g, &foot, &pos, &dist);
    *fraction = pos / g.length;
  } else if (item->type == ITEM_CONLINE) {
    const zconline con = conlineofitem(static_cast<const zconitem*>(item));
    zgeomline g;
    icongeomline_impl(&con, &g);
    iprojpoint_impl(point, &g, &foot, &pos, &dist);
    if (con.kind != 0) {
      if (g.length > 0.0f) *fraction = pos / g.length;
    } else {
      *fraction = pos / getdocunitscale();
    }
  } else if (item->type == ITEM_BEZIER) {
    float t = 0.0f;
    projpointbezier(&point, accuracy, item, &t, &foot);
    *fraction = t;
  }
}
