// The stretch stage comes with the manufacturing output work: until then it
// answers "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/toolstages.h"

void stretchstage(zoutstage*, const zitem*) { setmsg("NOTIMP"); }
