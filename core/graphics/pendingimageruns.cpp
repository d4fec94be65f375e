// The run builder of the vector plot output and the views' extend lists
// belong to work that has not landed: these answer "NOTIMP". The owning
// work deletes them and writes the bodies in its own files.
#include "core/graphics/images.h"
#include "core/lang/message.h"

void* nextimageruns(zimageitem*, void** regions) {
  if (regions != nullptr) *regions = nullptr;
  setmsg("NOTIMP");
  return nullptr;
}

