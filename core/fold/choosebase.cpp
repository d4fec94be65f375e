// Base faces of new 3D designs.
#include "core/fold/choosebase.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"

namespace {

// A list without lines or curves gives back the inverted starting box, xmin 1e11 and xmax -1e11.
// span and largestfacebase recognise it by xmax < xmin, and merging it into another box changes
// nothing.
zsize_tag extentof(const zitem* list) {
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    zsize_tag b{};
    iitemextent_impl(i, &b);
    box.xmin = std::min(box.xmin, b.xmin);
    box.xmax = std::max(box.xmax, b.xmax);
    box.ymin = std::min(box.ymin, b.ymin);
    box.ymax = std::max(box.ymax, b.ymax);
  }
  return box;
}

zsize_tag designextent(const zfolddesign* d) {
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    const zsize_tag b = extentof(f->outlineitems);
    box.xmin = std::min(box.xmin, b.xmin);
    box.xmax = std::max(box.xmax, b.xmax);
    box.ymin = std::min(box.ymin, b.ymin);
    box.ymax = std::max(box.ymax, b.ymax);
  }
  return box;
}

// Width plus height, not an area, so a design that is one straight line still has a size to
// compare. The inverted box of an empty outline counts as 0.
float span(const zsize_tag& b) { return b.xmax >= b.xmin ? (b.xmax - b.xmin) + (b.ymax - b.ymin) : 0.0f; }

// Boxes that merely touch do overlap. An inverted box overlaps no real one, since its xmin of 1e11
// lies beyond the other's xmax.
bool overlap(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

int facecount(const zfolddesign* d) {
  int n = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) ++n;
  return n;
}

// Keeps the pointer and the number in step: the number is the face's place in facelist counted
// from 1, and 0 stands for no base face.
void setbase(zfolddesign* d, zfoldface* f) {
  d->basefacep = f;
  int k = 0, at = 0;
  for (zfoldface* x = d->facelist; x != nullptr; x = x->next) {
    ++k;
    if (x == f) at = k;
  }
  d->baseface = static_cast<int16_t>(at);
}

bool onitems(zitem* items, zcoord_tag p) {
  if (items == nullptr) return false;
  const zsize_tag b = extentof(items);
  if (p.x < b.xmin - 0.005f || p.x > b.xmax + 0.005f || p.y < b.ymin - 0.005f || p.y > b.ymax + 0.005f) return false;
  zcoord_tag q{};
  const zitem* hit = nearestitem(items, p, &q, nullptr);
  return hit != nullptr && pointdistance(p, q) < 0.005f;
}

// Whether the point lies within 0.005 of a line of the design's faces: an
// outline or a line drawn on a face, as its sections hold them.
bool ondesign(const zfolddesign* e, zcoord_tag p) {
  for (const zfoldface* f = e->facelist; f != nullptr; f = f->next)
    if (onitems(f->outlineitems, p) || onitems(f->insidelines, p)) return true;
  return false;
}

}  // namespace

zfoldface* largestfacebase(const zfolddesign* design) {
  if (design == nullptr) return nullptr;
  zfoldface* best = nullptr;
  // Starting below zero lets a face without extent be chosen when there is nothing larger. The
  // strict comparison below keeps the first of equal faces.
  float area = -1.0f;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    const zsize_tag b = extentof(f->outlineitems);
    const float a = b.xmax >= b.xmin ? (b.xmax - b.xmin) * (b.ymax - b.ymin) : 0.0f;
    if (a > area) {
      area = a;
      best = f;
    }
  }
  // One line or curve with another code on any other face means that face is more than decoration,
  // so no face is picked at all.
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f == best) continue;
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
      const int code = static_cast<const zitemhdr*>(i)->typecode;
      if (code != 4 && code != 9) return nullptr;
    }
  }
  return best;
}

void choosebasefaces(zdoc_tag* doc3d, int restored) {
  if (doc3d == nullptr || doc3d->foldmodel == nullptr) return;
  std::vector<zfolddesign*> pending;
  for (zfolddesign* d = doc3d->foldmodel->newdesigns; d != nullptr; d = d->next) pending.push_back(d);
  if (restored > 0) {
    for (zfolddesign* d : pending)
      if (d->placementrestored == 0) {
        d->basefacep = nullptr;
        d->baseface = 0;
      }
    return;
  }
  for (zfolddesign* d : pending) {
    const int n = facecount(d);
    // A design without faces comes here too; largestfacebase then finds none and the base stays as
    // it was.
    if (n != 1) {
      if (zfoldface* f = largestfacebase(d)) setbase(d, f);
      continue;
    }
    const zfoldface* face = d->facelist;
    const zsize_tag fb = extentof(face->outlineitems);
    // A piece of 40 by 20 has a span of 60, so g is 180: a design of 100 by 70 (170) is passed
    // over, one of 120 by 80 (200) is compared.
    const float g = 3.0f * span(fb);
    float on = 0.0f, total = -1.0f;
    bool marked = false;
    for (zfolddesign* e : pending) {
      if (e == d || e->facelist == nullptr) continue;
      const zsize_tag eb = designextent(e);
      if (!overlap(fb, eb) || !(span(eb) > g)) continue;
      float eon = 0.0f, eoff = 0.0f;
      // Every line the face's sections hold: its outline and the lines
      // drawn on it (a label's text lines lie off the design it rests on).
      for (const zitem* list : {face->outlineitems, face->insidelines})
        for (const zitem* i = list; i != nullptr; i = i->next) {
          if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
          zcoord_tag m{};
          // The midpoint decides for the whole item: its full length counts as on or off the other
          // design.
          igetmidpt_impl(i, &m);
          (ondesign(e, m) ? eon : eoff) += itemlength(i);
        }
      on += eon;
      // The sum is the same for whichever design is compared, so it is taken once. It stays -1
      // when no design qualified, and the piece then keeps its base.
      if (total < 0.0f) total = eon + eoff;
      if (eon > eoff + 0.005f) marked = true;
    }
    // With a total of 100, either 90.005 must lie on the larger designs together, or more than
    // half on a single one. The added 0.005 keeps a piece of zero length from passing with 0 >= 0.
    if (total >= 0.0f && (on >= 0.9f * total + 0.005f || marked)) {
      d->basefacep = nullptr;
      d->baseface = 0;
    }
  }
}
