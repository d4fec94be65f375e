// Bridges by the number and width defaults of a change come with the bridge
// commands; until then this answers "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/bridgereset.h"

void applybridging(const zbridgedefaults* /*defaults*/, zitem* /*item*/) { setmsg("NOTIMP"); }
