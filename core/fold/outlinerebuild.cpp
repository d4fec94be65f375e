#include "core/fold/outlinerebuild.h"

#include <cmath>
#include <cstdlib>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/segmentcounts.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

struct zseg {
  float ax, ay, bx, by, len;
  zitem* item;
};

std::vector<zseg> segments(zitem* list) {
  std::vector<zseg> out;
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    out.push_back({g.startx, g.starty, g.endx, g.endy, std::hypot(g.endx - g.startx, g.endy - g.starty), i});
  }
  return out;
}

// The place along the outline (arc length from its start) nearest to p,
// with the distance and the point.
float project(const std::vector<zseg>& s, float px, float py, float* dist, float* qx, float* qy) {
  float best = 1e30f, at = 0.0f, run = 0.0f;
  for (const zseg& e : s) {
    float t = 0.0f;
    if (e.len > 0.0f) t = std::fmin(1.0f, std::fmax(0.0f, ((px - e.ax) * (e.bx - e.ax) + (py - e.ay) * (e.by - e.ay)) / (e.len * e.len)));
    const float x = e.ax + t * (e.bx - e.ax), y = e.ay + t * (e.by - e.ay);
    const float d = std::hypot(px - x, py - y);
    if (d < best) {
      best = d;
      at = run + t * e.len;
      *qx = x;
      *qy = y;
    }
    run += e.len;
  }
  *dist = best;
  return at;
}

zitem* lineitem(float ax, float ay, float bx, float by, const zitem* like) {
  zlineitem* l = newlinexy(ax, ay, bx, by);
  if (like != nullptr) l->typecode = asline(like)->typecode;
  return l;
}

// The outline from place a forward to place b (wrapping), as new items.
zitem* part(const std::vector<zseg>& s, float total, float a, float b) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  float span = b - a;
  if (span <= 0.0f) span += total;
  float run = 0.0f;
  for (int lap = 0; lap < 2 && span > 1e-6f; ++lap)
    for (const zseg& e : s) {
      const float e0 = run, e1 = run + e.len;
      run = e1;
      const float from = std::fmax(e0, a), to = std::fmin(e1, a + span);
      if (to - from <= 1e-6f || e.len <= 0.0f) continue;
      const float t0 = (from - e0) / e.len, t1 = (to - e0) / e.len;
      appenditemtail(lineitem(e.ax + t0 * (e.bx - e.ax), e.ay + t0 * (e.by - e.ay), e.ax + t1 * (e.bx - e.ax),
                              e.ay + t1 * (e.by - e.ay), e.item),
                     &head, &tail);
    }
  return head;
}

void ends(zitem* list, zgeomline** first, zgeomline** last) {
  *first = *last = nullptr;
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    if (*first == nullptr) *first = &asline(i)->geom;
    *last = &asline(i)->geom;
  }
}

}  // namespace

zitem* attachfoldedges(std::vector<zitem*> pieces, zitem* outline) {
  for (zitem*& piece : pieces) {
    std::vector<zseg> s = segments(outline);
    float total = 0.0f;
    for (const zseg& e : s) total += e.len;
    zgeomline *first = nullptr, *last = nullptr;
    ends(piece, &first, &last);
    if (first == nullptr || total <= 0.0f) {
      idelitemlist_impl(&piece);
      continue;
    }
    float da = 0, db = 0, ax = 0, ay = 0, bx = 0, by = 0;
    float sa = project(s, first->startx, first->starty, &da, &ax, &ay);
    float sb = project(s, last->endx, last->endy, &db, &bx, &by);
    float forward = sb - sa;
    if (forward < 0.0f) forward += total;
    if (forward > total / 2) {
      reverseitemlist(&piece);
      ends(piece, &first, &last);
      sa = project(s, first->startx, first->starty, &da, &ax, &ay);
      sb = project(s, last->endx, last->endy, &db, &bx, &by);
    }
    if (da > 0.5f || db > 0.5f) {
      idelitemlist_impl(&piece);
      continue;
    }
    if (da > 0.005f) {
      first->startx = ax;
      first->starty = ay;
      calcgeomlength(first);
    }
    if (db > 0.005f) {
      last->endx = bx;
      last->endy = by;
      calcgeomlength(last);
    }
    zitem* rest = part(s, total, sb, sa);
    zitem* tail = rest;
    while (tail != nullptr && tail->next != nullptr) tail = tail->next;
    if (tail != nullptr) tail->next = piece;
    else rest = piece;
    piece = nullptr;
    idelitemlist_impl(&outline);
    outline = rest;
  }
  return outline;
}

float segmentbudget(const std::vector<const zitem*>& groups, std::vector<float>* tried) {
  const auto total = [&](float t) {
    long n = 0;
    for (const zitem* g : groups)
      for (const zitem* i = g; i != nullptr; i = i->next)
        n += i->type == ITEM_LINE && asline(i)->geom.radius > 0.0f ? calcnsegments(t, i) : 1;
    if (tried != nullptr) tried->push_back(t);
    return n;
  };
  float t = 0.5f;
  if (total(t) <= 10000) return t;
  for (const float next : {0.5f, 1.0f, 2.0f, 4.0f}) {
    t = next;
    if (total(t) <= 10000) break;
  }
  return t;
}

bool closedgroup(const zitem* group) {
  zgeomline *first = nullptr, *last = nullptr;
  ends(const_cast<zitem*>(group), &first, &last);
  if (first == nullptr) return false;
  const float gap = std::hypot(last->endx - first->startx, last->endy - first->starty);
  return gap < 0.1f && gap < 0.1f * listlength(group);
}

void setfaceoutline(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zitem* items) {
  idelitemlist_impl(&face->outlineitems);
  face->outlineitems = items;
  if (face->outlinesection != nullptr && doc != nullptr) {
    freetreenode(face->outlinesection);
    insertitems(doc, icopyitemlist_impl(items, nullptr), face->outlinesection, 29900);
  }
  setcopiesfaceoutline(doc, design, face);
}

namespace {

template <class F>
void eachcopyface(zdoc_tag* doc, zfolddesign* master, zfoldface* face, F&& fn) {
  if (doc == nullptr || doc->foldmodel == nullptr || master == nullptr || face == nullptr) return;
  const int place = getfacenumber(master, face);
  if (place <= 0) return;
  for (zfolddesign* c = doc->foldmodel->designlist; c != nullptr; c = c->next) {
    if (c == master || c->masterp != master) continue;
    int k = 1;
    for (zfoldface* f = c->facelist; f != nullptr; f = f->next, ++k)
      if (k == place) fn(f);
  }
}

}  // namespace

void setcopiesfacesection(zdoc_tag* doc, zfolddesign* master, zfoldface* face) {
  eachcopyface(doc, master, face, [&](zfoldface* f) {
    f->outlinesection = face->outlinesection;
    f->marker = face->marker;
  });
}

void setcopiesfaceoutline(zdoc_tag* doc, zfolddesign* master, zfoldface* face) {
  // The copies share the master's outline section; their items follow.
  eachcopyface(doc, master, face, [&](zfoldface* f) {
    idelitemlist_impl(&f->outlineitems);
    f->outlineitems = face->outlineitems != nullptr ? icopyitemlist_impl(face->outlineitems, nullptr) : nullptr;
    f->outlinesection = face->outlinesection;
    f->marker = face->marker;
  });
}

int iSetOrigFaceOutlines_impl(zdoc_tag* doc, zoutlinerec* rec) {
  if (rec == nullptr) return 0;
  rec->count = 0;
  rec->entries = nullptr;
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  std::vector<zfaceoutlineentry> out;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d->masterp != nullptr && d->masterp != d) continue;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      if (f->savedoutline == nullptr && f->loops == nullptr) continue;
      std::vector<zitem*> pieces;
      for (zfold* g = d->foldlist; g != nullptr; g = g->masterlink)
        for (int side = 0; side < 2; ++side) {
          if ((side == 0 ? g->firstface : g->secondface) != f || g->sideloops[side] == nullptr) continue;
          for (const zholesec* l = g->sideloops[side]; l != nullptr; l = l->next)
            if (l->items != nullptr) pieces.push_back(icopyitemlist_impl(l->items, nullptr));
        }
      out.push_back({f, d, f->outlineitems != nullptr ? icopyitemlist_impl(f->outlineitems, nullptr) : nullptr});
      zitem* base = icopyitemlist_impl(f->savedoutline != nullptr ? f->savedoutline : f->outlineitems, nullptr);
      zitem* outline = attachfoldedges(pieces, base);
      for (const zholesec* l = f->loops; l != nullptr; l = l->next)
        if (l->items != nullptr) {
          zitem* tail = outline;
          while (tail != nullptr && tail->next != nullptr) tail = tail->next;
          zitem* copy = icopyitemlist_impl(l->items, nullptr);
          if (tail != nullptr) tail->next = copy;
          else outline = copy;
        }
      setfaceoutline(doc, d, f, outline);
    }
  }
  if (out.empty()) return 0;
  rec->entries = static_cast<zfaceoutlineentry*>(std::malloc(out.size() * sizeof(zfaceoutlineentry)));
  if (rec->entries == nullptr) return 0;
  for (size_t k = 0; k < out.size(); ++k) rec->entries[k] = out[k];
  rec->count = static_cast<int32_t>(out.size());
  return rec->count;
}

int iresetFaceOutlines_impl(zdoc_tag* doc, zoutlinerec* rec) {
  if (rec == nullptr || rec->entries == nullptr || rec->count <= 0) return 0;
  for (int k = 0; k < rec->count; ++k) {
    zfaceoutlineentry& e = rec->entries[k];
    setfaceoutline(doc, e.design, e.face, e.items);
    e.items = nullptr;
  }
  std::free(rec->entries);
  rec->entries = nullptr;
  const int n = rec->count;
  rec->count = 0;
  return n;
}
