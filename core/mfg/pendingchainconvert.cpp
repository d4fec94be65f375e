// The chain conversion comes with the loops and chains of the tooling
// layers; until then it answers "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/chainconvert.h"

void convertchain(zitem**, int, int, float, int16_t) { setmsg("NOTIMP"); }
