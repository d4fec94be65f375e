// Deleting creases: the two faces a deleted crease joins become one face
// (the base face always survives), the folds that named the merged face
// name the kept one, and the design is folded again.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/fold/conlines3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/deletecreases.h"
#include "core/fold/faceloops.h"
#include "core/fold/faceparts.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrefs.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/outlinerepair.h"
#include "core/fold/refold.h"
#include "core/fold/release3d.h"
#include "core/fold/designmoves.h"
#include "core/fold/designsnapshot.h"
#include "core/fold/designupkeep.h"
#include "core/fold/editservices.h"
#include "core/fold/undo3d.h"
#include "core/geom/itemends.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/mfg/loops.h"

namespace {

constexpr float kOnFold = 0.05f;
constexpr float kSameExtent = 0.005f;
constexpr float kSameArea = 0.005f;

void endsof(const zitem* i, zcoord_tag* s, zcoord_tag* e) {
  zitem* m = const_cast<zitem*>(i);
  zitem* keep = m->next;
  m->next = nullptr;
  chainends(m, s, e);
  m->next = keep;
}

float distancetofold(const zfold* f, zcoord_tag p) {
  const float dx = f->end[0] - f->start[0], dy = f->end[1] - f->start[1];
  const float l2 = dx * dx + dy * dy;
  float t = l2 > 0.0f ? ((p.x - f->start[0]) * dx + (p.y - f->start[1]) * dy) / l2 : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return std::hypot(f->start[0] + t * dx - p.x, f->start[1] + t * dy - p.y);
}

bool onfold(const zitem* i, const zfold* f) {
  zcoord_tag s{}, e{}, m{};
  endsof(i, &s, &e);
  igetmidpt_impl(i, &m);
  return distancetofold(f, s) <= kOnFold && distancetofold(f, e) <= kOnFold && distancetofold(f, m) <= kOnFold;
}

// A copy of the outline without its items along the fold, as one open
// path from one end of the fold to the other; none when no item lies on it.
std::vector<zitem*> pathbesidefold(const zitem* outline, const zfold* f) {
  std::vector<const zitem*> items;
  for (const zitem* i = outline; i != nullptr; i = i->next) items.push_back(i);
  const size_t n = items.size();
  std::vector<bool> along(n);
  size_t firstoff = n;
  for (size_t k = 0; k < n; ++k) along[k] = onfold(items[k], f);
  // The path starts after the last item of a run along the fold.
  for (size_t k = 0; k < n; ++k)
    if (along[k] && !along[(k + 1) % n]) {
      firstoff = (k + 1) % n;
      break;
    }
  std::vector<zitem*> path;
  if (firstoff == n) return path;
  for (size_t j = 0; j < n; ++j) {
    const size_t k = (firstoff + j) % n;
    if (along[k]) continue;
    zitem* c = icopyitem_impl(items[k]);
    c->next = nullptr;
    path.push_back(c);
  }
  return path;
}

zitem* chainof(const std::vector<zitem*>& items) {
  zitem* head = nullptr;
  zitem** slot = &head;
  for (zitem* i : items) {
    i->next = nullptr;
    *slot = i;
    slot = &i->next;
  }
  return head;
}

float gap(const zitem* a, const zitem* b) {
  zcoord_tag s{}, e{}, s2{}, e2{};
  endsof(a, &s, &e);
  endsof(b, &s2, &e2);
  return std::hypot(e.x - s2.x, e.y - s2.y);
}

// A copy of the face's outline formed into its outer loop; the inner loops
// it holds (holes drawn into the outline) are appended to inner.
zitem* outerloop(const zfolddesign* d, const zfoldface* face, zholesec** inner) {
  zitem* tail = nullptr;
  zitem* copy = face->outlineitems != nullptr ? icopyitemlist_impl(face->outlineitems, &tail) : nullptr;
  if (copy == nullptr) return nullptr;
  zholesec* loops = buildfaceloops(d->caliper(), &copy);
  zholesec** end = inner;
  while (*end != nullptr) end = &(*end)->next;
  *end = loops;
  return copy;
}

bool sameextent(const zsize_tag& a, const zsize_tag& b, float t) {
  return std::fabs(a.xmin - b.xmin) <= t && std::fabs(a.xmax - b.xmax) <= t && std::fabs(a.ymin - b.ymin) <= t &&
         std::fabs(a.ymax - b.ymax) <= t;
}

}  // namespace

void combineoutlines(zitem** outline, zholesec** loops) {
  if (outline == nullptr) return;
  if (*outline != nullptr && loops != nullptr) {
    zsize_tag e{};
    itemlistextent(*outline, &e);
    const float area = std::fabs(calcchainarea(*outline));
    for (zholesec** at = loops; *at != nullptr;) {
      zholesec* l = *at;
      zsize_tag le{};
      itemlistextent(l->items, &le);
      const float la = std::fabs(calcchainarea(l->items));
      // A loop around the very region the removed face covered was the gap
      // it filled: once the faces are one it is no hole.
      if (sameextent(e, le, kSameExtent) && std::fabs(la - area) <= kSameArea * std::max(area, 1.0f)) {
        *at = l->next;
        l->next = nullptr;
        CleanUpHoleSecStruct_impl(&l);
        continue;
      }
      at = &l->next;
    }
  }
  idelitemlist_impl(outline);
}

void removefacefromdesign(zfolddesign* d, zfoldface* face) {
  for (zfoldface** at = &d->facelist; *at != nullptr; at = &(*at)->next)
    if (*at == face) {
      *at = face->next;
      break;
    }
  if (face->facesection != nullptr) {
    unlinktreenode(face->facesection);
    // The section holds the face's own copies of its items.
    ideletetree_impl(&face->facesection);
  }
  face->next = nullptr;
  // The face's own mesh goes with it (the face record does not free it).
  if (face->mesh != nullptr && !face->mesh->inpool) freefacemesh(face->mesh);
  face->mesh = nullptr;
  freefoldface(face);
  renumberfacesecs(d);
  countfoldsfaces(d);
}

void forgetbendselection(zdoc_tag* doc, const zfoldface* face) {
  if (doc == nullptr || doc->foldmodel == nullptr || face == nullptr) return;
  std::erase_if(doc->foldmodel->bendselection, [face](const z3dstate::zbendsel& b) { return b.face == face; });
}

void removefoldfromdesign(zfolddesign* d, zfold* fold) {
  for (zfold** at = &d->foldlist; *at != nullptr; at = &(*at)->masterlink)
    if (*at == fold) {
      *at = fold->masterlink;
      break;
    }
  fold->masterlink = nullptr;
  freefold(fold);
  linkfolds(d);
  countfoldsfaces(d);
}

namespace {

bool hasfold(const zfolddesign* d, const zfold* fold) {
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (f == fold) return true;
  return false;
}

int faceposition(const zfolddesign* d, const zfoldface* face) {
  int n = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    ++n;
    if (f == face) return n;
  }
  return 0;
}

}  // namespace

void deletecrease(zdoc_tag* doc, zfolddesign* d, zfold* fold) {
  if (d == nullptr || fold == nullptr || !hasfold(d, fold)) return;
  zfoldface* kept = fold->firstface;
  zfoldface* merged = fold->secondface;
  if (merged == d->basefacep) std::swap(kept, merged);
  bool twice = false;
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (f != fold && ((f->firstface == kept && f->secondface == merged) || (f->firstface == merged && f->secondface == kept)))
      twice = true;
  if (!twice && kept != nullptr && merged != nullptr && kept != merged) {
    // The display data goes while every face is still listed: the merged
    // face's nodes and meshes are reached only through the face list.
    freedesign3ddata(doc, d);
    // Holes drawn into either outline are kept apart from the outer loops
    // the fold parts.
    zholesec* inner = nullptr;
    zitem* keptouter = outerloop(d, kept, &inner);
    zitem* mergedouter = outerloop(d, merged, &inner);
    std::vector<zitem*> a = pathbesidefold(keptouter, fold);
    std::vector<zitem*> b = pathbesidefold(mergedouter, fold);
    zitem* outline = nullptr;
    if (a.empty() || b.empty()) {
      // A face whose outline does not reach the fold keeps its whole outline.
      for (zitem* i : a) idelitemlist_impl(&i);
      for (zitem* i : b) idelitemlist_impl(&i);
      zitem*& whole = a.empty() ? keptouter : mergedouter;
      outline = whole;
      whole = nullptr;
    } else {
      // The merged face's path runs on from the end of the kept one.
      if (gap(a.back(), b.front()) > gap(a.back(), b.back()) + 1e-4f) {
        std::vector<zitem*> r(b.rbegin(), b.rend());
        for (zitem* i : r) reverseitem(i);
        b = r;
      }
      a.insert(a.end(), b.begin(), b.end());
      outline = chainof(a);
    }
    idelitemlist_impl(&keptouter);
    combineoutlines(&mergedouter, &inner);
    replacefaceoutline(doc, kept, &outline, inner);
    CleanUpHoleSecStruct_impl(&inner);
    kept->changed = 1;
    // The holes and inside lines of the merged face go with it to the kept one.
    zholesec** hole = &kept->loops;
    while (*hole != nullptr) hole = &(*hole)->next;
    *hole = merged->loops;
    merged->loops = nullptr;
    zitem** inside = &kept->insidelines;
    while (*inside != nullptr) inside = &(*inside)->next;
    *inside = merged->insidelines;
    merged->insidelines = nullptr;
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
      if (f->firstface == merged) f->firstface = kept;
      if (f->secondface == merged) f->secondface = kept;
    }
    // Con-lines drawn on the merged face, here and on the copies, go into
    // the undo step with it rather than name a freed face.
    z3dundostep* undo = getopenundo(doc);
    removefaceconlines(doc, undo, merged);
    if (doc != nullptr && doc->foldmodel != nullptr)
      for (zfolddesign* c = doc->foldmodel->designlist; c != nullptr; c = c->next)
        if (c != d && c->masterp == d)
          if (zfoldface* cf = matchitembyplace(merged, c->facelist)) {
            removefaceconlines(doc, undo, cf);
            forgetbendselection(doc, cf);
          }
    forgetbendselection(doc, merged);
    removefacefromdesign(d, merged);
  }
  removefoldfromdesign(d, fold);
  // Joints, mates, the fold selection and the undo and frame entries may
  // still name the freed fold.
  clearfoldrefs(doc, d, fold);
  d->baseface = static_cast<int16_t>(faceposition(d, d->basefacep));
  freedesign3ddata(doc, d);
  // The copies take the master's faces and folds again where their own
  // stood, so that they change alike.
  bool copies = false;
  if (doc != nullptr && doc->foldmodel != nullptr)
    for (zfolddesign* c = doc->foldmodel->designlist; c != nullptr; c = c->next)
      if (c != d && c->masterp == d) {
        freedesign3ddata(doc, c);
        copies = true;
      }
  if (copies) {
    refreshcopies(doc, d);
    for (zfolddesign* c = doc->foldmodel->designlist; c != nullptr; c = c->next)
      if (c != d && c->masterp == d) sharemasterfacesecs(c);
  }
  refolddesign(doc, d, copies);
  // The copies' faces were made anew: their con-lines find theirs again.
  if (copies) refindconlinefaces(doc, d);
}

int deletecreases(zdoc_tag* doc, z3dundostep* undo) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  if (s->foldselection == nullptr) return 0;
  const bool own = undo == nullptr;
  if (own) undo = push3dundo(s, 1);
  struct pick {
    zfolddesign* design;
    zfold* fold;
  };
  std::vector<pick> picks;
  for (zselnode3d* n = s->foldselection; n != nullptr; n = n->next) {
    zfolddesign* d = n->design != nullptr && n->design->masterp != nullptr ? n->design->masterp : n->design;
    // A fold picked on a copy stands for the master's fold at its place.
    for (zselnode3d* c = n; c != nullptr; c = c->chain)
      if (c->fold != nullptr) picks.push_back({d, d != n->design ? nearestfoldto(d, c->fold) : c->fold});
  }
  freesellist(&s->foldselection);
  for (const pick& p : picks) {
    // The step keeps each design's faces and folds as they were.
    recorddesignsnapshot(doc, p.design);
    deletecrease(doc, p.design, p.fold);
  }
  if (own && undo != nullptr) trim3dundo(doc);
  return 1;
}

int iDeleteCreases_impl(zdoc_tag* doc, zview_tag*) { return deletecreases(doc, nullptr); }
