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
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/matelabels.h"
#include "core/fold/mates.h"
#include "core/fold/modelediting.h"
#include "core/fold/refold.h"
#include "core/fold/toolrecords.h"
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

void refindface(zfoldface*& face, const zfoldface* oldfaces, zfoldface* newfaces) {
  const int n = face != nullptr ? facenumberin(oldfaces, face) : 0;
  if (n > 0) face = nthface(newfaces, n);
}

// Copies of the design's mates standing on the snapshot's faces and folds
// (by number), on their faces' label chains as the originals are, with the
// pairs they are joined in: a partner of the same design as its copy, once.
void keepmates(const zfolddesign* design, zdesignsnapshot* s) {
  s->keepsmates = true;
  std::vector<std::pair<const zfoldmate*, zfoldmate*>> copies;
  auto copyof = [&](const zfoldmate* m) -> zfoldmate* {
    for (const auto& [o, c] : copies)
      if (o == m) return c;
    return nullptr;
  };
  // The copies come with their bends' straight marks, as every copy of
  // the attachments does.
  s->mates = copybends(design);
  zfoldmate* c = s->mates;
  for (const zfoldmate* m = design->mates; m != nullptr && c != nullptr; m = m->next, c = c->next) {
    c->matefold = nullptr;
    c->driving = 0;
    c->face = nthface(s->faces, m->face != nullptr ? facenumberin(design->facelist, m->face) : 0);
    c->fold = nthmasterfold(s->folds, m->fold != nullptr ? foldnumberin(design->foldlist, m->fold) : 0);
    copies.push_back({m, c});
  }
  int n = 1;
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next, ++n)
    for (const zfoldmate* l = f->labels; l != nullptr; l = l->facenext)
      if (zfoldmate* c = copyof(l); c != nullptr && c->face == nthface(s->faces, n)) addfacematelabel(c, c->face);
  for (const auto& [m, c] : copies) {
    if (m->engaged == 0 || m->partner == nullptr) continue;
    zfoldmate* p = copyof(m->partner);
    bool seen = false;
    for (const zsnapshotpair& e : s->pairs) seen = seen || (p != nullptr && e.mate == p && e.partner == c);
    if (seen) continue;
    zsnapshotpair e;
    e.mate = c;
    e.partner = p != nullptr ? p : m->partner;
    std::memcpy(e.transform, m->transform, sizeof e.transform);
    s->pairs.push_back(e);
  }
}

// The pairs the design's mates are joined in, each once.
std::vector<zsnapshotpair> livepairs(const zfolddesign* d) {
  std::vector<zsnapshotpair> out;
  for (zfoldmate* m = d->mates; m != nullptr; m = m->next) {
    if (m->engaged == 0 || m->partner == nullptr) continue;
    bool seen = false;
    for (const zsnapshotpair& e : out) seen = seen || (e.mate == m->partner && e.partner == m);
    if (seen) continue;
    zsnapshotpair e;
    e.mate = m;
    e.partner = m->partner;
    std::memcpy(e.transform, m->transform, sizeof e.transform);
    out.push_back(e);
  }
  return out;
}

// No mate or link entry of any design holds the records any longer.
void forgetjoints(z3dstate* st, const std::vector<zfoldjoint*>& gone) {
  if (gone.empty()) return;
  for (zfolddesign* o = st->designlist; o != nullptr; o = o->next) {
    for (zfoldmate* m = o->mates; m != nullptr; m = m->next)
      for (zfoldjoint* j : gone) std::erase(m->links, j);
    for (zlinkentry* e = o->links; e != nullptr; e = e->next) {
      for (zfoldjoint* j : gone) std::erase(e->joints, j);
      e->njoints = static_cast<int32_t>(e->joints.size());
    }
  }
}

void freejointchain(zfoldjoint** list) {
  while (zfoldjoint* j = *list) {
    *list = j->next;
    freejoint(j);
  }
}

// Copies of the design's joint records standing on its own folds and faces
// alone that none of its mates holds, on the snapshot's by number: those of
// its pairs are made again when the pairs close.
void keepjoints(const zfolddesign* design, zdesignsnapshot* s) {
  zfoldjoint** tail = &s->joints;
  for (const zfoldjoint* j = design->joints; j != nullptr; j = j->next) {
    bool held = j->partner != nullptr && j->partner != design;
    for (const zfoldmate* m = design->mates; m != nullptr && !held; m = m->next)
      held = std::find(m->links.begin(), m->links.end(), j) != m->links.end();
    if (held) continue;
    zfoldjoint* c = takejointrecord();
    *c = *j;
    c->next = nullptr;
    bool own = true;
    for (int k = 0; k < c->nfolds && k < kJointFolds && own; ++k)
      if (j->folds[k] != nullptr) {
        c->folds[k] = nthmasterfold(s->folds, foldnumberin(design->foldlist, j->folds[k]));
        own = c->folds[k] != nullptr;
      }
    for (int k = 0; k < c->nfaces && k < kJointFaces && own; ++k)
      if (j->faces[k] != nullptr) {
        c->faces[k] = nthface(s->faces, facenumberin(design->facelist, j->faces[k]));
        own = c->faces[k] != nullptr;
      }
    if (!own) {
      freejoint(c);
      continue;
    }
    *tail = c;
    tail = &c->next;
  }
}

// The other undo and redo steps name the design's folds and faces by
// pointer: those naming ones now kept aside take the ones of the same
// numbers coming back, or undoing them later would turn or bend folds and
// faces the design no longer holds (and that go when this step goes). The
// step holding the snapshot is left alone: it applies its own entries
// before trading, to the side it trades in.
void refindstepentries(z3dstate* st, const zdesignsnapshot* s, zfolddesign* d, const zfold* oldfolds,
                       const zfoldface* oldfaces) {
  for (z3dundostep* list : {st->undohead, st->redohead})
    for (z3dundostep* step = list; step != nullptr; step = step->next) {
      bool own = false;
      for (const zdesignsnapshot* n = step->snapshots; n != nullptr && !own; n = n->next) own = n == s;
      if (own) continue;
      for (zundoangle& a : step->angles)
        if (a.design == d) refindfold(a.fold, oldfolds, d->foldlist);
      for (zpendingundo* p = step->pending; p != nullptr; p = p->next)
        for (zundoangle& a : p->angles)
          if (a.design == d) refindfold(a.fold, oldfolds, d->foldlist);
      for (zundobend& b : step->bends)
        if (b.design == d) refindface(b.face, oldfaces, d->facelist);
    }
  // So do the animation frames, the edits since the current frame and the
  // change records: stepping to a frame after the step holding the folds
  // aside is gone would turn folds already freed.
  const auto refindchange = [&](z3dchange* r) {
    for (; r != nullptr; r = r->next) {
      for (z3dchangefold* e = r->folds; e != nullptr; e = e->next) refindfold(e->fold, oldfolds, d->foldlist);
      for (z3dchangecurve* e = r->curves; e != nullptr; e = e->next)
        if (e->design == d) refindface(e->face, oldfaces, d->facelist);
    }
  };
  for (z3danimation* a = st->animlist; a != nullptr; a = a->next) {
    refindchange(a->behind);
    refindchange(a->ahead);
  }
  refindchange(st->pending);
  refindchange(st->changeundo);
  refindchange(st->changeredo);
}

// The marked faces and the construction-line, panel and copy-panel tools'
// picks name the design's faces and folds too: they take those of the same numbers coming back, or the
// next clear of the marks releases faces already freed. A pick left
// without its face or fold is given up.
void refindtoolpicks(z3dstate* st, zfolddesign* d, const zfold* oldfolds, const zfoldface* oldfaces) {
  for (z3dstate::zbendsel& b : st->bendselection)
    if (b.design == d) refindface(b.face, oldfaces, d->facelist);
  std::erase_if(st->bendselection, [&](const z3dstate::zbendsel& b) { return b.design == d && b.face == nullptr; });
  if (z3dconlinetool* t = st->conlinedata)
    for (z3dconlineentry& e : t->entries)
      if (e.design == d) refindface(e.face, oldfaces, d->facelist);
  if (zpaneltool* t = st->paneldata) {
    if (t->design == d) refindface(t->face, oldfaces, d->facelist);
    refindfold(t->existingfold, oldfolds, d->foldlist);
    for (zpaneledge& e : t->edges)
      if (e.design == d) refindface(e.face, oldfaces, d->facelist);
    for (zpanelside& e : t->sides)
      if (e.edge.design == d) refindface(e.edge.face, oldfaces, d->facelist);
  }
  zcopypanel* c = st->copypaneldata;
  if (c == nullptr) return;
  bool lost = false;
  if (c->design == d) {
    const auto face = [&](zfoldface*& f) {
      if (f == nullptr) return;
      refindface(f, oldfaces, d->facelist);
      lost = lost || f == nullptr;
    };
    const auto fold = [&](zfold*& f) {
      if (f == nullptr) return;
      refindfold(f, oldfolds, d->foldlist);
      lost = lost || f == nullptr;
    };
    face(c->panel);
    fold(c->hinge);
    for (zfoldface*& f : c->faces) face(f);
    for (zfold*& f : c->folds) fold(f);
  }
  if (lost) {
    c->faces.clear();
    c->folds.clear();
    c->panel = nullptr;
    c->hinge = nullptr;
    c->target = nullptr;
    c->targetdesign = nullptr;
    c->preview.clear();
    c->state = 0;
    return;
  }
  if (c->targetdesign == d && c->target != nullptr) {
    refindface(c->target, oldfaces, d->facelist);
    if (c->target == nullptr) {
      c->targetdesign = nullptr;
      c->preview.clear();
      if (c->state > 1) c->state = 1;
    }
  }
}

// Joint records naming folds or faces kept aside take those of the same
// numbers among the ones coming back; a record left without one of them
// goes, and the mates and glue entries holding it forget it.
void refindjoints(z3dstate* st, const zfold* oldfolds, zfolddesign* d, const zfoldface* oldfaces) {
  std::vector<zfoldjoint*> gone;
  for (zfolddesign* o = st->designlist; o != nullptr; o = o->next)
    for (zfoldjoint** slot = &o->joints; *slot != nullptr;) {
      zfoldjoint* j = *slot;
      bool whole = true;
      for (int k = 0; k < j->nfolds && k < kJointFolds; ++k) {
        if (j->folds[k] == nullptr) continue;
        refindfold(j->folds[k], oldfolds, d->foldlist);
        whole = whole && j->folds[k] != nullptr;
      }
      for (int k = 0; k < j->nfaces && k < kJointFaces; ++k) {
        if (j->faces[k] == nullptr) continue;
        refindface(j->faces[k], oldfaces, d->facelist);
        whole = whole && j->faces[k] != nullptr;
      }
      if (whole) {
        slot = &j->next;
        continue;
      }
      *slot = j->next;
      j->next = nullptr;
      gone.push_back(j);
    }
  forgetjoints(st, gone);
  for (zfoldjoint* j : gone) freejoint(j);
}

}  // namespace

zdesignsnapshot::~zdesignsnapshot() {
  // The mates first: each leaves its face's label chain.
  freematelist(&mates);
  freejointchain(&joints);
  freefacelist(&faces);
  freefoldlist(&folds);
}

zdesignsnapshot* makedesignsnapshot(zfolddesign* design, bool withmates) {
  if (design == nullptr) return nullptr;
  // The copies are built on a scratch design that never joins a list; its
  // lists are taken over before it goes.
  zfolddesign scratch;
  scratch.reals3[1] = design->reals3[1];
  copydesignfaces(design, &scratch);
  copyfaceextras(design->facelist, scratch.facelist);
  copydesignfolds(nullptr, design, &scratch, true, true, nullptr, nullptr);
  copybenddata(design, &scratch);
  // The bend copy duplicated the design's own joint records onto the
  // scratch design, whose lists are never freed with it.
  freejointchain(&scratch.joints);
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
  if (withmates) {
    keepmates(design, s);
    keepjoints(design, s);
  }
  return s;
}

bool recorddesignsnapshot(zdoc_tag* doc, zfolddesign* design, bool withmates) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return false;
  const z3dstate* st = doc->foldmodel;
  if (st->undoopen != 1 && st->undoopen != 2) return false;
  z3dundostep* step = getopenundo(doc);
  if (step == nullptr) return false;
  for (const zdesignsnapshot* s = step->snapshots; s != nullptr; s = s->next)
    if (s->design == design) return true;
  zdesignsnapshot* s = makedesignsnapshot(design, withmates);
  if (s == nullptr) return false;
  s->next = step->snapshots;
  step->snapshots = s;
  return true;
}

namespace {

void letgo(zdoc_tag* doc, const std::vector<zdesignsnapshot*>& list) {
  std::vector<zdesignsnapshot*> going;
  for (zdesignsnapshot* s : list)
    if (s->keepsmates && !s->released && designexists(doc, s->design)) going.push_back(s);
  // Letting go of one mate lets go of the same mate on the design's other
  // placements: every pair is noted before any goes.
  for (zdesignsnapshot* s : going) s->outgoing = livepairs(s->design);
  for (zdesignsnapshot* s : going) {
    for (zfoldmate* m = s->design->mates; m != nullptr; m = m->next)
      if (matetied(m)) unmatemate(doc, m, nullptr);
    s->released = true;
  }
}

}  // namespace

void releasesnapshotmates(zdoc_tag* doc, zdesignsnapshot* first) {
  std::vector<zdesignsnapshot*> list;
  for (zdesignsnapshot* s = first; s != nullptr; s = s->next) list.push_back(s);
  letgo(doc, list);
}

bool swapdesignsnapshot(zdoc_tag* doc, zdesignsnapshot* s) {
  if (doc == nullptr || s == nullptr || !designexists(doc, s->design)) return false;
  zfolddesign* d = s->design;
  z3dstate* st = doc->foldmodel;
  // Mates going out with their faces let go of their partners while they
  // are still the design's, the pairs noted for the way back.
  std::vector<zsnapshotpair> pairs;
  if (s->keepsmates) {
    letgo(doc, {s});
    pairs = std::move(s->outgoing);
    s->outgoing.clear();
    s->released = false;
    std::swap(d->mates, s->mates);
    std::swap(pairs, s->pairs);
    std::swap(d->joints, s->joints);
    std::vector<zfoldjoint*> out;
    for (zfoldjoint* j = s->joints; j != nullptr; j = j->next) out.push_back(j);
    forgetjoints(st, out);
  }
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
  // far ends of other designs' links alike, and the folds mate folds were
  // made from: the folds kept aside are freed with the snapshot.
  for (zfolddesign* o = st->designlist; o != nullptr; o = o->next) {
    for (zlinkentry* l = o->links; l != nullptr; l = l->next) {
      refindfold(l->fold, oldfolds, d->foldlist);
      refindfold(l->otherfold, oldfolds, d->foldlist);
    }
    for (zfold* f = o->matefolds; f != nullptr; f = f->masterlink) refindfold(f->sourcefold, oldfolds, d->foldlist);
  }
  // The refold poses the faces from the joints as it finds them: it never
  // makes them again.
  refindjoints(st, oldfolds, d, oldfaces);
  refindstepentries(st, s, d, oldfolds, oldfaces);
  refindtoolpicks(st, d, oldfolds, oldfaces);
  d->foldorder = nullptr;
  linkfolds(d);
  countfoldsfaces(d);
  // Glue flaps that stayed and mate folds stood on the faces and folds now
  // kept aside; mates that came back stand on their own.
  if (!s->keepsmates)
    for (zfoldmate* m = d->mates; m != nullptr; m = m->next) {
      if (m->face != nullptr) m->face = matchitembyplace(m->face, d->facelist);
      if (m->fold != nullptr) m->fold = nearestfoldto(d, m->fold);
    }
  for (zfold* f = d->matefolds; f != nullptr; f = f->masterlink)
    if (f->firstface != nullptr) f->firstface = matchitembyplace(f->firstface, d->facelist);
  // A selected fold may be one of those kept aside.
  if (doc->foldmodel->foldselection != nullptr) freesellist(&doc->foldmodel->foldselection);
  // The face sections hold the outlines of the faces coming back (a copy
  // following its master shares the master's, refreshed with it).
  if (!s->followsmaster) {
    refindfacesecs(d);
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) refillfacesection(f);
  }
  relinkconlinefaces(doc);
  // The pairs of the mates coming back join again where the partner is
  // still listed and free; their rings close without folding, the angles
  // having come back with the folds.
  std::vector<zfolddesign*> partners;
  for (const zsnapshotpair& e : pairs) {
    if (!matelisted(doc, e.mate) || !matelisted(doc, e.partner) || e.mate == e.partner) continue;
    if (e.mate->engaged != 0 || e.partner->engaged != 0 || e.partner->partner != nullptr) continue;
    relinkmate(doc, e.mate, e.partner, e.transform);
    closemate(doc, e.mate, 0, 0);
    zfolddesign* q = e.partner->design;
    if (q != nullptr && q != d && std::find(partners.begin(), partners.end(), q) == partners.end()) partners.push_back(q);
  }
  freedesign3ddata(doc, d);
  if (!s->followsmaster) refolddesign(doc, d, false);
  if (!partners.empty()) refoldset(doc, partners, st->designlist, !s->followsmaster);
  return true;
}
