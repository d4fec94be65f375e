#include "core/fold/solverhelpers.h"

#include <cmath>

#include "core/fold/foldscene.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kFoldReach = 3.0f;
constexpr int16_t kMarkerRule = 107;

// A copy of the line item after it, the item ending and the copy starting at p.
void splitlineat(zitem* item, zcoord_tag p) {
  zitem* copy = icopyitem_impl(item);
  copy->next = item->next;
  item->next = copy;
  setitemend(1, &p, item);
  setitemend(2, &p, copy);
}

}  // namespace

zfold* nearestfold(const zfolddesign* design, zcoord_tag point) {
  if (design == nullptr) return nullptr;
  zfold* best = nullptr;
  float bestd = 1e10f;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->items == nullptr) continue;
    const float d = idistfromlines_impl(point, f->items);
    if (d < bestd) {
      bestd = d;
      best = f;
    }
  }
  return bestd < kFoldReach ? best : nullptr;
}

void splititemhalf(zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE) return;
  const zgeomline& g = asline(item)->geom;
  zcoord_tag m{g.startx, g.starty};
  if (!(g.length < 0.001f)) ipointonline_impl(&g, g.length / 2.0f, &m);
  splitlineat(item, m);
}

void splitatgroupends(const zitemgroup* groups, zitem* items) {
  for (const zitemgroup* g = groups; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    const zitem* last = g->items;
    while (last->next != nullptr) last = last->next;
    zcoord_tag points[2];
    itemendpt(g->items, &points[0]);
    itemstartpt(last, &points[1]);
    for (const zcoord_tag& p : points) {
      zitem* on = nearestitem(items, p, nullptr, nullptr);
      if (on == nullptr || on->type != ITEM_LINE) continue;
      const zgeomline& line = asline(on)->geom;
      zcoord_tag q{};
      float position = 0.0f, side = 0.0f;
      iprojpoint_impl(p, &line, &q, &position, &side);
      const double at = position;
      if (at > 0.1 && at < static_cast<double>(line.length) - 0.1) splitlineat(on, q);
    }
  }
}

void nearestmarkerend(const zfoldface* face, zcoord_tag point, zcoord_tag* out) {
  if (face == nullptr || out == nullptr) return;
  float best = 1e10f;
  for (const zitem* i = face->insidelines; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || asline(i)->typecode != kMarkerRule) continue;
    const zgeomline& g = asline(i)->geom;
    zcoord_tag d{};
    if (g.radius > 0.0f) {
      // The tangent at the start, turned with the sense of the sweep.
      const float rx = g.startx - g.centrex, ry = g.starty - g.centrey;
      const float s = g.sweep < 0.0f ? -1.0f : 1.0f;
      const float l = std::hypot(rx, ry);
      if (l > 0.0f) d = {-ry / l * s, rx / l * s};
    } else if (g.length > 0.0f) {
      d = {(g.endx - g.startx) / g.length, (g.endy - g.starty) / g.length};
    }
    for (const zcoord_tag e : {zcoord_tag{g.startx, g.starty}, zcoord_tag{g.endx, g.endy}}) {
      const float wx = point.x - e.x, wy = point.y - e.y;
      const float score = 3.0f * std::fabs(wx * d.x + wy * d.y) + std::fabs(wx * d.y - wy * d.x);
      if (score < best) {
        best = score;
        *out = e;
      }
    }
  }
}

namespace {

int16_t runrule(const zitem* i) { return i != nullptr && i->type == ITEM_LINE ? asline(i)->typecode : -1; }

zitemgroup* lastgroupof(zitemgroup* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

zitem* lastitemof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// Intersections of the line with the items, as positions along the line.
template <class F>
void eachcrossing(const zgeomline& line, zitem* items, F&& take) {
  for (zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    int16_t count = 0;
    zcoord_tag p[2] = {};
    iintersect_impl(&line, &asline(i)->geom, &count, &p[0], &p[1]);
    for (int k = 0; k < count && k < 2; ++k) {
      zcoord_tag q{};
      float position = 0.0f, side = 0.0f;
      iprojpoint_impl(p[k], &line, &q, &position, &side);
      take(p[k], position);
    }
  }
}

}  // namespace

void trimruninset(zitemgroup* runs, zitemgroup* run, float width, zitem* inset, bool* trimmedstart,
                  bool* trimmedend) {
  *trimmedstart = false;
  *trimmedend = false;
  if (runs == nullptr || run == nullptr || inset == nullptr || runs->next == nullptr) return;
  if (runrule(inset) == 1 || inset->type != ITEM_LINE || run->items == nullptr) return;
  zitemgroup* before = nullptr;
  for (zitemgroup* g = runs; g != nullptr; g = g->next)
    if (g->next == run) before = g;
  if (before == nullptr) before = lastgroupof(runs);
  zitemgroup* after = run->next != nullptr ? run->next : runs;
  const float reach = width * 1.4f + 0.005f;

  if (before != nullptr && before != run && before->items != nullptr && runrule(before->items) == 1) {
    zgeomline line = asline(inset)->geom;
    const float half = line.length / 2.0f;
    zcoord_tag back{};
    ipointonline_impl(&line, -reach, &back);
    setgeomlineend(2, &back, &line);
    float best = -1.0f;
    zcoord_tag at{};
    eachcrossing(line, before->items, [&](zcoord_tag p, float position) {
      if (position > best && position < half + reach) {
        best = position;
        at = p;
      }
    });
    if (best > -1.0f) {
      *trimmedstart = true;
      setitemend(2, &at, inset);
      zcoord_tag e{};
      itemendpt(lastitemof(before->items), &e);
      setitemend(2, &e, run->items);
    }
  }
  if (after != nullptr && after != run && after->items != nullptr && runrule(after->items) == 1) {
    zitem* last = lastitemof(inset);
    if (last->type != ITEM_LINE) return;
    zgeomline line = asline(last)->geom;
    const float half = line.length / 2.0f;
    zcoord_tag on{};
    ipointonline_impl(&line, line.length + reach, &on);
    setgeomlineend(1, &on, &line);
    const float extended = line.length;
    float best = extended + 1.0f;
    zcoord_tag at{};
    eachcrossing(line, after->items, [&](zcoord_tag p, float position) {
      if (position > half && position < best) {
        best = position;
        at = p;
      }
    });
    if (best <= extended) {
      *trimmedend = true;
      setitemend(1, &at, last);
      zcoord_tag s{};
      itemstartpt(after->items, &s);
      setitemend(1, &s, lastitemof(run->items));
    }
  }
}
