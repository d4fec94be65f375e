#include "core/fold/sectionrefs.h"

#include "core/fold/foldscene.h"
#include "core/model/doc.h"

void movefoldsectionrefs(zdoc_tag* doc, const zitemtree* from, zitemtree* to) {
  if (doc == nullptr || doc->foldmodel == nullptr || from == nullptr) return;
  auto follow = [&](zitemtree*& ref) {
    if (ref == from) ref = to;
  };
  z3dstate* state = doc->foldmodel;
  follow(state->unfoldedsection);
  for (zfolddesign* d = state->designlist; d != nullptr; d = d->next) {
    follow(d->facesection);
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      follow(f->facesection);
      follow(f->outlinesection);
      follow(f->outline2);
      follow(f->printitems);
      follow(f->backprintitems);
    }
  }
}
