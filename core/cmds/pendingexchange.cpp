// The device output comes with its own work; until then it answers
// "NOTIMP".
#include "core/cmds/exchange.h"

#include "core/lang/message.h"

void deviceoutput(zdoc_tag*, zview_tag*, int, int, const char*) { setmsg("NOTIMP"); }
