// Joining offset sides comes with the rule type outline work; until then it
// answers "NOTIMP".
#include "core/lang/message.h"
#include "core/model/itemlist.h"
#include "core/style/offsetsides.h"

void joinoffsetsides(int, zitem** side, zitem* other) {
  idelitemlist_impl(side);
  idelitemlist_impl(&other);
  setmsg("NOTIMP");
}
