// Corner blends come with the design commands' blend work; until then the
// chain stays as it was and the blend answers "NOTIMP".
#include "core/cmds/blends.h"

#include "core/lang/message.h"

void blendcorners(float radius, zitem**) {
  if (radius < 0.005f) return;
  setmsg("NOTIMP");
}
