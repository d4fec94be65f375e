// Handlers whose owning work has not landed yet: each answers "NOTIMP".
// The owning work deletes a stub here and writes the body in its own file.
#include "core/mfg/handlers.h"

#include "core/lang/message.h"

void cmdmreprint() { setmsg("NOTIMP"); }
