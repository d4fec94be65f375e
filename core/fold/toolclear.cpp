/*
 * Frees the working records that the 3D editing tools hang from the document's 3D state. The
 * iClear functions end one tool on a live document and, for array copies and window stretches,
 * deal with its unfinished preview first; freetoolrecords drops the records of a state that is
 * going and moves no design. Arrays inside the records are released with free and the records
 * themselves with delete. The state's pointers are emptied afterwards, so clearing twice does no
 * harm.
 */
#include <cstdlib>

#include "core/fold/contacts.h"
#include "core/fold/designmoves.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/stretchrecord.h"
#include "core/fold/toolrecords.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// Stretch entries are taken and returned at every drag; never given back
// to the allocator.
zstretchentry* freestretchentries = nullptr;

z3dstate* stateof(zdoc_tag* doc) { return doc != nullptr ? doc->foldmodel : nullptr; }

void freestretch(zdoc_tag* doc, zstretch* s) {
  while (s->entries != nullptr) {
    // The link must be read first, because givestretchentry overwrites it to chain the entry into
    // the pool.
    zstretchentry* next = s->entries->next;
    givestretchentry(s->entries);
    s->entries = next;
  }
  for (int i = 0; i < s->nparts && s->parts != nullptr; ++i) {
    for (void*& b : s->parts[i].buffers) std::free(b);
    deletelooplist(&s->parts[i].loops);
  }
  std::free(s->parts);
  for (void*& b : s->buffers) std::free(b);
  // The stretched designs are drawn from their faces again; a state that
  // is going takes its designs with it.
  for (int i = 0; doc != nullptr && i < s->ndesigns && s->designs != nullptr; ++i)
    if (s->designs[i] != nullptr) releasedesignfaces(doc, s->designs[i]);
  std::free(s->designs);
  delete s->set;
  delete s;
}

// Goes through the whole fixed array and not just the panels counted, so the list pointers of
// unused places must be null.
void freepanellists(zpaneltool* p) {
  for (zpanelnew& n : p->panels)
    for (zitem*& l : n.lists) idelitemlist_impl(&l);
}

}  // namespace

bool designrefpoint(const zfolddesign* d, float out[3]) {
  const zmatrix3d* t = nullptr;
  if (d->vertexdata != nullptr) t = &d->transform;
  else if (d->basefacep != nullptr) t = &d->basefacep->facetransform;
  else if (d->facelist != nullptr) t = &d->facelist->facetransform;
  if (t == nullptr) return false;
  // Elements 9 to 11 of the matrix hold the translation. When false is returned, out has not been
  // written.
  for (int i = 0; i < 3; ++i) out[i] = t->m[9 + i];
  return true;
}

void freetabslottool(ztabslottool** t) {
  if (t == nullptr || *t == nullptr) return;
  std::free((*t)->entries);
  delete *t;
  *t = nullptr;
}

// Only the array of member pointers is freed; the faces belong to their designs. The plane is
// reset and not deleted, since it sits inside the plane drag record.
void cleardragplane(zdragplane* p) {
  if (p == nullptr) return;
  std::free(p->members);
  idelitemlist_impl(&p->planeoutline);
  *p = zdragplane{};
}

void deleteplanedrag(zplanedrag** drag) {
  if (drag == nullptr || *drag == nullptr) return;
  for (zholesec*& l : (*drag)->loops) deletelooplist(&l);
  deletelooplist(&(*drag)->region);
  cleardragplane(&(*drag)->plane);
  delete *drag;
  *drag = nullptr;
}

// A pooled entry still carries its old link and loop pointers, so it is cleared after it has been
// unhooked from the pool.
zstretchentry* newstretchentry() {
  zstretchentry* e = freestretchentries;
  if (e != nullptr) freestretchentries = e->next;
  else e = new zstretchentry;
  *e = zstretchentry{};
  return e;
}

// The loops are freed on the way in, so waiting entries hold no geometry. An entry must not be
// given back twice: it would become its own successor, and the pool would hand it out again and
// again.
void givestretchentry(zstretchentry* e) {
  if (e == nullptr) return;
  deletelooplist(&e->loops[0]);
  deletelooplist(&e->loops[1]);
  e->next = freestretchentries;
  freestretchentries = e;
}

void freecollisiondata(z3dstate* s) {
  zcollision* c = s != nullptr ? s->collisiondata : nullptr;
  if (c == nullptr) return;
  // The display slots hang from the intervals and have to go before the array does; a count
  // without an array is passed over.
  for (int i = 0; i < c->count && c->intervals != nullptr; ++i)
    for (void*& slot : c->intervals[i].display) std::free(slot);
  std::free(c->intervals);
  delete c;
  s->collisiondata = nullptr;
}

void clearcollisionrecord(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return;
  // The pick mode is reset even when there is no record to free.
  s->pickmode = 0;
  freecollisiondata(s);
}

void freecopypaneldata(z3dstate* s) {
  if (s == nullptr || s->copypaneldata == nullptr) return;
  std::free(s->copypaneldata->indices);
  std::free(s->copypaneldata->entries);
  // Deleting the record also frees its vectors, but the faces and folds they point to stay with
  // their designs.
  delete s->copypaneldata;
  s->copypaneldata = nullptr;
}

// Unlike iClearArrayCopyData_impl, this leaves the designs where an unapplied array copy has put
// them and does not touch the undo steps.
void freetoolrecords(z3dstate* s) {
  if (s == nullptr) return;
  freecontacts(&s->contacts);
  delete s->conlinedata;
  s->conlinedata = nullptr;
  if (s->arraycopydata != nullptr) {
    std::free(s->arraycopydata->designs);
    deletelooplist(&s->arraycopydata->loops);
    delete s->arraycopydata;
    s->arraycopydata = nullptr;
  }
  if (s->collisiondata != nullptr) {
    for (int i = 0; i < s->collisiondata->count && s->collisiondata->intervals != nullptr; ++i)
      for (void*& slot : s->collisiondata->intervals[i].display) std::free(slot);
    std::free(s->collisiondata->intervals);
    delete s->collisiondata;
    s->collisiondata = nullptr;
  }
  deleteplanedrag(&s->planedragdata);
  if (s->paneldata != nullptr) {
    freepanellists(s->paneldata);
    delete s->paneldata;
    s->paneldata = nullptr;
  }
  s->panelsnappoints.clear();
  freecopypaneldata(s);
  if (s->stretchdata != nullptr) {
    // Without a document freestretch skips releasing the designs' faces.
    freestretch(nullptr, s->stretchdata);
    s->stretchdata = nullptr;
  }
  freetabslottool(&s->tabslotdata);
  freesellist(&s->conlinesel[0]);
  freesellist(&s->conlinesel[1]);
}

void iClear3dConLine_impl(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return;
  delete s->conlinedata;
  s->conlinedata = nullptr;
}

void iClear3DconlineSel_impl(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return;
  freesellist(&s->conlinesel[0]);
  freesellist(&s->conlinesel[1]);
  freesellist(&s->foldselection);
}

void iClearArrayCopyData_impl(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return;
  zarraycopy* a = s->arraycopydata;
  if (a != nullptr) {
    // The position is read once, before the loop moves the first design too. With origin (10, 0,
    // 0) and the first design now at (14, 3, 0), every design shifts by (-4, -3, 0), so their
    // places relative to each other are kept.
    float now[3];
    // An array copy that was not applied puts every design back where the
    // tool found it.
    if (a->committed == 0 && a->ndesigns > 0 && a->designs != nullptr && a->designs[0] != nullptr &&
        designrefpoint(a->designs[0], now))
      for (int i = 0; i < a->ndesigns; ++i)
        shiftdesign(doc, a->designs[i], a->origin[0] - now[0], a->origin[1] - now[1], a->origin[2] - now[2]);
    std::free(a->designs);
    deletelooplist(&a->loops);
    // The design selection is dropped only when the preview had opened an undo step; otherwise it
    // stays as it was.
    if (a->undoopened != 0) {
      trim3dundo(doc);
      clear3dselection(doc, &s->designselection);
    }
    delete a;
    s->arraycopydata = nullptr;
  }
  s->editmode = 0;
}

void iClearDragPlaneData_impl(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return;
  deleteplanedrag(&s->planedragdata);
  clearcollisionrecord(doc);
}

void iClearPanelData_impl(zdoc_tag* doc, int full) {
  z3dstate* s = stateof(doc);
  if (s == nullptr || s->paneldata == nullptr) return;
  freepanellists(s->paneldata);
  // With full 0 only the outline lists go; the record, the panel mode and the snap points remain,
  // so the tool can carry on.
  if (full == 0) return;
  s->panelmarker = 0;
  // No panel tool runs any more: the operations that stand aside for one
  // go on as usual.
  s->panelmode = 0;
  delete s->paneldata;
  s->paneldata = nullptr;
  // The tool's own snap points name its lines; they go with it.
  s->panelsnappoints.clear();
}

// Gives 1 only when an applied scale was undone without a message, and 0 in all other cases. The
// applied mark is left as it is, and the redraw is asked for either way.
int iClearScaleDesigns_impl(zdoc_tag* doc, zscalerec* scale, int undo) {
  z3dstate* s = stateof(doc);
  int result = 0;
  if (scale != nullptr && scale->applied != 0 && undo != 0) {
    // The restore belongs to the renderer's undo; its failure stays in the
    // message code and the scale keeps its changed mark.
    apply3dundo(0);
    if (msgok()) {
      scale->changed = 0;
      result = 1;
    }
  }
  if (s != nullptr) s->redraw = 1;
  return result;
}

void iClearStretchByWindow_impl(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return;
  // This has to run while the record still exists. The record is fetched again below, so one that
  // the call has freed or replaced is not used.
  if (s->stretchdata != nullptr && s->stretchdata->mode == 1) iStretchByWindow_impl(doc, s->stretchamount, 2);
  s->editmode = 0;
  zstretch* st = s->stretchdata;
  if (st == nullptr) return;
  clear3dselection(doc, &s->designselection);
  s->redraw = 1;
  freestretch(doc, st);
  s->stretchdata = nullptr;
}

void iClearTabSlotData_impl(zdoc_tag* doc) {
  z3dstate* s = stateof(doc);
  // Without a record the function leaves early, and the design selection is kept.
  if (s == nullptr || s->tabslotdata == nullptr) return;
  freetabslottool(&s->tabslotdata);
  clear3dselection(doc, &s->designselection);
}
