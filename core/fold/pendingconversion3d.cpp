// The conversion to 3D is not built yet: its services answer "NOTIMP".
#include "core/fold/conversion3d.h"

#include "core/lang/message.h"

void reclasscurvedfolds(zfolddesign*) { setmsg("NOTIMP"); }

bool paircurvedpanelfolds(zfolddesign*) {
  setmsg("NOTIMP");
  return false;
}
