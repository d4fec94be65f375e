// The output geometry of the second geometry share is not built yet: each
// service answers "NOTIMP" and makes nothing; what it was given to consume
// is freed.
#include "core/geom/outputgeom.h"

#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

void geometrystage(zoutstage*, const zitem*) { setmsg("NOTIMP"); }
void notesectionstroke(zsearch*, int, int) { setmsg("NOTIMP"); }
void notefillitem(bool, bool, zitem** slot) {
  if (*slot != nullptr) ideleteitem_impl(slot);
  *slot = nullptr;
  setmsg("NOTIMP");
}
void filloutlinechain(zsearch*, zitem** chain) {
  idelitemlist_impl(chain);
  setmsg("NOTIMP");
}
