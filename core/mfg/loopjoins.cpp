// Small cleanups of offset item lists: bridging gaps, dropping tiny arcs,
// retyping outer pieces, removing retracing pairs and bulging connectors.
#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kTol = 0.005f;

float gcutoffset = 0.0f;

zcoord_tag startof(const zitem* i) {
  if (i->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(i)->p[0];
  return {asline(i)->geom.startx, asline(i)->geom.starty};
}
zcoord_tag endof(const zitem* i) {
  if (i->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(i)->p[3];
  return {asline(i)->geom.endx, asline(i)->geom.endy};
}

bool same(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol; }

// The midpoint: half way, half the sweep, or the curve at its middle.
zcoord_tag midof(const zitem* i) {
  zcoord_tag m{};
  igetmidpt_impl(i, &m);
  return m;
}

}  // namespace

void setcounterplatecutoffset(float cutoffset) { gcutoffset = cutoffset; }
float counterplatecutoffset() { return gcutoffset; }

void bridgegaps(int rulecode, zitem* list) {
  for (zitem* a = list; a != nullptr && a->next != nullptr; a = a->next) {
    if (a->type != ITEM_LINE) continue;
    const zcoord_tag e = endof(a), s = startof(a->next);
    if (same(e, s)) continue;
    zitem* gap = icopyitem_impl(a);
    setitembridges(nullptr, gap);
    zgeomline& g = asline(gap)->geom;
    g.radius = -1.0f;
    g.sweep = 0.0f;
    g.startx = e.x;
    g.starty = e.y;
    g.endx = s.x;
    g.endy = s.y;
    g.centrex = 0.5f * (e.x + s.x);
    g.centrey = 0.5f * (e.y + s.y);
    g.length = std::hypot(s.x - e.x, s.y - e.y);
    asline(gap)->typecode = static_cast<int16_t>(rulecode);
    gap->next = a->next;
    a->next = gap;
    a = gap;
  }
}

void removetinyarcs(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  const int code = (*list)->type == ITEM_LINE ? asline(*list)->typecode : 0;
  zitem** link = list;
  while (*link != nullptr) {
    zitem* i = *link;
    if (i->type == ITEM_LINE && asline(i)->geom.radius > 0.0f && asline(i)->geom.radius < 0.2f) {
      *link = i->next;
      i->next = nullptr;
      ideleteitem_impl(&i);
    } else {
      link = &i->next;
    }
  }
  bridgegaps(code, *list);
}

void markouterpieces(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || asline(i)->typecode == 102) continue;
    asline(i)->typecode = 103;
    asline(i)->pointage = 4;
    asline(i)->bridgeset = 0;
  }
}

void removereversepairs(zitem** list) {
  if (list == nullptr) return;
  for (bool found = true; found;) {
    found = false;
    for (zitem** link = list; *link != nullptr && (*link)->next != nullptr; link = &(*link)->next) {
      zitem* a = *link;
      zitem* b = a->next;
      if (!same(startof(a), endof(b)) || !same(midof(a), midof(b))) continue;
      const bool whole = link == list && b->next == nullptr;
      if (whole && a->type == ITEM_LINE) {
        // One zero-length item at the pair's start stays.
        zitem* dot = icopyitem_impl(a);
        dot->next = nullptr;
        zgeomline& g = asline(dot)->geom;
        g.radius = -1.0f;
        g.sweep = 0.0f;
        g.endx = g.centrex = g.startx;
        g.endy = g.centrey = g.starty;
        g.length = 0.0f;
        idelitemlist_impl(list);
        *list = dot;
        return;
      }
      *link = b->next;
      a->next = nullptr;
      b->next = nullptr;
      ideleteitem_impl(&a);
      ideleteitem_impl(&b);
      found = true;
      break;
    }
  }
}

void bulgeline(zgeomline* line) {
  const float dx = line->endx - line->startx, dy = line->endy - line->starty;
  const float chord = std::hypot(dx, dy);
  if (chord <= 0.0f) return;
  const float h = 0.5f * gcutoffset;
  const float c = chord < h ? 9.0f * chord / gcutoffset + 0.5f : 5.0f;
  line->centrex = 0.5f * (line->startx + line->endx) - c * dy;
  line->centrey = 0.5f * (line->starty + line->endy) + c * dx;
  line->radius = std::hypot(line->startx - line->centrex, line->starty - line->centrey);
  line->sweep = 0.2f;
  fixarccentre(line);
}
