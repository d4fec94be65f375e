// The die-knife value and the crease widths come with the die and crease
// work; until then they answer "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/tooling.h"

void dieknifevalue(float* out) {
  *out = 0.0f;
  setmsg("NOTIMP");
}

float creasewidthgrain(bool, float*) {
  setmsg("NOTIMP");
  return 0.0f;
}
