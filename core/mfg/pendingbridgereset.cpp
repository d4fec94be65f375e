// Bridges from the document's rules come with the bridge work; until then
// these answer "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/bridgereset.h"

void resetitembridges(zdoc_tag* /*doc*/, zitem* /*item*/) { setmsg("NOTIMP"); }
void applybridging(const zbridgedefaults* /*defaults*/, zitem* /*item*/) { setmsg("NOTIMP"); }
