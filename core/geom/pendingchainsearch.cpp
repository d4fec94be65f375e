// The chain services come with the geometry kernel's first share; until then
// they answer "NOTIMP" and give nothing.
#include "core/geom/chainsearch.h"

#include "core/lang/message.h"
#include "core/model/itemlist.h"

void nearestlinepos(const zitem*, zcoord_tag point, zcoord_tag* nearest, float* position) {
  *nearest = point;
  *position = 0.0f;
  setmsg("NOTIMP");
}

zitemgroup* additemstosection(zdoc_tag*, zitem* list, int, float) {
  idelitemlist_impl(&list);
  setmsg("NOTIMP");
  return nullptr;
}
