// The corner expansion comes with the geometry of rounded rule corners;
// until then it answers "NOTIMP" and gives nothing.
#include "core/geom/cornerexpand.h"

#include "core/lang/message.h"

zitem* expandcorner(const zgeomline* /*line*/, float /*size*/, int /*mode*/) {
  setmsg("NOTIMP");
  return nullptr;
}
