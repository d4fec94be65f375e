// Cutting-table stages still to come: their set-up answers "NOTIMP", so a
// command that names them is refused before any item is searched.
#include "core/lang/message.h"
#include "core/mfg/tablefilters.h"

void setupcc4(zdoc_tag*, zoutstage*) { setmsg("NOTIMP"); }
void runcc4(zdoc_tag*, zoutstage*, const zitem*) { setmsg("NOTIMP"); }
void freecc4(zoutstage*) {}
