// The ray hits come with the nearest-point and projection services; until
// then a ray answers "NOTIMP".
#include "core/geom/rays.h"

#include "core/lang/message.h"

void rayitemintersect(zcoord_tag point, float /*angle*/, const zgeomline* /*line*/, int /*choice*/, zcoord_tag* out) {
  *out = point;
  setmsg("NOTIMP");
}
