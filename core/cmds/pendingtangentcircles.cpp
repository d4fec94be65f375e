// The design commands' constructions come with the design command work;
// until then each answers "NOTIMP" and gives nothing.
#include "core/cmds/tangentcircles.h"
#include "core/lang/message.h"

void circlepointtwocircles(zcoord_tag, zcoord_tag, float, float, zcoord_tag, zcirclecandidate*) {
  setmsg("NOTIMP");
}

int circlepointtwocirclesdirect(zcoord_tag, zcoord_tag, float, float, zcoord_tag, zgeomline*) {
  setmsg("NOTIMP");
  return 0;
}

zitem* namedsegment(zcoord_tag, zcoord_tag, int, int, int) {
  setmsg("NOTIMP");
  return nullptr;
}
