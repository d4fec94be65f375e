// Scaling by unequal x and y factors comes with its own work; until then it
// answers "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/offsets.h"

void scaleitemsxy(const ztransform_tag*, float, zitem**) { setmsg("NOTIMP"); }
