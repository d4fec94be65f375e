// Services of the strip tooling that are not built yet: the rubber fill
// geometry, the outlines of the rubber elements and the cover test. They
// answer "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/rubbercover.h"
#include "core/mfg/tempoutput.h"

zitem* rubberfillgeometry(int, float) {
  setmsg("NOTIMP");
  return nullptr;
}

zitem* rubberelementoutlines(int, int, int) {
  setmsg("NOTIMP");
  return nullptr;
}

int rubbercovercoverage(zdoc_tag*, const zrubbercontext*) {
  setmsg("NOTIMP");
  return 0;
}
