// The arc construction through a point and tangent to a line at a foot
// point comes with the tangent construction work; until then it answers
// "NOTIMP".
#include "core/geom/arcs.h"
#include "core/lang/message.h"

void scatptradius(zcoord_tag, zcoord_tag, float, zcoord_tag, float* radius) {
  *radius = 0.0f;
  setmsg("NOTIMP");
}
