// Path labels along items are not built yet: they answer "NOTIMP".
#include "core/lang/message.h"
#include "korvid/pathlabels.h"

void drawpathlabel(zoutdevice*, const zitem*, const char*, int) { setmsg("NOTIMP"); }
