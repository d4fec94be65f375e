// The bridge number and width defaults of a CHAnge command come with that
// command's work; until then they answer "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/bridgereset.h"

void applybridging(const zbridgedefaults* /*defaults*/, zitem* /*item*/) { setmsg("NOTIMP"); }
