/*
 * Squares off rubber strips where a no-rubber item joins two of them, and in modes below 2 then
 * cuts the strips to a rectangle round the layout. For each such item the strip whose end lies
 * nearer the board edge is told from the farther one, and the far one is dropped when it lies
 * clear of the board. A cut is measured on a copy of the strip's outline re-started at the item's
 * end, and the copy replaces the outline only when the crossing length fits the strip's width.
 * Strips are edited in place in the caller's list, so its head can change or become null.
 */
#include "mfg/rubber/rubberboardedge.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/rubberlayoutrects.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberselect.h"

using laserpath::dist;
using laserpath::endof;
using laserpath::same;
using laserpath::startof;
using laserpath::boxoutline;

namespace {

constexpr float kTol = 0.005f;

bool isempty(const zsize_tag& e) { return e.xmin > e.xmax || e.ymin > e.ymax; }
void hold(zsize_tag* r, const zsize_tag& e) {
  // An empty extent adds nothing; without this test its inverted limits could still widen the
  // rectangle.
  if (isempty(e)) return;
  r->xmin = std::min(r->xmin, e.xmin);
  r->xmax = std::max(r->xmax, e.xmax);
  r->ymin = std::min(r->ymin, e.ymin);
  r->ymax = std::max(r->ymax, e.ymax);
}
void grow(zsize_tag* r, float d) { *r = zsize_tag{r->xmin - d, r->xmax + d, r->ymin - d, r->ymax + d}; }
bool overlaps(const zsize_tag& a, const zsize_tag& b, float m) {
  return a.xmin <= b.xmax + m && b.xmin <= a.xmax + m && a.ymin <= b.ymax + m && b.ymin <= a.ymax + m;
}
float chaindist(const zitem* chain, zcoord_tag p) { return idistfromlines_impl(p, chain); }
// The width is 0 without selections or with an index out of range. crossingWidthAt then never
// succeeds, as distinct hits lie at least kTol apart, so such a strip is not squared off.
float widthof(const zRubberTypeSelect* sels, int selcount, const zitemgroup* g) {
  return sels != nullptr && g->selIndex >= 0 && g->selIndex < selcount ? sels[g->selIndex].stripWidth : 0;
}

// The point w in from the board edge on the line from the edge to p.
zcoord_tag pointinfrom(const zitem* edge, zcoord_tag p, float w) {
  zcoord_tag n{};
  float pos = 0;
  nearestitem(const_cast<zitem*>(edge), p, &n, &pos);
  const float d = dist(n, p);
  // A point on the edge gives no direction to move in, and the division below would blow up.
  if (d < 1e-6f) return p;
  // With the nearest edge point at (0,0), p at (10,0) and w 4 the result is (4,0). A w above d
  // lands beyond p.
  return {n.x + (p.x - n.x) * w / d, n.y + (p.y - n.y) * w / d};
}

// The strip's chain re-started at its point nearest to p.
zitem* startedat(const zitem* chain, zcoord_tag p) {
  // The strip keeps its own chain; the caller must free this copy or hand it to replaceStripEnd.
  zitem* copy = laserpath::copychain(chain);
  laserpath::rotatechainat(p, &copy);
  return copy;
}

}  // namespace

// Tests only the start point of each item, against the rectangle grown by the width. With xmax 100
// and width 10 a start at x 110 still counts as inside. An empty chain counts as outside.
bool chainOutsideRect(const zsize_tag* rect, float width, const zitem* chain) {
  zsize_tag r = *rect;
  grow(&r, width - kTol);
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    const zcoord_tag s = startof(it);
    if (s.x >= r.xmin - kTol && s.x <= r.xmax + kTol && s.y >= r.ymin - kTol && s.y <= r.ymax + kTol) return false;
  }
  return true;
}

// Lays a line through p along the direction in which the chain starts and looks for the two
// crossings on either side of p. The chain must therefore already start at the strip end in
// question. a and b may be written even when the result is false.
bool crossingWidthAt(const zitem* chain, const zitem* edge, float w, zcoord_tag p, zcoord_tag* a, zcoord_tag* b) {
  (void)edge;
  if (chain == nullptr || chain->type != ITEM_LINE) return false;
  const zgeomline& g0 = asline(chain)->geom;
  zcoord_tag t{g0.endx - g0.startx, g0.endy - g0.starty};
  // A negative radius marks a straight item. For an arc the direction is the tangent at its start,
  // square to the radius and turned by the sign of the sweep.
  if (g0.radius >= 0) {
    const float rx = g0.startx - g0.centrex, ry = g0.starty - g0.centrey;
    const float sgn = g0.sweep < 0 ? -1.0f : 1.0f;
    t = {-sgn * ry, sgn * rx};
  }
  const float tl = std::hypot(t.x, t.y);
  if (tl < 1e-9f) return false;
  t = {t.x / tl, t.y / tl};
  // The line reaches 100 to each side, so p sits at distance 100 from s, and crossings farther off
  // are not found.
  const zcoord_tag s{p.x - 100 * t.x, p.y - 100 * t.y}, e{p.x + 100 * t.x, p.y + 100 * t.y};
  zgeomline line{};
  makegeomline(&s, &e, &line);
  line.radius = -1;
  calcgeomlength(&line);
  std::vector<float> hits;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    int16_t n = 0;
    zcoord_tag p1{}, p2{};
    iintersect_impl(&line, &asline(it)->geom, &n, &p1, &p2);
    for (int k = 0; k < n; ++k) {
      const float d = dist(s, k == 0 ? p1 : p2);
      // A crossing at a corner shared by two items is hit twice; counting it once keeps a pair of
      // zero width from being chosen.
      if (std::none_of(hits.begin(), hits.end(), [&](float h) { return std::fabs(h - d) < kTol; })) hits.push_back(d);
    }
  }
  if (hits.size() < 2) return false;
  std::sort(hits.begin(), hits.end());
  size_t best = 0;
  float bd = 1e30f;
  // The neighbouring pair whose middle is nearest to p wins. Hits at 95, 105 and 140 have middles
  // 100 and 122.5, so 95 and 105 are taken.
  for (size_t k = 0; k + 1 < hits.size(); ++k) {
    const float m = std::fabs((hits[k] + hits[k + 1]) / 2 - 100);
    if (m < bd) {
      bd = m;
      best = k;
    }
  }
  *a = {s.x + hits[best] * t.x, s.y + hits[best] * t.y};
  *b = {s.x + hits[best + 1] * t.x, s.y + hits[best + 1] * t.y};
  const float ab = dist(*a, *b);
  // For a width of 10, crossings from 9 to 12 long pass; anything else is not a cut square across
  // this strip.
  return ab >= 0.9f * w && ab <= 1.2f * w;
}

// Takes over the copy in every case: it becomes the strip's outline or is freed. b lies ahead of a
// in the chain's starting direction, so b is cut first, then a, and the stretch from b round to a
// is kept.
void replaceStripEnd(zitemgroup* strip, zitem* copy, zcoord_tag a, zcoord_tag b) {
  zitem* after = cutchainatpoint(b, &copy);
  zitem* part = after != nullptr ? after : copy;
  if (after != nullptr) laserpath::freechain(&copy);
  zitem* rest = cutchainatpoint(a, &part);
  laserpath::freechain(&rest);
  if (part == nullptr) return;
  // The kept stretch ends at a and begins at b, so this line closes the loop.
  zlineitem* close = newlineitem(&a, &b);
  close->typecode = 221;
  laserpath::append(&part, close);
  laserpath::freechain(&strip->items);
  strip->items = part;
  refreshedgegroup(strip);
}

void trimStripsAtBoardEdge(zdoc_tag* doc, const zRubberParams* params, const zrubbercontext* layout,
                           const zRubberTypeSelect* sels, int selcount, float widthlimit, const zitem* gaps,
                           zitemgroup** strips) {
  if (layout == nullptr || strips == nullptr || *strips == nullptr) return;
  const int mode = params != nullptr ? params->boardEdgeMode : 0;
  zsize_tag r;
  rubberworkrect(layout, &r);
  if (mode == 1) {
    zsize_tag second;
    rubbersecondextent(layout, &second);
    hold(&r, second);
  }
  if (layout->covermode != 0) hold(&r, layout->coverextent);
  if (isempty(r)) return;
  zitem* edge = boxoutline(r, 14);
  for (const zitem* g = gaps; g != nullptr; g = g->next) {
    const zcoord_tag a = startof(g), b = endof(g);
    zsize_tag ge;
    iitemextent_impl(g, &ge);
    zitemgroup* sa = nullptr;
    zitemgroup* sb = nullptr;
    for (zitemgroup* s = *strips; s != nullptr; s = s->next) {
      if (s->items == nullptr || !overlaps(s->extent, ge, kTol)) continue;
      if (chaindist(s->items, a) < kTol) sa = s;
      if (chaindist(s->items, b) < kTol) sb = s;
    }
    // Both ends must lie on strips, and on different ones. An end whose strip was removed in an
    // earlier turn also stops here.
    if (sa == nullptr || sb == nullptr || sa == sb) continue;
    // Skipped when both strips lie wholly more than 4 above the rectangle.
    if (std::min(sa->extent.ymin, sb->extent.ymin) > r.ymax + 4) continue;
    const float da = chaindist(edge, a), db = chaindist(edge, b);
    // With both ends equally far from the edge there is no near or far strip to choose.
    if (std::fabs(da - db) <= kTol) continue;
    zitemgroup* nearstrip = da < db ? sa : sb;
    zitemgroup* farstrip = nearstrip == sa ? sb : sa;
    zcoord_tag nearpt = da < db ? a : b;
    const zcoord_tag farpt = nearstrip == sa ? b : a;
    const float w = widthof(sels, selcount, farstrip);
    const float dnear = std::min(da, db);
    bool removed = false;
    // Where the next no-rubber item starts or ends on a removed far strip,
    // the strip through that point is trimmed there as a near strip too.
    bool follow = false;
    zcoord_tag followpt{};
    if (chainOutsideRect(&r, w, farstrip->items)) {
      // The next item's ends must be tested before the far strip is freed. On its own turn that
      // item may find no strip at this end, so the strip to follow is noted now.
      if (g->next != nullptr)
        for (const zcoord_tag q : {startof(g->next), endof(g->next)})
          if (!follow && chaindist(farstrip->items, q) < kTol) {
            follow = true;
            followpt = q;
          }
      unlinkitemgroup(farstrip, strips);
      laserpath::dropgroup(&farstrip);
      removed = true;
      if (mode == 0 && dnear > w) nearpt = pointinfrom(edge, nearpt, w);
    } else {
      zitem* copy = startedat(farstrip->items, farpt);
      zcoord_tag p = nearpt;
      if (mode == 0 && dnear > w) p = pointinfrom(edge, nearpt, w);
      zcoord_tag ca{}, cb{};
      bool ok = crossingWidthAt(copy, edge, w, p, &ca, &cb);
      // When the cut at the moved point does not fit, the item's own end is tried. When the moved
      // point did fit, the near strip is cut there too, so both cuts go through one point.
      if (!ok && !(p.x == nearpt.x && p.y == nearpt.y)) {
        p = nearpt;
        ok = crossingWidthAt(copy, edge, w, p, &ca, &cb);
      } else if (ok) {
        nearpt = p;
      }
      if (ok)
        replaceStripEnd(farstrip, copy, ca, cb);
      else
        laserpath::freechain(&copy);
    }
    // The near strip squared off across its width.
    const float wn = widthof(sels, selcount, nearstrip);
    zitem* copy = startedat(nearstrip->items, nearpt);
    zcoord_tag ca{}, cb{};
    zcoord_tag p = nearpt;
    if (mode == 0 && removed && dnear > wn) p = pointinfrom(edge, nearpt, wn);
    if (crossingWidthAt(copy, edge, wn, p, &ca, &cb))
      replaceStripEnd(nearstrip, copy, ca, cb);
    else
      laserpath::freechain(&copy);
    if (!follow) continue;
    zitemgroup* next = nullptr;
    for (zitemgroup* t = *strips; t != nullptr; t = t->next)
      if (t != nearstrip && t->items != nullptr && chaindist(t->items, followpt) < kTol) next = t;
    if (next == nullptr) continue;
    const float wf = widthof(sels, selcount, next);
    zitem* fcopy = startedat(next->items, followpt);
    zcoord_tag fp = followpt;
    if (mode == 0 && chaindist(edge, followpt) > wf) fp = pointinfrom(edge, followpt, wf);
    if (crossingWidthAt(fcopy, edge, wf, fp, &ca, &cb))
      replaceStripEnd(next, fcopy, ca, cb);
    else
      laserpath::freechain(&fcopy);
  }
  laserpath::freechain(&edge);
  // The list may be empty by now, as far strips are removed above.
  if (mode < 2 && *strips != nullptr) clipStripsToBoard(doc, layout, sels, selcount, widthlimit, mode, strips);
}

void clipStripsToBoard(zdoc_tag* doc, const zrubbercontext* layout, const zRubberTypeSelect* sels, int selcount,
                       float widthlimit, int mode, zitemgroup** strips) {
  (void)doc;
  if (layout == nullptr || strips == nullptr || *strips == nullptr || isempty(layout->layoutextent)) return;
  // The first strip's width, capped by the limit, sets the margin for all strips.
  const float b = std::min(widthof(sels, selcount, *strips), widthlimit);
  zsize_tag r = layout->layoutextent;
  grow(&r, b);
  if (layout->covermode != 0) hold(&r, layout->coverextent);
  if (mode == 1) {
    zsize_tag second;
    rubbersecondextent(layout, &second);
    hold(&r, second);
    hold(&r, layout->sheetextent);
  } else {
    // The longest straight overhang lying along one side widens the board.
    float overhang = 0, longest = 0;
    for (zitemgroup* s = *strips; s != nullptr; s = s->next)
      for (zitem* it = s->items; it != nullptr; it = it->next) {
        if (it->type != ITEM_LINE || asline(it)->geom.radius >= 0 || itemlength(it) <= b) continue;
        const zcoord_tag p = startof(it), q = endof(it);
        const float dp[4] = {r.xmin - p.x, p.x - r.xmax, r.ymin - p.y, p.y - r.ymax};
        const float dq[4] = {r.xmin - q.x, q.x - r.xmax, r.ymin - q.y, q.y - r.ymax};
        for (int side = 0; side < 4; ++side)
          if (dp[side] > kTol && std::fabs(dp[side] - dq[side]) < 0.01f && itemlength(it) > longest) {
            longest = itemlength(it);
            overhang = dp[side];
          }
      }
    if (overhang > 0) grow(&r, overhang);
    hold(&r, layout->sheetextent);
  }
  for (zitemgroup* s = *strips; s != nullptr;) {
    // Read before the strip may be freed below.
    zitemgroup* next = s->next;
    zholesec* result = nullptr;
    combineloops(s->items, nullptr, boxoutline(r, 221), nullptr, 0, &result);
    clearmsg();
    zholesec* big = nullptr;
    float area = 0;
    for (zholesec* l = result; l != nullptr; l = l->next) {
      // The area is taken without its sign, so the loop's direction does not matter. Only the
      // largest loop is kept; a strip cut into several pieces loses the smaller ones, and one with
      // no loop of any area is removed.
      const float a = std::fabs(calcchainarea(l->items));
      if (l->items != nullptr && a > area) {
        area = a;
        big = l;
      }
    }
    if (big == nullptr) {
      unlinkitemgroup(s, strips);
      laserpath::dropgroup(&s);
    } else {
      laserpath::freechain(&s->items);
      // Copied because the result list is deleted below along with its chains.
      s->items = laserpath::copychain(big->items);
      refreshedgegroup(s);
    }
    deletelooplist(&result);
    s = next;
  }
}
