// The label point of strip-shaped pieces comes with the geometry kernel's
// label services; until then it answers "NOTIMP" and finds no point.
#include "core/geom/labelpoints.h"

#include "core/lang/message.h"

bool labelpointinstrip(zitemtree* /*piece*/, zcoord_tag* point, float /*width*/, float* angle) {
  if (point != nullptr) *point = zcoord_tag{};
  if (angle != nullptr) *angle = 0.0f;
  setmsg("NOTIMP");
  return false;
}
