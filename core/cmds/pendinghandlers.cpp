// Handlers whose owning work has not landed yet: each answers "NOTIMP".
// The owning work deletes a stub here and writes the body in its own file.
#include "core/cmds/handlers.h"

#include "core/lang/message.h"

void cmdcopyc() { setmsg("NOTIMP"); }
void cmdcopyd() { setmsg("NOTIMP"); }
void cmdgeomtool() { setmsg("NOTIMP"); }
void cmdigeomtool() { setmsg("NOTIMP"); }
void cmdmovelasso() { setmsg("NOTIMP"); }
void cmdofflines() { setmsg("NOTIMP"); }
void cmdpaste() { setmsg("NOTIMP"); }
void cmdpasted() { setmsg("NOTIMP"); }
