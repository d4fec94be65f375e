#include "core/fold/foldmodel.h"

#include "core/lang/message.h"
#include "core/model/doc.h"

// No fold model can be built yet, so a document never holds one to free.
void freefoldmodel(zdoc_tag* doc) {
  if (doc != nullptr) doc->foldmodel = nullptr;
}

bool graphicin3d(const zimage*) {
  setmsg("NOTIMP");
  return false;
}

void rechainitems(zitem**) { setmsg("NOTIMP"); }
