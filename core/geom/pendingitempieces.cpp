// Cutting at bridges is not built yet: it reports "NOTIMP" and gives no
// pieces.
#include "core/geom/itempieces.h"

#include "core/lang/message.h"
#include "core/model/item.h"

void cutatbridges(const zitem*, int, zitem** out) {
  *out = nullptr;
  setmsg("NOTIMP");
}
