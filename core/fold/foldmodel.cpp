#include "core/fold/foldmodel.h"

#include "core/fold/foldscene.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "korvid/context.h"

void freefoldmodel(zdoc_tag* doc) {
  if (doc == nullptr) return;
  delete doc->foldmodel;
  doc->foldmodel = nullptr;
}

// Only a document with 3D data has faces that can show an image; the faces
// themselves come with the 3D surfaces, so until then a 3D document cannot
// answer.
bool graphicin3d(const zimage* image) {
  zdoc_tag* doc = getcurdoc();
  if (image == nullptr || doc == nullptr || doc->foldmodel == nullptr) return false;
  setmsg("NOTIMP");
  return false;
}

void rechainitems(zitem**) { setmsg("NOTIMP"); }
