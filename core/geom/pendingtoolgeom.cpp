// The crossings, Bezier equivalents, details and pick helper of the
// drawing tools come with their own work; until then they answer "NOTIMP".
#include "core/geom/toolgeom.h"
#include "core/lang/message.h"

void geomcrossing(const zgeomline*, const zgeomline*, zcoord_tag*, int* count) {
  if (count != nullptr) *count = 0;
  setmsg("NOTIMP");
}
zitem* bezierfromline(zitem* bezier, const zitem*) {
  setmsg("NOTIMP");
  return bezier;
}
zitem* idetailitemlist_impl(const zitem*) {
  setmsg("NOTIMP");
  return nullptr;
}
