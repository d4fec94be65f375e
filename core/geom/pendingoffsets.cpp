// Offsets of items come with the chain geometry work; until then an offset
// answers "NOTIMP" and gives no item.
#include "core/geom/offsets.h"
#include "core/lang/message.h"

void offsetitem(const zitem*, float, int, float, zitem** out, zcoord_tag* start, zcoord_tag* end) {
  *out = nullptr;
  *start = zcoord_tag{};
  *end = zcoord_tag{};
  setmsg("NOTIMP");
}
