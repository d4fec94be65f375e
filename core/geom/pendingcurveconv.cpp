// The curve conversions come with the Bezier expansion and the contour
// offsets; until then they answer "NOTIMP" and give nothing.
#include "core/geom/curveconv.h"

#include "core/lang/message.h"

void listexpandbeziers(const zitem* /*bezier*/, float /*gap*/, int /*bridges*/, zitem** out) {
  *out = nullptr;
  setmsg("NOTIMP");
}

void arcunderaffine(const ztransform_tag* /*transform*/, const zitem* /*arc*/, float /*tolerance*/, zitem** out) {
  *out = nullptr;
  setmsg("NOTIMP");
}
