// The chain offsets come with the contour offset work; until then they
// answer "NOTIMP" and give nothing.
#include "core/lang/message.h"
#include "core/mfg/offsets.h"
#include "core/model/itemlist.h"

void offsetchain(float, int, int, zitem** list) {
  idelitemlist_impl(list);
  setmsg("NOTIMP");
}

zitem* offsetchaincopy(float, int, int, const zitem*) {
  setmsg("NOTIMP");
  return nullptr;
}

// The list stays as it was.
int offsetanychain(float, int, zitem**) {
  setmsg("NOTIMP");
  return 3;
}
void scaleitemsxy(const ztransform_tag*, float, zitem**) { setmsg("NOTIMP"); }
