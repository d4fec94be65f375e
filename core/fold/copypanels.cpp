#include "core/fold/copypanels.h"

#include <cmath>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/faceparts.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/outlinetidy.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/panelring.h"
#include "core/mfg/loops.h"
#include "core/fold/foldorder.h"
#include "core/fold/refold.h"
#include "core/fold/designsnapshot.h"
#include "core/fold/undo3d.h"
#include "core/fold/toolrecords.h"
#include "core/geom/arcs.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kOn = 0.005f;

// b after a.
ztransform_tag compose(const ztransform_tag& a, const ztransform_tag& b) {
  return {b.tx + b.m11 * a.tx + b.m12 * a.ty, b.ty + b.m21 * a.tx + b.m22 * a.ty,
          b.m11 * a.m11 + b.m12 * a.m21,      b.m11 * a.m12 + b.m12 * a.m22,
          b.m21 * a.m11 + b.m22 * a.m21,      b.m21 * a.m12 + b.m22 * a.m22};
}

zcoord_tag apply(const ztransform_tag& t, zcoord_tag p) {
  return {t.tx + t.m11 * p.x + t.m12 * p.y, t.ty + t.m21 * p.x + t.m22 * p.y};
}

zitem* placedcopy(const ztransform_tag& t, const zitem* list) {
  zitem* tail = nullptr;
  return itransitemlist_impl(&t, icopyitemlist_impl(list, &tail));
}

// Splits the outline's straight item holding the point strictly inside.
void splitoutlineat(zitem* outline, zcoord_tag p) {
  for (zitem* i = outline; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zcoord_tag a{}, b{};
    itemstartpt(i, &a);
    itemendpt(i, &b);
    const float l = std::hypot(b.x - a.x, b.y - a.y);
    if (!(l > 2.0f * kOn)) continue;
    const float t = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / l;
    const float off = std::fabs((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x)) / l;
    if (off < kOn && t > kOn && t < l - kOn) {
      splitlineitem(i, &p);
      return;
    }
  }
}

}  // namespace

bool copyplacement(zdoc_tag* doc, const zcopypanel* c, zcopyplacement* out) {
  if (c == nullptr || out == nullptr) return false;
  zfolddesign* d = c->design;
  zfoldface* target = c->target;
  const float ex = c->edge[1][0] - c->edge[0][0], ey = c->edge[1][1] - c->edge[0][1];
  const float el = std::hypot(ex, ey);
  if (d == nullptr || target == nullptr || !(el > kOn) || !std::isfinite(el)) return false;
  // From the source: turned by the stored turn about its placement point,
  // which goes to the origin, mirrored across x when asked; then along the
  // target edge to the target position.
  const float co = c->cosine, si = c->sine;
  ztransform_tag source{0, 0, co, -si, si, co};
  const zcoord_tag turned = apply(source, {c->place[0], c->place[1]});
  source.tx = -turned.x;
  source.ty = -turned.y;
  if (c->mirror != 0) source = compose(source, ztransform_tag{0, 0, 1, 0, 0, -1});
  const float ux = ex / el, uy = ey / el;
  out->source = source;
  out->onto = ztransform_tag{c->position[0], c->position[1], ux, -uy, uy, ux};
  out->place = compose(source, out->onto);
  out->narrow = 0.0f;
  out->high = true;
  // One panel copied onto a body's ring of panels is narrowed to an edge a
  // little shorter than its own, on the side of the larger neighbour.
  if (c->faces.size() == 1 && !c->folds.empty() && c->folds.front() != nullptr) {
    zpaneledge e{};
    e.design = d;
    e.face = target;
    e.start[0] = c->edge[0][0];
    e.start[1] = c->edge[0][1];
    e.end[0] = c->edge[1][0];
    e.end[1] = c->edge[1][1];
    zpanelside ring[4];
    if (panelring(doc, e, true, ring)) {
      const zfold* hinge = c->folds.front();
      const float length = std::hypot(hinge->end[0] - hinge->start[0], hinge->end[1] - hinge->start[1]);
      out->narrow = copiedpanelfit(length, el, d->caliper());
      const auto area = [](const zfoldface* f) {
        return f != nullptr && f->outlineitems != nullptr ? std::fabs(calcchainarea(f->outlineitems)) : 0.0f;
      };
      out->high = area(ring[1].edge.face) >= area(ring[3].edge.face);
    }
  }
  return true;
}

zitem* placedfitted(const zcopyplacement& at, const zitem* list) {
  zitem* tail = nullptr;
  zitem* l = itransitemlist_impl(&at.source, icopyitemlist_impl(list, &tail));
  if (at.narrow > 0.0f) {
    fitoutlinewidth(at.narrow, at.high, false, l);
    // Narrowed at its start, the copy still starts where the edge does.
    if (!at.high) {
      const ztransform_tag back{-at.narrow, 0, 1, 0, 0, 1};
      itransitemlist_impl(&back, l);
    }
  }
  return itransitemlist_impl(&at.onto, l);
}

int copypanelpreview(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  zcopypanel* c = s != nullptr ? s->copypaneldata : nullptr;
  if (c == nullptr) return 0;
  c->preview.clear();
  zcopyplacement at;
  if (c->faces.empty() || !copyplacement(doc, c, &at)) return 0;
  const zmatrix3d& m = c->target->facetransform;
  const auto lift = [&](zcoord_tag p) {
    for (int k = 0; k < 3; ++k) c->preview.push_back(m.m[k] * p.x + m.m[3 + k] * p.y + m.m[9 + k]);
  };
  const auto segment = [&](zcoord_tag a, zcoord_tag b) {
    lift(a);
    lift(b);
  };
  // The copies lie in the target face's plane, as they are made; an arc is
  // drawn through its middle.
  for (const zfoldface* f : c->faces) {
    if (f == nullptr || f->outlineitems == nullptr) continue;
    zitem* placed = placedfitted(at, f->outlineitems);
    for (const zitem* i = placed; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      zcoord_tag a{}, b{}, mid{};
      itemstartpt(i, &a);
      itemendpt(i, &b);
      if (asline(i)->geom.radius > 0.0f) {
        igetmidpt_impl(i, &mid);
        segment(a, mid);
        segment(mid, b);
      } else {
        segment(a, b);
      }
    }
    idelitemlist_impl(&placed);
  }
  return static_cast<int>(c->preview.size() / 6);
}

int copypanels(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  zcopypanel* c = s != nullptr ? s->copypaneldata : nullptr;
  if (c == nullptr) return 0;
  zfolddesign* d = c->design;
  zfoldface* target = c->target;
  zcopyplacement at;
  if (d == nullptr || target == nullptr || c->faces.empty() || !copyplacement(doc, c, &at)) {
    freecopypaneldata(s);
    return 0;
  }
  const ztransform_tag& place = at.place;
  const auto fitted = [&](const zitem* list) { return placedfitted(at, list); };
  // One undo step keeps the design as it was before the copies.
  push3dundo(s, 1);
  recorddesignsnapshot(doc, d);
  // The faces.
  std::vector<std::pair<zfoldface*, zfoldface*>> copies;
  for (zfoldface* f : c->faces) {
    if (f == nullptr || f->outlineitems == nullptr) continue;
    zfoldface* made = createface(doc, d, fitted(f->outlineitems), nullptr, false);
    if (made == nullptr) continue;
    made->facetransform = target->facetransform;
    copies.emplace_back(f, made);
  }
  const auto copyof = [&](zfoldface* f) {
    for (const auto& p : copies)
      if (p.first == f) return p.second;
    return target;
  };
  // The folds, their faces re-pointed: a copied face to its copy, any
  // other to the target.
  std::vector<zfold*> made;
  for (zfold* f : c->folds) {
    if (f == nullptr || f->items == nullptr) continue;
    zfold* n = newfold();
    n->items = f == c->folds.front() ? fitted(f->items) : placedcopy(place, f->items);
    if (f->items2 != nullptr) n->items2 = placedcopy(place, f->items2);
    n->firstface = copyof(f->firstface);
    n->secondface = copyof(f->secondface);
    n->angle = f->angle;
    n->angle2 = f->angle2;
    n->value3 = f->value3;
    n->kind = f->kind;
    updatefoldgeometry(n);
    // The reference point may stand anywhere along the fold: it is carried
    // over, not put back to the middle.
    const zcoord_tag ref = apply(place, {f->refpoint[0], f->refpoint[1]});
    n->refpoint[0] = ref.x;
    n->refpoint[1] = ref.y;
    zfold** slot = &d->foldlist;
    while (*slot != nullptr) slot = &(*slot)->masterlink;
    *slot = n;
    made.push_back(n);
  }
  // The target's outline takes the first new fold's rule where it runs.
  if (!made.empty() && target->outlineitems != nullptr) {
    const zfold* first = made.front();
    splitoutlineat(target->outlineitems, {first->start[0], first->start[1]});
    splitoutlineat(target->outlineitems, {first->end[0], first->end[1]});
    for (const zitem* k = first->items; k != nullptr; k = k->next) {
      if (k->type != ITEM_LINE) continue;
      zcoord_tag m{};
      igetmidpt_impl(k, &m);
      for (zitem* i = target->outlineitems; i != nullptr; i = i->next) {
        if (i->type != ITEM_LINE) continue;
        // This item alone, not the outline after it.
        zitem* rest = i->next;
        i->next = nullptr;
        const float dist = idistfromlines_impl(m, i);
        i->next = rest;
        if (dist < kOn) static_cast<zlineitem*>(i)->typecode = static_cast<const zlineitem*>(k)->typecode;
      }
    }
    if (target->outlinesection != nullptr) {
      cleartreenode(target->outlinesection);
      zitem* tail = nullptr;
      insertitems(doc, icopyitemlist_impl(target->outlineitems, &tail), target->outlinesection, 29900);
    }
  }
  linkfolds(d);
  countfoldsfaces(d);
  freecopypaneldata(s);
  for (zfold* n : made) orientfold(n);
  // The design and its copies stand in their new shape.
  releasedesignfaces(doc, d);
  refolddesign(doc, d, false);
  trim3dundo(doc);
  return static_cast<int>(copies.size());
}
