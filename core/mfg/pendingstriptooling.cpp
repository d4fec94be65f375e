// Services of the strip tooling that are not built yet: the rubber fill
// geometry and the outlines of the rubber elements. They answer "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/tempoutput.h"

zitem* rubberfillgeometry(int, float) {
  setmsg("NOTIMP");
  return nullptr;
}

zitem* rubberelementoutlines(int, int, int) {
  setmsg("NOTIMP");
  return nullptr;
}
