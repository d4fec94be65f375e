// Set-up and release of a 3D document's state: its sections, the designs of
// an abandoned conversion and the first folding failure.
#include "core/fold/docsetup3d.h"

#include "core/fold/baseface.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/measure3d.h"
#include "core/fold/render3d.h"
#include "core/fold/unfolded.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {
int32_t glive3dstates = 0;
}  // namespace

int32_t live3dstates() { return glive3dstates; }
void note3dstate(int delta) { glive3dstates += delta; }

int iinit3ddoc_impl(zdoc_tag* doc, int withd1) {
  if (doc == nullptr) return 0;
  if (doc->foldmodel == nullptr) new3dstate(&doc->foldmodel);
  newfolddocument(doc, withd1 != 0);
  return varexists(doc, "FOLD.NBASES") ? 1 : 0;
}

void freestatechanges(z3dstate* s) {
  if (s == nullptr) return;
  freechangelist(&s->changeundo);
  freechangelist(&s->changeredo);
  freechange(&s->pending);
  freestateanimations(s);
  s->curanim = nullptr;
  while (s->ranges != nullptr) {
    zdesignrange* r = s->ranges;
    s->ranges = r->next;
    delete r;
  }
  while (s->extents != nullptr) {
    zextentnode* e = s->extents;
    s->extents = e->next;
    delete e;
  }
  clearfoldfailure(s);
}

void free3dstate(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  // The releases below work on the current state; another document's state
  // that was current stays so, this one is current no more once it goes.
  z3dstate* was = getcur3dstate();
  setcur3dstate(s);
  // The renderer lets go first: its display data point into the faces
  // and meshes freed below.
  releaserenderdoc(doc);
  forgetbasefacechoice(doc);
  releasedragbitmap(doc);
  releasedisplaydata(doc);
  clearshadow(doc);
  freestaterecords(s);
  note3dstate(-1);
  delete s;
  doc->foldmodel = nullptr;
  setcur3dstate(was == s ? nullptr : was);
}

void releaseshadowgl(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s != nullptr && s->shadowgrid != nullptr) releaseshadowobjects(s->shadowgrid);
}

void clearshadow(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || s->shadowgrid == nullptr) return;
  releaseshadowobjects(s->shadowgrid);
  delete s->shadowgrid;
  s->shadowgrid = nullptr;
}

void free3dundolist(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  freechangelist(&doc->foldmodel->changeundo);
  doc->foldmodel->recording = 0;
}

void recordfoldfailure(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int code) {
  if (doc == nullptr || doc->foldmodel == nullptr || face == nullptr) return;
  z3dstate* s = doc->foldmodel;
  if (s->failface != nullptr) return;
  s->failcode = code;
  s->failface = face;
  s->faildesign = design;
  zitem* tail = nullptr;
  s->failitems = face->outlineitems != nullptr ? icopyitemlist_impl(face->outlineitems, &tail) : nullptr;
  if (design != nullptr) design->bendsvalid = 0;
}

void clearfoldfailure(z3dstate* s) {
  if (s == nullptr) return;
  if (s->failitems != nullptr) idelitemlist_impl(&s->failitems);
  s->failcode = 0;
  s->failface = nullptr;
  s->faildesign = nullptr;
}

void freenewdesigns(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  zfolddesign* list = s->newdesigns;
  if (list == nullptr) return;
  // Their face sections go unless a design that stays shares them.
  for (zfolddesign* d = list; d != nullptr; d = d->next) {
    zitemtree* sec = d->facesection;
    if (sec == nullptr) continue;
    bool kept = false;
    for (const zfolddesign* o = s->designlist; o != nullptr && !kept; o = o->next) kept = o->facesection == sec;
    for (zfolddesign* e = d; e != nullptr; e = e->next)
      if (e->facesection == sec) e->facesection = nullptr;
    if (kept) continue;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->facesection = nullptr;
    if (s->unfoldedsection != nullptr || sec->parent != nullptr) unlinktreenode(sec);
    ideletetree_impl(&sec);
  }
  freedesignlist(&list, 0);
  s->newdesigns = nullptr;
}

void discardnewdesigns(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  if (s->newdesigns == nullptr) return;
  zfolddesign** slot = &s->designlist;
  while (*slot != nullptr && *slot != s->newdesigns) slot = &(*slot)->next;
  if (*slot == nullptr) return;
  *slot = nullptr;
  freenewdesigns(doc);
  s->newdesigns = nullptr;
}

zitem* iGetCurveFoldErrorLines_impl(zdoc_tag* doc, zdoc_tag* design) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || s->failitems == nullptr) return nullptr;
  // The outline was folded on the side the design is seen from: it goes
  // back to the flat design's own side for the caller to show.
  zitem* lines = s->failitems;
  s->failitems = nullptr;
  ztransform_tag side;
  if (getdesignside(design, &side)) itransitemlist_impl(&side, lines);
  // Handed over, the failure is forgotten: the next one is recorded again.
  s->failcode = 0;
  s->failface = nullptr;
  s->faildesign = nullptr;
  return lines;
}
