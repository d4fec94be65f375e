// The strip rule trace belongs to the geometry kernel's die tracing, not
// built yet: it answers "NOTIMP" and finds no bounds.
#include "core/geom/striptrace.h"
#include "core/lang/message.h"

bool tracestriprule(zdoc_tag*, int, const zsize_tag*, zcoord_tag, float, float, zcoord_tag*, zcoord_tag*,
                    zcoord_tag*) {
  setmsg("NOTIMP");
  return false;
}
