#include "core/fold/designupkeep.h"

#include <utility>
#include <vector>

#include "core/fold/bendpose.h"
#include "core/fold/designmoves.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/sharedgroups.h"
#include "core/fold/undo3d.h"
#include "core/graphics/images.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

bool foldworked(zdoc_tag* doc, const zfold* fold) {
  if (fold == nullptr) return false;
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    for (const zfold* f = d->workingfolds; f != nullptr; f = f->working)
      if (f == fold) return true;
  return false;
}

template <typename Visit>
void eachframe(z3dstate* s, Visit visit) {
  for (z3danimation* a = s->animlist; a != nullptr; a = a->next)
    for (z3dchange* r : {a->behind, a->ahead})
      for (; r != nullptr; r = r->next) visit(r);
}

const zfolddesign* masterof(const zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

}  // namespace

void prunechangerecord(zdoc_tag* doc, int clear, z3dchange* record) {
  if (doc == nullptr || doc->foldmodel == nullptr || record == nullptr) return;
  for (z3dchangedesign** at = &record->designs; *at != nullptr;) {
    z3dchangedesign* e = *at;
    if (designexists(doc, e->design)) {
      if (clear != 0) e->basefacenumber = 0;
      at = &e->next;
      continue;
    }
    *at = e->next;
    releasechangedesign(&e);
  }
  for (z3dchangefold** at = &record->folds; *at != nullptr;) {
    z3dchangefold* e = *at;
    if (foldworked(doc, e->fold)) {
      at = &e->next;
      continue;
    }
    *at = e->next;
    releasechangefold(&e);
  }
  // A frame that kept the bend of a face of a design that is gone would
  // write into the freed face when it is stepped to.
  for (z3dchangecurve** at = &record->curves; *at != nullptr;) {
    z3dchangecurve* e = *at;
    if (designexists(doc, e->design)) {
      at = &e->next;
      continue;
    }
    *at = e->next;
    delete e;
  }
}

void repointundorecords(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  eachframe(s, [&](z3dchange* r) { prunechangerecord(doc, 0, r); });
  freechange(&s->pending);
}

void repointframes(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  eachframe(doc->foldmodel, [](z3dchange* r) {
    for (z3dchangedesign* e = r->designs; e != nullptr; e = e->next)
      if (e->design != nullptr) e->basefacenumber = static_cast<int16_t>(getfacenumber(e->design, e->design->basefacep));
  });
}

int countboardimageuses(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  std::vector<std::pair<zimage*, int32_t>> seen;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (masterof(d) != d || d->facesection == nullptr) continue;
    zitemtree* board = findsubsection(d->facesection, "BOARD");
    if (board == nullptr) continue;
    for (int number : {100, 200, 300}) {
      zitemtree* node = nullptr;
      finditembynum(board, number, &node);
      if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr || node->item->type != ITEM_IMAGE)
        continue;
      zimage* image = static_cast<zimageitem*>(node->item)->shared;
      if (image == nullptr) continue;
      bool known = false;
      for (auto& e : seen)
        if (e.first == image) {
          ++e.second;
          known = true;
          break;
        }
      if (!known && seen.size() < static_cast<size_t>(kMaxBoardImages)) seen.emplace_back(image, 1);
    }
  }
  for (const auto& e : seen) e.first->boarduses = e.second;
  return static_cast<int>(seen.size());
}

void movefacedata(zfolddesign* source, zfolddesign* target) {
  if (source == nullptr || target == nullptr) return;
  for (zfoldface *s = source->facelist, *t = target->facelist; s != nullptr && t != nullptr; s = s->next, t = t->next) {
    if (s->mesh != t->mesh) {
      if (t->mesh != nullptr && t->mesh->inpool == 0) freefacemesh(t->mesh);
      t->mesh = s->mesh;
      s->mesh = nullptr;
      if (zfacemesh* m = t->mesh; m != nullptr) {
        m->design = target;
        for (int k = 0; k < m->nadjacent && m->adjacent != nullptr; ++k)
          if (m->adjacent[k] != nullptr && target->foldlist != nullptr)
            m->adjacent[k] = nearestfoldto(target, m->adjacent[k]);
      }
    }
    if (s->savedoutline != t->savedoutline) {
      idelitemlist_impl(&t->savedoutline);
      t->savedoutline = s->savedoutline;
      s->savedoutline = nullptr;
    }
    t->outlinestate = s->outlinestate;
  }
}

void refreshcopies(zdoc_tag* doc, zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return;
  buildsharedgroups(design);
  if (design->matefolds == nullptr && design->basefacep != nullptr) makebaseface(doc, design, design->basefacep, 0);
  zfolddesign* master = const_cast<zfolddesign*>(masterof(design));
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d == design || d == master || masterof(d) != master) continue;
    refreshdesignfrom(doc, master, d);
    countfoldsfaces(d);
    buildsharedgroups(d);
    if (d->basefacep != nullptr) makebaseface(doc, d, d->basefacep, 0);
    reposedesign(doc, d);
  }
}
