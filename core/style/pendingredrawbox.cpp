// The redraw box comes with the drawing of designs; until then adding to it
// answers "NOTIMP".
#include "core/lang/message.h"
#include "core/style/redrawbox.h"

void addredrawbox(const zenviron* /*env*/, int /*first*/, int /*last*/) { setmsg("NOTIMP"); }
