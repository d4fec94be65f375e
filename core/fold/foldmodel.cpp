#include "core/fold/foldmodel.h"

#include "core/fold/foldscene.h"
#include "core/lang/message.h"
#include "core/model/doc.h"

void freefoldmodel(zdoc_tag* doc) {
  if (doc == nullptr) return;
  delete doc->foldmodel;
  doc->foldmodel = nullptr;
}

bool graphicin3d(const zimage*) {
  setmsg("NOTIMP");
  return false;
}

void rechainitems(zitem**) { setmsg("NOTIMP"); }
