// Shaping the outline joints comes with its own work; until then it
// answers "NOTIMP" and leaves the groups as they are.
#include "core/lang/message.h"
#include "core/mfg/outlinejoints.h"

void shapeoutlinejoints(zdoc_tag*, const zdieparams*, zitemgroup**) { setmsg("NOTIMP"); }
