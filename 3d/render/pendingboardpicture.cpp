// The loading of a design's board pictures is not built yet: it answers
// "NOTIMP".
#include "3d/render/foldmodelservices.h"
#include "core/lang/message.h"

int loadboardpicture(zdoc_tag*, zfolddesign*, int, const char*) {
  setmsg("NOTIMP");
  return 0;
}
