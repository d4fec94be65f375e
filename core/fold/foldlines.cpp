#include "core/fold/foldlines.h"

#include <cmath>

#include "core/fold/baseface.h"
#include "core/fold/creaseprofile.h"
#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

int rule(const zitem* i) { return ashdr(const_cast<zitem*>(i))->typecode; }

bool onlist(float x, float y, const zitem* list, float tol) { return idistfromlines_impl({x, y}, list) <= tol; }

float pointlinedistance(float px, float py, const zgeomline& g, float* t) {
  const float dx = g.endx - g.startx, dy = g.endy - g.starty;
  const float l2 = dx * dx + dy * dy;
  *t = l2 > 0.0f ? ((px - g.startx) * dx + (py - g.starty) * dy) / l2 : 0.0f;
  const float c = std::fmin(1.0f, std::fmax(0.0f, *t));
  return std::hypot(px - g.startx - c * dx, py - g.starty - c * dy);
}

// Orders the items into one run from the one nearest the fold's start.
zitem* chainfrom(zitem* items, const float start[2]) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  float x = start[0], y = start[1];
  while (items != nullptr) {
    zitem** best = nullptr;
    float bestd = 1e30f;
    for (zitem** s = &items; *s != nullptr; s = &(*s)->next) {
      const zgeomline& g = asline(*s)->geom;
      const float d = std::fmin(std::hypot(g.startx - x, g.starty - y), std::hypot(g.endx - x, g.endy - y));
      if (d < bestd) {
        bestd = d;
        best = s;
      }
    }
    zitem* i = *best;
    *best = i->next;
    i->next = nullptr;
    zgeomline& g = asline(i)->geom;
    if (std::hypot(g.endx - x, g.endy - y) < std::hypot(g.startx - x, g.starty - y)) {
      zitem* r = i;
      reverseitemlist(&r);
      i = r;
    }
    x = asline(i)->geom.endx;
    y = asline(i)->geom.endy;
    appenditemtail(i, &out, &tail);
  }
  return out;
}

void recomputegeometry(zfold* f) {
  zitem* first = f->items;
  zitem* last = first;
  while (last != nullptr && last->next != nullptr) last = last->next;
  if (first == nullptr) return;
  f->start[0] = asline(first)->geom.startx;
  f->start[1] = asline(first)->geom.starty;
  f->end[0] = asline(last)->geom.endx;
  f->end[1] = asline(last)->geom.endy;
  const float l = std::hypot(f->end[0] - f->start[0], f->end[1] - f->start[1]);
  f->direction[0] = l >= 0.005f ? (f->end[0] - f->start[0]) / l : 0.0f;
  f->direction[1] = l >= 0.005f ? (f->end[1] - f->start[1]) / l : 0.0f;
  f->refpoint[0] = (f->start[0] + f->end[0]) / 2;
  f->refpoint[1] = (f->start[1] + f->end[1]) / 2;
}

}  // namespace

int foldlinerule(const zfold* f) {
  if (f->items != nullptr) return rule(f->items);
  if (f->firstface == nullptr || f->firstface->outlineitems == nullptr) return 2;
  return nearestoutlinetype(f);
}

zitem* sharededgeitems(const zfold* f) {
  if (f->firstface == nullptr || f->secondface == nullptr || f->firstface->outlineitems == nullptr ||
      f->secondface->outlineitems == nullptr)
    return nullptr;
  zitem* found = nullptr;
  zitem* tail = nullptr;
  const zitem* other = f->secondface->outlineitems;
  for (const zitem* i = f->firstface->outlineitems; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || isfoldtype(rule(i)) == 0) continue;
    const zgeomline& g = asline(i)->geom;
    zcoord_tag mid{};
    igetmidpt_impl(i, &mid);
    if (!onlist(g.startx, g.starty, other, 0.05f) || !onlist(g.endx, g.endy, other, 0.05f) ||
        !onlist(mid.x, mid.y, other, 0.05f))
      continue;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    appenditemtail(c, &found, &tail);
  }
  return found != nullptr ? chainfrom(found, f->start) : nullptr;
}

void splitatfoldends(zfolddesign* design, zfold* f) {
  for (zfold* o = design->foldlist; o != nullptr; o = o->masterlink) {
    if (o == f) continue;
    for (const float* p : {o->start, o->end}) {
      for (zitem* i = f->items; i != nullptr; i = i->next) {
        if (i->type != ITEM_LINE || asline(i)->geom.radius > 0.0f) continue;
        zgeomline& g = asline(i)->geom;
        float t = 0.0f;
        if (pointlinedistance(p[0], p[1], g, &t) > 0.02f) continue;
        const float along = t * g.length;
        if (along <= 0.005f || along >= g.length - 0.005f) continue;
        const float sx = g.startx + t * (g.endx - g.startx), sy = g.starty + t * (g.endy - g.starty);
        zitem* second = icopyitem_impl(i);
        zgeomline& h = asline(second)->geom;
        h.startx = sx;
        h.starty = sy;
        calcgeomlength(&h);
        g.endx = sx;
        g.endy = sy;
        calcgeomlength(&g);
        second->next = i->next;
        i->next = second;
        break;
      }
    }
  }
}

void buildfoldline(zdoc_tag* doc, zfolddesign* design, zfold* f) {
  if (design == nullptr || f == nullptr) return;
  // Faces found degenerate on the way put the design on the bad list.
  for (zfoldface* face : {f->firstface, f->secondface}) {
    if (face == nullptr || face->outlineitems == nullptr) continue;
    if (std::fabs(calcchainarea(face->outlineitems)) < 0.005f * listlength(face->outlineitems))
      addbaddesign(design, doc, face, false);
  }
  zitem* shared = sharededgeitems(f);
  const int code = foldlinerule(f);
  idelitemlist_impl(&f->items);
  if (shared != nullptr) {
    f->items = shared;
  } else {
    zlineitem* l = newlinexy(f->start[0], f->start[1], f->end[0], f->end[1]);
    l->typecode = static_cast<int16_t>(code);
    f->items = l;
  }
  splitatfoldends(design, f);
  if (f->items != nullptr) {
    const int16_t was = f->excluded;
    f->savedexcluded = was;
    f->excluded = 0;
    recomputegeometry(f);
    if (was != 0) {
      bool on = false;
      for (zfoldface* face : {f->firstface, f->secondface}) {
        if (face == nullptr || face->outlineitems == nullptr) continue;
        for (const zitem* i = f->items; i != nullptr && !on; i = i->next) {
          zcoord_tag mid{};
          igetmidpt_impl(i, &mid);
          on = idistfromlines_impl(mid, face->outlineitems) <= 0.05f;
        }
      }
      if (!on) f->excluded = 1;
    }
  } else {
    f->excluded = 1;
  }
}
