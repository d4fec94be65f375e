// Cutting at bridges and clipping by a box are not built yet: each service
// reports "NOTIMP" and gives no pieces.
#include "core/geom/itempieces.h"

#include "core/lang/message.h"
#include "core/model/item.h"

void cutatbridges(const zitem*, int, zitem** out) {
  *out = nullptr;
  setmsg("NOTIMP");
}

void iclipitem_impl(zitem* item, const zsize_tag*, zitem** out) {
  *out = nullptr;
  if (item != nullptr) ideleteitem_impl(&item);
  setmsg("NOTIMP");
}
