#include "core/fold/foldrefs.h"

#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/toolrecords.h"
#include "core/fold/undo3d.h"
#include "core/model/doc.h"

namespace {

template <typename T>
void swapref(T*& slot, T* from, T* to) {
  if (slot == from) slot = to;
}

void swapsteps(z3dundostep* step, zfold* from, zfold* to) {
  for (; step != nullptr; step = step->next)
    for (zundoangle& a : step->angles) swapref(a.fold, from, to);
}

}  // namespace

void replacefoldrefs(zdoc_tag* doc, zfold* from, zfold* to) {
  if (doc == nullptr || doc->foldmodel == nullptr || from == nullptr || to == nullptr || from == to) return;
  z3dstate* s = doc->foldmodel;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    for (zfoldjoint* j = d->joints; j != nullptr; j = j->next)
      for (int k = 0; k < j->nfolds && k < kJointFolds; ++k) swapref(j->folds[k], from, to);
    for (zlinkentry* e = d->links; e != nullptr; e = e->next) {
      swapref(e->fold, from, to);
      swapref(e->otherfold, from, to);
    }
    for (zfoldmate* m = d->mates; m != nullptr; m = m->next) {
      swapref(m->fold, from, to);
      swapref(m->matefold, from, to);
    }
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) swapref(f->sourcefold, from, to);
    for (zfold* f = d->matefolds; f != nullptr; f = f->masterlink) swapref(f->sourcefold, from, to);
  }
  for (zselnode3d* g = s->foldselection; g != nullptr; g = g->next)
    for (zselnode3d* n = g; n != nullptr; n = n->chain) {
      swapref(n->fold, from, to);
      if (n->second == from) n->second = to;
    }
  swapsteps(s->undohead, from, to);
  swapsteps(s->redohead, from, to);
  if (s->paneldata != nullptr) swapref(s->paneldata->existingfold, from, to);
  if (s->copypaneldata != nullptr) {
    for (zfold*& f : s->copypaneldata->folds) swapref(f, from, to);
    swapref(s->copypaneldata->hinge, from, to);
  }
}
