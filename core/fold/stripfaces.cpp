#include "core/fold/stripfaces.h"

#include <cmath>

#include "core/fold/facebends.h"
#include "core/fold/faceparts.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/stripcuts.h"
#include "core/fold/tearsteps.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

zcoord_tag mapped(const ztransform_tag& t, zcoord_tag p) {
  return {t.tx + t.m11 * p.x + t.m12 * p.y, t.ty + t.m21 * p.x + t.m22 * p.y};
}

zitem* mappedcopy(const ztransform_tag& t, const zitem* list) {
  zitem* tail = nullptr;
  return itransitemlist_impl(&t, icopyitemlist_impl(list, &tail));
}

bool extentof(const zitem* list, float box[4]) {
  box[0] = box[1] = 1e30f;
  box[2] = box[3] = -1e30f;
  bool any = false;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zcoord_tag p[2];
    itemstartpt(i, &p[0]);
    itemendpt(i, &p[1]);
    for (const zcoord_tag& q : p) {
      box[0] = std::min(box[0], q.x);
      box[1] = std::min(box[1], q.y);
      box[2] = std::max(box[2], q.x);
      box[3] = std::max(box[3], q.y);
      any = true;
    }
  }
  return any;
}

// Whether fold a comes before fold b in the design's master list.
bool listedbefore(const zfolddesign* d, const zfold* a, const zfold* b) {
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (f == a) return true;
    if (f == b) return false;
  }
  return false;
}

// Moves the fold from where it stands in the master list to right after
// the given one.
void relistafter(zfolddesign* d, zfold* fold, zfold* after) {
  if (fold == nullptr || after == nullptr || fold == after) return;
  zfold** slot = &d->foldlist;
  while (*slot != nullptr && *slot != fold) slot = &(*slot)->masterlink;
  if (*slot == nullptr) return;
  *slot = fold->masterlink;
  fold->masterlink = after->masterlink;
  after->masterlink = fold;
}

float distancetooutline(const zfoldface* f, zcoord_tag p) {
  zcoord_tag near{};
  zitem* i = nearestitem(f->outlineitems, p, &near, nullptr);
  return i != nullptr ? std::hypot(near.x - p.x, near.y - p.y) : 1e30f;
}

}  // namespace

bool splitbentface(zdoc_tag* doc, zstriprecord* r) {
  if (r == nullptr || r->face == nullptr || r->copy == nullptr) return false;
  zfoldface* face = r->face;
  zfolddesign* d = r->copy;
  zfacebend* bend = face->facebend;
  if (bend == nullptr || bend->bendfold == nullptr || face->outlineitems == nullptr) return false;
  zfold* a = bend->bendfold;
  zfold* b = bend->secondfold;
  // The folds touching the face, however many it has.
  std::vector<zfold*> touching;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (f->firstface == face || f->secondface == face) touching.push_back(f);
  zfold* after = b != nullptr && listedbefore(d, b, a) ? b : a;
  // The frame: the outline line nearest the first bounding fold along x,
  // the face on the side of positive y.
  const zcoord_tag aref{a->refpoint[0], a->refpoint[1]};
  zcoord_tag near{};
  zitem* edge = nearestitem(face->outlineitems, aref, &near, nullptr);
  if (edge == nullptr || edge->type != ITEM_LINE) return false;
  zcoord_tag s{}, e{};
  itemstartpt(edge, &s);
  itemendpt(edge, &e);
  const float el = std::hypot(e.x - s.x, e.y - s.y);
  if (!(el > 0.005f)) return false;
  float cx = (e.x - s.x) / el, cy = (e.y - s.y) / el;
  ztransform_tag t{-(cx * s.x + cy * s.y), -(-cy * s.x + cx * s.y), cx, cy, -cy, cx};
  zitem* list = mappedcopy(t, face->outlineitems);
  float box[4];
  if (!extentof(list, box)) {
    idelitemlist_impl(&list);
    return false;
  }
  if (box[1] + box[3] < 0.0f) {
    // A half turn brings the face over the x axis.
    cx = -cx;
    cy = -cy;
    t = {-t.tx, -t.ty, -t.m11, -t.m12, -t.m21, -t.m22};
    idelitemlist_impl(&list);
    list = mappedcopy(t, face->outlineitems);
    extentof(list, box);
  }
  const float w = b != nullptr ? mapped(t, {b->refpoint[0], b->refpoint[1]}).y : box[3];
  const zstripplan plan = stripplan(w, d->caliper());
  if (!(w > 0.005f) || plan.count < 3) {
    idelitemlist_impl(&list);
    return false;
  }
  // Each cut needs two crossings of the outline still to be cut.
  std::vector<float> cuts;
  for (int k = 1; k < plan.count; ++k) cuts.push_back(box[1] + plan.margin + static_cast<float>(k - 1) * plan.pitch);
  // The outline's orientation decides which crossing the kept (lower) part
  // starts at.
  const bool ccw = calcchainarea(list) > 0.0f;
  r->strips.assign(1, face);
  r->folds.assign(1, nullptr);
  zfoldface* rest = face;
  zfold* previous = after;
  for (float y : cuts) {
    zcoord_tag ends[2] = {{box[0] - 1.0f, y}, {box[2] + 1.0f, y}};
    zlineitem* cut = newlineitem(&ends[0], &ends[1]);
    zcoord_tag p{}, q{};
    const bool crossed = insidecrossingpair(list, cut, &p, &q);
    zitem* cutitem = cut;
    idelitemlist_impl(&cutitem);
    if (!crossed) break;
    if ((p.x > q.x) == ccw) std::swap(p, q);
    zfold* fold = nullptr;
    zfoldface* made = splitface(doc, d, rest, p, q, &t, &list, &fold);
    // A split hands the list's items to the two parts.
    if (made == nullptr || fold == nullptr) break;
    list = nullptr;
    relistafter(d, fold, previous);
    previous = fold;
    // The strip kept below the cut is finished; the part above is cut next.
    r->strips.push_back(made);
    r->folds.push_back(fold);
    rest = made;
    list = mappedcopy(t, rest->outlineitems);
  }
  idelitemlist_impl(&list);
  if (r->strips.size() < 2) {
    r->strips.clear();
    r->folds.clear();
    return false;
  }
  // The face gives up its holes and its bend surface.
  CleanUpHoleSecStruct_impl(&face->loops);
  r->setaside = bend;
  face->facebend = nullptr;
  linkfolds(d);
  countfoldsfaces(d);
  r->count = static_cast<int>(r->strips.size());
  r->length = w;
  r->pitch = plan.pitch;
  r->margin = plan.margin;
  // The folds that touched the face go to the strip their middle lies on.
  for (zfold* f : touching) {
    const zcoord_tag m{f->refpoint[0], f->refpoint[1]};
    zfoldface* best = face;
    float bestd = 1e30f;
    for (zfoldface* strip : r->strips) {
      const float dist = distancetooutline(strip, m);
      if (dist < bestd) {
        bestd = dist;
        best = strip;
      }
    }
    if (f->firstface == face) f->firstface = best;
    else if (f->secondface == face) f->secondface = best;
  }
  return true;
}

void freestriprecord(zstriprecord* r) {
  if (r == nullptr) return;
  if (r->setaside != nullptr) {
    zfoldface holder;
    holder.facebend = r->setaside;
    freefacebend(&holder);
  }
  *r = zstriprecord{};
}
