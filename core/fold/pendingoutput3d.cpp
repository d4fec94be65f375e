// The 3D scene writer is not built yet: its services answer "NOTIMP".
#include "core/fold/output3d.h"

#include "core/lang/message.h"

int ioutputvrml_impl(const char*, int, int, int, int, int, int, int, int, int, int, int, int, int, float) {
  setmsg("NOTIMP");
  return 0;
}
