// Handlers whose owning work has not landed yet: each answers "NOTIMP".
// The owning work deletes a stub here and writes the body in its own file.
#include "core/cmds/handlers.h"

#include "core/lang/message.h"

void cmditem() { setmsg("NOTIMP"); }
void cmdreorder() { setmsg("NOTIMP"); }
void cmdreverse() { setmsg("NOTIMP"); }
void cmdscroll() { setmsg("NOTIMP"); }
void cmdsequence() { setmsg("NOTIMP"); }
void cmdwork() { setmsg("NOTIMP"); }
