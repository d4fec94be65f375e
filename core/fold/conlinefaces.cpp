// Con-lines refer to their face by pointer and by number; when the faces of
// a design are rebuilt the numbers carry the reference across.
#include "core/fold/conlines3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/pick3d.h"
#include "core/model/doc.h"

namespace {

const zfolddesign* masterof(const zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

// Numbers start at 1; one beyond the end of the list gives null.
zfoldface* facenumbered(zfolddesign* design, int number) {
  int n = 1;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next, ++n)
    if (n == number) return f;
  return nullptr;
}

// Visits the lines of every list in the model's conlines, and does nothing without a document or
// model.
template <typename Visit>
void eachconline(zdoc_tag* doc, Visit visit) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (z3dconlinerec* list : doc->foldmodel->conlines)
    for (z3dconlinerec* l = list; l != nullptr; l = l->next) visit(l);
}

}  // namespace

// Has to run while the face pointers are still valid, before the faces are rebuilt; 0 records that
// a line has no face.
void refreshconlinefacenumbers(zdoc_tag* doc) {
  eachconline(doc, [](z3dconlinerec* l) {
    l->facenumber =
        l->design != nullptr && l->face != nullptr ? static_cast<int16_t>(getfacenumber(l->design, l->face)) : 0;
  });
}

void relinkconlinefaces(zdoc_tag* doc) {
  eachconline(doc, [](z3dconlinerec* l) {
    l->face = l->design != nullptr && l->facenumber > 0 ? facenumbered(l->design, l->facenumber) : nullptr;
  });
}

// Finds faces by position instead of number: a line from (10, 20) to (30, 20) goes to the face
// holding (20, 20). Lines on the master and on its copies are all covered, each searched in its
// own design, and pointer and number are updated together.
void refindconlinefaces(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return;
  const zfolddesign* master = masterof(design);
  eachconline(doc, [master](z3dconlinerec* l) {
    if (l->design == nullptr || masterof(l->design) != master) return;
    const float mid[2] = {0.5f * (l->flatstart[0] + l->flatend[0]), 0.5f * (l->flatstart[1] + l->flatend[1])};
    l->face = facecontaining(mid, l->design);
    l->facenumber = l->face != nullptr ? static_cast<int16_t>(getfacenumber(l->design, l->face)) : 0;
  });
}
