// Merging strip-outs into their outlines and shaping the outline joints come
// with their own work; until then they answer "NOTIMP" and leave the groups
// as they are.
#include "core/lang/message.h"
#include "core/mfg/outlinejoints.h"
#include "core/mfg/stripouts.h"

void mergestripouts(zitemgroup**, int, float, zlaserprocesserrors*) { setmsg("NOTIMP"); }
void closestripoutpiece(const zitem*, int, zitem**) { setmsg("NOTIMP"); }
void mergestripoutsinlist(const zitemgroup*, zitem**) { setmsg("NOTIMP"); }
void mergestripoutsintochain(zitem*, float, zitem**) { setmsg("NOTIMP"); }
zitemgroup* collectstripouts(const zenviron*) {
  setmsg("NOTIMP");
  return nullptr;
}
void offsetoutline(const zitem*, int, int, int, float, const zitemgroup*, zitem**) { setmsg("NOTIMP"); }
void shapeoutlinejoints(zdoc_tag*, const zdieparams*, zitemgroup**) { setmsg("NOTIMP"); }
void addtransitionpieces(zitem**, int, float) { setmsg("NOTIMP"); }
