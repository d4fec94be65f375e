// The die-knife value comes with the die work; until then it answers
// "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/tooling.h"

void dieknifevalue(float* out) {
  *out = 0.0f;
  setmsg("NOTIMP");
}
