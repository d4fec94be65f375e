/*
 * Entry points that turn away null arguments and hand the work to the camera, scene and record
 * functions; new3dstate also replaces the state object itself.
 */
#include "core/fold/foldservices.h"

#include "core/fold/camera3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/model/doc.h"
#include "core/model/view.h"

void new3dstate(z3dstate** state) {
  if (state == nullptr) return;
  // The records have to go first, while the object that holds them still exists.
  freestaterecords(*state);
  if (*state != nullptr) note3dstate(-1);
  delete *state;
  *state = new z3dstate();
  // Replacing a state reports -1 and then 1, while filling an empty slot reports only the 1.
  note3dstate(1);
}

void igetperspective_impl(zdoc_tag* doc, zview_tag* view, char* on, float* strength) {
  if (view == nullptr) return;
  const bool flag = getperspective3d(doc, &view->camera, strength);
  if (on != nullptr) *on = flag ? 1 : 0;
}

void setperspective(zdoc_tag* doc, zview_tag* view, int on, float strength) {
  if (view == nullptr) return;
  setperspective3d(doc, &view->camera, on, strength);
}

void iClearFoldSel_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  clear3dselection(doc, &doc->foldmodel->foldselection);
}

void iClear3DDesignSel_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  clear3dselection(doc, &doc->foldmodel->designselection);
}

void iDelCompareDesigns_impl(zcomparelist* list, int mode) {
  if (list == nullptr) return;
  freedesignlist(&list->designs, mode);
}
