// The arc conversion under a shear comes with the contour offsets; until
// then it answers "NOTIMP" and gives nothing.
#include "core/geom/curveconv.h"

#include "core/lang/message.h"

void arcunderaffine(const ztransform_tag* /*transform*/, const zitem* /*arc*/, float /*tolerance*/, zitem** out) {
  *out = nullptr;
  setmsg("NOTIMP");
}
