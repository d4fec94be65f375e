#include "core/fold/foldmodel.h"

#include "core/lang/message.h"
#include "core/model/doc.h"

// No fold model can be built yet, so a document never holds one to free.
void freefoldmodel(zdoc_tag* doc) {
  if (doc != nullptr) doc->foldmodel = nullptr;
}

// No document holds a 3D model yet (see above), so no face shows an image.
bool graphicin3d(const zimage*) { return false; }

// No 3D import format is read yet: such files go to the restore, which
// refuses them.
bool is3dimportfile(const char*) { return false; }

void rechainitems(zitem**) { setmsg("NOTIMP"); }
