/*
 * Replaces arcs by chains of circular arcs under unequal x and y scales, along two routes.
 * transformitemsbridged walks a list of items not yet transformed and hands each arc to
 * transformarcbridged, which swaps it in place for its pieces. outputscaledarc gets items that are
 * already scaled, leaves them as they are and appends new copies to the channel's list. Both
 * routes take the piece count from iellipsedt_impl and raise it by the same rule when the arc has
 * bridges, so a change to that rule belongs in both.
 */
#include "core/mfg/arctransforms.h"

#include <cmath>

#include "core/geom/arcpieces.h"
#include "core/geom/arcs.h"
#include "core/geom/curves.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/outputrecords.h"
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
    // The successor moves up into the slot, so the list stays linked and a caller walking by slot
    // finds the next item there.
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
    // With 2 bridges and n = 5, k goes 2, 6: six pieces, three for each bridge.
    n = k;
  }
  // The arc is cut off from its followers so that the splitting and the loops below see its own
  // pieces alone; the rest is hooked on again at the end.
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
      // k counts from 1. With three pieces to a bridge the remainder 2 is picked, so pieces 2, 5
      // and 8 get one. With one piece to a bridge k % 1 is 0 and could never equal 1, hence the
      // separate test.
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
      // The arc may turn into several pieces or none. The slot moves on until it holds this item,
      // so no piece is transformed a second time.
      zitem* after = item->next;
      transformarcbridged(t, t->m11, t->m22, tolerance, true, slot);
      while (*slot != after) slot = &(*slot)->next;
      continue;
    }
    itranspitem_impl(t, item);
    slot = &item->next;
  }
}

namespace {

constexpr int kMostScaledPieces = 4096;

void appendoutput(zscaledoutput* c, zitem* item) {
  item->next = nullptr;
  if (c->last != nullptr) c->last->next = item;
  else c->first = item;
  c->last = item;
}


// The distance of a straight line's ends, on one axis alone when the other
// barely moves, so axis-parallel lines keep exact lengths.
float straightlength(const zgeomline& g) {
  const float dx = g.endx - g.startx, dy = g.endy - g.starty;
  if (std::fabs(dy) < 1e-6f) return std::fabs(dx);
  if (std::fabs(dx) < 1e-6f) return std::fabs(dy);
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

bool ispointtoolarc(const zoutputtooling* tooling, const zitem* item) {
  if (tooling == nullptr || item == nullptr || item->type != ITEM_LINE) return false;
  const zlineitem* line = asline(item);
  if (line->geom.radius < 0.0f || line->typecode < 140 || line->typecode > 169) return false;
  // The range test above guards this index: typecode 140 reads tools[0] and 169 reads tools[29].
  const int kind = tooling->tools[line->typecode - 140].kind;
  return kind >= 2 && kind <= 4;
}

void outputscaledarc(zscaledoutput* channel, const zitem* item) {
  if (channel == nullptr || item == nullptr) return;
  if (item->type != ITEM_LINE) {
    appendoutput(channel, icopyitem_impl(item));
    return;
  }
  const zlineitem* line = asline(item);
  const zgeomline& g = line->geom;
  if (g.radius < 0.0f) {
    zitem* copy = icopyitem_impl(item);
    asline(copy)->geom.length = straightlength(asline(copy)->geom);
    appendoutput(channel, copy);
    return;
  }
  if (ispointtoolarc(channel->tooling, item)) {
    zitem* copy = icopyitem_impl(item);
    zgeomline& pg = asline(copy)->geom;
    // g refers to the source item, not the copy, so it can still be read while the copy's geometry
    // is overwritten.
    const float x = g.startx, y = g.centrey - g.radius;
    pg = zgeomline{0.0f, 0.0f, x, y, x, y, x, y, 0.0f};
    appendoutput(channel, copy);
    return;
  }
  const float sx = channel->sx, sy = channel->sy;
  // Written as negated comparisons so that a NaN scale is caught too. Such an arc gives no output,
  // since the scale is divided out below.
  if (!(std::fabs(sx) > 1e-12f) || !(std::fabs(sy) > 1e-12f)) return;
  // Radius and start angle are those of the circle before the scale.
  const double ucx = static_cast<double>(g.centrex) / sx, ucy = static_cast<double>(g.centrey) / sy;
  // Centre (0, 0), start (4, 0) and scales 2 and 1 give an unscaled start of (2, 0), so r is 2 and
  // the angle 0; at(0) then leads back to (4, 0).
  const double usx = static_cast<double>(g.startx) / sx, usy = static_cast<double>(g.starty) / sy;
  const double r = std::hypot(usx - ucx, usy - ucy);
  const double start = r < 1e-6 ? 1.5707963267948966 : std::atan2(usy - ucy, usx - ucx);
  float step = 0.0f;
  int n = 0;
  iellipsedt_impl(static_cast<float>(r), g.sweep, sx, sy, channel->tolerance, &step, &n);
  if (n <= 0) return;
  // A scale nearly flattening the arc asks for pieces without end; this many
  // already lie closer to the curve than anything is output.
  if (n > kMostScaledPieces) n = kMostScaledPieces;
  static zbridgedata bridges;  // large; the core runs on one thread
  bridges = zbridgedata{};
  const int m = igetbridgedata_impl(item, &bridges) == 1 && bridges.count > 0 ? bridges.count : 0;
  if (m > 0 && n > 1) {
    int k = m;
    while (k < n) k += 2 * m;
    // This comes after the cap, so n can end above it: 4096 with 3 bridges becomes 4101.
    n = k;
  }
  auto at = [&](double a) {
    return zcoord_tag{static_cast<float>(g.centrex + r * sx * std::cos(a)),
                      static_cast<float>(g.centrey + r * sy * std::sin(a))};
  };
  const double sweep = g.sweep;
  if (n == 1) {
    zitem* copy = icopyitem_impl(item);
    const zcoord_tag p0{g.startx, g.starty}, pm = at(start + sweep / 2.0), p1{g.endx, g.endy};
    arc3points(&p0, &pm, &p1, &asline(copy)->geom);
    appendoutput(channel, copy);
    return;
  }
  const double s = sweep / n;
  const int per = m > 0 ? n / m : 0;
  zcoord_tag prev{g.startx, g.starty};
  for (int k = 1; k <= n; ++k) {
    const zcoord_tag pm = at(start + (k - 1) * s + s / 2.0);
    // The last piece takes the item's own end point instead of a computed one, so rounding leaves
    // no gap to the item that follows.
    const zcoord_tag p1 = k == n ? zcoord_tag{g.endx, g.endy} : at(start + k * s);
    zitem* piece = icopyitem_impl(item);
    // Cleared first, so that a piece which is not the middle of its share keeps none of the whole
    // arc's bridges.
    setitembridges(nullptr, piece);
    arc3points(&prev, &pm, &p1, &asline(piece)->geom);
    if (m > 0 && (per == 1 || k % per == per / 2 + 1)) {
      static zbridgedata one;
      one = zbridgedata{};
      one.kind = 1;
      one.count = 1;
      one.width = std::fmin(bridges.width, 0.8f * asline(piece)->geom.length - 0.01f);
      setitembridges(&one, piece);
    }
    appendoutput(channel, piece);
    prev = p1;
  }
}
