// Design snapshots of the 3D undo: the faces and folds a step puts back.
#include "core/fold/designsnapshot.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/fold/designmoves.h"
#include "core/fold/displaydata.h"
#include "core/fold/editservices.h"
#include "core/fold/facedomains.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/refold.h"
#include "core/fold/release3d.h"
#include "core/fold/undo3d.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

zitem* copyof(const zitem* l) { return l != nullptr ? icopyitemlist_impl(l, nullptr) : nullptr; }

// The holes and inside lines copydesignfaces leaves out, face by face.
void copyfaceextras(const zfoldface* from, zfoldface* to) {
  for (; from != nullptr && to != nullptr; from = from->next, to = to->next) {
    zholesec** tail = &to->loops;
    for (const zholesec* l = from->loops; l != nullptr; l = l->next) {
      zholesec* c = nullptr;
      newloop(&c);
      zitem* its = l->items;
      if (its == nullptr && l->tree != nullptr) gettreeitems(l->tree, &its);
      c->items = copyof(its);
      *tail = c;
      tail = &c->next;
    }
    to->insidelines = copyof(from->insidelines);
    to->facetransform = from->facetransform;
  }
}

int facenumberin(const zfoldface* list, const zfoldface* face) {
  int n = 1;
  for (const zfoldface* f = list; f != nullptr; f = f->next, ++n)
    if (f == face) return n;
  return 0;
}

zfoldface* nthface(zfoldface* list, int n) {
  for (int k = 1; list != nullptr; list = list->next, ++k)
    if (k == n) return list;
  return nullptr;
}

int foldnumberin(const zfold* list, const zfold* fold) {
  int n = 1;
  for (const zfold* f = list; f != nullptr; f = f->masterlink, ++n)
    if (f == fold) return n;
  return 0;
}

zfold* nthmasterfold(zfold* list, int n) {
  for (int k = 1; list != nullptr; list = list->masterlink, ++k)
    if (k == n) return list;
  return nullptr;
}

// A fold of the list kept aside becomes the fold of its number among those
// coming back, or none when they are fewer; any other fold stays.
void refindfold(zfold*& fold, const zfold* oldfolds, zfold* newfolds) {
  const int n = fold != nullptr ? foldnumberin(oldfolds, fold) : 0;
  if (n > 0) fold = nthmasterfold(newfolds, n);
}

}  // namespace

zdesignsnapshot::~zdesignsnapshot() {
  freefacelist(&faces);
  freefoldlist(&folds);
}

zdesignsnapshot* makedesignsnapshot(zfolddesign* design) {
  if (design == nullptr) return nullptr;
  // The copies are built on a scratch design that never joins a list; its
  // lists are taken over before it goes.
  zfolddesign scratch;
  scratch.reals3[1] = design->reals3[1];
  copydesignfaces(design, &scratch);
  copyfaceextras(design->facelist, scratch.facelist);
  copydesignfolds(nullptr, design, &scratch, true, true, nullptr, nullptr);
  copybenddata(design, &scratch);
  auto* s = new zdesignsnapshot;
  s->design = design;
  s->faces = scratch.facelist;
  s->folds = scratch.foldlist;
  scratch.facelist = nullptr;
  scratch.foldlist = nullptr;
  scratch.workingfolds = nullptr;
  scratch.foldorder = nullptr;
  // The copied folds belong to the design they will stand in.
  for (zfold* f = s->folds; f != nullptr; f = f->masterlink) {
    f->design = design;
    f->working = nullptr;
  }
  s->baseface = static_cast<int16_t>(facenumberin(design->facelist, design->basefacep));
  s->filename = design->designname;
  return s;
}

bool recorddesignsnapshot(zdoc_tag* doc, zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return false;
  const z3dstate* st = doc->foldmodel;
  if (st->undoopen != 1 && st->undoopen != 2) return false;
  z3dundostep* step = getopenundo(doc);
  if (step == nullptr) return false;
  for (const zdesignsnapshot* s = step->snapshots; s != nullptr; s = s->next)
    if (s->design == design) return true;
  zdesignsnapshot* s = makedesignsnapshot(design);
  if (s == nullptr) return false;
  s->next = step->snapshots;
  step->snapshots = s;
  return true;
}

bool swapdesignsnapshot(zdoc_tag* doc, zdesignsnapshot* s) {
  if (doc == nullptr || s == nullptr || !designexists(doc, s->design)) return false;
  zfolddesign* d = s->design;
  // The display data of the faces going out (their meshes and nodes, and
  // those the copies share) are released while they are still the design's:
  // kept aside, they would never be freed.
  releasemasterdisplay(doc, d);
  const int16_t base = static_cast<int16_t>(facenumberin(d->facelist, d->basefacep));
  zfoldface* oldfaces = d->facelist;
  zfold* oldfolds = d->foldlist;
  d->facelist = s->faces;
  d->foldlist = s->folds;
  s->faces = oldfaces;
  s->folds = oldfolds;
  for (zfold* f = s->folds; f != nullptr; f = f->masterlink) f->working = nullptr;
  d->basefacep = nthface(d->facelist, s->baseface);
  if (d->basefacep == nullptr) d->basefacep = d->facelist;
  s->baseface = base;
  // Link entries stood on faces now kept aside: each takes the face of
  // its number among the faces coming back.
  for (zlinkentry* l = d->links; l != nullptr; l = l->next) {
    const int n = l->face != nullptr ? facenumberin(oldfaces, l->face) : 0;
    if (n > 0) l->face = nthface(d->facelist, n);
  }
  // So do the folds links are glued along, the design's own links and the
  // far ends of other designs' links alike: the folds kept aside are freed
  // with the snapshot.
  for (zfolddesign* o = doc->foldmodel->designlist; o != nullptr; o = o->next)
    for (zlinkentry* l = o->links; l != nullptr; l = l->next) {
      refindfold(l->fold, oldfolds, d->foldlist);
      refindfold(l->otherfold, oldfolds, d->foldlist);
    }
  d->foldorder = nullptr;
  linkfolds(d);
  countfoldsfaces(d);
  // Glue flaps and mate folds stood on the faces and folds now kept aside.
  for (zfoldmate* m = d->mates; m != nullptr; m = m->next) {
    if (m->face != nullptr) m->face = matchitembyplace(m->face, d->facelist);
    if (m->fold != nullptr) m->fold = nearestfoldto(d, m->fold);
  }
  for (zfold* f = d->matefolds; f != nullptr; f = f->masterlink)
    if (f->firstface != nullptr) f->firstface = matchitembyplace(f->firstface, d->facelist);
  // A selected fold may be one of those kept aside.
  if (doc->foldmodel->foldselection != nullptr) freesellist(&doc->foldmodel->foldselection);
  // The face sections hold the outlines of the faces coming back.
  refindfacesecs(d);
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) refillfacesection(f);
  relinkconlinefaces(doc);
  freedesign3ddata(doc, d);
  refolddesign(doc, d, false);
  return true;
}
