#include "core/geom/monotonechain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/geom/arcsplit.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kSame = 0.005f;
constexpr float kTiny = 1e-5f;

bool isstraight(const zgeomline& g) { return g.radius <= 0.0f || g.sweep == 0.0f; }

// The point at the fraction t of the way along the line or arc.
void pointat(const zgeomline& g, float t, float* x, float* y) {
  if (isstraight(g)) {
    *x = g.startx + (g.endx - g.startx) * t;
    *y = g.starty + (g.endy - g.starty) * t;
    return;
  }
  const double a0 = std::atan2(static_cast<double>(g.starty) - g.centrey, static_cast<double>(g.startx) - g.centrex);
  const double a = a0 + static_cast<double>(g.sweep) * t;
  *x = static_cast<float>(g.centrex + g.radius * std::cos(a));
  *y = static_cast<float>(g.centrey + g.radius * std::sin(a));
}

// The fraction at which an item running steadily forward along u (u = dir x)
// reaches u = target; the arcs were split at their x extremes, so halving
// finds it.
float fractionat(const zgeomline& g, float dir, float target) {
  float lo = 0.0f, hi = 1.0f;
  for (int k = 0; k < 40; ++k) {
    const float mid = 0.5f * (lo + hi);
    float x, y;
    pointat(g, mid, &x, &y);
    if (dir * x < target) lo = mid;
    else hi = mid;
  }
  return 0.5f * (lo + hi);
}

// Keeps the part of the item from fraction a to fraction b.
void trimto(zgeomline* g, float a, float b) {
  float sx, sy, ex, ey;
  pointat(*g, a, &sx, &sy);
  pointat(*g, b, &ex, &ey);
  const bool straight = isstraight(*g);
  if (!straight) {
    g->sweep *= (b - a);
    g->length = std::fabs(g->sweep) * g->radius;
  }
  g->startx = sx;
  g->starty = sy;
  g->endx = ex;
  g->endy = ey;
  if (straight) g->length = std::hypot(ex - sx, ey - sy);
}

void append(zitem** head, zitem** tail, zitem* item) {
  item->next = nullptr;
  if (*tail == nullptr) *head = item;
  else (*tail)->next = item;
  *tail = item;
}

struct zspan {
  zlineitem* item;  // turned to run forward along u
  float lo, hi;     // its u range
  float top;        // no point of the item lies higher (NaN when unknown)
};

// A height no point pointat gives on the item exceeds, rounding included:
// a straight item's ends, an arc's circle. NaN where a height may come out
// NaN or past the bound (a sweep or start lost, ends too far apart to
// subtract): such an item is measured with all the others.
float topbound(const zgeomline& g) {
  constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();
  if (isstraight(g)) {
    if (!std::isfinite(g.endy - g.starty)) return kUnknown;
    const float y = std::max(g.starty, g.endy);
    return y + 1e-5f * (std::fabs(g.starty) + std::fabs(g.endy)) + 1e-30f;
  }
  for (const float v : {g.startx, g.starty, g.centrex, g.centrey, g.radius, g.sweep})
    if (!std::isfinite(v)) return kUnknown;
  const float y = g.centrey + g.radius;
  return y + 1e-5f * (std::fabs(g.centrey) + std::fabs(g.radius)) + 1e-30f;
}

struct zpiece {
  int span;
  float lo, hi;
};

}  // namespace

void monotonechain(zitem** chain, float from, float to) {
  if (chain == nullptr || *chain == nullptr) return;
  splitlargearcs(*chain);
  const float dir = to < from ? -1.0f : 1.0f;
  const float ustart = dir * from;
  const float uend = dir * to;
  std::vector<zspan> spans;
  std::vector<float> cuts{ustart, uend};
  zitem* rest = nullptr;
  for (zitem* item = *chain; item != nullptr;) {
    zitem* following = item->next;
    item->next = nullptr;
    bool kept = false;
    if (item->type == ITEM_LINE) {
      zlineitem* line = static_cast<zlineitem*>(item);
      if (dir * line->geom.endx < dir * line->geom.startx) reverseitem(item);
      const float lo = dir * line->geom.startx;
      const float hi = dir * line->geom.endx;
      if (hi - lo > kTiny && hi > ustart && lo < uend) {
        spans.push_back({line, lo, hi, topbound(line->geom)});
        if (lo > ustart) cuts.push_back(lo);
        if (hi < uend) cuts.push_back(hi);
        kept = true;
      }
    }
    if (!kept) {
      item->next = rest;
      rest = item;
    }
    item = following;
  }
  *chain = nullptr;
  idelitemlist_impl(&rest);
  std::sort(cuts.begin(), cuts.end());
  std::vector<int> order(spans.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return spans[a].lo < spans[b].lo; });

  // Between two consecutive cuts no item begins or ends, and the items of an
  // outline meet only at their ends, so one item is highest over the whole
  // interval: the one highest at its middle.
  std::vector<zpiece> pieces;
  std::vector<int> active;
  size_t next = 0;
  for (size_t c = 0; c + 1 < cuts.size(); ++c) {
    const float p = cuts[c], q = cuts[c + 1];
    if (q - p <= kTiny) continue;
    const float mid = 0.5f * (p + q);
    while (next < order.size() && spans[order[next]].lo <= mid) active.push_back(order[next++]);
    active.erase(std::remove_if(active.begin(), active.end(), [&](int s) { return spans[s].hi <= p + kTiny; }),
                 active.end());
    // The first of the highest. Where many items overlap along u (the
    // steps of a side seen end on), the item highest by its bound is
    // measured first, and those whose bound stays under a height already
    // met are passed over: none of them can be the highest. A NaN anywhere
    // measures every item in turn.
    auto height = [&](int s) {
      const zgeomline& g = spans[s].item->geom;
      float x, y;
      pointat(g, fractionat(g, dir, mid), &x, &y);
      return y;
    };
    auto covers = [&](int s) { return !(spans[s].lo > mid || spans[s].hi < mid); };
    int best = -1;
    float besty = 0.0f;
    int first = -1;
    bool plain = active.size() < 4;
    if (!plain) {
      for (int s : active) {
        if (!covers(s)) continue;
        if (std::isnan(spans[s].top)) {
          plain = true;
          break;
        }
        if (first < 0 || spans[s].top > spans[first].top) first = s;
      }
    }
    if (!plain && first >= 0) {
      const float firsty = height(first);
      float reached = firsty;
      plain = std::isnan(firsty);
      for (int s : active) {
        if (plain) break;
        if (!covers(s) || spans[s].top < reached) continue;
        const float y = s == first ? firsty : height(s);
        if (std::isnan(y)) {
          plain = true;
        } else if (best < 0 || y > besty) {
          best = s;
          besty = y;
          reached = std::max(reached, y);
        }
      }
    }
    if (plain) {
      best = -1;
      for (int s : active) {
        if (!covers(s)) continue;
        const float y = height(s);
        if (best < 0 || y > besty) {
          best = s;
          besty = y;
        }
      }
    }
    if (best < 0) continue;
    if (!pieces.empty() && pieces.back().span == best && pieces.back().hi >= p - kTiny) pieces.back().hi = q;
    else pieces.push_back({best, p, q});
  }

  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zpiece& piece : pieces) {
    const zspan& s = spans[static_cast<size_t>(piece.span)];
    zlineitem* copy = static_cast<zlineitem*>(icopyitem_impl(s.item));
    const float a = piece.lo > s.lo + kTiny ? fractionat(s.item->geom, dir, piece.lo) : 0.0f;
    const float b = piece.hi < s.hi - kTiny ? fractionat(s.item->geom, dir, piece.hi) : 1.0f;
    if (a > 0.0f || b < 1.0f) trimto(&copy->geom, a, b);
    if (tail != nullptr) {
      const zlineitem* last = static_cast<zlineitem*>(tail);
      if (std::fabs(last->geom.endx - copy->geom.startx) > kSame ||
          std::fabs(last->geom.endy - copy->geom.starty) > kSame) {
        zlineitem* across = newlinexy(last->geom.endx, last->geom.endy, copy->geom.startx, copy->geom.starty);
        across->typecode = last->typecode;
        across->pointage = last->pointage;
        append(&head, &tail, across);
      }
    }
    append(&head, &tail, copy);
  }
  for (zspan& s : spans) {
    zitem* item = s.item;
    idelitemlist_impl(&item);
  }
  *chain = head;
}
